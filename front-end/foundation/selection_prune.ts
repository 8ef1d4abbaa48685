// Keeps only the selected ids that are still shown, so a selection never acts on hidden papers.

export interface PruneResult {
  keptIds: string[];
  prunedIds: string[];
  prunedCount: number;
  hadHiddenSelection: boolean;
}

/** An id text, or a record with an `id` text. */
export type VisibleItem = string | { id?: unknown };

function visibleId(item: unknown): string | null {
  const id = typeof item === "object" && item !== null ? (item as { id?: unknown }).id : item;
  return typeof id === "string" && id !== "" ? id : null;
}

export function pruneSelection(selectedIds: readonly unknown[], visibleItems: readonly unknown[]): PruneResult {
  const visible = new Set<string>();
  for (const item of Array.isArray(visibleItems) ? visibleItems : []) {
    const id = visibleId(item);
    if (id !== null) visible.add(id);
  }
  const seen = new Set<string>();
  const keptIds: string[] = [];
  const prunedIds: string[] = [];
  for (const id of Array.isArray(selectedIds) ? selectedIds : []) {
    if (typeof id !== "string" || id === "" || seen.has(id)) continue;
    seen.add(id);
    (visible.has(id) ? keptIds : prunedIds).push(id);
  }
  return { keptIds, prunedIds, prunedCount: prunedIds.length, hadHiddenSelection: prunedIds.length > 0 };
}

export function keptSelection(selectedIds: readonly unknown[], visibleItems: readonly unknown[]): string[] {
  return pruneSelection(selectedIds, visibleItems).keptIds;
}

// What the folder screens compute from the shell's folder list and paper rows: the tree, the smart
// view groups, the documents a view shows, the breadcrumb and where the row menu may sit.
import type { FolderEntry } from "../../foundation/folder_trees";
import type { PaperRow } from "../../foundation/paper_row";
import type { PhysicalPlace } from "../../foundation/records";
import type { SmartView } from "../../session/shell_records";
import type { FolderStrings } from "./folder_strings";

/** The tree's Home item, and the smart-view group of the documents without tags. */
export const ROOT_ITEM_ID = "__root__";
export const UNTAGGED_GROUP = "__untagged__";

/** One listed document, as the shell hands it over. */
export type FolderPaper = PaperRow;

export interface Group {
  name: string;
  count: number;
}

export interface TagGroups {
  tags: Group[];
  untagged: number;
}

/** Tags in the order first met, each counted once per row that carries it. */
export function tagGroupsOf(rows: readonly FolderPaper[]): TagGroups {
  const counts = new Map<string, number>();
  let untagged = 0;
  for (const row of rows) {
    if (row.tags.length === 0) untagged += 1;
    for (const tag of row.tags) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  }
  return { tags: [...counts].map(([name, count]) => ({ name, count })), untagged };
}

export function firstLevelOf(row: Pick<FolderPaper, "place">): string {
  return (row.place?.levels[0] ?? "").trim();
}

/** First place levels in the order first met; rows without one count nowhere. */
export function locationGroupsOf(rows: readonly FolderPaper[]): Group[] {
  const counts = new Map<string, number>();
  for (const row of rows) {
    const name = firstLevelOf(row);
    if (name !== "") counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts].map(([name, count]) => ({ name, count }));
}

function recentKey(row: FolderPaper): string {
  return row.lastOpenedAt || row.filedAt;
}

/** The documents a smart view, or else the current folder (its own documents only), shows. */
export function visibleDocuments(rows: readonly FolderPaper[], currentFolderId: string | null, view: SmartView | null): FolderPaper[] {
  if (view === null) return currentFolderId === null ? [...rows] : rows.filter((row) => row.folderId === currentFolderId);
  if (view.kind === "tag") {
    if (view.group === UNTAGGED_GROUP) return rows.filter((row) => row.tags.length === 0);
    if (view.group !== null) {
      const group = view.group;
      return rows.filter((row) => row.tags.includes(group));
    }
    return rows.filter((row) => row.tags.length > 0);
  }
  if (view.kind === "location") {
    if (view.group !== null) return rows.filter((row) => firstLevelOf(row) === view.group);
    return rows.filter((row) => (row.place?.levels.length ?? 0) > 0);
  }
  return [...rows].sort((a, b) => {
    const ka = recentKey(a);
    const kb = recentKey(b);
    return ka < kb ? 1 : ka > kb ? -1 : 0;
  });
}

/** The sub-folder tiles: none under a smart view, else the current folder's children by position. */
export function subFoldersOf<F extends FolderEntry>(folders: readonly F[], currentFolderId: string | null, view: SmartView | null): F[] {
  if (view !== null) return [];
  return folders.filter((folder) => (folder.parentId ?? null) === currentFolderId).sort((a, b) => (a.position ?? 0) - (b.position ?? 0));
}

/** The current folder and its ancestors, from the top down; a repeat ends the walk. */
export function breadcrumbChain<F extends FolderEntry>(map: ReadonlyMap<string, F>, currentFolderId: string | null): F[] {
  const chain: F[] = [];
  const seen = new Set<string>();
  let id = currentFolderId;
  while (id !== null && !seen.has(id)) {
    seen.add(id);
    const folder = map.get(id);
    if (!folder) break;
    chain.unshift(folder);
    id = folder.parentId;
  }
  return chain;
}

export interface ShownPlace {
  text: string;
  missing: boolean;
}

export function levelsText(place: PhysicalPlace | null | undefined): string {
  return place ? place.levels.join(", ") : "";
}

/** The row's own line; else its own levels; else its folder's place; else "no place yet". */
export function placeLineOf(
  row: FolderPaper,
  map: ReadonlyMap<string, FolderEntry>,
  current: FolderEntry | null,
  s: FolderStrings,
): ShownPlace {
  if (row.line) return { text: row.line, missing: row.missing };
  const own = levelsText(row.place);
  if (own) return { text: own, missing: false };
  const folder = row.folderId !== null ? map.get(row.folderId) : current;
  const folderPlace = levelsText(folder?.place);
  if (folderPlace) return { text: s.inFolderPlace(folderPlace), missing: false };
  return { text: s.noPlaceYet, missing: true };
}

export function smartViewLabel(view: SmartView, s: FolderStrings): string {
  const base = view.kind === "tag" ? s.byTag : view.kind === "location" ? s.byLocation : s.recent;
  return view.group !== null && view.group !== UNTAGGED_GROUP ? `${base} (${view.group})` : base;
}

export const MENU_WIDTH_ROOM = 236;
export const MENU_HEIGHT_ROOM = 290;
export const MENU_MARGIN = 12;

/** Keeps the row menu inside the window; a page without a window size counts as 1280 × 800. */
export function menuPosition(
  x: number,
  y: number,
  windowWidth: number | undefined,
  windowHeight: number | undefined,
): { x: number; y: number } {
  const width = windowWidth || 1280;
  const height = windowHeight || 800;
  const clamp = (value: number, upper: number) => (upper < MENU_MARGIN ? MENU_MARGIN : Math.min(Math.max(value, MENU_MARGIN), upper));
  return { x: clamp(x, width - MENU_WIDTH_ROOM), y: clamp(y, height - MENU_HEIGHT_ROOM) };
}

/** Shift+click: the rows from the anchor (the first row when it is not shown) to the clicked one. */
export function rangeSelection(
  visibleIds: readonly string[],
  anchorId: string | null,
  clickedId: string,
  current: ReadonlySet<string>,
  additive: boolean,
): Set<string> {
  const at = anchorId === null ? -1 : visibleIds.indexOf(anchorId);
  const from = at < 0 ? 0 : at;
  const to = visibleIds.indexOf(clickedId);
  const range = to < 0 ? [] : visibleIds.slice(Math.min(from, to), Math.max(from, to) + 1);
  const next = new Set(additive ? current : []);
  for (const id of range) next.add(id);
  return next;
}

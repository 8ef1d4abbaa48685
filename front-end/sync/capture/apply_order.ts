// The order in which a list of changes is applied: inserts and updates table by table in registry
// order (parents before children, and within a hierarchy shallow rows first), then deletes from
// the children up, then tombstones.

import type { SyncChange } from "./change_codec";
import { canonicalTable, syncTableRegistry } from "./synced_tables";

const TOMBSTONE_TABLE = "sync_tombstone";
const NO_INSERT_DEPTH = 999;
const OUTSIDE_REGISTRY_POSITION = 999;

/** Tables whose rows hang under a parent row of the same table, and the column naming it. */
const PARENT_COLUMN: ReadonlyMap<string, string> = new Map([
  ["location", "parent_id"],
  ["folder", "parent_id"],
  ["document_version", "parent_version_id"],
]);

interface Placed {
  change: SyncChange;
  position: number;
}

function levelOf(row: SyncChange["row"]): number {
  const level = Number(row?.level ?? 0);
  return Number.isFinite(level) ? level : 0;
}

/** Depth of every row inserted in the group; a parent chain that loops counts 0 at the repeat. */
function insertDepths(group: readonly Placed[], parentColumn: string): Map<string, number> {
  const inserts = new Map<string, SyncChange>();
  for (const { change } of group) if (change.op === "I" && !inserts.has(change.id)) inserts.set(change.id, change);
  const depths = new Map<string, number>();
  const depthOf = (id: string, visiting: Set<string>): number => {
    const known = depths.get(id);
    if (known !== undefined) return known;
    if (visiting.has(id)) return 0;
    visiting.add(id);
    const insert = inserts.get(id)!;
    const parent = insert.row?.[parentColumn];
    const parentId = parent === null || parent === undefined ? null : String(parent);
    const depth = parentId !== null && inserts.has(parentId) ? 1 + depthOf(parentId, visiting) : levelOf(insert.row);
    visiting.delete(id);
    depths.set(id, depth);
    return depth;
  };
  for (const id of inserts.keys()) depthOf(id, new Set());
  return depths;
}

/**
 * Sorts one table's inserts and updates: by depth, then input position, except that a row's
 * first insert goes before every other change of that row.
 */
function orderGroup(group: readonly Placed[], depthOfRow: (id: string) => number): Placed[] {
  const firstPosition = new Map<string, number>();
  const firstInsert = new Map<string, Placed>();
  for (const placed of group) {
    if (!firstPosition.has(placed.change.id)) firstPosition.set(placed.change.id, placed.position);
    if (placed.change.op === "I" && !firstInsert.has(placed.change.id)) firstInsert.set(placed.change.id, placed);
  }
  const keyed = group.map((placed) => {
    const isFirstInsert = firstInsert.get(placed.change.id) === placed;
    return {
      placed,
      depth: depthOfRow(placed.change.id),
      at: isFirstInsert ? firstPosition.get(placed.change.id)! : placed.position,
      insertFirst: isFirstInsert ? 0 : 1,
    };
  });
  keyed.sort((a, b) => a.depth - b.depth || a.at - b.at || a.insertFirst - b.insertFirst || a.placed.position - b.placed.position);
  return keyed.map((entry) => entry.placed);
}

export function orderChangesForApply(changes: readonly SyncChange[]): SyncChange[] {
  return applyOrder(changes).map((position) => ({ ...changes[position], t: canonicalTable(changes[position].t) }));
}

/** The positions of the changes in apply order, for callers that keep something beside each change. */
export function applyOrder(changes: readonly SyncChange[]): number[] {
  const placed: Placed[] = changes.map((change, position) => ({ change: { ...change, t: canonicalTable(change.t) }, position }));
  const tombstones = placed.filter((entry) => entry.change.t === TOMBSTONE_TABLE);
  const deletes = placed.filter((entry) => entry.change.t !== TOMBSTONE_TABLE && entry.change.op === "D");
  const rest = placed.filter((entry) => entry.change.t !== TOMBSTONE_TABLE && entry.change.op !== "D");

  const byTable = new Map<string, Placed[]>();
  for (const entry of rest) {
    const group = byTable.get(entry.change.t);
    if (group) group.push(entry);
    else byTable.set(entry.change.t, [entry]);
  }
  const registered = syncTableRegistry.names().filter((name) => byTable.has(name));
  const outside = [...byTable.keys()].filter((name) => !syncTableRegistry.has(name));

  const ordered: Placed[] = [];
  for (const name of [...registered, ...outside]) {
    const group = byTable.get(name)!;
    const parentColumn = PARENT_COLUMN.get(name);
    if (parentColumn) {
      const depths = insertDepths(group, parentColumn);
      ordered.push(...orderGroup(group, (id) => depths.get(id) ?? NO_INSERT_DEPTH));
    } else {
      ordered.push(...orderGroup(group, () => 0));
    }
  }

  const registryPosition = (name: string) => syncTableRegistry.position(name) ?? OUTSIDE_REGISTRY_POSITION;
  const sortedDeletes = [...deletes].sort((a, b) => registryPosition(b.change.t) - registryPosition(a.change.t) || a.position - b.position);
  return [...ordered, ...sortedDeletes, ...tombstones].map((entry) => entry.position);
}

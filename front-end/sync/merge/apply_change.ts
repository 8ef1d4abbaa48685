// Applies one change of a peer to this store: inserts, column-by-column merges with their conflict
// cases, and purges that cascade along references. A change names its table and columns itself,
// so both are checked against the registry before anything of it reaches SQL.

import type { DbHandle, Row } from "../../store/db_handle";
import {
  compareClocks,
  laterClock,
  parseChangeset,
  valueText,
  valuesEqual,
  type FieldClock,
  type SyncChange,
  type SyncRow,
  type SyncValue,
} from "../capture/change_codec";
import { recordColumnConflict, recordDeleteWins, recordEditOnTrashed, recordTrashOnEdited } from "./conflict_cases";
import {
  TOMBSTONE_TABLE,
  beginChange,
  deleteRow,
  insertRow,
  cacheKey,
  isLocalWriter,
  isSet,
  lookupRow,
  forgetReadAhead,
  writtenTable,
  lookupTombstone,
  keepChange,
  readRow,
  refreshSnapshot,
  requireEntry,
  rowExists,
  rowsWhere,
  shadowRemove,
  shadowSetClock,
  shadowKeepRow,
  shadowSetClocks,
  shadowSnapshot,
  stampOf,
  tombstoneExists,
  undoChange,
  updateColumns,
  updateColumnsReturning,
  type ColumnKinds,
  type MergeContext,
  type PeerView,
} from "./merge_context";
import { vectorValue } from "../capture/knowledge_vectors";
import { markForReindex, ruleUpdate } from "./rule_writes";
import {
  canonicalTable,
  isTableColumn,
  polyTypeTables,
  syncTableRegistry,
  trackedColumns,
  type SyncTableEntry,
} from "../capture/synced_tables";

export type ApplyOutcome = "ok" | "not_found" | "foreign_key";
export type HeldReason = "not_found" | "constraint" | "foreign_key";
export type SavepointOutcome = "ok" | { reason: HeldReason; error: string | null };
export type ReferenceCheck = "ok" | "foreign_key" | "tombstoned_target";

type ColumnChanges = Record<string, readonly [SyncValue | undefined, SyncValue]>;

const SAVEPOINT = {
  open: "SAVEPOINT one_sync_change",
  release: "RELEASE one_sync_change",
  rollback: "ROLLBACK TO one_sync_change",
} as const;

const APPEND_ONLY_STOP = "activity_log";
/** Written by the merge rules themselves, never taken from a change's columns. */
const STAMP_COLUMNS = new Set(["id", "created_at", "updated_at", "updated_by_device"]);
/** Record types that other rows may still use for a table. */
const RECORD_TYPE_ALIASES: ReadonlyMap<string, readonly string[]> = new Map([
  ["event", ["calendar_event"]],
  ["signature_specimen", ["specimen"]],
]);
const HARD_MARK_KINDS = new Set(["signature", "initials", "stamp"]);
const SELF_SOFT_COLUMNS = new Set(["merged_into_id", "parent_version_id"]);

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function isSyncValue(value: unknown): value is SyncValue {
  return (
    value === null || typeof value === "string" || value instanceof Uint8Array || (typeof value === "number" && Number.isFinite(value))
  );
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Uint8Array);
}

function refuse(entry: SyncTableEntry, column: string, problem: string): never {
  throw new Error(`${problem} ${entry.name}.${column}`);
}

/** The largest time a Date can hold, in milliseconds either side of the epoch. */
const DATE_LIMIT_MS = 8.64e15;

export function isTimeMs(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && Math.abs(value) <= DATE_LIMIT_MS;
}

/**
 * A value the screens can read back: times in integer milliseconds a Date can hold, and numbers
 * in the INTEGER and REAL columns. SQLite would store a wrong kind as it came, and every listing
 * that turns such a value into a date would then fail.
 */
function checkMeaning(entry: SyncTableEntry, column: string, value: SyncValue, kinds: ColumnKinds | undefined): void {
  if (value === null) return;
  if (column.endsWith("_at")) {
    if (!isTimeMs(value)) refuse(entry, column, "Not a time in milliseconds for");
    return;
  }
  const kind = kinds?.get(entry.name)?.get(column);
  if (kind === "INTEGER" && !(typeof value === "number" && Number.isSafeInteger(value))) refuse(entry, column, "Not an integer for");
  if (kind === "REAL" && typeof value !== "number") refuse(entry, column, "Not a number for");
}

/**
 * The row and column changes a change carries, refused when a column is not the table's or a
 * value is not a column value; this runs before any statement of the change is made.
 */
function checkCarried(entry: SyncTableEntry, change: SyncChange, kinds: ColumnKinds | undefined): void {
  if (typeof change.id !== "string" || change.id.length === 0) throw new Error(`Invalid row id for ${entry.name}`);
  if (!isTimeMs(change.at)) throw new Error(`Invalid change time for ${entry.name}:${change.id}`);
  const clock = change.fc;
  if (clock !== undefined && (!Array.isArray(clock) || !isTimeMs(clock[0]) || typeof clock[1] !== "string")) {
    throw new Error(`Invalid field clock for ${entry.name}:${change.id}`);
  }
  if (change.op === "I" && change.row !== undefined) {
    if (!isPlainRecord(change.row)) throw new Error(`Invalid row payload for ${entry.name}:${change.id}`);
    for (const [column, value] of Object.entries(change.row)) {
      if (!isTableColumn(entry, column)) refuse(entry, column, "Unknown column");
      if (!isSyncValue(value)) refuse(entry, column, "Invalid value for");
      checkMeaning(entry, column, value, kinds);
    }
  }
  if (change.op === "U" && change.cols !== undefined) {
    if (!isPlainRecord(change.cols)) throw new Error(`Invalid column changes for ${entry.name}:${change.id}`);
    for (const [column, pair] of Object.entries(change.cols)) {
      if (!isTableColumn(entry, column)) refuse(entry, column, "Unknown column");
      if (!Array.isArray(pair) || pair.length !== 2 || !isSyncValue(pair[0]) || !isSyncValue(pair[1])) {
        refuse(entry, column, "Invalid value for");
      }
      checkMeaning(entry, column, pair[1], kinds);
    }
  }
}

function numberOr(value: SyncValue | undefined, fallback: number): number {
  if (value === null || value === undefined || value === "") return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

function textOr(value: SyncValue | undefined, fallback: string): string {
  return value === null || value === undefined || value === "" ? fallback : String(value);
}

/** Each change under its own savepoint: a failing change is undone and held, the batch goes on. */
export async function applyInSavepoint(
  context: MergeContext,
  change: SyncChange,
  changeLogSeq: number,
  inBatch: boolean,
): Promise<SavepointOutcome> {
  const db = context.db;
  const writes: ChangeWrites = { opened: false, count: 0, tables: new Set() };
  context.db = savepointOnWrite(context, db, writes);
  context.finalWrite = false;
  const queue = context.editQueue;
  // Only a change that has written nothing may leave its one write to the round.
  context.deferEdit = queue
    ? async (entry, id, values, stamp) => !writes.opened && writes.count === 0 && (await queue.add(entry, id, values, stamp))
    : null;
  const mark = beginChange(context);
  let outcome: SavepointOutcome;
  try {
    const result = await applyChange(context, change, changeLogSeq, inBatch);
    outcome = result === "ok" ? "ok" : { reason: result, error: null };
  } catch (error) {
    outcome = { reason: "constraint", error: errorText(error) };
  } finally {
    context.db = db;
    context.finalWrite = false;
    context.deferEdit = null;
  }
  // Rows this change wrote besides its own last write may be any: what the round read ahead goes.
  if (writes.opened) forgetReadAhead(context, writes.tables);
  if (outcome === "ok") {
    if (writes.opened) await db.run(SAVEPOINT.release);
    keepChange(context);
    context.appliedCount += 1;
    return outcome;
  }
  if (writes.opened) {
    await db.run(SAVEPOINT.rollback);
    await db.run(SAVEPOINT.release);
  }
  await undoChange(context, mark);
  return outcome;
}

/**
 * The change's savepoint is opened only before its first write, and not at all when that write is
 * the change's last: one statement that fails leaves nothing behind, so there is nothing to undo.
 */
interface ChangeWrites {
  opened: boolean;
  count: number;
  /** The tables written; null once a write of an unknown form was made. */
  tables: Set<string> | null;
}

function savepointOnWrite(context: MergeContext, db: DbHandle, writes: ChangeWrites): DbHandle {
  const beforeWrite = async (sql: string) => {
    writes.count += 1;
    const table = writtenTable(sql);
    if (table === null) writes.tables = null;
    else writes.tables?.add(table);
    if (writes.opened || (context.finalWrite && writes.count === 1)) return;
    writes.opened = true;
    await db.run(SAVEPOINT.open);
  };
  return {
    exec: async (sql) => (await beforeWrite(sql), db.exec(sql)),
    run: async (sql, params) => (await beforeWrite(sql), db.run(sql, params)),
    all: async (sql, params) => {
      if (writtenTable(sql) !== null) await beforeWrite(sql);
      return db.all(sql, params);
    },
    first: (sql, params) => db.first(sql, params),
    tx: (work) => db.tx(work),
    exclusiveTx: (work) => db.exclusiveTx(work),
    whenIdle: () => db.whenIdle(),
  };
}

/** The checks of what a change carries, before any statement of it is made. */
export function checkChange(context: MergeContext, entry: SyncTableEntry, change: SyncChange): void {
  checkCarried(entry, change, context.columnKinds);
}

export async function applyChange(
  context: MergeContext,
  change: SyncChange,
  changeLogSeq: number,
  inBatch: boolean,
): Promise<ApplyOutcome> {
  const table = canonicalTable(String(change.t));
  const entry = requireEntry(table);
  checkChange(context, entry, change);
  const id = change.id;
  const local = await lookupRow(context, entry, id);

  if (change.op !== "D" && entry.name !== TOMBSTONE_TABLE && !local) {
    const tombstone = await lookupTombstone(context, entry.name, id);
    if (tombstone) {
      await recordDeleteWins(
        context,
        entry,
        id,
        stampOf({ updated_at: tombstone.purged_at, updated_by_device: tombstone.purged_on_device }),
      );
      return "ok";
    }
  }

  if (change.op === "I") return applyInsert(context, entry, change, local, changeLogSeq, inBatch);
  if (change.op === "U") {
    if (entry.appendOnly) return "ok";
    if (!local) return "not_found";
    const cols: ColumnChanges = change.cols ?? {};
    const newValues: SyncRow = {};
    for (const [column, [, after]] of Object.entries(cols)) newValues[column] = after;
    const references = await checkReferences(context.db, entry, newValues, new Set(), context);
    if (references === "tombstoned_target") return "ok";
    if (references === "foreign_key") return "foreign_key";
    await mergeColumns(context, entry, local, cols, change.fc ?? [change.at, change.o], false, null);
    return "ok";
  }
  if (change.op === "D") {
    await purgeRow(context, entry.name, id, change.fc ?? [change.at, change.o], change.row ?? null);
    return "ok";
  }
  throw new Error(`Unknown change operation for ${entry.name}:${id}`);
}

async function applyInsert(
  context: MergeContext,
  entry: SyncTableEntry,
  change: SyncChange,
  local: Row | null,
  changeLogSeq: number,
  inBatch: boolean,
): Promise<ApplyOutcome> {
  const id = change.id;
  if (!change.row) throw new Error(`Missing row payload on INSERT for ${entry.name}:${id}`);
  const row = change.row;
  const clock: FieldClock = change.fc ?? [numberOr(row.updated_at, change.at), textOr(row.updated_by_device, change.o)];
  const tracked = trackedColumns(entry);

  if (entry.appendOnly) {
    if (local) return "ok";
    await insertRow(context.db, entry, { ...row, id });
    await shadowSetClocks(context, entry.name, id, tracked, clock);
    await shadowSnapshot(context, entry.name, (await readRow(context.db, entry, id)) ?? { ...row, id }, clock);
    return "ok";
  }

  if (local) {
    // Both sides made the row: every column the peer sent meets the local one as a concurrent edit.
    const cols: ColumnChanges = {};
    for (const column of tracked) if (Object.hasOwn(row, column)) cols[column] = [undefined, row[column]];
    // Nothing is deferred here: the merge would write a late reference straight into the row, and
    // if its target never came the store would refuse the commit; held, it applies once it came.
    const references = await checkReferences(context.db, entry, row, new Set(), context);
    if (references === "tombstoned_target") return "ok";
    if (references === "foreign_key") return "foreign_key";
    await mergeColumns(context, entry, local, cols, clock, true, row);
    return "ok";
  }

  const plan = await planNewRow(context, entry, change, inBatch);
  if (plan === "ok" || plan === "foreign_key") return plan;
  await insertRow(context.db, entry, plan.copy);
  // The stored row, not the sent one, so the next capture sees no difference made by column types.
  await keepInserted(context, plan, (await readRow(context.db, entry, id)) ?? plan.copy, changeLogSeq);
  const copy = plan.copy;

  if (entry.name === TOMBSTONE_TABLE) {
    const purgedTable = canonicalTable(String(copy.table_name ?? ""));
    const purgedClock: FieldClock = [numberOr(copy.purged_at, change.at), textOr(copy.purged_on_device, change.o)];
    await purgeRow(context, purgedTable, String(copy.row_id ?? ""), purgedClock, null);
  }
  return "ok";
}

/** A new row as it will be inserted: its late references left NULL, to be set once the round ran. */
export interface NewRowPlan {
  entry: SyncTableEntry;
  change: SyncChange;
  copy: SyncRow;
  clock: FieldClock;
  deferred: { column: string; targetTable: string; targetId: string }[];
}

/**
 * What the insert of a row that is not here will write, or the outcome when it writes nothing:
 * "ok" for a row that points at a row purged for good (dropped), "foreign_key" when it must wait.
 */
export async function planNewRow(
  context: MergeContext,
  entry: SyncTableEntry,
  change: SyncChange,
  inBatch: boolean,
): Promise<NewRowPlan | "ok" | "foreign_key"> {
  const row = change.row!;
  const clock: FieldClock = change.fc ?? [numberOr(row.updated_at, change.at), textOr(row.updated_by_device, change.o)];
  const copy: SyncRow = { ...row, id: change.id };
  const deferred: NewRowPlan["deferred"] = [];
  if (entry.appendOnly) return { entry, change, copy, clock, deferred };
  if (inBatch) {
    for (const column of entry.intraBatchDeferCols) {
      const value = copy[column];
      const targetTable = entry.fks.get(column)!;
      if (!isSet(value) || (await lookupRow(context, requireEntry(targetTable), value)) !== null) continue;
      copy[column] = null;
      deferred.push({ column, targetTable, targetId: String(value) });
    }
  }
  const references = await checkReferences(context.db, entry, copy, new Set(deferred.map((item) => item.column)), context);
  if (references === "tombstoned_target") return "ok";
  if (references === "foreign_key") return "foreign_key";
  return { entry, change, copy, clock, deferred };
}

/** After the insert: the clocks, the stored row as snapshot, the re-index mark and the late references. */
export async function keepInserted(context: MergeContext, plan: NewRowPlan, stored: SyncRow, changeLogSeq: number): Promise<void> {
  const { entry, change, clock } = plan;
  context.rowCache?.rows.set(cacheKey(entry.name, change.id), stored);
  await shadowKeepRow(context, entry.name, trackedColumns(entry), stored, clock);
  if (entry.appendOnly) return;
  markForReindex(context, entry.name, change.id, stored);
  for (const item of plan.deferred) {
    context.deferredPointers.push({
      tableName: entry.name,
      rowId: change.id,
      columnName: item.column,
      targetTable: item.targetTable,
      targetId: item.targetId,
      clock,
      changeLogSeq,
      originalChange: change,
    });
  }
}

async function referenceState(db: DbHandle, targetTable: string, id: SyncValue, context?: MergeContext): Promise<ReferenceCheck> {
  const target = syncTableRegistry.entry(targetTable);
  if (!target) return "ok";
  if (context) {
    if ((await lookupRow(context, target, id)) !== null) return "ok";
    return (await lookupTombstone(context, target.name, id)) ? "tombstoned_target" : "foreign_key";
  }
  if (await rowExists(db, target, id)) return "ok";
  return (await tombstoneExists(db, target.name, id)) ? "tombstoned_target" : "foreign_key";
}

/** Whether every row the values point at is here (or was purged for good). */
export async function checkReferences(
  db: DbHandle,
  entry: SyncTableEntry,
  values: SyncRow,
  skip: ReadonlySet<string>,
  context?: MergeContext,
): Promise<ReferenceCheck> {
  for (const [column, targetTable] of entry.fks) {
    if (skip.has(column) || !isSet(values[column])) continue;
    const state = await referenceState(db, targetTable, values[column], context);
    if (state !== "ok") return state;
  }
  for (const [typeColumn, idColumn] of entry.poly) {
    const type = values[typeColumn];
    const target = values[idColumn];
    if (!isSet(type) || !isSet(target)) continue;
    const targetTable = polyTypeTables.get(String(type));
    if (!targetTable) continue;
    const state = await referenceState(db, targetTable, target, context);
    if (state !== "ok") return state;
  }
  return "ok";
}

interface Side {
  value: SyncValue;
  clock: FieldClock;
  row?: SyncRow | null;
}

/** Who wins between an incoming clock and the local one; a tie of a concurrent edit goes by value. */
function remoteWins(
  incoming: FieldClock,
  localClock: FieldClock,
  concurrent: boolean,
  remoteValue: SyncValue,
  localValue: SyncValue,
): boolean {
  let order = compareClocks(incoming, localClock);
  if (order === 0 && concurrent) order = valueText(remoteValue) > valueText(localValue) ? 1 : -1;
  return concurrent ? order > 0 : order >= 0;
}

/**
 * Merges column changes into the local row. `changes` maps column → [old, new]; a column the
 * peer changed from a value other than ours was changed on both sides.
 */
export async function mergeColumns(
  context: MergeContext,
  entry: SyncTableEntry,
  local: Row,
  changes: ColumnChanges,
  incoming: FieldClock,
  force: boolean,
  remoteRow: SyncRow | null,
): Promise<void> {
  const id = String(local.id);
  const queued = new Map<string, SyncValue>();
  const handled = new Set<string>();
  const localValue = (column: string): SyncValue => local[column] ?? null;
  const changed = (column: string) => Object.hasOwn(changes, column);

  for (const group of entry.coupledGroups) {
    if (!group.some(changed)) continue;
    for (const member of group) handled.add(member);
    const first = group[0];
    const groupClock = await context.shadow.getClock(entry.name, id, first, local);
    const target = new Map<string, SyncValue>();
    for (const member of group) {
      if (changed(member)) target.set(member, changes[member][1]);
      else if (remoteRow && Object.hasOwn(remoteRow, member)) target.set(member, remoteRow[member]);
      else target.set(member, localValue(member));
    }
    if (group.every((member) => valuesEqual(target.get(member), localValue(member)))) {
      if (compareClocks(incoming, groupClock) > 0) await shadowSetClocks(context, entry.name, id, group, incoming);
      continue;
    }
    const concurrent = force || group.some((member) => changed(member) && !valuesEqual(localValue(member), changes[member][0]));
    const won = remoteWins(incoming, groupClock, concurrent, target.get(first)!, localValue(first));
    if (won) {
      for (const member of group) {
        if (valuesEqual(target.get(member), localValue(member))) continue;
        if (entry.immutableCols.includes(member)) throw new Error(`Immutable column ${entry.name}.${member} cannot change`);
        queued.set(member, target.get(member)!);
      }
      await shadowSetClocks(context, entry.name, id, group, incoming);
    }
    if (concurrent && !entry.system) {
      const remoteSide: Side = {
        value: target.get(first)!,
        clock: incoming,
        row: remoteRow ?? { ...local, ...Object.fromEntries(target) },
      };
      const localSide: Side = { value: localValue(first), clock: groupClock, row: local };
      await recordColumnConflict(context, entry, local, first, won ? localSide : remoteSide, won ? remoteSide : localSide, won);
    }
  }

  for (const column of Object.keys(changes)) {
    if (handled.has(column) || STAMP_COLUMNS.has(column)) continue;
    const [before, after] = changes[column];
    const columnClock = await context.shadow.getClock(entry.name, id, column, local);
    const mine = localValue(column);
    if (valuesEqual(mine, after)) {
      if (compareClocks(incoming, columnClock) > 0) await shadowSetClock(context, entry.name, id, column, incoming);
      continue;
    }
    if (entry.immutableCols.includes(column)) throw new Error(`Immutable column ${entry.name}.${column} cannot change`);
    const concurrent = force || !valuesEqual(mine, before);
    const won = remoteWins(incoming, columnClock, concurrent, after, mine);
    if (won) {
      queued.set(column, after);
      await shadowSetClock(context, entry.name, id, column, incoming);
    }
    if (concurrent && !entry.system) {
      const remoteSide: Side = { value: after, clock: incoming };
      const localSide: Side = { value: mine, clock: columnClock };
      await recordColumnConflict(context, entry, local, column, won ? localSide : remoteSide, won ? remoteSide : localSide, won);
    }
    if (!concurrent && won && column !== "deleted_at" && isSet(local.deleted_at) && !entry.system) {
      await recordEditOnTrashed(context, entry, id, column, columnClock, incoming);
    }
    if (column === "deleted_at" && isSet(after) && !isSet(mine) && won && !entry.system) {
      const edited = await locallyEditedColumns(context, entry, local, incoming);
      if (edited.length > 0) await recordTrashOnEdited(context, entry, id, edited, columnClock, incoming);
    }
  }

  context.finalWrite = true;
  const stamp = laterClock(incoming, stampOf(local));
  if (await context.deferEdit?.(entry, id, queued, stamp)) {
    // The round writes it with others; the stored row becomes the snapshot then.
    markForReindex(context, entry.name, id, local);
    return;
  }
  const written = await updateColumnsReturning(context.db, entry, id, queued, stamp);
  let after: Row | null;
  if (written) {
    await shadowSnapshot(context, entry.name, written);
    context.rowCache?.rows.set(cacheKey(entry.name, id), written);
    after = written;
  } else {
    after = await refreshSnapshot(context, entry, id);
  }
  markForReindex(context, entry.name, id, after);
}

/** Own columns this device wrote last, after the row was made, and not by the incoming side. */
async function locallyEditedColumns(context: MergeContext, entry: SyncTableEntry, local: Row, incoming: FieldClock): Promise<string[]> {
  const createdAt = numberOr(local.created_at, 0);
  const edited: string[] = [];
  for (const column of entry.cols) {
    const [time, device] = await context.shadow.getClock(entry.name, String(local.id), column);
    if (isLocalWriter(context, device) && time > 0 && time > createdAt && device !== incoming[1]) edited.push(column);
  }
  return edited;
}

const UNSEEN_LOCAL_LOG = `SELECT changeset, origin_seq, schema_version FROM change_log
  WHERE origin_device_id = ? AND origin_seq > ? AND received_from_device_id IS NULL
    AND instr(',' || tables_touched || ',', ',' || ? || ',') > 0
  ORDER BY origin_seq`;

/** This device's logged edits of a table that the sender had not seen: (row, column) → the value before the first. */
async function unseenLocalEdits(context: MergeContext, view: PeerView, table: string): Promise<Map<string, SyncValue>> {
  const known = view.unseen.get(table);
  if (known) return known;
  const before = new Map<string, SyncValue>();
  const seen = vectorValue(view.vector, context.localDeviceId);
  for (const log of await context.db.all(UNSEEN_LOCAL_LOG, [context.localDeviceId, seen, table])) {
    const changes = parseChangeset(
      log.changeset as Uint8Array | string,
      context.localDeviceId,
      Number(log.origin_seq),
      Number(log.schema_version),
    );
    for (const change of changes) {
      if (canonicalTable(String(change.t)) !== table || change.op !== "U" || !change.cols) continue;
      for (const [column, [old]] of Object.entries(change.cols)) {
        const key = `${change.id}\u0000${column}`;
        if (!before.has(key)) before.set(key, old);
      }
    }
  }
  view.unseen.set(table, before);
  return before;
}

/**
 * The value the sender holds in a column this device changed without the sender having seen it:
 * its own latest value in the batch, else what the column held before this device's first such
 * edit. Undefined when the sender had seen every edit of the column.
 */
async function senderValue(
  context: MergeContext,
  view: PeerView,
  table: string,
  id: string,
  column: string,
): Promise<SyncValue | undefined> {
  const unseen = await unseenLocalEdits(context, view, table);
  const key = `${id}\u0000${column}`;
  if (!unseen.has(key)) return undefined;
  let value: SyncValue = unseen.get(key) ?? null;
  for (const change of view.changes) {
    if (change.o === context.localDeviceId || change.op !== "U" || change.id !== id || canonicalTable(String(change.t)) !== table) continue;
    const pair = change.cols?.[column];
    // A reference is an id; anything else the sender sent here was never applied.
    if (Array.isArray(pair) && pair.length === 2 && (typeof pair[1] === "string" || pair[1] === null)) value = pair[1];
  }
  return value;
}

/**
 * A row this device pointed at a row the sender purged (a move, a place), in an edit the sender
 * had not seen when it made its batch. The sender's purge never reached that row, and there the
 * edit will be dropped for its purged target; so here the edit is dropped as well: the reference
 * goes back to what the sender holds, written as this device's edit so both end alike, and is
 * reported as a lost edit. False, and the purge takes or clears the row as usual, when the sender
 * may have had the reference too.
 */
async function keepUnseenMove(
  context: MergeContext,
  table: string,
  id: string,
  purgedTable: string,
  purgedId: string,
  clock: FieldClock,
): Promise<boolean> {
  const view = context.peerView;
  const entry = syncTableRegistry.entry(table);
  if (!view || !entry || entry.system) return false;
  const row = await readRow(context.db, entry, id);
  if (!row) return false;
  const back: Record<string, SyncValue> = {};
  for (const [column, targetTable] of entry.fks) {
    if (targetTable !== purgedTable || !valuesEqual(row[column], purgedId)) continue;
    const [, device] = await context.shadow.getClock(entry.name, id, column, row);
    if (!isLocalWriter(context, device)) return false;
    const held = await senderValue(context, view, entry.name, id, column);
    if (held === undefined || valuesEqual(held, purgedId)) return false;
    if (held !== null && !(await rowExists(context.db, requireEntry(targetTable), held))) return false;
    back[column] = held;
  }
  // Only a plain reference is put back; a row hanging on the purged one in another way goes with it.
  if (Object.keys(back).length === 0) return false;
  await ruleUpdate(context, entry.name, id, back, laterClock(clock, stampOf(row)));
  await recordDeleteWins(context, entry, id, clock);
  return true;
}

export interface References {
  hard: [string, string][];
  soft: [string, string, string][];
}

/** Every row that points at (table, id): those that go with it and those that only let go. */
export async function findReferences(db: DbHandle, table: string, id: string): Promise<References> {
  const references: References = { hard: [], soft: [] };
  const target = syncTableRegistry.entry(table);
  if (!target) return references;
  const recordTypes = target.recordType ? [target.recordType, ...(RECORD_TYPE_ALIASES.get(target.name) ?? [])] : [];

  for (const entry of syncTableRegistry.entries) {
    for (const [column, pointsAt] of entry.fks) {
      if (pointsAt !== target.name) continue;
      for (const row of await rowsWhere(db, entry, column, id)) {
        const rowId = String(row.id);
        let hard: boolean;
        if (entry.name === target.name) {
          if (rowId === id) continue;
          hard = !SELF_SOFT_COLUMNS.has(column);
        } else if (entry.name === "event" && column === "document_id") {
          hard = row.kind === "expiry";
        } else if (entry.name === "placed_mark" && column === "image_file_id") {
          hard = HARD_MARK_KINDS.has(String(row.kind));
        } else if (entry.name === "document" && column === "folder_id") {
          hard = true;
        } else {
          hard = !entry.softFks.includes(column);
        }
        if (hard) references.hard.push([entry.name, rowId]);
        else references.soft.push([entry.name, rowId, column]);
      }
    }
    if (recordTypes.length === 0) continue;
    for (const [typeColumn, idColumn] of entry.poly) {
      const marks = recordTypes.map(() => "?").join(", ");
      const rows = await db.all(`SELECT id FROM ${entry.name} WHERE ${typeColumn} IN (${marks}) AND ${idColumn} = ?`, [...recordTypes, id]);
      for (const row of rows) references.hard.push([entry.name, String(row.id)]);
    }
  }
  return references;
}

/** Whether this device changed the row after the purging side last knew it. */
async function editedHere(context: MergeContext, entry: SyncTableEntry, row: Row, remoteSnapshot: SyncRow | null): Promise<boolean> {
  if (remoteSnapshot) return entry.cols.some((column) => !valuesEqual(row[column], remoteSnapshot[column]));
  const createdAt = numberOr(row.created_at, 0);
  for (const column of entry.cols) {
    const [time, device] = await context.shadow.getClock(entry.name, String(row.id), column);
    if (isLocalWriter(context, device) && time > createdAt) return true;
  }
  return false;
}

/**
 * Removes a row for good with what hangs on it; references that may let go are cleared. Nothing
 * is logged: every device purges on its own from the same tombstone.
 */
export async function purgeRow(
  context: MergeContext,
  table: string,
  id: string,
  clock: FieldClock,
  remoteSnapshot: SyncRow | null,
  visited: Set<string> = new Set(),
): Promise<void> {
  const key = `${table}\u0000${id}`;
  if (visited.has(key) || table === APPEND_ONLY_STOP) return;
  visited.add(key);
  // A tombstone may name any table; only synced tables are ever purged.
  const entry = syncTableRegistry.entry(table);
  if (!entry) return;
  const row = await readRow(context.db, entry, id);
  if (!row) return;
  if (!entry.system && (await editedHere(context, entry, row, remoteSnapshot))) await recordDeleteWins(context, entry, id, clock);

  const references = await findReferences(context.db, entry.name, id);
  for (const [softTable, softId, column] of references.soft) {
    const softEntry = requireEntry(softTable);
    const current = await readRow(context.db, softEntry, softId);
    if (!current || !isSet(current[column])) continue;
    if (await keepUnseenMove(context, softTable, softId, entry.name, id, clock)) continue;
    await updateColumns(context.db, softEntry, softId, new Map([[column, null]]));
    await shadowSetClock(context, softEntry.name, softId, column, clock);
    const after = await refreshSnapshot(context, softEntry, softId);
    markForReindex(context, softEntry.name, softId, after);
  }
  if (entry.name === "document" && (isSet(row.current_version_id) || isSet(row.merged_into_id))) {
    await updateColumns(
      context.db,
      entry,
      id,
      new Map<string, SyncValue>([
        ["current_version_id", null],
        ["merged_into_id", null],
      ]),
    );
  }
  for (const [hardTable, hardId] of references.hard) {
    if (await keepUnseenMove(context, hardTable, hardId, entry.name, id, clock)) continue;
    await purgeRow(context, hardTable, hardId, clock, null, visited);
  }

  await deleteRow(context.db, entry, id);
  await shadowRemove(context, entry.name, id);
  markForReindex(context, entry.name, id, row);
}

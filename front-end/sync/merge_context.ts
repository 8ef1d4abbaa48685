// What one import (or settlement) carries through the merge: the store, the shadow, the run, who
// is on each side, and what the changes found on the way. Also the row access the merge shares:
// every table name that reaches SQL here is a registry entry's, every column name a checked one.

import type { DbHandle, Row, SqlParam } from "../store/db_handle";
import type { PacketSealCrypto } from "./crypto_suites";
import type { FieldClock, SyncChange, SyncRow, SyncValue } from "./change_codec";
import type { ConflictSummary } from "./import_types";
import type { ShadowEntry, ShadowStore } from "./shadow_store";
import type { SyncClock } from "./sync_options";
import { allColumns, isTableColumn, syncTableRegistry, type SyncTableEntry } from "./synced_tables";

/** A reference an insert left NULL because its target had not arrived yet. */
export interface DeferredPointer {
  tableName: string;
  rowId: string;
  columnName: string;
  targetTable: string;
  targetId: string;
  clock: FieldClock;
  changeLogSeq: number;
  originalChange: SyncChange;
}

/** Shadow entries as they were before the change now being applied first touched them. */
type ShadowJournal = Map<string, { table: string; id: string; prior: ShadowEntry | undefined }>;

export interface MergeContext {
  db: DbHandle;
  shadow: ShadowStore;
  runId: string;
  localDeviceId: string;
  remoteDeviceId: string;
  schemaVersion: number;
  /** Case codes left for a person; empty on the desktop. */
  openCases: ReadonlySet<string>;
  nowFn: SyncClock;
  crypto: PacketSealCrypto;
  conflicts: ConflictSummary[];
  appliedCount: number;
  dirtyFtsDocIds: Set<string>;
  deferredPointers: DeferredPointer[];
  /** Open while one change runs under its savepoint, so a rollback can undo its shadow edits. */
  journal: ShadowJournal | null;
  /** Open while the batch's changes run under their common savepoint, for the same reason. */
  batchJournal?: ShadowJournal | null;
  /** On the desktop the screens stamp their writes "windows": those are this device's edits too. */
  screenEditsAreLocal?: boolean;
  /** Declared types of the store's columns, for checking a peer's values before they are written. */
  columnKinds?: ColumnKinds;
}

/** Table → column → declared type (upper case). */
export type ColumnKinds = ReadonlyMap<string, ReadonlyMap<string, string>>;

export async function readColumnKinds(db: DbHandle): Promise<ColumnKinds> {
  const kinds = new Map<string, Map<string, string>>();
  const rows = await db.all(
    `SELECT m.name AS table_name, p.name AS column_name, upper(p.type) AS column_type
     FROM sqlite_master AS m, pragma_table_info(m.name) AS p WHERE m.type = 'table'`,
  );
  for (const row of rows) {
    const table = String(row.table_name);
    let columns = kinds.get(table);
    if (!columns) kinds.set(table, (columns = new Map()));
    columns.set(String(row.column_name), String(row.column_type));
  }
  return kinds;
}

export const TOMBSTONE_TABLE = "sync_tombstone";
/** The device label of the screens' and the repository's writes. */
export const SCREEN_DEVICE = "windows";

/** Whether a clock's device is this one: its id, or on the desktop the screens' label. */
export function isLocalWriter(context: MergeContext, device: string): boolean {
  return device === context.localDeviceId || (context.screenEditsAreLocal === true && device === SCREEN_DEVICE);
}

/** A row's stamp: [updated_at, updated_by_device]. */
export function stampOf(row: { updated_at?: unknown; updated_by_device?: unknown } | null | undefined): FieldClock {
  const time = Number(row?.updated_at ?? 0);
  const device = row?.updated_by_device;
  return [Number.isFinite(time) ? time : 0, device === null || device === undefined ? "" : String(device)];
}

export function isSet(value: SyncValue | undefined): boolean {
  return value !== null && value !== undefined;
}

/** The registry entry of a name that is already canonical; refuses every other name. */
export function requireEntry(table: string): SyncTableEntry {
  const entry = syncTableRegistry.entry(table);
  if (!entry) throw new Error(`Unknown synced table: ${table}`);
  return entry;
}

function requireColumn(entry: SyncTableEntry, column: string): string {
  if (!isTableColumn(entry, column)) throw new Error(`Unknown column ${entry.name}.${column}`);
  return column;
}

export async function readRow(db: DbHandle, entry: SyncTableEntry, id: string): Promise<Row | null> {
  return db.first(`SELECT * FROM ${entry.name} WHERE id = ?`, [id]);
}

export async function rowExists(db: DbHandle, entry: SyncTableEntry, id: SqlParam): Promise<boolean> {
  return (await db.first(`SELECT 1 AS found FROM ${entry.name} WHERE id = ? LIMIT 1`, [id])) !== null;
}

export async function tombstoneExists(db: DbHandle, table: string, id: SqlParam): Promise<boolean> {
  const found = await db.first("SELECT 1 AS found FROM sync_tombstone WHERE table_name = ? AND row_id = ? LIMIT 1", [table, id]);
  return found !== null;
}

/** Writes the common and own columns of the row; a column the row lacks is written NULL. */
export async function insertRow(db: DbHandle, entry: SyncTableEntry, row: SyncRow): Promise<void> {
  const columns = allColumns(entry);
  const placeholders = columns.map(() => "?").join(", ");
  await db.run(
    `INSERT INTO ${entry.name} (${columns.join(", ")}) VALUES (${placeholders})`,
    columns.map((column) => row[column] ?? null),
  );
}

/** Sets the given columns (and nothing else) of one row. */
export async function updateColumns(
  db: DbHandle,
  entry: SyncTableEntry,
  id: string,
  values: ReadonlyMap<string, SyncValue>,
  stamp?: FieldClock,
): Promise<void> {
  const assignments = [...values.keys()].map((column) => `${requireColumn(entry, column)} = ?`);
  const params: SqlParam[] = [...values.values()];
  if (stamp) {
    assignments.push("updated_at = ?", "updated_by_device = ?");
    params.push(stamp[0], stamp[1]);
  }
  if (assignments.length === 0) return;
  await db.run(`UPDATE ${entry.name} SET ${assignments.join(", ")} WHERE id = ?`, [...params, id]);
}

export async function deleteRow(db: DbHandle, entry: SyncTableEntry, id: string): Promise<void> {
  await db.run(`DELETE FROM ${entry.name} WHERE id = ?`, [id]);
}

/** Rows of the table whose checked column holds the value. */
export async function rowsWhere(db: DbHandle, entry: SyncTableEntry, column: string, value: SqlParam): Promise<Row[]> {
  return db.all(`SELECT * FROM ${entry.name} WHERE ${requireColumn(entry, column)} = ?`, [value]);
}

// The shadow is memory, not a table: a change rolled back to its savepoint must not leave its
// snapshots behind, or the next capture would log a phantom edit or, worse, a tombstone.
async function journalEntry(context: MergeContext, table: string, id: string): Promise<void> {
  const key = `${table}\u0000${id}`;
  const journals = [context.journal, context.batchJournal].filter((journal): journal is ShadowJournal => !!journal && !journal.has(key));
  if (journals.length === 0) return;
  const current = (await context.shadow.table(table))[id];
  for (const journal of journals) {
    const prior = current
      ? { row: Object.assign(Object.create(null), current.row), clocks: Object.assign(Object.create(null), current.clocks) }
      : undefined;
    journal.set(key, { table, id, prior });
  }
}

export async function shadowSetClock(context: MergeContext, table: string, id: string, column: string, clock: FieldClock): Promise<void> {
  await journalEntry(context, table, id);
  await context.shadow.setClock(table, id, column, clock);
}

export async function shadowSetClocks(context: MergeContext, table: string, id: string, columns: readonly string[], clock: FieldClock): Promise<void> {
  for (const column of columns) await shadowSetClock(context, table, id, column, clock);
}

export async function shadowSnapshot(context: MergeContext, table: string, row: SyncRow, clock?: FieldClock): Promise<void> {
  await journalEntry(context, table, String(row.id));
  await context.shadow.setRowSnapshot(table, row, clock);
}

export async function shadowRemove(context: MergeContext, table: string, id: string): Promise<void> {
  await journalEntry(context, table, id);
  await context.shadow.removeRow(table, id);
}

/** Re-reads a row and keeps it as its snapshot (clocks it already has stay). */
export async function refreshSnapshot(context: MergeContext, entry: SyncTableEntry, id: string): Promise<Row | null> {
  const row = await readRow(context.db, entry, id);
  if (row) await shadowSnapshot(context, entry.name, row);
  return row;
}

export interface ChangeMark {
  journal: ShadowJournal;
  conflicts: number;
  deferredPointers: number;
}

export function beginChange(context: MergeContext): ChangeMark {
  const journal: ShadowJournal = new Map();
  context.journal = journal;
  return { journal, conflicts: context.conflicts.length, deferredPointers: context.deferredPointers.length };
}

export function keepChange(context: MergeContext): void {
  context.journal = null;
}

async function restoreShadow(context: MergeContext, journal: ShadowJournal): Promise<void> {
  for (const { table, id, prior } of journal.values()) {
    const shadowTable = await context.shadow.table(table);
    if (prior) shadowTable[id] = prior;
    else delete shadowTable[id];
    context.shadow.dirty.add(table);
  }
}

/** Puts the shadow and the collected findings back as they were before the change. */
export async function undoChange(context: MergeContext, mark: ChangeMark): Promise<void> {
  context.journal = null;
  await restoreShadow(context, mark.journal);
  context.conflicts.length = mark.conflicts;
  context.deferredPointers.length = mark.deferredPointers;
}

export interface BatchMark {
  journal: ShadowJournal;
  conflicts: number;
  appliedCount: number;
  dirtyFtsDocIds: Set<string>;
}

export function beginBatch(context: MergeContext): BatchMark {
  const journal: ShadowJournal = new Map();
  context.batchJournal = journal;
  return { journal, conflicts: context.conflicts.length, appliedCount: context.appliedCount, dirtyFtsDocIds: new Set(context.dirtyFtsDocIds) };
}

export function keepBatch(context: MergeContext): void {
  context.batchJournal = null;
}

/** Puts the context back as it was before the batch's changes ran, for running them again. */
export async function undoBatch(context: MergeContext, mark: BatchMark): Promise<void> {
  context.batchJournal = null;
  await restoreShadow(context, mark.journal);
  context.conflicts.length = mark.conflicts;
  context.appliedCount = mark.appliedCount;
  context.dirtyFtsDocIds = mark.dirtyFtsDocIds;
  context.deferredPointers = [];
}

// What one import (or settlement) carries through the merge: the store, the shadow, the run, who
// is on each side, and what the changes found on the way. Also the row access the merge shares:
// every table name that reaches SQL here is a registry entry's, every column name a checked one.

import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import type { DbHandle, Row, SqlParam, SqlValue } from "../../store/db_handle";
import type { PacketSealCrypto } from "../crypto/crypto_suites";
import type { FieldClock, SyncChange, SyncRow, SyncValue } from "../capture/change_codec";
import type { ConflictSummary } from "./import_types";
import type { ShadowEntry, ShadowStore, ShadowTable } from "../capture/shadow_store";
import type { SyncClock } from "../sync_options";
import { allColumns, isTableColumn, syncTableRegistry, type SyncTableEntry } from "../capture/synced_tables";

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
  /** Rows a round of changes read ahead or wrote; dropped whenever a change may have written others. */
  rowCache?: RowCache | null;
  /** Set by the merge just before a change's last write, which then needs no savepoint of its own. */
  finalWrite?: boolean;
  /** On the desktop the screens stamp their writes "windows": those are this device's edits too. */
  screenEditsAreLocal?: boolean;
  /** Declared types of the store's columns, for checking a peer's values before they are written. */
  columnKinds?: ColumnKinds;
  /** On the desktop: what the sender held when it made its batch, for purges it made meanwhile. */
  peerView?: PeerView | null;
  /** Tables whose rows' edits do not depend on one another (no triggers, no unique index but the key). */
  editTables?: ReadonlySet<string>;
  /** Open while a round may hold its edits' last writes back to write them together. */
  editQueue?: EditQueueing | null;
  /** Set while a change runs: hands its one and last write to the round's edit queue, or answers false. */
  deferEdit?: ((entry: SyncTableEntry, id: string, values: ReadonlyMap<string, SyncValue>, stamp: FieldClock) => Promise<boolean>) | null;
}

/** The part of a round's edit queue that a change sees. */
export interface EditQueueing {
  add(entry: SyncTableEntry, id: string, values: ReadonlyMap<string, SyncValue>, stamp: FieldClock): Promise<boolean>;
}

/** The tables whose edits may be written together, in any order. */
export async function readEditTables(db: DbHandle): Promise<Set<string>> {
  const rows = await db.all(
    `SELECT m.name AS name FROM sqlite_master AS m WHERE m.type = 'table'
     AND NOT EXISTS (SELECT 1 FROM sqlite_master AS t WHERE t.type = 'trigger' AND t.tbl_name = m.name)
     AND NOT EXISTS (SELECT 1 FROM pragma_index_list(m.name) AS i WHERE i."unique" AND i.origin <> 'pk')`,
  );
  return new Set(rows.map((row) => String(row.name)));
}

/**
 * The sender's side of an import: its knowledge vector and its changes, and, read once when a
 * purge first needs them, this device's logged edits the vector does not cover, by table.
 */
export interface PeerView {
  vector: unknown;
  changes: readonly SyncChange[];
  unseen: Map<string, Map<string, SyncValue>>;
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
    if (!columns) kinds.set(table, (columns = new Map<string, string>()));
    columns.set(String(row.column_name), String(row.column_type));
  }
  return kinds;
}

export const TOMBSTONE_TABLE = "sync_tombstone";

/** Whether a clock's device is this one: its id, or on the desktop the screens' label. */
export function isLocalWriter(context: MergeContext, device: string): boolean {
  return device === context.localDeviceId || (context.screenEditsAreLocal === true && device === DESKTOP_DEVICE);
}

/** A row's stamp: [updated_at, updated_by_device]. */
export function stampOf(row: { updated_at?: SqlValue; updated_by_device?: SqlValue } | null | undefined): FieldClock {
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

/** Known rows of a round: a row, or null when it is known to be absent. */
export interface RowCache {
  rows: Map<string, Row | null>;
  /** Tombstone stamps by (table, id), or null when none. */
  tombstones: Map<string, Row | null>;
  /** Inserts queued but not written yet: a read of one writes the queue first. */
  queued: Set<string>;
  writeQueued: (() => Promise<void>) | null;
  /** Rows whose edit is held back: a read of one writes the held edits first. */
  edited: Set<string>;
  writeEdited: (() => Promise<void>) | null;
}

export function newRowCache(): RowCache {
  return { rows: new Map(), tombstones: new Map(), queued: new Set(), writeQueued: null, edited: new Set(), writeEdited: null };
}

/** Drops what a round knows of the tables a change wrote, or of all when one is not known. */
export function forgetReadAhead(context: MergeContext, tables: ReadonlySet<string> | null): void {
  const cache = context.rowCache;
  if (!cache) return;
  if (tables === null || tables.has(TOMBSTONE_TABLE)) cache.tombstones.clear();
  for (const key of [...cache.rows.keys()]) {
    if (tables === null || tables.has(key.slice(0, key.indexOf("\u0000")))) cache.rows.delete(key);
  }
}

/** The table a write statement of the merge writes, or null when it is not one of those forms. */
export function writtenTable(sql: string): string | null {
  const match = /^\s*(?:INSERT(?:\s+OR\s+\w+)?\s+INTO|UPDATE|DELETE\s+FROM)\s+(\w+)/i.exec(sql);
  return match ? match[1] : null;
}

export function cacheKey(table: string, id: string): string {
  return `${table}\u0000${id}`;
}

/** The local row, from what the round knows when it can. */
export async function lookupRow(context: MergeContext, entry: SyncTableEntry, id: SqlParam): Promise<Row | null> {
  const cache = context.rowCache;
  if (!cache || typeof id !== "string") return context.db.first(`SELECT * FROM ${entry.name} WHERE id = ?`, [id]);
  const key = cacheKey(entry.name, id);
  if (cache.queued.has(key)) await cache.writeQueued?.();
  if (cache.edited.has(key)) await cache.writeEdited?.();
  const known = cache.rows.get(key);
  if (known !== undefined) return known;
  const row = await readRow(context.db, entry, id);
  cache.rows.set(key, row);
  return row;
}

/** The tombstone's [purged_at, purged_on_device] of a row, or null. */
export async function lookupTombstone(context: MergeContext, table: string, id: SqlParam): Promise<Row | null> {
  const cache = context.rowCache;
  const read = () =>
    context.db.first("SELECT purged_at, purged_on_device FROM sync_tombstone WHERE table_name = ? AND row_id = ? LIMIT 1", [table, id]);
  if (!cache || typeof id !== "string") return read();
  const key = cacheKey(table, id);
  const known = cache.tombstones.get(key);
  if (known !== undefined) return known;
  const tombstone = await read();
  cache.tombstones.set(key, tombstone);
  return tombstone;
}

const IDS_PER_READ = 2000;

/** Reads ahead, in a few statements, the rows and tombstones a round's changes will look at. */
export async function readAhead(context: MergeContext, cache: RowCache, wanted: ReadonlyMap<string, ReadonlySet<string>>): Promise<void> {
  const pairs: [string, string][] = [];
  for (const [table, ids] of wanted) {
    const entry = syncTableRegistry.entry(table);
    if (!entry) continue;
    const missing = [...ids].filter((id) => !cache.rows.has(cacheKey(entry.name, id)));
    for (let start = 0; start < missing.length; start += IDS_PER_READ) {
      const part = missing.slice(start, start + IDS_PER_READ);
      const rows = await context.db.all(`SELECT * FROM ${entry.name} WHERE id IN (SELECT value FROM json_each(?))`, [JSON.stringify(part)]);
      const found = new Map(rows.map((row) => [String(row.id), row]));
      for (const id of part) cache.rows.set(cacheKey(entry.name, id), found.get(id) ?? null);
    }
    for (const id of ids) if (!cache.tombstones.has(cacheKey(entry.name, id))) pairs.push([entry.name, id]);
  }
  for (let start = 0; start < pairs.length; start += IDS_PER_READ) {
    const part = pairs.slice(start, start + IDS_PER_READ);
    const rows = await context.db.all(
      `SELECT table_name, row_id, purged_at, purged_on_device FROM sync_tombstone
       WHERE (table_name, row_id) IN (SELECT value ->> 0, value ->> 1 FROM json_each(?))`,
      [JSON.stringify(part)],
    );
    const found = new Map<string, Row>();
    // The first tombstone of a row, as a single-row read with LIMIT 1 would find it.
    for (const row of rows) {
      const key = cacheKey(String(row.table_name), String(row.row_id));
      if (!found.has(key)) found.set(key, { purged_at: row.purged_at, purged_on_device: row.purged_on_device });
    }
    for (const [table, id] of part) cache.tombstones.set(cacheKey(table, id), found.get(cacheKey(table, id)) ?? null);
  }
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

/** Several rows of one table in one statement. */
export async function insertRows(db: DbHandle, entry: SyncTableEntry, rows: readonly SyncRow[]): Promise<void> {
  if (rows.length === 1) return insertRow(db, entry, rows[0]);
  const columns = allColumns(entry);
  const tuple = `(${columns.map(() => "?").join(", ")})`;
  const params: SqlParam[] = new Array<SqlParam>(rows.length * columns.length);
  let at = 0;
  for (const row of rows) for (const column of columns) params[at++] = row[column] ?? null;
  await db.run(`INSERT INTO ${entry.name} (${columns.join(", ")}) VALUES ${Array(rows.length).fill(tuple).join(", ")}`, params);
}

/** Rows of one table by id, read a few thousand at a time. */
export async function readRows(db: DbHandle, entry: SyncTableEntry, ids: readonly string[]): Promise<Map<string, Row>> {
  const rows = new Map<string, Row>();
  for (let start = 0; start < ids.length; start += IDS_PER_READ) {
    const part = ids.slice(start, start + IDS_PER_READ);
    for (const row of await db.all(`SELECT * FROM ${entry.name} WHERE id IN (SELECT value FROM json_each(?))`, [JSON.stringify(part)])) {
      rows.set(String(row.id), row);
    }
  }
  return rows;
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

/** Like `updateColumns` with a stamp, answering the row as stored afterwards in the same call. */
export async function updateColumnsReturning(
  db: DbHandle,
  entry: SyncTableEntry,
  id: string,
  values: ReadonlyMap<string, SyncValue>,
  stamp: FieldClock,
): Promise<Row | null> {
  const assignments = [...values.keys()].map((column) => `${requireColumn(entry, column)} = ?`);
  assignments.push("updated_at = ?", "updated_by_device = ?");
  const params: SqlParam[] = [...values.values(), stamp[0], stamp[1], id];
  const rows = await db.all(`UPDATE ${entry.name} SET ${assignments.join(", ")} WHERE id = ? RETURNING *`, params);
  return rows[0] ?? null;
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
  if (needsJournal(context, table, id)) journalEntryIn(context, await context.shadow.table(table), table, id);
}

function needsJournal(context: MergeContext, table: string, id: string): boolean {
  const key = `${table}\u0000${id}`;
  return (!!context.journal && !context.journal.has(key)) || (!!context.batchJournal && !context.batchJournal.has(key));
}

/** `journalEntry` on the table already read. */
function journalEntryIn(context: MergeContext, shadowTable: ShadowTable, table: string, id: string): void {
  const key = `${table}\u0000${id}`;
  const journals = [context.journal, context.batchJournal].filter((journal): journal is ShadowJournal => !!journal && !journal.has(key));
  if (journals.length === 0) return;
  const current = shadowTable[id];
  for (const journal of journals) {
    const prior = current
      ? {
          row: Object.assign(Object.create(null) as ShadowEntry["row"], current.row),
          clocks: Object.assign(Object.create(null) as ShadowEntry["clocks"], current.clocks),
        }
      : undefined;
    journal.set(key, { table, id, prior });
  }
}

export async function shadowSetClock(context: MergeContext, table: string, id: string, column: string, clock: FieldClock): Promise<void> {
  await shadowSetClocks(context, table, id, [column], clock);
}

export async function shadowSetClocks(
  context: MergeContext,
  table: string,
  id: string,
  columns: readonly string[],
  clock: FieldClock,
): Promise<void> {
  if (columns.length === 0) return;
  const shadowTable = await context.shadow.table(table);
  journalEntryIn(context, shadowTable, table, id);
  context.shadow.setClocksIn(shadowTable, table, id, columns, clock);
}

export async function shadowSnapshot(context: MergeContext, table: string, row: SyncRow, clock?: FieldClock): Promise<void> {
  if (!syncTableRegistry.entry(table)) return journalEntry(context, table, String(row.id));
  const shadowTable = await context.shadow.table(table);
  journalEntryIn(context, shadowTable, table, String(row.id));
  context.shadow.setRowSnapshotIn(shadowTable, table, row, clock);
}

/** A row just written: every given column's clock, then the row as its snapshot, read in one go. */
export async function shadowKeepRow(
  context: MergeContext,
  table: string,
  columns: readonly string[],
  row: SyncRow,
  clock: FieldClock,
): Promise<void> {
  if (!syncTableRegistry.entry(table)) return;
  const shadowTable = await context.shadow.table(table);
  const id = String(row.id);
  journalEntryIn(context, shadowTable, table, id);
  if (columns.length > 0) context.shadow.setClocksIn(shadowTable, table, id, columns, clock);
  context.shadow.setRowSnapshotIn(shadowTable, table, row, clock);
}

/** Gives the row a shadow entry now when it has none, so it keeps its place among the others. */
export async function shadowReserve(context: MergeContext, table: string, id: string): Promise<void> {
  const shadowTable = await context.shadow.table(table);
  if (Object.hasOwn(shadowTable, id)) return;
  await journalEntry(context, table, id);
  shadowTable[id] = { row: Object.create(null) as ShadowEntry["row"], clocks: Object.create(null) as ShadowEntry["clocks"] };
  context.shadow.dirty.add(table);
}

export async function shadowRemove(context: MergeContext, table: string, id: string): Promise<void> {
  await journalEntry(context, table, id);
  await context.shadow.removeRow(table, id);
}

/** Re-reads a row and keeps it as its snapshot (clocks it already has stay). */
export async function refreshSnapshot(context: MergeContext, entry: SyncTableEntry, id: string): Promise<Row | null> {
  const row = await readRow(context.db, entry, id);
  context.rowCache?.rows.set(cacheKey(entry.name, id), row);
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
  return {
    journal,
    conflicts: context.conflicts.length,
    appliedCount: context.appliedCount,
    dirtyFtsDocIds: new Set(context.dirtyFtsDocIds),
  };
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

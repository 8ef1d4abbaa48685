// Finds the edits that the screens, the repository and the demonstration loader made to the synced
// tables: every table is compared with the shadow, each difference becomes a change of this device
// under its next sequence number in `change_log`, and a row that vanished leaves a tombstone.

import type { DbHandle, Row } from "../../store/db_handle";
import {
  encodeChange,
  fromWireRow,
  fromWireValue,
  laterClock,
  parseChangeset,
  valuesEqual,
  type FieldClock,
  type SyncChange,
  type SyncRow,
  type SyncValue,
} from "./change_codec";
import { readShadowMeta, writeShadowMeta, type ShadowStore } from "./shadow_store";
import { deterministicId, utf8Encode } from "../crypto/sync_codecs";
import { isTableColumn, syncTableRegistry, trackedColumns, type SyncTableEntry } from "./synced_tables";

/** A change before it is numbered: origin, sequence and schema version come from the log. */
export type LocalChange = Omit<SyncChange, "o" | "s" | "sv">;

const TOMBSTONE_TABLE = "sync_tombstone";
/** Rows of these tables leave no tombstone when they disappear. */
const NO_TOMBSTONE = new Set([TOMBSTONE_TABLE, "activity_log"]);
// Nine parameters a row keeps each multi-row insert well inside the statement's parameter limit.
const LOG_ROWS_PER_INSERT = 100;

const SQL = {
  storedSeq: "SELECT next_change_seq FROM this_device WHERE device_id = ?",
  highestSeq: "SELECT MAX(origin_seq) AS highest FROM change_log WHERE origin_device_id = ?",
  advanceSeq: "UPDATE this_device SET next_change_seq = ? WHERE device_id = ?",
  logSince: `SELECT seq, origin_device_id, origin_seq, changeset, schema_version, received_from_device_id
    FROM change_log WHERE seq > ? ORDER BY seq`,
  largestLogSeq: "SELECT MAX(seq) AS largest FROM change_log",
  tombstoneExists: "SELECT 1 AS found FROM sync_tombstone WHERE table_name = ? AND row_id = ? LIMIT 1",
  insertTombstone: `INSERT INTO sync_tombstone (id, table_name, row_id, purged_at, purged_on_device, created_at, updated_at, deleted_at, updated_by_device)
    VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)`,
  insertLog: (rows: number) =>
    `INSERT INTO change_log (origin_device_id, origin_seq, changeset, tables_touched, byte_size, schema_version, recorded_at, received_from_device_id)
    VALUES ${Array.from({ length: rows }, () => "(?, ?, ?, ?, ?, ?, ?, NULL)").join(", ")}`,
} as const;

/** Table names reach SQL only from the registry. */
function selectAll(entry: SyncTableEntry): string {
  return `SELECT * FROM ${entry.name}`;
}

/**
 * The first of `count` sequence numbers for this origin, never below one above what the log
 * already holds; the stored counter moves past them.
 */
async function reserveChangeSeqs(db: DbHandle, deviceId: string, count: number): Promise<number> {
  const device = await db.first(SQL.storedSeq, [deviceId]);
  const highestRow = await db.first(SQL.highestSeq, [deviceId]);
  const stored = device ? Number(device.next_change_seq) : 1;
  const highest = highestRow?.highest == null ? 0 : Number(highestRow.highest);
  const first = Math.max(stored, highest + 1);
  if (device) await db.run(SQL.advanceSeq, [first + count, deviceId]);
  return first;
}

export async function nextChangeSeq(db: DbHandle, deviceId: string): Promise<number> {
  return reserveChangeSeqs(db, deviceId, 1);
}

/** Numbers the changes in order and writes one `change_log` row each. */
export async function appendLocalChanges(
  db: DbHandle,
  deviceId: string,
  schemaVersion: number,
  now: number,
  changes: readonly LocalChange[],
): Promise<SyncChange[]> {
  if (changes.length === 0) return [];
  const first = await reserveChangeSeqs(db, deviceId, changes.length);
  const written = changes.map((change, index): SyncChange => ({ ...change, o: deviceId, s: first + index, sv: schemaVersion }));
  for (let start = 0; start < written.length; start += LOG_ROWS_PER_INSERT) {
    const slice = written.slice(start, start + LOG_ROWS_PER_INSERT);
    const params = slice.flatMap((change) => {
      const changeset = utf8Encode(JSON.stringify([encodeChange(change)]));
      return [deviceId, change.s, changeset, change.t, changeset.length, schemaVersion, now];
    });
    await db.run(SQL.insertLog(slice.length), params);
  }
  return written;
}

export async function appendLocalChange(
  db: DbHandle,
  deviceId: string,
  schemaVersion: number,
  now: number,
  change: LocalChange,
): Promise<SyncChange> {
  const [written] = await appendLocalChanges(db, deviceId, schemaVersion, now, [change]);
  return written;
}

function numberOr(value: SyncValue | undefined, fallback: number): number {
  if (value === null || value === undefined || value === "") return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

function textOr(value: SyncValue | undefined, fallback: string): string {
  return value === null || value === undefined || value === "" ? fallback : String(value);
}

/** Folds this device's log entries that the shadow has not seen (rule writes, say) into it. */
async function foldOwnLog(db: DbHandle, shadow: ShadowStore): Promise<number> {
  const meta = await readShadowMeta(db);
  const rows = await db.all(SQL.logSince, [meta.lastProcessedLogSeq]);
  let largest = meta.lastProcessedLogSeq;
  for (const logRow of rows) {
    largest = Math.max(largest, Number(logRow.seq));
    if (logRow.received_from_device_id !== null) continue;
    const changes = parseChangeset(
      logRow.changeset as Uint8Array | string,
      String(logRow.origin_device_id),
      Number(logRow.origin_seq),
      Number(logRow.schema_version),
    );
    for (const change of changes) await foldChange(shadow, change);
  }
  return largest;
}

async function foldChange(shadow: ShadowStore, change: SyncChange): Promise<void> {
  const entry = syncTableRegistry.entry(change.t);
  if (!entry) return;
  const tracked = trackedColumns(entry);
  if (change.op === "I" && change.row) {
    const clock: FieldClock = change.fc ?? [numberOr(change.row.updated_at, change.at), textOr(change.row.updated_by_device, change.o)];
    for (const column of tracked) await shadow.setClock(entry.name, change.id, column, clock);
    await shadow.setRowSnapshot(entry.name, { ...change.row, id: change.row.id ?? change.id }, clock);
  } else if (change.op === "U" && change.cols) {
    const clock: FieldClock = change.fc ?? [change.at, change.o];
    const table = await shadow.table(entry.name);
    const known = table[change.id];
    const columns = Object.keys(change.cols).filter((column) => tracked.includes(column));
    for (const column of columns) await shadow.setClock(entry.name, change.id, column, clock);
    if (known) {
      const snapshot: SyncRow = fromWireRow(known.row) ?? {};
      for (const column of Object.keys(change.cols)) {
        if (isTableColumn(entry, column)) snapshot[column] = change.cols[column][1];
      }
      const stamp = laterClock(clock, [numberOr(snapshot.updated_at, 0), textOr(snapshot.updated_by_device, "")]);
      snapshot.updated_at = stamp[0];
      snapshot.updated_by_device = stamp[1];
      snapshot.id = change.id;
      await shadow.setRowSnapshot(entry.name, snapshot, clock);
    }
  } else if (change.op === "D") {
    await shadow.removeRow(entry.name, change.id);
  }
}

function snapshotValue(snapshot: Record<string, unknown>, column: string): SyncValue {
  return fromWireValue(snapshot[column]);
}

/** Compares one table with the shadow; returns the changes found, tombstones already written. */
async function diffTable(db: DbHandle, shadow: ShadowStore, entry: SyncTableEntry, deviceId: string, now: number): Promise<LocalChange[]> {
  const changes: LocalChange[] = [];
  const tracked = trackedColumns(entry);
  const known = await shadow.table(entry.name);
  const rows: Row[] = await db.all(selectAll(entry));
  const present = new Set<string>();

  for (const row of rows) {
    const id = String(row.id);
    present.add(id);
    const clock: FieldClock = [numberOr(row.updated_at, now), textOr(row.updated_by_device, deviceId)];
    const entryBefore = known[id];
    if (entryBefore) {
      const cols: Record<string, readonly [SyncValue, SyncValue]> = {};
      for (const column of tracked) {
        const before = snapshotValue(entryBefore.row, column);
        const after = row[column] ?? null;
        if (!valuesEqual(before, after)) cols[column] = [before, after];
      }
      const changedColumns = Object.keys(cols);
      const stampMoved =
        !valuesEqual(snapshotValue(entryBefore.row, "updated_at"), row.updated_at ?? null) ||
        !valuesEqual(snapshotValue(entryBefore.row, "updated_by_device"), row.updated_by_device ?? null);
      if (changedColumns.length === 0 && !stampMoved) continue;
      for (const column of changedColumns) await shadow.setClock(entry.name, id, column, clock);
      await shadow.setRowSnapshot(entry.name, row, clock);
      changes.push({ t: entry.name, id, op: "U", at: clock[0], cols, fc: clock });
    } else {
      for (const column of tracked) await shadow.setClock(entry.name, id, column, clock);
      await shadow.setRowSnapshot(entry.name, row, clock);
      changes.push({ t: entry.name, id, op: "I", at: clock[0], row: { ...row }, fc: clock });
    }
  }

  const vanished = Object.keys(known).filter((id) => !present.has(id));
  for (const id of vanished) {
    const snapshot = fromWireRow(known[id].row) ?? {};
    await shadow.removeRow(entry.name, id);
    changes.push({ t: entry.name, id, op: "D", at: now, row: snapshot });
    if (NO_TOMBSTONE.has(entry.name)) continue;
    if (await db.first(SQL.tombstoneExists, [entry.name, id])) continue;
    const tombstone = tombstoneRow(entry.name, id, deviceId, now);
    await db.run(SQL.insertTombstone, [
      tombstone.id,
      tombstone.table_name,
      tombstone.row_id,
      tombstone.purged_at,
      tombstone.purged_on_device,
      tombstone.created_at,
      tombstone.updated_at,
      tombstone.updated_by_device,
    ]);
    const clock: FieldClock = [now, deviceId];
    for (const column of trackedColumns(syncTableRegistry.entry(TOMBSTONE_TABLE)!)) {
      await shadow.setClock(TOMBSTONE_TABLE, tombstone.id as string, column, clock);
    }
    await shadow.setRowSnapshot(TOMBSTONE_TABLE, tombstone, clock);
    changes.push({ t: TOMBSTONE_TABLE, id: tombstone.id as string, op: "I", at: now, row: tombstone, fc: clock });
  }
  return changes;
}

/** Both devices derive the same id for the same purge, so two tombstones of it meet as one row. */
export function tombstoneRow(tableName: string, rowId: string, deviceId: string, now: number): SyncRow {
  return {
    id: deterministicId("tombstone", tableName, rowId),
    table_name: tableName,
    row_id: rowId,
    purged_at: now,
    purged_on_device: deviceId,
    created_at: now,
    updated_at: now,
    deleted_at: null,
    updated_by_device: deviceId,
  };
}

/**
 * Compares every synced table with the shadow and logs each difference as a change of this
 * device. Runs inside the caller's transaction, so a failure leaves log, tombstones and shadow
 * as they were.
 */
export async function captureLocalChanges(
  db: DbHandle,
  shadow: ShadowStore,
  deviceId: string,
  schemaVersion: number,
  now: number,
): Promise<void> {
  const largestFolded = await foldOwnLog(db, shadow);
  const found: LocalChange[] = [];
  for (const entry of syncTableRegistry.entries) found.push(...(await diffTable(db, shadow, entry, deviceId, now)));
  await appendLocalChanges(db, deviceId, schemaVersion, now, found);
  const largest = await db.first(SQL.largestLogSeq);
  await writeShadowMeta(db, { lastProcessedLogSeq: largest?.largest == null ? largestFolded : Number(largest.largest) }, now);
  await shadow.flush(now);
}

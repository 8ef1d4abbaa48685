// The engine's memory of every synced row as it last saw it, with a field clock per tracked
// column. Each table is one JSON text in `setting`, read at most once and written back at `flush`.

import type { DbHandle, SqlValue } from "../../store/db_handle";
import { toWireValue, type FieldClock, type SyncRow, type WireRow } from "./change_codec";
import { SETTING_KEYS, readSettingJson, writeSettingJson } from "../sync_settings";
import { syncTableRegistry, trackedColumns } from "./synced_tables";

export interface ShadowEntry {
  row: WireRow;
  clocks: Record<string, FieldClock>;
}

/** Row id → entry; without a prototype, so any id is only ever a key. */
export type ShadowTable = Record<string, ShadowEntry>;

export interface ShadowMeta {
  lastProcessedLogSeq: number;
}

function emptyTable(): ShadowTable {
  return Object.create(null) as ShadowTable;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function toShadowTable(stored: unknown): ShadowTable {
  const table = emptyTable();
  if (!isRecord(stored)) return table;
  for (const [id, value] of Object.entries(stored)) {
    if (!isRecord(value)) continue;
    const row = isRecord(value.row) ? (Object.assign(Object.create(null), value.row) as WireRow) : (Object.create(null) as WireRow);
    const clocks = Object.create(null) as Record<string, FieldClock>;
    if (isRecord(value.clocks)) {
      for (const [column, clock] of Object.entries(value.clocks)) {
        if (Array.isArray(clock) && typeof clock[0] === "number" && typeof clock[1] === "string") clocks[column] = [clock[0], clock[1]];
      }
    }
    table[id] = { row, clocks };
  }
  return table;
}

function stampOf(row: { updated_at?: SqlValue; updated_by_device?: SqlValue } | null | undefined): FieldClock {
  const time = Number(row?.updated_at ?? 0);
  return [Number.isFinite(time) ? time : 0, row?.updated_by_device == null ? "" : String(row.updated_by_device)];
}

export class ShadowStore {
  readonly loaded = new Map<string, ShadowTable>();
  readonly dirty = new Set<string>();

  constructor(readonly db: DbHandle) {}

  async table(name: string): Promise<ShadowTable> {
    const known = this.loaded.get(name);
    if (known) return known;
    const table = toShadowTable(await readSettingJson(this.db, SETTING_KEYS.shadowTablePrefix + name));
    this.loaded.set(name, table);
    return table;
  }

  /** The stored clock, else the live row's own stamp, else [0, ""]. */
  async getClock(tableName: string, id: string, column: string, liveRow?: SyncRow | null): Promise<FieldClock> {
    const table = await this.table(tableName);
    const stored = table[String(id)]?.clocks[column];
    if (stored) return stored;
    return liveRow ? stampOf(liveRow) : [0, ""];
  }

  async setClock(tableName: string, id: string, column: string, clock: FieldClock): Promise<void> {
    this.setClocksIn(await this.table(tableName), tableName, id, [column], clock);
  }

  /** `setClock` for each column, on a table already read: the import's hot path, with no await. */
  setClocksIn(table: ShadowTable, tableName: string, id: string, columns: readonly string[], clock: FieldClock): void {
    const key = String(id);
    table[key] ??= { row: Object.create(null) as WireRow, clocks: Object.create(null) as Record<string, FieldClock> };
    const clocks = table[key].clocks;
    for (const column of columns) clocks[column] = [clock[0], clock[1]];
    this.dirty.add(tableName);
  }

  /** Tracked columns without a clock get the given one, else the row's own stamp. */
  async setRowSnapshot(tableName: string, row: SyncRow, clock?: FieldClock | null): Promise<void> {
    if (!syncTableRegistry.entry(tableName)) return;
    this.setRowSnapshotIn(await this.table(tableName), tableName, row, clock);
  }

  /** `setRowSnapshot` on a table already read. */
  setRowSnapshotIn(table: ShadowTable, tableName: string, row: SyncRow, clock?: FieldClock | null): void {
    const entry = syncTableRegistry.entry(tableName);
    if (!entry) return;
    const key = String(row.id);
    const clocks = table[key]?.clocks ?? (Object.create(null) as Record<string, FieldClock>);
    const given = clock ?? stampOf(row);
    for (const column of trackedColumns(entry)) clocks[column] ??= [given[0], given[1]];
    // Built straight into a prototype-free object: any column name stays a plain key.
    const wire = Object.create(null) as WireRow;
    for (const column of Object.keys(row)) wire[column] = toWireValue(row[column]);
    table[key] = { row: wire, clocks };
    this.dirty.add(tableName);
  }

  async removeRow(tableName: string, id: string): Promise<void> {
    const table = await this.table(tableName);
    const key = String(id);
    if (!(key in table)) return;
    delete table[key];
    this.dirty.add(tableName);
  }

  async flush(now: number): Promise<void> {
    for (const name of this.dirty) {
      const table = this.loaded.get(name);
      if (table) await writeSettingJson(this.db, SETTING_KEYS.shadowTablePrefix + name, table, now);
    }
    this.dirty.clear();
  }
}

export async function readShadowMeta(db: DbHandle): Promise<ShadowMeta> {
  const stored = await readSettingJson(db, SETTING_KEYS.shadowMeta);
  const seq = isRecord(stored) ? Number(stored.lastProcessedLogSeq) : 0;
  return { lastProcessedLogSeq: Number.isFinite(seq) ? seq : 0 };
}

export async function writeShadowMeta(db: DbHandle, meta: ShadowMeta, now: number): Promise<void> {
  await writeSettingJson(db, SETTING_KEYS.shadowMeta, { lastProcessedLogSeq: meta.lastProcessedLogSeq }, now);
}

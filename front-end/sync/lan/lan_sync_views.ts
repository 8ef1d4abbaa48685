// What the sync dialog shows of the store: the paired phone and the conflicts that wait for a
// person, each side described as the user knows the record (title, folder, place, time, device).

import { timeAt } from "../../foundation/local_dates";
import type { DbHandle, Row } from "../../store/db_handle";
import { SYNC_STATE_KEY } from "../../store/document_repository";
import { parseValueText } from "../capture/change_codec";
import { listOpenConflicts } from "../merge/conflict_settlement";
import { readSettingJson } from "../sync_settings";

export const DEFAULT_PHONE_LABEL = "Paired Phone";
const TOP_LEVEL = "Top level";
const NO_PLACE = "No location set";
const NONE = "None";

export interface PairedDeviceView {
  deviceId: string;
  deviceName: string;
  platform: string;
  pairedAt: string;
  pairedAtMs: number;
  lastSyncedIso: string | null;
  lastSyncedAt: string | null;
  sameWifi: true;
}

export interface ConflictSideView {
  title: string;
  folderName: string;
  placeText: string;
  updatedAt: string;
  deviceLabel: string;
  summary: string;
}

export interface ConflictView {
  id: string;
  recordTitle: string;
  fieldLabel?: string;
  phone: ConflictSideView;
  pc: ConflictSideView;
}

const SQL = {
  pairedDevice: `SELECT device_id, device_name, platform, paired_at, last_seen_at FROM paired_device
    WHERE removed_at IS NULL AND bundle_secret_wrapped IS NOT NULL
    ORDER BY CASE platform WHEN 'android' THEN 0 ELSE 1 END, paired_at DESC LIMIT 1`,
  document: "SELECT title, folder_id, location_id FROM document WHERE id = ?",
  folderName: "SELECT name FROM folder WHERE id = ?",
  locationName: "SELECT name FROM location WHERE id = ?",
} as const;

async function lastSyncedIso(db: DbHandle, pairedAt: number): Promise<string | null> {
  let state: unknown;
  try {
    state = await readSettingJson(db, SYNC_STATE_KEY);
  } catch {
    // An unreadable sync state reads as never synced.
    return null;
  }
  if (typeof state !== "object" || state === null) return null;
  const last = (state as Record<string, unknown>).lastSyncedAt;
  if (typeof last !== "string") return null;
  const at = Date.parse(last);
  return Number.isFinite(at) && at >= pairedAt ? last : null;
}

/** An Android phone before any other device, then the newest pairing. */
export async function readPairedDevice(db: DbHandle, offsetMinutes: number): Promise<PairedDeviceView | null> {
  const row = await db.first(SQL.pairedDevice);
  if (!row) return null;
  const pairedAtMs = Number(row.paired_at);
  const synced = await lastSyncedIso(db, pairedAtMs);
  return {
    deviceId: String(row.device_id),
    deviceName: String(row.device_name),
    platform: String(row.platform),
    pairedAt: new Date(pairedAtMs).toISOString(),
    pairedAtMs,
    lastSyncedIso: synced,
    lastSyncedAt: synced === null ? null : timeAt(synced, offsetMinutes),
    sameWifi: true,
  };
}

/** A stored value text as a short reading. */
export function summariseValue(stored: unknown): string {
  if (typeof stored !== "string" || stored === "") return NONE;
  try {
    const value = parseValueText(stored);
    if (value === null) return NONE;
    if (value instanceof Uint8Array) return `${value.length} bytes`;
    return String(value);
  } catch {
    // Not a value text after all: shown as it is stored.
    return stored;
  }
}

function isPresent(value: unknown): boolean {
  return value !== null && value !== undefined;
}

function timeOfMs(ms: number, offsetMinutes: number): string {
  return timeAt(new Date(ms).toISOString(), offsetMinutes);
}

interface RecordContext {
  recordTitle: string;
  folderName: string;
  placeText: string;
}

async function describeRecord(db: DbHandle, table: string, row: string): Promise<RecordContext> {
  const context: RecordContext = { recordTitle: `${table} ${row.slice(0, 8)}`, folderName: TOP_LEVEL, placeText: NO_PLACE };
  if (table === "document") {
    const document = await db.first(SQL.document, [row]);
    if (document) {
      context.recordTitle = String(document.title);
      if (isPresent(document.folder_id)) {
        const folder = await db.first(SQL.folderName, [document.folder_id]);
        if (folder) context.folderName = String(folder.name);
      }
      if (isPresent(document.location_id)) {
        const location = await db.first(SQL.locationName, [document.location_id]);
        if (location) context.placeText = String(location.name);
      }
    }
  } else if (table === "folder") {
    const folder = await db.first(SQL.folderName, [row]);
    if (folder) {
      context.recordTitle = String(folder.name);
      context.folderName = String(folder.name);
    }
  }
  return context;
}

export interface ConflictViewOptions {
  offsetMinutes: number;
  now: number;
  phoneLabel: string;
  pcLabel: string;
}

async function conflictView(db: DbHandle, conflict: Row, options: ConflictViewOptions): Promise<ConflictView> {
  const table = isPresent(conflict.table_name) ? String(conflict.table_name) : "record";
  const row = isPresent(conflict.row_id) ? String(conflict.row_id) : "";
  const column = isPresent(conflict.column_name) && conflict.column_name !== "" ? String(conflict.column_name) : undefined;
  const record = await describeRecord(db, table, row);

  const pcValue = isPresent(conflict.local_value) ? summariseValue(conflict.local_value) : record.recordTitle;
  const phoneValue = isPresent(conflict.remote_value) ? summariseValue(conflict.remote_value) : record.recordTitle;

  const positive = (value: unknown): value is number => typeof value === "number" && value > 0;
  const detected = typeof conflict.detected_at === "number" ? conflict.detected_at : options.now;
  const pcTime = timeOfMs(positive(conflict.local_updated_at) ? conflict.local_updated_at : detected, options.offsetMinutes);
  const phoneTime = positive(conflict.remote_updated_at) ? timeOfMs(conflict.remote_updated_at, options.offsetMinutes) : pcTime;

  const namesRecord = column === "title" || column === "name";
  const side = (value: string, updatedAt: string, deviceLabel: string): ConflictSideView => ({
    title: namesRecord ? value : record.recordTitle,
    folderName: record.folderName,
    placeText: record.placeText,
    updatedAt,
    deviceLabel,
    summary: column !== undefined ? `${column}: ${value}` : value,
  });

  return {
    id: String(conflict.id),
    recordTitle: record.recordTitle,
    ...(column !== undefined ? { fieldLabel: column } : {}),
    phone: side(phoneValue, phoneTime, options.phoneLabel),
    pc: side(pcValue, pcTime, options.pcLabel),
  };
}

export async function readConflictViews(db: DbHandle, options: ConflictViewOptions): Promise<ConflictView[]> {
  const views: ConflictView[] = [];
  for (const conflict of await listOpenConflicts(db)) views.push(await conflictView(db, conflict, options));
  return views;
}

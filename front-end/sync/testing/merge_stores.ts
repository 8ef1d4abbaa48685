// Stores for merge tests: real migrated stores behind the command harness, each with a fixed device
// identity and the other side recorded as its paired peer, plus small builders for rows, changes
// and batches a peer would send.

import type { DbHandle, Row, SqlParam } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import type { SyncChange, SyncRow } from "../capture/change_codec";
import { sodiumSuite } from "../crypto/crypto_suites";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import type { DeltaBatch } from "../capture/export_batch";
import { recordPairedPeer } from "../pairing/pairing";
import type { SyncClock } from "../sync_options";
import { allColumns, syncTableRegistry } from "../capture/synced_tables";

export const suite = sodiumSuite();

/** The desktop and the phone; the phone's id sorts after the desktop's. */
export const DESKTOP = "0190a000-0000-7000-8000-0000000000aa";
export const PHONE = "0190a000-0000-7000-8000-0000000000bb";

export interface TestStore extends OpenStore {
  deviceId: string;
  peerId: string;
  clock: { now: number };
  nowFn: SyncClock;
  close(): Promise<void>;
}

export async function openSyncStore(deviceId: string, peerId: string, start = 1_000_000): Promise<TestStore> {
  const store = await openStoreAtVersion(currentSchemaVersion);
  const clock = { now: start };
  const nowFn = () => clock.now;
  await ensureDeviceIdentity(store.db, {
    crypto: suite,
    now: nowFn,
    deviceId,
    deviceName: deviceId === DESKTOP ? "Desk" : "Phone",
    platform: deviceId === DESKTOP ? "windows" : "android",
  });
  await recordPairedPeer(store.db, {
    deviceId: peerId,
    deviceName: peerId === DESKTOP ? "Desk" : "Phone",
    platform: peerId === DESKTOP ? "windows" : "android",
    pairingKey: new Uint8Array(32).fill(7),
    now: nowFn,
  });
  return { ...store, deviceId, peerId, clock, nowFn, close: () => store.harness.close() };
}

/** A uuid-shaped id that sorts by its number. */
export function rid(prefix: string, n: number): string {
  const hex = n.toString(16).padStart(12, "0");
  const head = prefix.padEnd(8, "0").slice(0, 8);
  return `${head}-0000-7000-8000-${hex}`;
}

export function stamp(at: number, device: string): SyncRow {
  return { created_at: at, updated_at: at, deleted_at: null, updated_by_device: device };
}

export const rows = {
  folder: (id: string, name: string, at: number, device: string, extra: SyncRow = {}): SyncRow => ({
    id,
    parent_id: null,
    name,
    folder_type: "folder",
    location_id: null,
    template_key: null,
    template_node_id: null,
    sort_order: null,
    last_opened_at: null,
    ...stamp(at, device),
    ...extra,
  }),
  document: (id: string, folderId: string | null, title: string, at: number, device: string, extra: SyncRow = {}): SyncRow => ({
    id,
    folder_id: folderId,
    kind: "document",
    title,
    description: null,
    doc_type: null,
    source: "desktop_upload",
    received_via: null,
    sender_label: null,
    current_version_id: null,
    location_id: null,
    expiry_on: null,
    sign_status: "none",
    wanted_back_on: null,
    merged_into_id: null,
    filed_at: at,
    last_opened_at: null,
    pdf_key: null,
    page_count: 1,
    ...stamp(at, device),
    ...extra,
  }),
  storedFile: (id: string, sha: string, at: number, device: string): SyncRow => ({
    id,
    sha256: sha,
    byte_size: 10,
    mime_type: "application/pdf",
    original_name: "a.pdf",
    page_count: 1,
    width_px: null,
    height_px: null,
    duration_ms: null,
    purpose: "document",
    ...stamp(at, device),
  }),
  version: (id: string, documentId: string, fileId: string, at: number, device: string, extra: SyncRow = {}): SyncRow => ({
    id,
    document_id: documentId,
    stored_file_id: fileId,
    version_no: 1,
    change_kind: "original",
    parent_version_id: null,
    converted_from_file_id: null,
    ...stamp(at, device),
    ...extra,
  }),
  text: (id: string, documentId: string, versionId: string, page: number, body: string, at: number, device: string): SyncRow => ({
    id,
    document_id: documentId,
    document_version_id: versionId,
    page_no: page,
    body,
    method: "ocr",
    language: null,
    ai_result_id: null,
    ...stamp(at, device),
  }),
  note: (id: string, documentId: string, body: string, at: number, device: string): SyncRow => ({
    id,
    document_id: documentId,
    body,
    method: "typed",
    language: null,
    audio_file_id: null,
    ai_result_id: null,
    ...stamp(at, device),
  }),
  location: (id: string, name: string, at: number, device: string, extra: SyncRow = {}): SyncRow => ({
    id,
    parent_id: null,
    level: 1,
    name,
    photo_file_id: null,
    latitude: null,
    longitude: null,
    gps_accuracy_m: null,
    gps_taken_at: null,
    ...stamp(at, device),
    ...extra,
  }),
  tag: (id: string, name: string, at: number, device: string): SyncRow => ({ id, name, ...stamp(at, device) }),
  tagLink: (id: string, tagId: string, documentId: string, at: number, device: string): SyncRow => ({
    id,
    tag_id: tagId,
    target_type: "document",
    target_id: documentId,
    ...stamp(at, device),
  }),
  favourite: (id: string, type: string, targetId: string, at: number, device: string): SyncRow => ({
    id,
    target_type: type,
    target_id: targetId,
    ...stamp(at, device),
  }),
  recordLink: (id: string, aId: string, bId: string, at: number, device: string): SyncRow => ({
    id,
    a_type: "document",
    a_id: aId,
    b_type: "document",
    b_id: bId,
    ...stamp(at, device),
  }),
  event: (id: string, documentId: string | null, kind: string, at: number, device: string): SyncRow => ({
    id,
    title: "Due",
    event_date: "2027-01-01",
    start_time: null,
    time_zone: null,
    colour: null,
    kind,
    document_id: documentId,
    origin: "person",
    repeat_rule: "none",
    repeat_end: null,
    repeat_until: null,
    repeat_count: null,
    ...stamp(at, device),
  }),
  vault: (id: string, title: string, payload: Uint8Array, nonce: Uint8Array, at: number, device: string): SyncRow => ({
    id,
    title,
    sealed_payload: payload,
    seal_nonce: nonce,
    key_version: 1,
    ...stamp(at, device),
  }),
  trashEntry: (id: string, recordType: string, recordId: string, at: number, device: string): SyncRow => ({
    id,
    record_type: recordType,
    record_id: recordId,
    trash_group_id: id,
    old_path: null,
    deleted_on_device: device,
    restored_at: null,
    ...stamp(at, device),
  }),
};

/** Writes a row as a screen would, straight into its table. */
export async function put(db: DbHandle, table: string, row: SyncRow): Promise<void> {
  const entry = syncTableRegistry.entry(table)!;
  const columns = allColumns(entry);
  await db.run(
    `INSERT INTO ${entry.name} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    columns.map((column) => (row[column] ?? null) as SqlParam),
  );
}

export async function putAll(db: DbHandle, entries: [string, SyncRow][]): Promise<void> {
  await db.tx(async () => {
    for (const [table, row] of entries) await put(db, table, row);
  });
}

export async function row(db: DbHandle, table: string, id: string): Promise<Row | null> {
  return db.first(`SELECT * FROM ${syncTableRegistry.entry(table)!.name} WHERE id = ?`, [id]);
}

/** The synced rows of a store, for comparing two stores. */
export async function syncedContent(db: DbHandle, tables: readonly string[]): Promise<Record<string, Row[]>> {
  const content: Record<string, Row[]> = {};
  for (const table of tables) content[table] = await db.all(`SELECT * FROM ${syncTableRegistry.entry(table)!.name} ORDER BY id`);
  return content;
}

export class ChangeMaker {
  private seq = 0;
  constructor(readonly origin: string) {}

  insert(t: string, row: SyncRow, fc?: [number, string]): SyncChange {
    return this.make({ t, id: String(row.id), op: "I", at: Number(row.updated_at), row, ...(fc ? { fc } : {}) });
  }

  update(t: string, id: string, cols: SyncChange["cols"], fc: [number, string]): SyncChange {
    return this.make({ t, id, op: "U", at: fc[0], cols, fc });
  }

  purge(t: string, id: string, at: number, lastKnown?: SyncRow): SyncChange {
    return this.make({ t, id, op: "D", at, ...(lastKnown ? { row: lastKnown } : {}) });
  }

  make(change: Omit<SyncChange, "o" | "s" | "sv">): SyncChange {
    this.seq += 1;
    return { o: this.origin, s: this.seq, sv: currentSchemaVersion, ...change };
  }
}

export function batchOf(from: string, changes: SyncChange[], at = 2_000_000, schemaVersion = currentSchemaVersion): DeltaBatch {
  return {
    batchId: rid("ba", at),
    schemaVersion,
    fromDeviceId: from,
    fromDeviceName: "Phone",
    generatedAt: at,
    vector: {},
    changes,
    missingFiles: [],
  };
}

/** Every statement the store was sent, for checking what reached SQL. */
export function recordingDb(db: DbHandle, seen: string[], failWhen?: (sql: string) => boolean): DbHandle {
  const note = (sql: string) => {
    seen.push(sql);
    if (failWhen?.(sql)) throw new Error(`injected failure at: ${sql}`);
  };
  return {
    exec: async (sql) => (note(sql), db.exec(sql)),
    run: async (sql, params) => (note(sql), db.run(sql, params)),
    all: async (sql, params) => (note(sql), db.all(sql, params)),
    first: async (sql, params) => (note(sql), db.first(sql, params)),
    tx: (work) => db.tx(work),
    exclusiveTx: (work) => db.exclusiveTx(work),
    whenIdle: () => db.whenIdle(),
  };
}

/** Stores a test file opens, closed after each test. */
export function storeKeeper() {
  const open: TestStore[] = [];
  return {
    async open(deviceId = DESKTOP, peerId = PHONE): Promise<TestStore> {
      const store = await openSyncStore(deviceId, peerId);
      open.push(store);
      return store;
    },
    async closeAll(): Promise<void> {
      await Promise.all(open.splice(0).map((store) => store.close()));
    },
  };
}

// The batch one device sends the other: a capture of local edits first, then every logged change
// the receiver is not known to hold, in apply order, with the files it still needs.

import type { DbHandle } from "../../store/db_handle";
import type { BlobStore } from "../../store/ipc_blob_store";
import { parseChangeset, type SyncChange } from "./change_codec";
import { captureLocalChanges } from "./change_capture";
import { orderChangesForApply } from "./apply_order";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { filesToSend, type MissingFile } from "./file_transfers";
import { ownVector, peerVector, vectorValue, type KnowledgeVector } from "./knowledge_vectors";
import { ShadowStore } from "./shadow_store";
import { clockOf, suiteOf, suiteUuid7, type SyncOptions } from "../sync_options";

export const DEFAULT_SCHEMA_VERSION = 5;

export interface DeltaBatch {
  batchId: string;
  schemaVersion: number;
  fromDeviceId: string;
  fromDeviceName: string;
  generatedAt: number;
  vector: KnowledgeVector;
  changes: SyncChange[];
  missingFiles: MissingFile[];
  /** The same changes in log (capture) order, where a carrier must send only a part of them. */
  logOrder?: SyncChange[];
}

export interface BatchSelection {
  vector?: KnowledgeVector | null;
  peerDeviceId?: string | null;
  sinceSeq?: number | null;
  blobStore?: BlobStore | null;
  schemaVersion?: number | null;
}

export interface BuildBatchOptions extends SyncOptions, BatchSelection {}

/** A peer id, a log sequence, a selection record or a bare vector. */
export type BatchSelector = string | number | BatchSelection | KnowledgeVector | null | undefined;

const SELECTION_KEYS = ["vector", "peerDeviceId", "sinceSeq", "blobStore", "schemaVersion"];

function selectionOf(selector: BatchSelector): BatchSelection {
  if (typeof selector === "string") return { peerDeviceId: selector };
  if (typeof selector === "number") return { sinceSeq: selector };
  if (typeof selector !== "object" || selector === null) return {};
  if (SELECTION_KEYS.some((key) => Object.hasOwn(selector, key))) return selector;
  return { vector: selector as KnowledgeVector };
}

const SQL = {
  schemaVersion: "SELECT version FROM schema_info LIMIT 1",
  allLog: "SELECT seq, origin_device_id, origin_seq, changeset, schema_version FROM change_log ORDER BY seq",
  logSince: "SELECT seq, origin_device_id, origin_seq, changeset, schema_version FROM change_log WHERE seq > ? ORDER BY seq",
} as const;

export async function storedSchemaVersion(db: DbHandle): Promise<number> {
  const row = await db.first(SQL.schemaVersion);
  const version = Number(row?.version);
  return row && Number.isFinite(version) ? version : DEFAULT_SCHEMA_VERSION;
}

function defined<T>(value: T | null | undefined): value is T {
  return value !== undefined && value !== null;
}

export async function buildDeltaBatch(db: DbHandle, selector?: BatchSelector, options: BuildBatchOptions = {}): Promise<DeltaBatch> {
  const selection: BuildBatchOptions = { ...options, ...selectionOf(selector) };
  const now = clockOf(selection.now)();
  const suite = suiteOf(selection.crypto);
  const identity = await ensureDeviceIdentity(db, { crypto: suite, now: () => now });
  const versionOption = defined(selection.schemaVersion) ? selection.schemaVersion : null;
  const schemaVersion = versionOption ?? (await storedSchemaVersion(db));
  const peerId = defined(selection.peerDeviceId) ? selection.peerDeviceId : null;
  const sinceSeq = defined(selection.sinceSeq) ? selection.sinceSeq : null;

  let changes: SyncChange[] = [];
  let logOrder: SyncChange[] = [];
  let missingFiles: MissingFile[] = [];
  let vector: KnowledgeVector = {};
  await db.exclusiveTx(async () => {
    await captureLocalChanges(db, new ShadowStore(db), identity.deviceId, schemaVersion, now);
    const known = selection.vector ?? (peerId !== null ? await peerVector(db, peerId) : {});
    const rows = sinceSeq !== null ? await db.all(SQL.logSince, [sinceSeq]) : await db.all(SQL.allLog);
    const parsed: SyncChange[] = [];
    for (const row of rows) {
      const origin = String(row.origin_device_id);
      const originSeq = Number(row.origin_seq);
      if (sinceSeq === null && originSeq <= vectorValue(known, origin)) continue;
      const rowChanges = parseChangeset(
        row.changeset as Uint8Array | string,
        origin,
        originSeq,
        versionOption ?? Number(row.schema_version),
      );
      if (versionOption !== null) for (const change of rowChanges) change.sv = versionOption;
      parsed.push(...rowChanges);
    }
    logOrder = parsed;
    changes = orderChangesForApply(parsed);
    missingFiles = peerId !== null ? await filesToSend(db, peerId, selection.blobStore) : [];
    vector = await ownVector(db);
  });

  return {
    batchId: await suiteUuid7(suite, now),
    schemaVersion,
    fromDeviceId: identity.deviceId,
    fromDeviceName: identity.deviceName,
    generatedAt: now,
    vector,
    changes,
    missingFiles,
    logOrder,
  };
}

/**
 * The part of a batch that fits in `roomBytes`: the longest run of changes from the start of the
 * log order whose sizes fit, cut back so that each origin keeps an unbroken run of its sequences.
 * The receiver's vector then claims exactly what it was sent, and the rest follows next time.
 * Answers the changes in apply order.
 */
export function changePrefixWithin(
  logOrder: readonly SyncChange[],
  roomBytes: number,
  sizeOf: (change: SyncChange) => number,
): SyncChange[] {
  let used = 0;
  let end = 0;
  for (; end < logOrder.length; end += 1) {
    const size = sizeOf(logOrder[end]);
    if (used + size > roomBytes) break;
    used += size;
  }
  if (end === logOrder.length) return orderChangesForApply([...logOrder]);
  const firstLeft = new Map<string, number>();
  for (let index = end; index < logOrder.length; index += 1) {
    const { o, s } = logOrder[index];
    const known = firstLeft.get(o);
    if (known === undefined || s < known) firstLeft.set(o, s);
  }
  const prefix = logOrder.slice(0, end).filter((change) => {
    const limit = firstLeft.get(change.o);
    return limit === undefined || change.s < limit;
  });
  return orderChangesForApply(prefix);
}

// The file bytes of one LAN exchange: the phone's files taken from the request body, each checked
// against its SHA-256 before it is kept, and this desktop's files packed into the answer within a
// byte budget, so one answer stays bounded and the phone fetches the rest later.

import type { DbHandle } from "../../store/db_handle";
import type { BlobStore } from "../../store/ipc_blob_store";
import { recordFileTransfer, type MissingFile } from "../capture/file_transfers";
import { concatBytes, sha256HexOf, utf8Encode } from "../crypto/sync_codecs";

export const DEFAULT_FILE_BUDGET_BYTES = 33_554_432;

const HASH_FAILED = "SHA-256 verification failed";
const UNKNOWN_FILE = "unknown";
const SHA_PATTERN = /^[0-9a-f]{64}$/;

/** Where a file's bytes lie in an exchange body. */
export interface FileDescriptor {
  fileId: string;
  sha256: string;
  byteSize: number;
  mimeType: string;
  offset: number;
  length: number;
  alsoFileIds?: string[];
}

export interface ReceivedFiles {
  received: number;
  rejected: string[];
  /** The SHA-256 of every descriptor the phone sent, kept or not: the phone has those bytes. */
  described: string[];
}

export interface PackedFiles {
  descriptors: FileDescriptor[];
  body: Uint8Array;
}

const SQL = {
  upsertBlob: `INSERT INTO blob (sha256, byte_size, rel_path, sealed, state, stored_at, last_verified_at) VALUES (?, ?, ?, 0, 'present', ?, ?)
    ON CONFLICT (sha256) DO UPDATE SET
      state = 'present',
      stored_at = COALESCE(blob.stored_at, excluded.stored_at),
      last_verified_at = excluded.last_verified_at`,
  filesWithSha: "SELECT id FROM stored_file WHERE sha256 = ? ORDER BY id",
} as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isCount(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

function isSha(value: unknown): value is string {
  return typeof value === "string" && SHA_PATTERN.test(value);
}

function blobRelPath(sha256: string): string {
  return `files/${sha256.slice(0, 2)}/${sha256}`;
}

interface PeerDescriptor {
  fileId: string;
  alsoFileIds: string[];
  sha256: string;
  byteSize: number | null;
  offset: number;
  length: number;
}

/** A descriptor from the phone, or null when any of its members is not what it must be. */
function peerDescriptor(value: unknown, bodyLength: number): PeerDescriptor | null {
  if (!isRecord(value) || !isSha(value.sha256) || !isCount(value.offset) || !isCount(value.length)) return null;
  if (value.offset + value.length > bodyLength) return null;
  if (typeof value.fileId !== "string") return null;
  const also = value.alsoFileIds;
  if (also !== undefined && (!Array.isArray(also) || !also.every((id) => typeof id === "string"))) return null;
  return {
    fileId: value.fileId,
    alsoFileIds: also ?? [],
    sha256: value.sha256,
    byteSize: isCount(value.byteSize) ? value.byteSize : null,
    offset: value.offset,
    length: value.length,
  };
}

function unique(ids: Iterable<string>): string[] {
  return [...new Set(ids)];
}

/** Takes the files the request's descriptors point at out of its body. */
export async function receiveFiles(
  db: DbHandle,
  blobStore: BlobStore,
  peerDeviceId: string,
  list: unknown,
  body: Uint8Array,
  now: number,
): Promise<ReceivedFiles> {
  const result: ReceivedFiles = { received: 0, rejected: [], described: [] };
  if (!Array.isArray(list)) return result;
  for (const entry of list) {
    const claimed = isRecord(entry) && typeof entry.sha256 === "string" ? entry.sha256 : null;
    if (claimed !== null) result.described.push(claimed);
    const descriptor = peerDescriptor(entry, body.length);
    if (!descriptor) {
      result.rejected.push(claimed ?? UNKNOWN_FILE);
      continue;
    }
    const bytes = body.subarray(descriptor.offset, descriptor.offset + descriptor.length);
    const transfer = { peerDeviceId, direction: "receive" as const, sha256: descriptor.sha256, nowMs: now };
    if (sha256HexOf(bytes) !== descriptor.sha256) {
      result.rejected.push(descriptor.sha256);
      const totalBytes = descriptor.byteSize ?? descriptor.length;
      for (const fileId of unique([descriptor.fileId, ...descriptor.alsoFileIds])) {
        await recordFileTransfer(db, { ...transfer, fileId, totalBytes, bytesDone: 0, state: "rejected_hash", error: HASH_FAILED });
      }
      continue;
    }
    if (!(await blobStore.has(descriptor.sha256))) await blobStore.putBytes(descriptor.sha256, bytes.slice());
    await db.exclusiveTx(async () => {
      await db.run(SQL.upsertBlob, [descriptor.sha256, bytes.length, blobRelPath(descriptor.sha256), now, now]);
      const stored = (await db.all(SQL.filesWithSha, [descriptor.sha256])).map((row) => String(row.id));
      for (const fileId of unique([descriptor.fileId, ...descriptor.alsoFileIds, ...stored])) {
        await recordFileTransfer(db, { ...transfer, fileId, totalBytes: bytes.length, bytesDone: bytes.length, state: "done" });
      }
    });
    result.received += 1;
  }
  return result;
}

async function readWhole(blobStore: BlobStore, sha256: string): Promise<Uint8Array | null> {
  try {
    return await blobStore.getBytes(sha256);
  } catch {
    // A file the store cannot hand out is left out of this exchange.
    return null;
  }
}

/** The bytes a value adds to a JSON list: its text and a comma. */
export function jsonEntryBytes(value: unknown): number {
  return utf8Encode(JSON.stringify(value)).length + 1;
}

// Room kept in a descriptor's cost for the `alsoFileIds` member it may gain.
const ALSO_IDS_MEMBER_BYTES = 20;

/**
 * Packs the candidates' bytes in order. The first file goes whatever the budget, a later one that
 * would pass the budget is left for a later exchange, and a smaller one after it may still fit. No
 * file is ever packed past `roomBytes`, the room the answer has for files and their descriptors,
 * so an answer never outgrows what the relay will carry; a file too big for it is left out.
 */
export async function packFiles(
  blobStore: BlobStore,
  candidates: readonly MissingFile[],
  budgetBytes: number,
  roomBytes = Number.POSITIVE_INFINITY,
): Promise<PackedFiles> {
  const descriptors: FileDescriptor[] = [];
  const bySha = new Map<string, FileDescriptor>();
  const parts: Uint8Array[] = [];
  let total = 0;
  let used = 0;
  for (const candidate of candidates) {
    const packed = bySha.get(candidate.sha256);
    if (packed) {
      if (candidate.fileId !== packed.fileId && !packed.alsoFileIds?.includes(candidate.fileId)) {
        const cost = jsonEntryBytes(candidate.fileId);
        if (used + cost > roomBytes) continue;
        used += cost;
        packed.alsoFileIds = [...(packed.alsoFileIds ?? []), candidate.fileId];
      }
      continue;
    }
    const bytes = await readWhole(blobStore, candidate.sha256);
    if (!bytes) continue;
    if (descriptors.length > 0 && total + bytes.length > budgetBytes) continue;
    const descriptor: FileDescriptor = {
      fileId: candidate.fileId,
      sha256: candidate.sha256,
      byteSize: bytes.length,
      mimeType: candidate.mimeType,
      offset: total,
      length: bytes.length,
    };
    const cost = bytes.length + jsonEntryBytes(descriptor) + ALSO_IDS_MEMBER_BYTES;
    if (used + cost > roomBytes) continue;
    descriptors.push(descriptor);
    bySha.set(candidate.sha256, descriptor);
    parts.push(bytes);
    total += bytes.length;
    used += cost;
  }
  return { descriptors, body: concatBytes(...parts) };
}

/** The ids a packed descriptor stands for: its own first, then those sharing its bytes. */
export function packedFileIds(descriptor: FileDescriptor): string[] {
  return [descriptor.fileId, ...(descriptor.alsoFileIds ?? [])];
}

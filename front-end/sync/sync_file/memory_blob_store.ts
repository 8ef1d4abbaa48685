// A blob store held in memory, with a staging area for files that arrive in chunks. The sync-file
// reader falls back to it when it is given no store. Bytes are copied on every way in and out, so
// no caller can change what is kept.

import type { BlobStore } from "../../store/ipc_blob_store";
import { constantTimeEqual, sha256HexOf, utf8Encode } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

type InitialBlobs = ReadonlyMap<string, Uint8Array> | Readonly<Record<string, Uint8Array>>;

// `instanceof Map` alone would narrow a ReadonlyMap to Map<any, any>.
function isBlobMap(initial: InitialBlobs): initial is ReadonlyMap<string, Uint8Array> {
  return initial instanceof Map;
}

function key(sha: string): string {
  return sha.toLowerCase();
}

function checkRange(offset: number, length: number): void {
  if (!Number.isSafeInteger(offset) || offset < 0 || !Number.isSafeInteger(length) || length < 0) {
    throw new RangeError(`Invalid blob range: offset ${offset}, length ${length}`);
  }
}

export class MemoryBlobStore implements BlobStore {
  /** Lower-case SHA-256 hexadecimal → the file's bytes. */
  readonly blobs = new Map<string, Uint8Array>();
  /** Lower-case SHA-256 hexadecimal → the bytes staged so far. */
  readonly parts = new Map<string, Uint8Array>();

  constructor(initial?: InitialBlobs) {
    const entries = initial === undefined ? [] : isBlobMap(initial) ? initial.entries() : Object.entries(initial);
    for (const [sha, bytes] of entries) this.blobs.set(key(sha), bytes.slice());
  }

  async has(sha: string): Promise<boolean> {
    return this.blobs.has(key(sha));
  }

  async getBytes(sha: string): Promise<Uint8Array | null> {
    return this.blobs.get(key(sha))?.slice() ?? null;
  }

  async putBytes(sha: string, bytes: Uint8Array): Promise<void> {
    this.blobs.set(key(sha), bytes.slice());
    this.parts.delete(key(sha));
  }

  async readChunk(sha: string, offset: number, length: number): Promise<Uint8Array> {
    checkRange(offset, length);
    const bytes = this.blobs.get(key(sha));
    if (!bytes) throw new SyncError("not_found", `Missing blob ${sha}`);
    return bytes.slice(offset, Math.min(offset + length, bytes.length));
  }

  async getPartSize(sha: string): Promise<number> {
    return this.parts.get(key(sha))?.length ?? 0;
  }

  /** Chunks must arrive in order: the offset is the length staged so far. */
  async appendPart(sha: string, offset: number, bytes: Uint8Array): Promise<number> {
    const staged = this.parts.get(key(sha)) ?? new Uint8Array(0);
    if (offset !== staged.length) {
      throw new SyncError("invalid_packet", `Expected chunk offset ${staged.length}, received ${offset}`);
    }
    const joined = new Uint8Array(staged.length + bytes.length);
    joined.set(staged);
    joined.set(bytes, staged.length);
    this.parts.set(key(sha), joined);
    return joined.length;
  }

  /** Keeps the staged bytes as the blob only when they hash to its name. */
  async commitPart(sha: string): Promise<boolean> {
    const name = key(sha);
    const staged = this.parts.get(name);
    if (!staged) return false;
    this.parts.delete(name);
    if (!constantTimeEqual(utf8Encode(sha256HexOf(staged)), utf8Encode(name))) return false;
    this.blobs.set(name, staged);
    return true;
  }

  async discardPart(sha: string): Promise<void> {
    this.parts.delete(key(sha));
  }

  async listHashes(): Promise<string[]> {
    return [...this.blobs.keys()].sort();
  }
}

// The content-addressed file store of the sync engine, over the host's two blob commands. The
// host checks and lower-cases every hash and re-hashes every file it stores or hands out. Where
// the host takes bytes as they are (`invoke.bytes`), the files cross without Base64.

import type { Invoke } from "../foundation/invoke";
import { fromBase64, toBase64Padded } from "../foundation/strict_base64";

export interface BlobStore {
  has(sha256Hex: string): Promise<boolean>;
  getBytes(sha256Hex: string): Promise<Uint8Array | null>;
  putBytes(sha256Hex: string, bytes: Uint8Array): Promise<void>;
  /** The bytes from `offset` up to `offset + length`, cut at the end of the file. */
  readChunk(sha256Hex: string, offset: number, length: number): Promise<Uint8Array>;
}

export class IpcBlobStore implements BlobStore {
  constructor(private readonly invoke: Invoke) {}

  async has(sha256Hex: string): Promise<boolean> {
    try {
      return (await this.read(sha256Hex)) !== null;
    } catch {
      // The host refuses a blob it does not hold or whose bytes no longer match its hash.
      return false;
    }
  }

  async getBytes(sha256Hex: string): Promise<Uint8Array | null> {
    try {
      return await this.read(sha256Hex);
    } catch {
      // Refused by the host (missing, or damaged on disk): not held.
      return null;
    }
  }

  async putBytes(sha256Hex: string, bytes: Uint8Array): Promise<void> {
    if (this.invoke.bytes) await this.invoke.bytes("fs_store_blob", { sha256Hex }, bytes);
    else await this.invoke("fs_store_blob", { sha256Hex, dataB64: toBase64Padded(bytes) });
  }

  // There is no partial read command: every chunk fetches, and the host re-hashes, the whole file.
  async readChunk(sha256Hex: string, offset: number, length: number): Promise<Uint8Array> {
    const bytes = await this.read(sha256Hex);
    if (bytes === null) throw new Error(`Missing blob ${sha256Hex}`);
    const start = Math.min(Math.max(0, offset), bytes.length);
    const end = Math.min(bytes.length, start + Math.max(0, length));
    return bytes.slice(start, end);
  }

  /** The blob's bytes; null when the answer is neither the bytes nor Base64 text. */
  private async read(sha256Hex: string): Promise<Uint8Array | null> {
    if (this.invoke.bytes) {
      const answer = await this.invoke.bytes("fs_read_blob", { sha256Hex });
      return answer instanceof Uint8Array ? answer : null;
    }
    const answer = await this.invoke("fs_read_blob", { sha256Hex });
    return typeof answer === "string" ? fromBase64(answer) : null;
  }
}

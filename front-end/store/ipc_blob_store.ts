// The content-addressed file store of the sync engine, over the host's two blob commands. The
// host checks and lower-cases every hash and re-hashes every file it stores or hands out.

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
      return typeof (await this.read(sha256Hex)) === "string";
    } catch {
      return false;
    }
  }

  async getBytes(sha256Hex: string): Promise<Uint8Array | null> {
    try {
      const answer = await this.read(sha256Hex);
      return typeof answer === "string" ? fromBase64(answer) : null;
    } catch {
      return null;
    }
  }

  async putBytes(sha256Hex: string, bytes: Uint8Array): Promise<void> {
    await this.invoke("fs_store_blob", { sha256Hex, dataB64: toBase64Padded(bytes) });
  }

  // There is no partial read command: every chunk fetches, and the host re-hashes, the whole file.
  async readChunk(sha256Hex: string, offset: number, length: number): Promise<Uint8Array> {
    const answer = await this.read(sha256Hex);
    if (typeof answer !== "string") throw new Error(`Missing blob ${sha256Hex}`);
    const bytes = fromBase64(answer);
    const start = Math.min(Math.max(0, offset), bytes.length);
    const end = Math.min(bytes.length, start + Math.max(0, length));
    return bytes.slice(start, end);
  }

  private read(sha256Hex: string): Promise<unknown> {
    return this.invoke("fs_read_blob", { sha256Hex });
  }
}

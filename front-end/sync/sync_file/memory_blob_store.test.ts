import { describe, expect, it } from "vitest";

import { MemoryBlobStore } from "./memory_blob_store";
import { sha256HexOf, utf8Encode } from "../crypto/sync_codecs";

const hello = utf8Encode("hello world");
const helloSha = sha256HexOf(hello);

describe("MemoryBlobStore", () => {
  it("keeps copies: changing what went in or came out changes nothing stored", async () => {
    const input = hello.slice();
    const store = new MemoryBlobStore(new Map([[helloSha, input]]));
    input[0] = 0;
    const out = (await store.getBytes(helloSha))!;
    expect(out).toEqual(hello);
    out[0] = 0;
    expect(await store.getBytes(helloSha)).toEqual(hello);
    expect(await store.getBytes("00".repeat(32))).toBeNull();
    expect(await store.has(helloSha.toUpperCase())).toBe(true);
  });

  it("reads a chunk up to the end of the blob and refuses a hash it does not hold", async () => {
    const store = new MemoryBlobStore({ [helloSha]: hello });
    expect(await store.readChunk(helloSha, 6, 100)).toEqual(utf8Encode("world"));
    expect(await store.readChunk(helloSha, 0, 5)).toEqual(utf8Encode("hello"));
    expect(await store.readChunk(helloSha, 20, 5)).toEqual(new Uint8Array(0));
    await expect(store.readChunk("ab".repeat(32), 0, 1)).rejects.toMatchObject({
      name: "SyncError",
      code: "not_found",
      message: `Missing blob ${"ab".repeat(32)}`,
    });
    await expect(store.readChunk(helloSha, -1, 5)).rejects.toThrow(RangeError);
  });

  it("stages chunks in order and keeps the file when its hash matches", async () => {
    const store = new MemoryBlobStore();
    expect(await store.getPartSize(helloSha)).toBe(0);
    expect(await store.appendPart(helloSha, 0, hello.subarray(0, 5))).toBe(5);
    expect(await store.appendPart(helloSha, 5, hello.subarray(5))).toBe(11);
    expect(await store.getPartSize(helloSha)).toBe(11);
    expect(await store.commitPart(helloSha)).toBe(true);
    expect(await store.getBytes(helloSha)).toEqual(hello);
    expect(await store.getPartSize(helloSha)).toBe(0);
    expect(await store.commitPart(helloSha)).toBe(false);
  });

  it.each([3, 6, -1])("refuses a chunk at offset %i when 5 bytes are staged", async (offset) => {
    const store = new MemoryBlobStore();
    await store.appendPart(helloSha, 0, hello.subarray(0, 5));
    await expect(store.appendPart(helloSha, offset, hello.subarray(5))).rejects.toMatchObject({
      code: "invalid_packet",
      message: `Expected chunk offset 5, received ${offset}`,
    });
    expect(await store.getPartSize(helloSha)).toBe(5);
  });

  it("drops staged bytes whose hash differs from their name and stores nothing", async () => {
    const store = new MemoryBlobStore();
    const otherSha = sha256HexOf("other");
    await store.appendPart(otherSha, 0, hello);
    expect(await store.commitPart(otherSha)).toBe(false);
    expect(await store.has(otherSha)).toBe(false);
    expect(await store.getPartSize(otherSha)).toBe(0);
    expect(await store.listHashes()).toEqual([]);
  });

  it("drops a staged part when the whole blob is put or the part is discarded", async () => {
    const store = new MemoryBlobStore();
    await store.appendPart(helloSha, 0, hello.subarray(0, 3));
    await store.putBytes(helloSha, hello);
    expect(await store.getPartSize(helloSha)).toBe(0);
    const otherSha = sha256HexOf("other");
    await store.appendPart(otherSha, 0, hello.subarray(0, 3));
    await store.discardPart(otherSha);
    expect(await store.getPartSize(otherSha)).toBe(0);
  });

  it("lists the stored hashes in ascending order", async () => {
    const hashes = ["b", "a", "c"].map((text) => sha256HexOf(text));
    const store = new MemoryBlobStore();
    for (const [index, sha] of hashes.entries()) await store.putBytes(sha, Uint8Array.of(index));
    expect(await store.listHashes()).toEqual([...hashes].sort());
  });
});

import { createHash } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { Invoke, InvokeArgs } from "../foundation/invoke";
import { toBase64Padded } from "../foundation/strict_base64";
import { IpcBlobStore } from "./ipc_blob_store";
import { startHarness, type Harness } from "./testing/harness_invoke";

const H = "ab".repeat(32);
const fifty = Uint8Array.from({ length: 50 }, (_, i) => i);

/** An invoke that answers each call with the next scripted outcome and records what was sent. */
function scriptedInvoke(...outcomes: Array<{ value: unknown } | { error: string }>) {
  const calls: Array<{ cmd: string; args: InvokeArgs | undefined }> = [];
  const invoke: Invoke = async (cmd, args) => {
    calls.push({ cmd, args });
    const next = outcomes.shift();
    if (!next) throw "no answer scripted";
    if ("error" in next) throw next.error;
    return next.value;
  };
  return { invoke, calls };
}

const sha256Hex = (data: Uint8Array) => createHash("sha256").update(data).digest("hex");

describe("IpcBlobStore over a scripted invoke", () => {
  it("has: true for a text answer, false for anything else or any failure", async () => {
    const { invoke, calls } = scriptedInvoke(
      { value: "" },
      { value: null },
      { value: 12 },
      { error: "cannot read blob /d/blobs/ab/ab: No such file or directory (os error 2)" },
    );
    const store = new IpcBlobStore(invoke);
    expect(await store.has(H)).toBe(true);
    expect(await store.has(H)).toBe(false);
    expect(await store.has(H)).toBe(false);
    expect(await store.has("not a hash")).toBe(false);
    expect(calls[0]).toEqual({ cmd: "fs_read_blob", args: { sha256Hex: H } });
    expect(calls[3].args).toEqual({ sha256Hex: "not a hash" });
  });

  it("getBytes: the decoded answer, or null for anything else or any failure", async () => {
    const { invoke } = scriptedInvoke({ value: "AAEC" }, { value: { $b64: "AAEC" } }, { error: "stored blob damaged" });
    const store = new IpcBlobStore(invoke);
    expect(await store.getBytes(H)).toEqual(Uint8Array.of(0, 1, 2));
    expect(await store.getBytes(H)).toBeNull();
    expect(await store.getBytes(H)).toBeNull();
  });

  it("putBytes: sends the hash as given and the padded Base64, resolves with nothing", async () => {
    const { invoke, calls } = scriptedInvoke({ value: { sha256: H, alreadyExisted: false } }, { error: "blob sha256 mismatch" });
    const store = new IpcBlobStore(invoke);
    await expect(store.putBytes(H.toUpperCase(), Uint8Array.of(0xff))).resolves.toBeUndefined();
    expect(calls[0]).toEqual({ cmd: "fs_store_blob", args: { sha256Hex: H.toUpperCase(), dataB64: "/w==" } });
    await expect(store.putBytes(H, Uint8Array.of(1))).rejects.toBe("blob sha256 mismatch");
  });

  it.each([
    [10, 100, 40, 10],
    [0, 50, 50, 0],
    [49, 5, 1, 49],
    [50, 10, 0, 0],
    [60, 10, 0, 0],
    [5, 0, 0, 0],
  ])("readChunk at %i for %i of 50 bytes gives %i bytes", async (offset, length, size, first) => {
    const { invoke } = scriptedInvoke({ value: toBase64Padded(fifty) });
    const chunk = await new IpcBlobStore(invoke).readChunk(H, offset, length);
    expect(chunk.length).toBe(size);
    if (size > 0) expect(chunk[0]).toBe(first);
  });

  it("readChunk: passes the command's error text on, and names a blob that answers no text", async () => {
    const { invoke } = scriptedInvoke({ error: "cannot read blob x: gone" }, { value: null });
    const store = new IpcBlobStore(invoke);
    await expect(store.readChunk(H, 0, 1)).rejects.toBe("cannot read blob x: gone");
    await expect(store.readChunk(H, 0, 1)).rejects.toThrow(new Error(`Missing blob ${H}`));
  });
});

describe("IpcBlobStore over the bytes form of a scripted invoke", () => {
  function scriptedBytes(...outcomes: Array<{ value: unknown } | { error: string }>) {
    const sent: Array<{ cmd: string; args: InvokeArgs; bytes?: Uint8Array }> = [];
    const invoke: Invoke = async () => {
      throw "the JSON form is not used when the bytes form is there";
    };
    invoke.bytes = async (cmd, args, bytes) => {
      sent.push({ cmd, args, bytes });
      const next = outcomes.shift();
      if (!next) throw "no answer scripted";
      if ("error" in next) throw next.error;
      return next.value;
    };
    return { invoke, sent };
  }

  it("reads take the bytes as they come; anything but bytes counts as no blob", async () => {
    const { invoke, sent } = scriptedBytes(
      { value: fifty },
      { value: "AAEC" },
      { error: "cannot read blob x: gone" },
      { value: fifty },
      { value: null },
      { value: fifty },
    );
    const store = new IpcBlobStore(invoke);
    expect(await store.has(H)).toBe(true);
    expect(await store.has(H)).toBe(false);
    expect(await store.getBytes(H)).toBeNull();
    expect(await store.getBytes(H)).toEqual(fifty);
    await expect(store.readChunk(H, 0, 1)).rejects.toThrow(new Error(`Missing blob ${H}`));
    expect(await store.readChunk(H, 10, 100)).toEqual(fifty.slice(10));
    expect(sent[0]).toEqual({ cmd: "fs_read_blob", args: { sha256Hex: H }, bytes: undefined });
  });

  it("putBytes sends the hash and the bytes, no Base64, and passes a failure on", async () => {
    const { invoke, sent } = scriptedBytes({ value: { sha256: H } }, { error: "blob sha256 mismatch" });
    const store = new IpcBlobStore(invoke);
    await expect(store.putBytes(H, fifty)).resolves.toBeUndefined();
    expect(sent[0]).toEqual({ cmd: "fs_store_blob", args: { sha256Hex: H }, bytes: fifty });
    await expect(store.putBytes(H, fifty)).rejects.toBe("blob sha256 mismatch");
  });
});

describe.each([
  ["Base64 in JSON", false],
  ["bytes form", true],
])("IpcBlobStore over the real blob commands (%s)", (_form, bytes) => {
  let harness: Harness;
  beforeAll(() => {
    harness = startHarness({ bytes });
  });
  afterAll(async () => {
    await harness.close();
  });

  it("stores, finds, reads whole and in chunks, and answers for a missing blob", async () => {
    const store = new IpcBlobStore(harness.invoke);
    const data = Uint8Array.from({ length: 70_001 }, (_, i) => (i * 31) & 0xff);
    const h = sha256Hex(data);
    expect(await store.has(h)).toBe(false);
    expect(await store.getBytes(h)).toBeNull();
    await expect(store.readChunk(h, 0, 10)).rejects.toMatch(/^cannot read blob .*No such file or directory/);

    await store.putBytes(h.toUpperCase(), data);
    await store.putBytes(h, data);
    expect(await store.has(h)).toBe(true);
    expect(await store.getBytes(h.toUpperCase())).toEqual(data);
    expect(await store.readChunk(h, 70_000, 100)).toEqual(Uint8Array.of(data[70_000]));

    await expect(store.putBytes(h, Uint8Array.of(1, 2, 3))).rejects.toBe(
      `blob sha256 mismatch: expected ${h}, computed ${sha256Hex(Uint8Array.of(1, 2, 3))}`,
    );
    const empty = sha256Hex(new Uint8Array());
    await store.putBytes(empty, new Uint8Array());
    expect(await store.getBytes(empty)).toEqual(new Uint8Array());
  });
});

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import type { DbHandle } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { FixtureRows, T0, rid } from "../../store/testing/record_rows";
import { seededRandomBytes } from "../../foundation/random_bytes";
import { SodiumAdapter, sodiumSuite, type PacketSealCrypto } from "../crypto/crypto_suites";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import type { DeltaBatch } from "../capture/export_batch";
import type { ImportDeltaBatch, ImportResult } from "../merge/import_types";
import { MemoryBlobStore } from "./memory_blob_store";
import { recordPairedPeer, unpairPeer } from "../pairing/pairing";
import {
  FRAME_TYPE,
  HEADER_BYTES,
  derivePacketKeys,
  frameAad,
  frameNonce,
  readSyncPacket,
  writeSyncPacket,
  type ReadPacketOptions,
} from "./sync_packet";
import { concatBytes, readU32be, sha256HexOf, u32be, utf8Decode } from "../crypto/sync_codecs";
import { SyncError, type SyncErrorCode } from "../sync_error";

const PAIRING_KEY = Uint8Array.from({ length: 32 }, (_, index) => 200 - index);
const CREATED = Date.parse("2026-12-19T12:00:00.000Z");

let writer: OpenStore;
let reader: OpenStore;
let a: DbHandle;
let b: DbHandle;
let aId: string;
let bId: string;
let suite: PacketSealCrypto;
const now = () => CREATED;

/** Stands in for the merge engine: logs a run the way it does and remembers what it was given. */
class RecordingImporter {
  batches: DeltaBatch[] = [];
  readonly importBatch: ImportDeltaBatch = async (db, batch, options) => {
    this.batches.push(batch);
    const runId = `run-${this.batches.length}`.padEnd(36, ".");
    const time = options.now!();
    await db.run("INSERT INTO sync_run (id, peer_device_id, transport, started_at, ended_at, outcome) VALUES (?, ?, ?, ?, ?, 'ok')", [
      runId,
      batch.fromDeviceId,
      options.transport!,
      time,
      time,
    ]);
    const result: ImportResult = {
      runId,
      received: batch.changes.length,
      applied: batch.changes.length,
      skipped: 0,
      pending: 0,
      conflicts: [],
      pendingItems: [],
      reindexedDocumentIds: [],
    };
    return result;
  };
}

async function expectSyncError(work: Promise<unknown>, code: SyncErrorCode, message?: string | RegExp): Promise<void> {
  const error = await work.then(
    () => null,
    (reason: unknown) => reason,
  );
  expect(error).toBeInstanceOf(SyncError);
  expect({ code: (error as SyncError).code, message: (error as SyncError).message }).toMatchObject({
    code,
    ...(message === undefined ? {} : { message: typeof message === "string" ? message : (expect.stringMatching(message) as unknown) }),
  });
}

/** The packet's frames as the reader's side can open them. */
async function framesOf(bytes: Uint8Array): Promise<{ type: number; content: Uint8Array; final: boolean; at: number }[]> {
  const header = bytes.subarray(0, HEADER_BYTES);
  const salt = header.subarray(98, 114);
  const keys = await derivePacketKeys(suite, PAIRING_KEY, aId, bId, salt);
  const frames = [];
  for (let offset = HEADER_BYTES, index = 0; offset < bytes.length; index += 1) {
    const length = readU32be(bytes, offset);
    const sealed = bytes.subarray(offset + 4, offset + 4 + length);
    const nonce = frameNonce(salt, index, 24);
    let plain = await suite.open(keys.packetKey, nonce, sealed, frameAad(header, index, false));
    const final = plain === null;
    plain ??= await suite.open(keys.packetKey, nonce, sealed, frameAad(header, index, true));
    frames.push({ type: plain![0], content: plain!.subarray(1), final, at: offset });
    offset += 4 + length;
  }
  return frames;
}

beforeAll(async () => {
  [writer, reader] = await Promise.all([openStoreAtVersion(currentSchemaVersion), openStoreAtVersion(currentSchemaVersion)]);
  a = writer.db;
  b = reader.db;
  suite = sodiumSuite(new SodiumAdapter(seededRandomBytes(3)));
  aId = (await ensureDeviceIdentity(a, { crypto: suite, now, deviceName: "Desk" })).deviceId;
  bId = (await ensureDeviceIdentity(b, { crypto: suite, now, deviceName: "Phone", platform: "android" })).deviceId;
});

afterAll(async () => {
  await Promise.all([writer?.harness.close(), reader?.harness.close()]);
});

async function pairBoth(): Promise<void> {
  await recordPairedPeer(a, { deviceId: bId, deviceName: "Phone", platform: "android", pairingKey: PAIRING_KEY, now });
  await recordPairedPeer(b, { deviceId: aId, deviceName: "Desk", platform: "windows", pairingKey: PAIRING_KEY, now });
}

async function resetStores(): Promise<void> {
  for (const db of [a, b]) {
    for (const table of [
      "file_transfer",
      "blob",
      "sync_run",
      "peer_knowledge",
      "change_log",
      "paired_device",
      "tag",
      "stored_file",
      "sync_tombstone",
    ]) {
      await db.run(`DELETE FROM ${table}`);
    }
    await db.run("DELETE FROM setting WHERE key NOT LIKE 'sync.device_keypair%'");
    await db.run("UPDATE this_device SET next_change_seq = 1");
  }
  await pairBoth();
}

beforeEach(resetStores);

describe("an empty packet", () => {
  it("holds only the manifest and the end sentinel, and imports as a run with nothing applied", async () => {
    const written = await writeSyncPacket(a, bId, { crypto: suite, now });
    expect(written.fileName).toBe(`sync-${aId.slice(0, 8)}-seq1-2026-12-19T12-00-00-000Z.zltsync`);
    expect(utf8Decode(written.bytes.subarray(0, 8))).toBe("ZLTSYNC1");
    expect(utf8Decode(written.bytes.subarray(9, 45))).toBe(aId);

    const frames = await framesOf(written.bytes);
    expect(frames.map((frame) => [frame.type, frame.final])).toEqual([
      [FRAME_TYPE.manifest, false],
      [FRAME_TYPE.end, true],
    ]);
    expect(Object.keys(JSON.parse(utf8Decode(frames[0].content)) as object)).toEqual([
      "format",
      "packetId",
      "packetSeq",
      "schemaVersion",
      "senderDeviceId",
      "senderDeviceName",
      "recipientDeviceId",
      "createdAt",
      "vector",
      "changeCount",
      "files",
    ]);
    expect(written.manifest).toMatchObject({
      format: "zeltor-zltsync-v1",
      packetSeq: 1,
      senderDeviceId: aId,
      recipientDeviceId: bId,
      changeCount: 0,
      files: [],
    });
    expect(await a.first("SELECT transport, outcome, changes_sent, files_sent, started_at FROM sync_run")).toEqual({
      transport: "sync_file_out",
      outcome: "ok",
      changes_sent: 0,
      files_sent: 0,
      started_at: CREATED,
    });
    expect(await a.first("SELECT value FROM setting WHERE key = ?", [`sync.zltsync.out_seq.${bId}`])).toEqual({ value: "1" });

    const importer = new RecordingImporter();
    const read = await readSyncPacket(b, written.bytes, { crypto: suite, now, importBatch: importer.importBatch });
    expect(read).toMatchObject({ filesReceived: 0, filesRejected: [], applyResult: { applied: 0 } });
    expect(importer.batches[0]).toMatchObject({
      batchId: written.manifest.packetId,
      fromDeviceId: aId,
      fromDeviceName: "Desk",
      changes: [],
    });
    expect(await b.first("SELECT value FROM setting WHERE key = ?", [`sync.zltsync.in_seq.${aId}`])).toEqual({ value: "1" });
    expect(JSON.parse((await b.first("SELECT value FROM setting WHERE key = 'sync.state'"))!.value as string)).toEqual({
      pairedWith: "Desk",
      status: "in-sync",
      lastSyncedAt: "2026-12-19T12:00:00.000Z",
    });
  });

  it("numbers the packets for a peer one after another", async () => {
    await writeSyncPacket(a, bId, { crypto: suite, now });
    const second = await writeSyncPacket(a, bId, { crypto: suite, now });
    expect(second.manifest.packetSeq).toBe(2);
    expect(second.fileName).toContain("-seq2-");
  });
});

describe("overlapping sync files", () => {
  it("two exports at once take sequences 1 and 2, and both import in turn", async () => {
    const written = await Promise.all([writeSyncPacket(a, bId, { crypto: suite, now }), writeSyncPacket(a, bId, { crypto: suite, now })]);
    expect(written.map((packet) => packet.manifest.packetSeq).sort()).toEqual([1, 2]);
    expect(await a.first("SELECT value FROM setting WHERE key = ?", [`sync.zltsync.out_seq.${bId}`])).toEqual({ value: "2" });
    const importer = new RecordingImporter();
    for (const packet of [...written].sort((x, y) => x.manifest.packetSeq - y.manifest.packetSeq)) {
      await readSyncPacket(b, packet.bytes, { crypto: suite, now, importBatch: importer.importBatch });
    }
    expect(importer.batches).toHaveLength(2);
  });

  it("two imports of one file at once give one success and one replayed_packet, and import once", async () => {
    const written = await writeSyncPacket(a, bId, { crypto: suite, now });
    const importer = new RecordingImporter();
    const read = () => readSyncPacket(b, written.bytes, { crypto: suite, now, importBatch: importer.importBatch });
    const outcomes = await Promise.allSettled([read(), read()]);
    expect(outcomes.map((outcome) => outcome.status).sort()).toEqual(["fulfilled", "rejected"]);
    const refused = outcomes.find((outcome) => outcome.status === "rejected") as PromiseRejectedResult;
    expect(refused.reason).toMatchObject({
      code: "replayed_packet",
      message: "Rejected replayed or out-of-order .zltsync packet seq 1 (last accepted: 1)",
    });
    expect(importer.batches).toHaveLength(1);
    expect(await b.all("SELECT transport FROM sync_run")).toEqual([{ transport: "sync_file_in" }]);
  });
});

describe("beside another caller's transaction", () => {
  it("the export waits for it instead of joining it, so its rollback takes nothing the file carries", async () => {
    let release!: () => void;
    let opened!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const open = new Promise<void>((resolve) => (opened = resolve));
    const theirs = a.tx(async () => {
      await a.run("INSERT INTO tag (id, name, created_at, updated_at, updated_by_device) VALUES (?, 'Draft', ?, ?, 'windows')", [
        rid("7a"),
        CREATED,
        CREATED,
      ]);
      opened();
      await held;
      throw new Error("their write failed");
    });
    await open;
    const exported = writeSyncPacket(a, bId, { crypto: suite, now });
    await Promise.race([exported, new Promise((resolve) => setTimeout(resolve, 1000))]);
    release();
    await expect(theirs).rejects.toThrow("their write failed");

    const written = await exported;
    const logged = await a.first("SELECT COUNT(*) AS n FROM change_log WHERE origin_device_id = ?", [aId]);
    expect(written.manifest.changeCount).toBe(logged?.n);
    expect(await a.first("SELECT value FROM setting WHERE key = ?", [`sync.zltsync.out_seq.${bId}`])).toEqual({
      value: String(written.manifest.packetSeq),
    });
    expect(await a.first("SELECT COUNT(*) AS n FROM sync_run WHERE transport = 'sync_file_out'")).toEqual({ n: 1 });
  });
});

describe("changes and files", () => {
  const sizes = { exact: 262_144, over: 262_145, empty: 0 };
  const content = (size: number, seed: number) => Uint8Array.from({ length: size }, (_, index) => (index * 31 + seed) & 0xff);

  async function storedFile(db: DbHandle, id: string, bytes: Uint8Array, created: number): Promise<string> {
    const sha = sha256HexOf(bytes);
    await db.run(
      "INSERT INTO stored_file (id, sha256, byte_size, mime_type, purpose, created_at, updated_at, updated_by_device) VALUES (?, ?, ?, 'application/pdf', 'document', ?, ?, 'windows')",
      [rid(id), sha, bytes.length, created, created],
    );
    return sha;
  }

  it("carries the changes and every file once, in chunks that follow its size", async () => {
    const rows = new FixtureRows(a);
    for (let index = 0; index < 3; index += 1) await rows.tag(`tag-${index}`, `Tag ${index}`);
    const blobs = new MemoryBlobStore();
    const files: Record<string, Uint8Array> = {};
    let created = T0;
    for (const [name, size] of Object.entries(sizes)) {
      files[name] = content(size, created);
      await blobs.putBytes(await storedFile(a, `file-${name}`, files[name], (created += 1)), files[name]);
    }
    await storedFile(a, "file-exact-again", files.exact, (created += 1));

    const written = await writeSyncPacket(a, bId, { crypto: suite, now, blobStore: blobs });
    const frames = await framesOf(written.bytes);
    const chunk = FRAME_TYPE.fileChunk;
    const descriptor = FRAME_TYPE.fileDescriptor;
    expect(frames.map((frame) => frame.type)).toEqual([
      FRAME_TYPE.manifest,
      FRAME_TYPE.changes,
      descriptor,
      chunk,
      descriptor,
      chunk,
      chunk,
      descriptor,
      chunk,
      descriptor,
      FRAME_TYPE.end,
    ]);
    expect(frames.filter((frame) => frame.type === chunk).map((frame) => frame.content.length)).toEqual([262_144, 262_144, 1, 0]);
    expect(written.manifest.files.map((file) => file.fileId)).toEqual(
      ["exact", "over", "empty", "exact-again"].map((name) => rid(`file-${name}`)),
    );
    expect(
      await a.all("SELECT transfer_ref, direction, state, bytes_done FROM file_transfer ORDER BY started_at, transfer_ref"),
    ).toHaveLength(4);

    const importer = new RecordingImporter();
    const received = new MemoryBlobStore();
    const read = await readSyncPacket(b, written.bytes, { crypto: suite, now, importBatch: importer.importBatch, blobStore: received });
    expect(read.filesReceived).toBe(3);
    expect(read.filesRejected).toEqual([]);
    expect(importer.batches[0].changes.map((change) => [change.t, change.op, change.o])).toEqual([
      ...Array<string[]>(4).fill(["stored_file", "I", aId]),
      ...Array<string[]>(3).fill(["tag", "I", aId]),
    ]);
    expect(importer.batches[0].changes.filter((change) => change.t === "tag").map((change) => change.id)).toEqual(
      [0, 1, 2].map((n) => rid(`tag-${n}`)),
    );
    for (const bytes of Object.values(files)) expect(await received.getBytes(sha256HexOf(bytes))).toEqual(bytes);
    const transfers = await b.all(
      "SELECT transfer_ref, direction, state, bytes_done FROM file_transfer WHERE peer_device_id = ? ORDER BY transfer_ref",
      [aId],
    );
    expect(transfers).toEqual(
      ["empty", "exact-again", "exact", "over"].map((name) => ({
        transfer_ref: rid(`file-${name}`),
        direction: "receive",
        state: "done",
        bytes_done: files[name === "exact-again" ? "exact" : name].length,
      })),
    );
    const blobRows = await b.all("SELECT sha256, state, rel_path, sealed, stored_at FROM blob ORDER BY sha256");
    expect(blobRows).toHaveLength(3);
    for (const row of blobRows) {
      expect(row).toMatchObject({
        state: "present",
        sealed: 0,
        stored_at: CREATED,
        rel_path: `files/${(row.sha256 as string).slice(0, 2)}/${row.sha256 as string}`,
      });
    }
    expect(await b.first("SELECT files_received, files_rejected FROM sync_run")).toEqual({ files_received: 3, files_rejected: 0 });
    expect(await b.all("SELECT origin_device_id, max_origin_seq FROM peer_knowledge")).toEqual([
      { origin_device_id: aId, max_origin_seq: 7 },
    ]);
  });

  it("refuses a file whose bytes do not match its descriptor, and still imports the changes", async () => {
    await new FixtureRows(a).tag("tag-x", "X");
    const real = content(1000, 1);
    const sha = await storedFile(a, "file-bad", real, T0);
    const lying = new MemoryBlobStore({ [sha]: real });
    lying.readChunk = async () => content(999, 2);

    const written = await writeSyncPacket(a, bId, { crypto: suite, now, blobStore: lying });
    const importer = new RecordingImporter();
    const received = new MemoryBlobStore();
    const read = await readSyncPacket(b, written.bytes, { crypto: suite, now, importBatch: importer.importBatch, blobStore: received });
    expect(read.filesRejected).toEqual([sha]);
    expect(read.filesReceived).toBe(0);
    expect(await received.has(sha)).toBe(false);
    expect(importer.batches[0].changes.map((change) => change.t)).toEqual(["stored_file", "tag"]);
    expect(await b.first("SELECT state, bytes_done, total_bytes, error FROM file_transfer")).toEqual({
      state: "rejected_hash",
      bytes_done: 0,
      total_bytes: 1000,
      error: "SHA-256 verification failed on .zltsync import",
    });
    expect(await b.first("SELECT state, stored_at, last_verified_at FROM blob")).toEqual({
      state: "rejected",
      stored_at: null,
      last_verified_at: CREATED,
    });
    expect(await b.first("SELECT files_received, files_rejected FROM sync_run")).toEqual({ files_received: 0, files_rejected: 1 });
  });

  it("writes nothing when a file's bytes cannot be read", async () => {
    const sha = await storedFile(a, "file-vanishing", content(10, 3), T0);
    const vanishing = new MemoryBlobStore({ [sha]: content(10, 3) });
    vanishing.readChunk = async () => {
      throw new SyncError("not_found", `Missing blob ${sha}`);
    };
    await expectSyncError(writeSyncPacket(a, bId, { crypto: suite, now, blobStore: vanishing }), "not_found");
    expect(await a.all("SELECT * FROM sync_run")).toEqual([]);
    expect(await a.first("SELECT value FROM setting WHERE key = ?", [`sync.zltsync.out_seq.${bId}`])).toBeNull();
  });
});

describe("refused packets", () => {
  let packet: Uint8Array;
  let importer: RecordingImporter;
  const read = (bytes: Uint8Array, extra: ReadPacketOptions = {}) =>
    readSyncPacket(b, bytes, { crypto: suite, now, importBatch: importer.importBatch, ...extra });

  beforeEach(async () => {
    await new FixtureRows(a).tag("tag-r", "R");
    packet = (await writeSyncPacket(a, bId, { crypto: suite, now })).bytes;
    importer = new RecordingImporter();
  });

  async function expectNothingImported(): Promise<void> {
    expect(importer.batches).toEqual([]);
    expect(await b.first("SELECT value FROM setting WHERE key = ?", [`sync.zltsync.in_seq.${aId}`])).toBeNull();
  }

  function edited(edit: (bytes: Uint8Array) => void): Uint8Array {
    const copy = packet.slice();
    edit(copy);
    return copy;
  }

  it("refuses a cut anywhere after the header as truncated, or as tampered inside a length", async () => {
    const frames = await framesOf(packet);
    const endAt = frames[frames.length - 1].at;
    const cases: [number, SyncErrorCode, string][] = [
      [HEADER_BYTES + 2, "tampered_packet", "Malformed trailing bytes in .zltsync packet"],
      [HEADER_BYTES + 10, "truncated_packet", "Truncated frame in .zltsync packet"],
      [endAt, "truncated_packet", "Missing authenticated end-of-packet sentinel frame"],
      [endAt + 5, "truncated_packet", "Truncated frame in .zltsync packet"],
      [packet.length - 1, "truncated_packet", "Truncated frame in .zltsync packet"],
      [HEADER_BYTES, "truncated_packet", "Missing authenticated end-of-packet sentinel frame"],
      [HEADER_BYTES - 1, "invalid_packet", "Encrypted .zltsync packet is shorter than header"],
    ];
    for (const [length, code, message] of cases) await expectSyncError(read(packet.slice(0, length)), code, message);
    await expectNothingImported();
  });

  it.each<[string, (bytes: Uint8Array) => void, SyncErrorCode, string]>([
    ["another magic", (bytes) => (bytes[0] = 0x41), "invalid_packet", "Input is not a valid Zeltor .zltsync v1 packet"],
    ["another version", (bytes) => (bytes[8] = 2), "invalid_packet", "Input is not a valid Zeltor .zltsync v1 packet"],
    ["a changed key id", (bytes) => (bytes[81] ^= 1), "tampered_packet", "Packet key identifier does not match paired peer secret"],
    ["a changed nonce length", (bytes) => (bytes[97] = 12), "tampered_packet", "Packet nonce length does not match cipher configuration"],
    ["a changed salt byte", (bytes) => (bytes[100] ^= 1), "tampered_packet", "AEAD authentication failed on .zltsync frame"],
    ["a changed sequence", (bytes) => (bytes[96] ^= 4), "tampered_packet", "AEAD authentication failed on .zltsync frame"],
    [
      "a changed sealed byte",
      (bytes) => (bytes[HEADER_BYTES + 20] ^= 1),
      "tampered_packet",
      "AEAD authentication failed on .zltsync frame",
    ],
  ])("refuses %s", async (_name, edit, code, message) => {
    await expectSyncError(read(edited(edit)), code, message);
    await expectNothingImported();
  });

  it("refuses a byte appended after the end", async () => {
    await expectSyncError(read(concatBytes(packet, Uint8Array.of(0))), "tampered_packet", "Malformed trailing bytes in .zltsync packet");
    await expectSyncError(read(concatBytes(packet, u32be(0))), "tampered_packet", "Malformed trailing bytes in .zltsync packet");
    await expectNothingImported();
  });

  it("refuses swapped frames and a middle frame sealed as the last", async () => {
    const frames = await framesOf(packet);
    const pieces = frames.map((frame, index) =>
      packet.subarray(frame.at, index + 1 < frames.length ? frames[index + 1].at : packet.length),
    );
    const header = packet.subarray(0, HEADER_BYTES);
    await expectSyncError(
      read(concatBytes(header, pieces[1], pieces[0], pieces[2])),
      "tampered_packet",
      "AEAD authentication failed on .zltsync frame",
    );

    const salt = header.subarray(98, 114);
    const keys = await derivePacketKeys(suite, PAIRING_KEY, aId, bId, salt);
    const plaintext = concatBytes(Uint8Array.of(frames[1].type), frames[1].content);
    const resealed = await suite.seal(keys.packetKey, frameNonce(salt, 1, 24), plaintext, frameAad(header, 1, true));
    const early = concatBytes(header, pieces[0], u32be(resealed.length), resealed, pieces[2]);
    await expectSyncError(read(early), "tampered_packet", "AEAD authentication failed on .zltsync frame");
    await expectNothingImported();
  });

  it("refuses an authenticated packet whose first frame is not a manifest matching the header", async () => {
    const frames = await framesOf(packet);
    const header = packet.subarray(0, HEADER_BYTES);
    const salt = header.subarray(98, 114);
    const keys = await derivePacketKeys(suite, PAIRING_KEY, aId, bId, salt);
    const rest = packet.subarray(frames[1].at);
    const withFirstFrame = async (type: number, content: Uint8Array) => {
      const sealed = await suite.seal(
        keys.packetKey,
        frameNonce(salt, 0, 24),
        concatBytes(Uint8Array.of(type), content),
        frameAad(header, 0, false),
      );
      return concatBytes(header, u32be(sealed.length), sealed, rest);
    };
    const manifest = JSON.parse(utf8Decode(frames[0].content)) as Record<string, unknown>;
    const encode = (value: unknown) => new TextEncoder().encode(JSON.stringify(value));

    await expectSyncError(
      read(await withFirstFrame(FRAME_TYPE.changes, encode([]))),
      "tampered_packet",
      "First .zltsync frame must be the manifest",
    );
    await expectSyncError(
      read(await withFirstFrame(FRAME_TYPE.manifest, encode({ ...manifest, packetSeq: 2 }))),
      "tampered_packet",
      "Manifest metadata does not match authenticated header",
    );
    await expectSyncError(
      read(
        await withFirstFrame(
          FRAME_TYPE.manifest,
          encode({ ...manifest, files: [{ fileId: "f", sha256: "XYZ", byteSize: 1, mimeType: "a" }] }),
        ),
      ),
      "invalid_packet",
      "Malformed .zltsync manifest",
    );
    await expectNothingImported();
  });

  it("imports through the merge engine when no other importer is given", async () => {
    const read = await readSyncPacket(b, packet, { crypto: suite, now });
    expect(await b.first("SELECT transport, outcome FROM sync_run WHERE id = ?", [read.applyResult.runId])).toEqual({
      transport: "sync_file_in",
      outcome: "ok",
    });
    expect(importer.batches).toHaveLength(0);
  });

  it("refuses the same packet a second time, after it has authenticated", async () => {
    await read(packet);
    await expectSyncError(read(packet), "replayed_packet", "Rejected replayed or out-of-order .zltsync packet seq 1 (last accepted: 1)");
    expect(importer.batches).toHaveLength(1);
  });

  it("refuses a packet for another device before any key is derived, and one from an unpaired sender", async () => {
    await expectSyncError(
      readSyncPacket(a, packet, { crypto: suite, now, importBatch: importer.importBatch }),
      "wrong_recipient",
      `Packet is addressed to ${bId}, not ${aId}`,
    );
    await unpairPeer(b, aId, { now });
    await expectSyncError(read(packet), "unpaired_peer", `Peer device ${aId} is not actively paired`);
    await expectNothingImported();
  });
});

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { DbHandle } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { FixtureRows, T0, rid } from "../../store/testing/record_rows";
import { seededRandomBytes } from "../../foundation/random_bytes";
import { SodiumAdapter, sodiumSuite, type PacketSealCrypto } from "../crypto/crypto_suites";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { buildDeltaBatch } from "./export_batch";
import { fileTransferId, filesToSend, recordFileTransfer } from "./file_transfers";
import { ownVector, peerVector, recordPeerKnowledge } from "./knowledge_vectors";
import { MemoryBlobStore } from "../sync_file/memory_blob_store";
import { recordPairedPeer } from "../pairing/pairing";
import { encodeChange } from "./change_codec";
import { sha256HexOf, utf8Encode } from "../crypto/sync_codecs";

const PHONE = "0190a1b2-c3d4-7e5f-8a6b-0000000000a1";
const THIRD = "0190a1b2-c3d4-7e5f-8a6b-0000000000c3";

let store: OpenStore;
let db: DbHandle;
let rows: FixtureRows;
let suite: PacketSealCrypto;
let device: string;
const now = () => T0 + 60_000;

beforeEach(async () => {
  store = await openStoreAtVersion(currentSchemaVersion);
  db = store.db;
  rows = new FixtureRows(db);
  suite = sodiumSuite(new SodiumAdapter(seededRandomBytes(11)));
  device = (await ensureDeviceIdentity(db, { crypto: suite, now, deviceName: "Desk" })).deviceId;
  await recordPairedPeer(db, { deviceId: PHONE, deviceName: "Phone", platform: "android", pairingKey: new Uint8Array(32).fill(1), now });
});

afterEach(async () => {
  await store?.harness.close();
});

async function tags(count: number): Promise<void> {
  for (let index = 1; index <= count; index += 1) await rows.tag(`tag-${index}`, `Tag ${index}`, { created: T0 + index });
}

/** A change the phone made and this device received, as the import logs it. */
async function logReceived(origin: string, originSeq: number, id: string): Promise<void> {
  const change = { o: origin, s: originSeq, t: "tag", id, op: "U" as const, at: 5, cols: {}, sv: 5 };
  const changeset = utf8Encode(JSON.stringify([encodeChange(change)]));
  await db.run(
    "INSERT INTO change_log (origin_device_id, origin_seq, changeset, tables_touched, byte_size, schema_version, recorded_at, received_from_device_id) VALUES (?, ?, ?, 'tag', ?, 5, 1, ?)",
    [origin, originSeq, changeset, changeset.length, PHONE],
  );
}

describe("the export batch", () => {
  it("captures local edits first and describes the sender", async () => {
    await tags(2);
    const batch = await buildDeltaBatch(db, PHONE, { crypto: suite, now });
    expect(batch).toMatchObject({
      schemaVersion: currentSchemaVersion,
      fromDeviceId: device,
      fromDeviceName: "Desk",
      generatedAt: now(),
      vector: { [device]: 2 },
      missingFiles: [],
    });
    expect(batch.batchId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(batch.changes.map((change) => [change.id, change.op, change.s])).toEqual([
      [rid("tag-1"), "I", 1],
      [rid("tag-2"), "I", 2],
    ]);
  });

  it("leaves out what the peer's vector covers and sends the rest, also from third devices", async () => {
    await tags(9);
    await buildDeltaBatch(db, 0, { crypto: suite, now });
    await logReceived(THIRD, 4, rid("tag-1"));
    await logReceived(PHONE, 2, rid("tag-2"));
    await recordPeerKnowledge(db, PHONE, { [device]: 7, [PHONE]: 1 }, T0);

    const batch = await buildDeltaBatch(db, PHONE, { crypto: suite, now });
    expect(batch.changes.map((change) => `${change.o}:${change.s}`)).toEqual([`${device}:8`, `${device}:9`, `${THIRD}:4`, `${PHONE}:2`]);
    expect(batch.vector).toEqual({ [device]: 9, [THIRD]: 4, [PHONE]: 2 });

    expect((await buildDeltaBatch(db, 0, { crypto: suite, now })).changes).toHaveLength(11);
    expect((await buildDeltaBatch(db, { sinceSeq: 9, vector: { [device]: 100 } }, { crypto: suite, now })).changes).toHaveLength(2);
    expect((await buildDeltaBatch(db, { [device]: 8 }, { crypto: suite, now })).changes).toHaveLength(3);
  });

  it("stamps every change with a schema version that is asked for", async () => {
    await tags(1);
    const batch = await buildDeltaBatch(db, { schemaVersion: 4 }, { crypto: suite, now });
    expect(batch.schemaVersion).toBe(4);
    expect(batch.changes.map((change) => change.sv)).toEqual([4]);
  });

  it("puts the changes in apply order", async () => {
    await rows.folder("fold-b", { name: "B" });
    await rows.folder("fold-a", { name: "A", parent: "fold-b" });
    await rows.location("loc-1", { level: 1, name: "Room" });
    const batch = await buildDeltaBatch(db, 0, { crypto: suite, now });
    expect(batch.changes.map((change) => change.id)).toEqual([rid("loc-1"), rid("fold-b"), rid("fold-a")]);
  });
});

describe("files the peer lacks", () => {
  const bytes = utf8Encode("scan bytes");
  const sha = sha256HexOf(bytes);

  async function storedFile(id: string, fileSha: string, created: number): Promise<void> {
    await db.run(
      "INSERT INTO stored_file (id, sha256, byte_size, mime_type, purpose, created_at, updated_at, updated_by_device) VALUES (?, ?, 10, 'application/pdf', 'document', ?, ?, 'windows')",
      [rid(id), fileSha, created, created],
    );
  }

  it("lists live files this device holds and the peer has not yet taken, oldest first", async () => {
    await storedFile("file-b", sha, T0 + 2);
    await storedFile("file-a", "b".repeat(64), T0 + 1);
    await storedFile("file-gone", sha, T0 + 3);
    await db.run("UPDATE stored_file SET deleted_at = 1 WHERE id = ?", [rid("file-gone")]);
    await storedFile("file-registered", "c".repeat(64), T0 + 4);
    await db.run("INSERT INTO blob (sha256, byte_size, rel_path, sealed, state) VALUES (?, 10, 'x', 0, 'present')", ["c".repeat(64)]);

    const blobs = new MemoryBlobStore({ [sha]: bytes });
    expect((await filesToSend(db, PHONE, blobs)).map((file) => file.fileId)).toEqual([rid("file-b"), rid("file-registered")]);
    expect((await filesToSend(db, PHONE)).map((file) => file.fileId)).toEqual([rid("file-registered")]);

    const id = await recordFileTransfer(db, {
      peerDeviceId: PHONE,
      fileId: rid("file-b"),
      direction: "send",
      sha256: sha,
      totalBytes: 10,
      bytesDone: 4,
      state: "running",
      nowMs: 5,
    });
    expect(id).toBe(fileTransferId(PHONE, rid("file-b"), "send"));
    expect((await filesToSend(db, PHONE, blobs)).map((file) => file.fileId)).toEqual([rid("file-b"), rid("file-registered")]);
    await recordFileTransfer(db, {
      peerDeviceId: PHONE,
      fileId: rid("file-b"),
      direction: "send",
      sha256: sha,
      totalBytes: 10,
      bytesDone: 10,
      state: "done",
      nowMs: 9,
    });
    expect(await db.first("SELECT bytes_done, state, started_at, updated_at, transfer_ref FROM file_transfer")).toEqual({
      bytes_done: 10,
      state: "done",
      started_at: 5,
      updated_at: 9,
      transfer_ref: rid("file-b"),
    });
    const batch = await buildDeltaBatch(db, { peerDeviceId: PHONE, blobStore: blobs }, { crypto: suite, now });
    expect(batch.missingFiles).toEqual([
      { fileId: rid("file-registered"), sha256: "c".repeat(64), byteSize: 10, mimeType: "application/pdf" },
    ]);
  });
});

describe("knowledge vectors", () => {
  it("only ever raise what a peer is known to hold, and take only whole counts", async () => {
    await recordPeerKnowledge(db, PHONE, { a: 5, b: 2 }, 10);
    await recordPeerKnowledge(db, PHONE, { a: 3, b: 4, c: -1, d: 1.5, e: "9", constructor: 2 }, 20);
    expect(await peerVector(db, PHONE)).toEqual({ a: 5, b: 4, constructor: 2 });
    expect(await db.first("SELECT last_sync_at, last_seen_at FROM paired_device")).toEqual({ last_sync_at: 20, last_seen_at: 20 });
  });

  it("refuses knowledge of a device that was never paired", async () => {
    await expect(recordPeerKnowledge(db, THIRD, { a: 1 }, 1)).rejects.toMatch(/FOREIGN KEY/);
  });

  it("covers every origin in the log", async () => {
    await logReceived(THIRD, 12, rid("x"));
    await logReceived(PHONE, 3, rid("y"));
    expect(await ownVector(db)).toEqual({ [THIRD]: 12, [PHONE]: 3 });
  });
});

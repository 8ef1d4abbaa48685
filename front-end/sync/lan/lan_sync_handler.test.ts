import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { sodiumSuite } from "../crypto/crypto_suites";
import type { DeltaBatch } from "../capture/export_batch";
import { createLanSyncHandler, type LanResponse, type LanSyncHandler } from "./lan_sync_handler";
import { MemoryBlobStore } from "../sync_file/memory_blob_store";
import { recordPairedPeer } from "../pairing/pairing";
import { sha256HexOf, utf8Encode } from "../crypto/sync_codecs";
import { PHONE_ID, TestPhone } from "../testing/lan_phone";
import { put, rid, rows } from "../testing/merge_stores";

const T0 = Date.parse("2026-12-19T12:00:00.000Z");

let desk: OpenStore;
let phone: TestPhone;
let blobs: MemoryBlobStore;
let handler: LanSyncHandler;
let time: number;

beforeEach(async () => {
  [desk, phone] = await Promise.all([openStoreAtVersion(currentSchemaVersion), TestPhone.open()]);
  blobs = new MemoryBlobStore();
  time = T0;
  handler = createLanSyncHandler({ db: desk.db, blobStore: blobs, crypto: sodiumSuite(), now: () => time, deviceName: "Front desk" });
});

afterEach(async () => {
  await Promise.all([desk?.harness.close(), phone?.close()]);
});

function json(answer: LanResponse): unknown {
  return JSON.parse(new TextDecoder().decode(answer.body));
}

const pairRequest = (body: string | Uint8Array, remoteIp = "192.168.1.44", method = "POST") =>
  handler.handle({ method, path: "/v1/pair", body: typeof body === "string" ? utf8Encode(body) : body, remoteIp });

async function pairAndConfirm(): Promise<void> {
  const offer = await handler.newPairingOffer(["192.168.1.10", "8.8.8.8"], 47000);
  expect(offer.payload.lanAddresses).toEqual(["192.168.1.10"]);
  const answer = await pairRequest(JSON.stringify(await phone.answerOffer(offer.qrText)));
  expect(answer.status).toBe(200);
  const pending = handler.takePendingPairing()!;
  await recordPairedPeer(desk.db, {
    deviceId: pending.peerDeviceId,
    platform: pending.peerPlatform,
    pairingKey: pending.pairingKey,
    now: () => time,
  });
}

function emptyBatch(vector: Record<string, number> = {}): DeltaBatch {
  return {
    batchId: "b-1",
    schemaVersion: currentSchemaVersion,
    fromDeviceId: PHONE_ID,
    fromDeviceName: "Office phone",
    generatedAt: time,
    vector,
    changes: [],
    missingFiles: [],
  };
}

async function exchange(input: Parameters<TestPhone["sealRequest"]>[0]) {
  const answer = await handler.handle({
    method: "POST",
    path: "/v1/sync-exchange?x=1",
    body: await phone.sealRequest(input),
    remoteIp: "10.0.0.7",
  });
  return { ...(await phone.readAnswer(answer.status, answer.body)), delivered: answer.delivered, sealedBytes: answer.body.length };
}

describe("LanSyncHandler pairing", () => {
  it("checks the answer step by step, holds the pairing for confirmation and consumes the offer", async () => {
    const offer = await handler.newPairingOffer(["192.168.1.10"], 47000);
    const answer = await phone.answerOffer(offer.qrText);
    const refusals: [Promise<LanResponse>, number, string, string][] = [
      [pairRequest(JSON.stringify(answer), "8.8.8.8"), 403, "forbidden_remote", "Only private LAN peers may talk to this desktop"],
      [pairRequest(JSON.stringify(answer), "192.168.1.44", "GET"), 405, "method_not_allowed", "Use POST"],
      [pairRequest("not json"), 400, "bad_request", "Pairing body must be JSON"],
      [pairRequest(JSON.stringify({ ...answer, offerToken: "a".repeat(31) })), 401, "invalid_token", "Pairing token missing or malformed"],
      [
        pairRequest(JSON.stringify({ ...answer, offerToken: "a".repeat(32) })),
        401,
        "invalid_token",
        "Pairing token does not match the active offer",
      ],
    ];
    for (const [work, status, error, message] of refusals) {
      const refused = await work;
      expect([refused.status, json(refused)]).toEqual([status, { ok: false, error, message }]);
    }
    expect(handler.getSasCode()).toBeNull();

    const accepted = await pairRequest(JSON.stringify(answer));
    expect(accepted.status).toBe(200);
    expect(accepted.headers).toEqual({ "content-type": "application/json" });
    const sas = handler.getSasCode();
    expect(sas).toMatch(/^\d{6}$/);
    expect(handler.getPairedPeer()).toEqual({ deviceId: PHONE_ID, deviceName: "Office phone", platform: "android", pairedAt: T0 });
    expect(await desk.db.first("SELECT device_id FROM paired_device")).toBeNull();

    const again = await pairRequest(JSON.stringify(answer));
    expect([again.status, (json(again) as { error: string }).error]).toEqual([401, "no_active_offer"]);

    const pending = handler.takePendingPairing();
    expect(pending).toMatchObject({
      peerDeviceId: PHONE_ID,
      peerPlatform: "android",
      peerCertFingerprint: "e".repeat(64),
      peerLanAddresses: ["192.168.1.44"],
      peerPort: 47800,
      sasCode: sas,
      expiresAt: offer.expiresAt,
      answeredAt: T0,
    });
    expect(pending!.pairingKey).toEqual(phone.pairingKey);
    expect(handler.takePendingPairing()).toBeNull();
  });

  it("drops the offer when the answer comes after its expiry", async () => {
    const offer = await handler.newPairingOffer(["192.168.1.10"], 47000);
    time = offer.expiresAt + 1;
    const late = await pairRequest(JSON.stringify(await phone.answerOffer(offer.qrText)));
    expect([late.status, (json(late) as { error: string }).error]).toEqual([410, "pairing_expired"]);
    const gone = await pairRequest(JSON.stringify(await phone.answerOffer(offer.qrText)));
    expect((json(gone) as { error: string }).error).toBe("no_active_offer");
  });
});

describe("LanSyncHandler exchange", () => {
  it("takes the clock within five minutes and the recipient it is addressed to", async () => {
    await pairAndConfirm();
    expect((await exchange({ seq: 1, ts: T0 + 300_000, batch: emptyBatch() })).status).toBe(200);
    const skewed = await exchange({ seq: 2, ts: T0 - 300_001, batch: emptyBatch() });
    expect(skewed).toMatchObject({
      status: 401,
      error: { error: "clock_skew", message: "Request timestamp outside tolerated clock skew" },
    });

    const ownId = phone.desktopId;
    phone.desktopId = "0190a1b2-c3d4-7e5f-8a6b-00000000ffff";
    const misaddressed = await exchange({ seq: 2, ts: T0, batch: emptyBatch() });
    phone.desktopId = ownId;
    expect(misaddressed).toMatchObject({
      status: 400,
      error: { error: "wrong_recipient", message: "Envelope addressed to another device" },
    });

    const wrongKind = await exchange({ seq: 2, ts: T0, batch: emptyBatch(), kind: "exchange-res" });
    expect(wrongKind).toMatchObject({ status: 400, error: { error: "bad_request", message: "Unexpected sealed frame kind" } });
    const badBatch = await exchange({ seq: 2, ts: T0, batch: { ...emptyBatch(), vector: null as unknown as Record<string, number> } });
    expect(badBatch).toMatchObject({ status: 400, error: { error: "bad_request", message: "Invalid delta batch in sealed frame" } });
    // Refusals before the sequence is stored leave it unused.
    expect((await exchange({ seq: 2, ts: T0, batch: emptyBatch() })).status).toBe(200);
  });

  it("with no changes still receives files, records the phone's knowledge and answers wanted files once", async () => {
    await pairAndConfirm();
    const deskFile = utf8Encode("desk scan");
    const deskSha = sha256HexOf(deskFile);
    await blobs.putBytes(deskSha, deskFile);
    await put(desk.db, "stored_file", { ...rows.storedFile(rid("s", 1), deskSha, T0, "windows"), byte_size: deskFile.length });

    const phoneFile = utf8Encode("phone photo");
    const phoneSha = sha256HexOf(phoneFile);
    await put(desk.db, "stored_file", { ...rows.storedFile(rid("s", 2), phoneSha, T0, PHONE_ID), byte_size: phoneFile.length });
    const answer = await exchange({
      seq: 1,
      ts: T0,
      batch: emptyBatch({ [PHONE_ID]: 3 }),
      files: [
        { fileId: rid("s", 9), sha256: phoneSha, byteSize: phoneFile.length, mimeType: "image/jpeg", offset: 0, length: phoneFile.length },
        { fileId: rid("s", 8), sha256: "f".repeat(64), byteSize: 4, mimeType: "image/jpeg", offset: 8, length: 40 },
        "not a descriptor" as never,
      ],
      body: phoneFile,
      wantSha: [deskSha],
    });
    expect(answer.status).toBe(200);
    expect(answer.head).toMatchObject({
      kind: "exchange-res",
      remote: { received: 0, applied: 0, skipped: 0, pending: 0, filesReceived: 1, filesRejected: ["f".repeat(64), "unknown"] },
      remoteConflicts: [],
    });
    expect(answer.head!.files).toEqual([
      { fileId: rid("s", 1), sha256: deskSha, byteSize: deskFile.length, mimeType: "application/pdf", offset: 0, length: deskFile.length },
    ]);
    expect(answer.body).toEqual(deskFile);
    expect(await blobs.getBytes(phoneSha)).toEqual(phoneFile);

    // The received bytes count for the descriptor's id and for the stored file that has them; the
    // file sent counts once the answer has been delivered.
    const sent = "SELECT transfer_ref FROM file_transfer WHERE direction = 'send'";
    expect(await desk.db.all(sent)).toEqual([]);
    await answer.delivered!();
    expect(
      await desk.db.all("SELECT transfer_ref, direction, state, bytes_done FROM file_transfer ORDER BY direction, transfer_ref"),
    ).toEqual([
      { bytes_done: phoneFile.length, direction: "receive", state: "done", transfer_ref: rid("s", 2) },
      { bytes_done: phoneFile.length, direction: "receive", state: "done", transfer_ref: rid("s", 9) },
      { bytes_done: deskFile.length, direction: "send", state: "done", transfer_ref: rid("s", 1) },
    ]);
    expect(
      await desk.db.first("SELECT max_origin_seq FROM peer_knowledge WHERE peer_device_id = ? AND origin_device_id = ?", [
        PHONE_ID,
        PHONE_ID,
      ]),
    ).toEqual({ max_origin_seq: 3 });
    const state = await desk.db.first("SELECT value FROM setting WHERE key = 'sync.state'");
    expect(JSON.parse(String(state?.value))).toEqual({
      pairedWith: "TEST Paired Device",
      status: "in-sync",
      lastSyncedAt: new Date(T0).toISOString(),
    });

    // Once sent, the file is no longer a candidate.
    const next = await exchange({ seq: 2, ts: T0, batch: emptyBatch() });
    expect(next.head!.files).toEqual([]);
  });

  it("keeps every answer within its limit: files first without forcing one over it, then a prefix of the changes", async () => {
    const cap = 64 * 1024;
    handler = createLanSyncHandler({ db: desk.db, blobStore: blobs, crypto: sodiumSuite(), now: () => time, answerCapBytes: cap });
    await pairAndConfirm();
    await phone.recordDesktop();
    const scan = new Uint8Array(40 * 1024).fill(3);
    const tooBig = new Uint8Array(cap).fill(4);
    for (const [n, bytes] of [
      [1, scan],
      [2, tooBig],
    ] as const) {
      await blobs.putBytes(sha256HexOf(bytes), bytes);
      await put(desk.db, "stored_file", {
        ...rows.storedFile(rid("s", n), sha256HexOf(bytes), T0 + n, "windows"),
        byte_size: bytes.length,
      });
    }
    await desk.db.run(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
       INSERT INTO folder (id, parent_id, name, folder_type, location_id, template_key, template_node_id, sort_order, created_at, updated_at, deleted_at, updated_by_device)
       SELECT printf('b0000000-0000-7000-8000-%012x', i), NULL, 'Backlog ' || i, 'folder', NULL, NULL, NULL, NULL, ?, ?, NULL, 'windows' FROM n`,
      [T0, T0],
    );

    const held = new Set<string>();
    const answers: { changes: number; files: string[] }[] = [];
    const deskLog = "SELECT COUNT(*) AS count, MAX(origin_seq) AS highest FROM change_log WHERE origin_device_id = ?";
    for (let seq = 1; seq <= 12; seq += 1) {
      const answer = await exchange({ seq, ts: T0, batch: await phone.batch(), haveSha: [...held] });
      expect(answer.status).toBe(200);
      expect(answer.sealedBytes).toBeLessThanOrEqual(cap);
      const files = answer.head!.files as { sha256: string }[];
      const changes = (answer.head!.batch as { changes: unknown[] }).changes.length;
      answers.push({ changes, files: files.map((file) => file.sha256) });
      for (const file of files) held.add(file.sha256);
      await phone.applyAnswer(answer.head!);
      // What the phone holds of the desk's changes is an unbroken run from the first.
      const log = await phone.db.first(deskLog, [phone.desktopId]);
      expect(log?.count ?? 0).toBe(log?.highest ?? 0);
      if (changes === 0 && files.length === 0) break;
    }
    expect(answers.length).toBeGreaterThan(3);
    expect(answers.at(-1)).toEqual({ changes: 0, files: [] });
    // The scan went once, in the first answer; the file no answer can hold never went.
    expect(answers.flatMap((answer) => answer.files)).toEqual([sha256HexOf(scan)]);
    expect(answers[0].files).toEqual([sha256HexOf(scan)]);
    expect(await phone.db.first("SELECT COUNT(*) AS n FROM folder WHERE id LIKE 'b0000000-%'")).toEqual({ n: 300 });
    expect(await phone.db.first("SELECT COUNT(*) AS n FROM sync_pending WHERE settled_at IS NULL")).toEqual({ n: 0 });
  });
});

import { afterEach, describe, expect, it } from "vitest";

import type { Invoke } from "../../foundation/invoke";
import type { DbHandle } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { sodiumSuite } from "../crypto/crypto_suites";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { buildDeltaBatch } from "../capture/export_batch";
import { LanSyncError } from "./lan_sync_error";
import { importDeltaBatch } from "../merge/merge_engine";
import { recordPairedPeer } from "../pairing/pairing";
import { readSyncPacket, writeSyncPacket } from "../sync_file/sync_packet";
import { createLanSyncService, type LanSyncService, type LanSyncSnapshot } from "./lan_sync_service";
import { sha256HexOf, utf8Encode } from "../crypto/sync_codecs";
import { PHONE_ID, TestPhone, post, type ExchangeAnswer } from "../testing/lan_phone";
import { put, rid, row, rows } from "../testing/merge_stores";

let pc: OpenStore | null = null;
let phone: TestPhone | null = null;
let service: LanSyncService | null = null;

afterEach(async () => {
  await service?.stop();
  await pc?.harness.close();
  await phone?.close();
  service = null;
  pc = null;
  phone = null;
});

interface Setup {
  pc: OpenStore;
  service: LanSyncService;
  calls: string[];
  shift: { ms: number };
}

async function setUp(
  options: { invoke?: (inner: Invoke) => Invoke; db?: (inner: DbHandle) => DbHandle; bytes?: boolean } = {},
): Promise<Setup> {
  pc = await openStoreAtVersion(currentSchemaVersion, { bytes: options.bytes });
  const calls: string[] = [];
  const inner = pc.harness.invoke;
  const counted: Invoke = (cmd, args) => {
    calls.push(cmd);
    return inner(cmd, args);
  };
  // With the bytes form, its calls are counted as "bytes:" and the command.
  const innerBytes = inner.bytes;
  if (innerBytes) {
    counted.bytes = (cmd, args, bytes) => {
      calls.push(`bytes:${cmd}`);
      return innerBytes(cmd, args, bytes);
    };
  }
  const shift = { ms: 0 };
  service = createLanSyncService({
    invoke: options.invoke ? options.invoke(counted) : counted,
    db: options.db ? options.db(pc.db) : pc.db,
    bindLoopbackOnly: true,
    pollWaitMs: 150,
    offsetMinutes: 0,
    now: () => Date.now() + shift.ms,
  });
  return { pc, service, calls, shift };
}

async function waitFor<T>(read: () => T | null | undefined | false, what: string, limitMs = 5000): Promise<T> {
  const until = Date.now() + limitMs;
  for (;;) {
    const value = read();
    if (value) return value;
    if (Date.now() > until) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function refusal(work: Promise<unknown>): Promise<LanSyncError> {
  const error = await work.then(
    () => null,
    (reason: unknown) => reason,
  );
  expect(error).toBeInstanceOf(LanSyncError);
  return error as LanSyncError;
}

async function pairPhone(setup: Setup, started: LanSyncSnapshot): Promise<{ token: string; sasCode: string }> {
  const answer = await phone!.answerOffer(started.pairingQrPayload);
  const reply = await post(started.port, "/v1/pair", JSON.stringify(answer));
  expect(reply.status).toBe(200);
  const token = String(answer.offerToken);
  expect(reply.json()).toEqual({
    ok: true,
    protocol: "zeltor-lan-pair-ok-v1",
    desktopDeviceId: phone!.desktopId,
    confirmTag: phone!.expectedConfirmTag(token),
  });
  const sasCode = await waitFor(() => setup.service.getState().sasCode, "the comparison code");
  return { token, sasCode };
}

const T = 1_700_000_000_000;

describe("LanSyncService with a phone over the relay", () => {
  it.each([
    ["as Base64", false],
    ["as they are", true],
  ])(
    "pairs only once the user confirms the code, then exchanges changes and files both ways and refuses replays (bodies %s)",
    async (_, bytes) => {
      const setup = await setUp({ bytes });
      phone = await TestPhone.open();
      const started = await setup.service.start();
      expect(started).toMatchObject({ running: true, sasCode: null, pairedDevice: null, lastError: null });
      expect(started.port).toBeGreaterThan(0);
      expect(started.lanAddresses).toContain("127.0.0.1");
      expect(JSON.parse(started.pairingQrPayload)).toMatchObject({
        port: started.port,
        platform: "windows",
        deviceName: "Zeltor Windows PC",
      });
      // The identity's secret has its sealed copy in the user's account.
      expect(await setup.pc.harness.invoke("dpapi_open_key", { name: "device_identity_v1" })).toMatch(/^[0-9a-f]{64}$/);

      const { sasCode } = await pairPhone(setup, started);
      expect(sasCode).toMatch(/^\d{6}$/);
      expect(await setup.pc.db.first("SELECT device_id FROM paired_device")).toBeNull();

      // Until the user confirms, the phone is not trusted for exchanges.
      const early = await phone.exchange(started.port, { seq: 1 });
      expect(early).toMatchObject({
        status: 401,
        error: { ok: false, error: "unpaired_peer", message: "Sender is not an actively paired device" },
      });

      const wrong = sasCode === "000000" ? "000001" : "000000";
      const rejected = await refusal(setup.service.confirmPairing(wrong));
      expect([rejected.code, rejected.status]).toEqual(["sas_rejected", 401]);
      const paired = await setup.service.confirmPairing(sasCode);
      expect(paired).toMatchObject({ deviceId: PHONE_ID, deviceName: "Office phone", platform: "android", sameWifi: true });
      expect(
        await setup.pc.db.first("SELECT cert_fingerprint, addresses, port FROM paired_device WHERE device_id = ?", [PHONE_ID]),
      ).toEqual({
        addresses: JSON.stringify(["192.168.1.44"]),
        cert_fingerprint: "e".repeat(64),
        port: 47800,
      });
      await phone.recordDesktop();

      // Each side files a folder; the phone also sends two files, one of them with a wrong hash.
      await put(setup.pc.db, "folder", rows.folder(rid("f", 1), "Filed on the PC", T, "windows"));
      await put(phone.db, "folder", rows.folder(rid("f", 2), "Filed on the phone", T, PHONE_ID));
      const good = utf8Encode("scanned receipt");
      const bad = utf8Encode("garbled bytes");
      const goodSha = sha256HexOf(good);
      const claimedSha = sha256HexOf("something else");
      const pcFile = utf8Encode("the PC's own scan");
      const pcSha = sha256HexOf(pcFile);
      await setup.service.blobStore.putBytes(pcSha, pcFile);
      await put(setup.pc.db, "stored_file", { ...rows.storedFile(rid("s", 1), pcSha, T, "windows"), byte_size: pcFile.length });

      const first = await phone.exchange(started.port, {
        seq: 1,
        files: [
          { fileId: rid("s", 2), sha256: goodSha, byteSize: good.length, mimeType: "image/jpeg", offset: 0, length: good.length },
          {
            fileId: rid("s", 3),
            sha256: claimedSha,
            byteSize: bad.length,
            mimeType: "image/jpeg",
            offset: good.length,
            length: bad.length,
          },
        ],
        body: new Uint8Array([...good, ...bad]),
      });
      expect(first.status).toBe(200);
      expect(first.header).toMatchObject({ dir: "res", from: phone.desktopId, to: PHONE_ID, seq: 1 });
      const head = first.head!;
      expect(head.kind).toBe("exchange-res");
      expect(head.remote).toMatchObject({ received: 1, applied: 1, filesReceived: 1, filesRejected: [claimedSha] });
      expect((await row(setup.pc.db, "folder", rid("f", 2)))?.name).toBe("Filed on the phone");
      expect(await setup.service.blobStore.getBytes(goodSha)).toEqual(good);
      expect(await setup.service.blobStore.has(claimedSha)).toBe(false);
      expect(
        await setup.pc.db.all("SELECT transfer_ref, state FROM file_transfer WHERE direction = 'receive' ORDER BY transfer_ref"),
      ).toEqual([
        { state: "done", transfer_ref: rid("s", 2) },
        { state: "rejected_hash", transfer_ref: rid("s", 3) },
      ]);
      expect(await setup.pc.db.first("SELECT state, sealed FROM blob WHERE sha256 = ?", [goodSha])).toEqual({
        sealed: 0,
        state: "present",
      });

      // The answer carries the PC's folder and its file, which the phone merges.
      const files = head.files as { sha256: string; offset: number; length: number }[];
      expect(files).toHaveLength(1);
      expect(files[0].sha256).toBe(pcSha);
      expect(first.body!.subarray(files[0].offset, files[0].offset + files[0].length)).toEqual(pcFile);
      await phone.applyAnswer(head);
      expect((await row(phone.db, "folder", rid("f", 1)))?.name).toBe("Filed on the PC");
      const state = await waitFor(() => setup.service.getState().pairedDevice?.lastSyncedIso, "the last sync time");
      expect(Date.parse(state)).toBeGreaterThan(0);
      expect(setup.service.getState().syncProgress).toBeNull();

      // A repeated sequence is a replay, whatever it carries; the clock must agree within five minutes.
      // Refused before the envelope opens, to the phone and to a stranger without its key alike: the
      // text gives no stored number to whoever sent it.
      for (const key of [undefined, new Uint8Array(32).fill(8)]) {
        const replay = await phone.exchange(started.port, { seq: 1, key });
        expect(replay).toMatchObject({
          status: 409,
          error: { error: "replay_detected", message: "Sequence is not above the last one accepted from this device" },
        });
        expect(replay.error!.message).not.toMatch(/\d/);
      }
      const skewed = await phone.exchange(started.port, { seq: 2, ts: Date.now() - 400_000 });
      expect(skewed).toMatchObject({ status: 401, error: { error: "clock_skew" } });
      const torn = await post(started.port, "/v1/sync-exchange", new Uint8Array(13));
      expect([torn.status, torn.json()]).toEqual([
        400,
        { ok: false, error: "malformed_envelope", message: "Malformed LAN sync envelope: too short" },
      ]);
      const stranger = await phone.exchange(started.port, { seq: 2, key: new Uint8Array(32).fill(9) });
      expect(stranger).toMatchObject({ status: 400, error: { error: "tampered_packet" } });

      // Changes from a newer schema are refused, and the sequence is used up.
      await put(phone.db, "folder", rows.folder(rid("f", 3), "From the future", T + 1, PHONE_ID));
      const batch = await phone.batch();
      for (const change of batch.changes) change.sv = currentSchemaVersion + 1;
      const tooNew = await phone.exchange(started.port, { seq: 3, batch: { ...batch, schemaVersion: currentSchemaVersion + 1 } });
      expect(tooNew).toMatchObject({ status: 409, error: { error: "schema_too_new" } });
      expect(await row(setup.pc.db, "folder", rid("f", 3))).toBeNull();
      expect(await setup.pc.db.first("SELECT value FROM setting WHERE key = ?", [`sync.lan.in_seq.${PHONE_ID}`])).toEqual({ value: "3" });

      // A request refused by the handler is an ordinary answer: the service records no error.
      expect(setup.service.getState().lastError).toBeNull();
      // The bodies took the form the host offers, and only that one.
      const relayCalls = setup.calls.filter((cmd) => /sync_server_(poll_requests|respond)$/.test(cmd));
      expect(relayCalls.length).toBeGreaterThan(0);
      expect(relayCalls.every((cmd) => cmd.startsWith("bytes:") === bytes)).toBe(true);
    },
  );

  it("refuses an expired offer and an expired confirmation, and drops a waiting pairing for a new offer", async () => {
    const setup = await setUp();
    phone = await TestPhone.open();
    const started = await setup.service.start();

    setup.shift.ms = 300_001;
    const late = await post(started.port, "/v1/pair", JSON.stringify(await phone.answerOffer(started.pairingQrPayload)));
    expect([late.status, late.json()]).toEqual([410, { ok: false, error: "pairing_expired", message: "Pairing offer expired" }]);
    const gone = await post(started.port, "/v1/pair", JSON.stringify(await phone.answerOffer(started.pairingQrPayload)));
    expect([gone.status, (gone.json() as { error: string }).error]).toEqual([401, "no_active_offer"]);

    // A new offer answered in time, then confirmed too late.
    const offer = await setup.service.refreshQr();
    expect(offer).not.toBe(started.pairingQrPayload);
    const { sasCode } = await pairPhone(setup, { ...setup.service.getState(), pairingQrPayload: offer });
    setup.shift.ms += 300_001;
    const expired = await refusal(setup.service.confirmPairing(sasCode));
    expect([expired.code, expired.status, expired.message]).toEqual(["pairing_expired", 410, "Pairing offer expired"]);
    expect(setup.service.getState().sasCode).toBeNull();

    // A waiting pairing does not survive a new offer.
    setup.shift.ms = 0;
    const third = await pairPhone(setup, { ...setup.service.getState(), pairingQrPayload: await setup.service.refreshQr() });
    await setup.service.refreshQr();
    const dropped = await refusal(setup.service.confirmPairing(third.sasCode));
    expect(dropped.code).toBe("no_active_offer");
    expect(await setup.pc.db.first("SELECT device_id FROM paired_device")).toBeNull();
  });

  it("starts the relay once for two starts at once and notices when the relay has stopped itself", async () => {
    const setup = await setUp();
    const seen: LanSyncSnapshot[] = [];
    setup.service.subscribe((snapshot) => seen.push(snapshot));
    const [a, b] = await Promise.all([setup.service.start(), setup.service.start()]);
    expect(a).toEqual(b);
    expect(setup.calls.filter((cmd) => cmd === "sync_server_start")).toHaveLength(1);
    await setup.service.start();
    expect(setup.calls.filter((cmd) => cmd === "sync_server_start")).toHaveLength(1);
    expect(seen.at(-1)?.running).toBe(true);

    // The relay goes away behind the service's back, as its idle stop does.
    await setup.pc.harness.invoke("sync_server_stop", {});
    await waitFor(() => !setup.service.getState().running, "the service to notice");
    expect(setup.service.getState()).toMatchObject({ running: false, port: 0, syncProgress: null });
    expect(seen.at(-1)?.running).toBe(false);

    const again = await setup.service.start();
    expect(again.running).toBe(true);
    expect(again.port).toBeGreaterThan(0);
    const ping = await fetch(`http://127.0.0.1:${again.port}/v1/ping`, { method: "POST", signal: AbortSignal.timeout(5000) });
    expect([ping.status, await ping.json()]).toEqual([405, { ok: false, error: "method_not_allowed", message: "Use GET" }]);
    const unknown = await fetch(`http://127.0.0.1:${again.port}/v1/unknown`, { method: "POST", signal: AbortSignal.timeout(5000) });
    expect([unknown.status, await unknown.json()]).toEqual([404, { ok: false, error: "not_found", message: "No route /v1/unknown" }]);
  });

  it("marks itself not running with the error text when the relay cannot start", async () => {
    await setUp({
      invoke: (inner) => (cmd, args) => (cmd === "sync_server_start" ? Promise.reject("address in use") : inner(cmd, args)),
    });
    const failure = await service!.start().then(
      () => null,
      (reason: unknown) => reason,
    );
    expect(failure).toBe("address in use");
    expect(service!.getState()).toMatchObject({ running: false, lastError: "address in use" });
  });
});

/** Posts one exchange with no client time-out of its own; the relay's own waits decide. */
async function sendExchange(port: number, envelope: Uint8Array, signal?: AbortSignal): Promise<{ status: number; bytes: Uint8Array }> {
  const response = await fetch(`http://127.0.0.1:${port}/v1/sync-exchange`, { method: "POST", body: new Uint8Array(envelope), signal });
  return { status: response.status, bytes: new Uint8Array(await response.arrayBuffer()) };
}

async function pairedService(options: { invoke?: (inner: Invoke) => Invoke } = {}): Promise<{ setup: Setup; port: number }> {
  const setup = await setUp(options);
  phone = await TestPhone.open();
  const started = await setup.service.start();
  const { sasCode } = await pairPhone(setup, started);
  await setup.service.confirmPairing(sasCode);
  await phone.recordDesktop();
  return { setup, port: started.port };
}

const sentFiles = (db: OpenStore["db"]) =>
  db.all("SELECT transfer_ref, state FROM file_transfer WHERE direction = 'send' ORDER BY transfer_ref");

describe("LanSyncService pairing with a phone the register cannot record", () => {
  it("refuses platforms other than android and windows before the token is used, then pairs a correct answer", async () => {
    const setup = await setUp();
    phone = await TestPhone.open();
    const started = await setup.service.start();
    const tokenUsed = "SELECT used_at FROM pairing_token WHERE used_at IS NOT NULL";
    for (const platform of ["ios", "", null]) {
      const answer = await phone.answerOffer(started.pairingQrPayload, { responderPlatform: platform });
      const refused = await post(started.port, "/v1/pair", JSON.stringify(answer));
      expect([platform, refused.status, refused.json()]).toEqual([
        platform,
        401,
        { ok: false, error: "invalid_token", message: "Paired peer platform must be android or windows" },
      ]);
      expect(await setup.pc.db.all(tokenUsed)).toEqual([]);
      expect(setup.service.getState().sasCode).toBeNull();
    }
    // The same offer still takes a correct answer, and the confirmation records the phone.
    const { sasCode } = await pairPhone(setup, started);
    expect(await setup.pc.db.all(tokenUsed)).toHaveLength(1);
    expect(await setup.service.confirmPairing(sasCode)).toMatchObject({ deviceId: PHONE_ID, platform: "android" });
  });

  it("shows a clear text, never the store's, when the confirmed phone cannot be recorded", async () => {
    const checkText = "CHECK constraint failed: platform IN ('android', 'windows')";
    const setup = await setUp({
      db: (inner) => ({
        exec: (sql) => inner.exec(sql),
        run: (sql, params) => (sql.includes("INTO paired_device") ? Promise.reject(checkText) : inner.run(sql, params)),
        all: (sql, params) => inner.all(sql, params),
        first: (sql, params) => inner.first(sql, params),
        tx: (work) => inner.tx(work),
        exclusiveTx: (work) => inner.exclusiveTx(work),
        whenIdle: () => inner.whenIdle(),
      }),
    });
    phone = await TestPhone.open();
    const started = await setup.service.start();
    const { sasCode } = await pairPhone(setup, started);
    const refused = await refusal(setup.service.confirmPairing(sasCode));
    expect([refused.code, refused.message]).toEqual([
      "server_error",
      "The phone could not be recorded as paired. Refresh the code and pair the phone again.",
    ]);
    expect(await setup.pc.db.first("SELECT device_id FROM paired_device")).toBeNull();
  });
});

describe("LanSyncService counts a file as sent only once its answer reached the phone", () => {
  type Outcome = "answered false" | "refused" | "answered after the relay's wait";
  const cases: [Outcome, number][] = [
    ["answered false", 10_000],
    ["refused", 10_000],
    // The real relay's 20 s wait runs out before the answer is handed over.
    ["answered after the relay's wait", 40_000],
  ];
  it.each(cases)(
    "when the first answer is %s, it sets lastError and offers the file again",
    async (outcome) => {
      const phoneGone = new AbortController();
      let firstExchange: Promise<{ status: number; bytes: Uint8Array }> | null = null;
      // Armed for the first exchange's answer, after the pairing's.
      let held = false;
      const { setup, port } = await pairedService({
        invoke: (inner) => async (cmd, args) => {
          if (cmd !== "sync_server_respond" || !held || (args as { status: number }).status !== 200) return inner(cmd, args);
          held = false;
          if (outcome === "answered false") return false;
          if (outcome === "refused") throw "response body exceeds maximum allowed size (67108865 bytes > 67108864 bytes)";
          // Hand the answer over only once the phone has had the relay's time-out.
          const seen = await firstExchange!;
          expect(seen.status).toBe(504);
          return inner(cmd, args);
        },
      });
      const scan = utf8Encode("the PC's scan of a lease");
      const scanSha = sha256HexOf(scan);
      await setup.service.blobStore.putBytes(scanSha, scan);
      await put(setup.pc.db, "stored_file", { ...rows.storedFile(rid("s", 1), scanSha, T, "windows"), byte_size: scan.length });

      held = true;
      firstExchange = sendExchange(port, await phone!.sealRequest({ seq: 1 }), phoneGone.signal);
      firstExchange.catch(() => undefined);
      const lastError = await waitFor(() => setup.service.getState().lastError, "the undelivered answer", 30_000);
      if (outcome === "refused") expect(lastError).toContain("response body exceeds maximum allowed size");
      else expect(lastError).toBe("The answer did not reach the phone in time; what it carried is offered again at the next exchange");
      expect(await sentFiles(setup.pc.db)).toEqual([]);
      phoneGone.abort();

      const again = await phone!.exchange(port, { seq: 2 });
      expect([again.status, again.error]).toEqual([200, undefined]);
      const files = again.head!.files as { sha256: string; offset: number; length: number }[];
      expect(files.map((file) => file.sha256)).toEqual([scanSha]);
      expect(again.body!.subarray(files[0].offset, files[0].offset + files[0].length)).toEqual(scan);
      await waitFor(() => setup.service.getState().lastError === null, "the delivered answer to clear the error");
      expect(await sentFiles(setup.pc.db)).toEqual([{ state: "done", transfer_ref: rid("s", 1) }]);
      expect((await phone!.exchange(port, { seq: 3 })).head!.files).toEqual([]);
    },
    60_000,
  );

  it("takes a file the phone reports holding as sent, without sending it", async () => {
    const { setup, port } = await pairedService();
    const scan = utf8Encode("already on the phone");
    const scanSha = sha256HexOf(scan);
    await setup.service.blobStore.putBytes(scanSha, scan);
    await put(setup.pc.db, "stored_file", { ...rows.storedFile(rid("s", 1), scanSha, T, "windows"), byte_size: scan.length });
    const answer = await phone!.exchange(port, { seq: 1, haveSha: [scanSha] });
    expect(answer.head!.files).toEqual([]);
    expect(await sentFiles(setup.pc.db)).toEqual([{ state: "done", transfer_ref: rid("s", 1) }]);
  });
});

describe("LanSyncService with a large backlog", () => {
  const RELAY_CAP = 67_108_864;
  // An import through the command harness costs milliseconds a change today, so by default the
  // backlog is small and one answer carries it with the file; how answers are cut is shown against
  // a small limit in the handler's tests. The office case at full size (some minutes today):
  // ZELTOR_SYNC_BACKLOG=50000 ZELTOR_SYNC_PADDING=1000.
  const backlog = Number(process.env.ZELTOR_SYNC_BACKLOG ?? 500);
  const padding = "p".repeat(Number(process.env.ZELTOR_SYNC_PADDING ?? 1000));

  it(`sends a 40 MiB file and ${backlog} changes in answers the relay accepts, until both stores agree`, async () => {
    const { setup, port } = await pairedService();
    const db = setup.pc.db;
    const big = new Uint8Array(40 * 1024 * 1024);
    for (let index = 0; index < big.length; index += 4096) big[index] = (index / 4096) % 251;
    const bigSha = sha256HexOf(big);
    await setup.service.blobStore.putBytes(bigSha, big);
    await put(db, "stored_file", { ...rows.storedFile(rid("s", 1), bigSha, T, "windows"), byte_size: big.length });
    await db.run(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
       INSERT INTO folder (id, parent_id, name, folder_type, location_id, template_key, template_node_id, sort_order, created_at, updated_at, deleted_at, updated_by_device)
       SELECT printf('b0000000-0000-7000-8000-%012x', i), NULL, 'Backlog ' || i, 'folder', NULL, ?, NULL, NULL, ?, ?, NULL, 'windows' FROM n`,
      [backlog, padding, T, T],
    );

    // The screens' edits are captured before the phone comes, as the previous exchange would have.
    const began = Date.now();
    await buildDeltaBatch(db, { peerDeviceId: PHONE_ID }, { crypto: setup.service.crypto });
    const captureMs = Date.now() - began;

    const phoneFiles = new Map<string, Uint8Array>();
    const answers: { bytes: number; changes: number; files: number; ms: number; applyMs?: number }[] = [];
    for (let seq = 1; seq <= 8; seq += 1) {
      const began = Date.now();
      const sent = await sendExchange(
        port,
        await phone!.sealRequest({ seq, haveSha: [...phoneFiles.keys()] }),
        AbortSignal.timeout(60_000),
      );
      // A refused or late answer would arrive as 500 or 504.
      expect(sent.status).toBe(200);
      expect(sent.bytes.length).toBeLessThanOrEqual(RELAY_CAP);
      const answer: ExchangeAnswer = await phone!.readAnswer(sent.status, sent.bytes);
      const changes = (answer.head!.batch as { changes: unknown[] }).changes.length;
      const files = answer.head!.files as { sha256: string; offset: number; length: number }[];
      answers.push({ bytes: sent.bytes.length, changes, files: files.length, ms: Date.now() - began });
      for (const file of files) phoneFiles.set(file.sha256, answer.body!.slice(file.offset, file.offset + file.length));
      const applyBegan = Date.now();
      await phone!.applyAnswer(answer.head!);
      answers.at(-1)!.applyMs = Date.now() - applyBegan;
      if (changes === 0 && files.length === 0) break;
    }
    console.log(`backlog of ${backlog}: capture ${captureMs} ms, answers ${JSON.stringify(answers)}`);
    expect(setup.service.getState().lastError).toBeNull();
    expect(answers.length).toBeGreaterThan(1);
    expect(answers.at(-1)).toMatchObject({ changes: 0, files: 0 });
    expect(answers.reduce((sum, answer) => sum + answer.files, 0)).toBe(1);

    // Compared by hash: a deep comparison of 40 MiB element by element takes minutes.
    expect(sha256HexOf(phoneFiles.get(bigSha) ?? new Uint8Array(0))).toBe(bigSha);
    const count = "SELECT COUNT(*) AS n, SUM(length(template_key)) AS bytes FROM folder WHERE id LIKE 'b0000000-%'";
    expect(await phone!.db.first(count)).toEqual(await db.first(count));
    expect(await phone!.db.first("SELECT COUNT(*) AS n FROM sync_pending WHERE settled_at IS NULL")).toEqual({ n: 0 });
    expect(await phone!.db.first("SELECT sha256 FROM stored_file WHERE id = ?", [rid("s", 1)])).toEqual({ sha256: bigSha });
  }, 600_000);
});

describe("LanSyncService views and actions without a phone", () => {
  it("describes open conflicts, settles one with the phone's value, and refuses an export without a phone", async () => {
    const setup = await setUp();
    const db = setup.pc.db;
    await put(db, "folder", rows.folder(rid("f", 1), "Leases", T, "windows"));
    await put(db, "document", rows.document(rid("d", 1), rid("f", 1), "PC title", T, "windows"));
    const conflict = (id: string, table: string, rowId: string, column: string | null, local: string | null, remote: string | null) =>
      db.run(
        `INSERT INTO sync_conflict (id, sync_run_id, case_code, table_name, row_id, column_name, local_value, remote_value,
          local_device_id, remote_device_id, local_updated_at, remote_updated_at, settled_by, winner, detected_at, settled_at)
          VALUES (?, NULL, 'C-1', ?, ?, ?, ?, ?, 'pc', 'phone', ?, ?, 'open', NULL, ?, NULL)`,
        [id, table, rowId, column, local, remote, Date.parse("2026-01-05T09:15:00Z"), Date.parse("2026-01-05T10:30:00Z"), T],
      );
    await conflict("c1", "document", rid("d", 1), "title", "s:PC title", "s:Phone title");
    await conflict("c2", "folder", rid("f", 1), null, null, null);
    await conflict("c3", "document", rid("d", 1), "description", "b:AAEC", "n:");

    const { conflicts } = await setup.service.refreshState();
    expect(conflicts.map((view) => view.id)).toEqual(["c1", "c2", "c3"]);
    expect(conflicts[0]).toEqual({
      id: "c1",
      recordTitle: "PC title",
      fieldLabel: "title",
      phone: {
        title: "Phone title",
        folderName: "Leases",
        placeText: "No location set",
        updatedAt: "10:30",
        deviceLabel: "Paired Phone",
        summary: "title: Phone title",
      },
      pc: {
        title: "PC title",
        folderName: "Leases",
        placeText: "No location set",
        updatedAt: "09:15",
        deviceLabel: "Zeltor Windows PC",
        summary: "title: PC title",
      },
    });
    expect(conflicts[1]).toMatchObject({
      recordTitle: "Leases",
      phone: { title: "Leases", summary: "Leases" },
      pc: { title: "Leases", summary: "Leases" },
    });
    expect(conflicts[1].fieldLabel).toBeUndefined();
    expect([conflicts[2].pc.summary, conflicts[2].phone.summary]).toEqual(["description: 3 bytes", "description: None"]);

    await setup.service.resolveConflict("c1", "keep-phone");
    expect((await row(db, "document", rid("d", 1)))?.title).toBe("Phone title");
    expect(setup.service.getState().conflicts.map((view) => view.id)).toEqual(["c2", "c3"]);

    await expect(setup.service.exportSyncPacket()).rejects.toThrow("No paired phone is active on this desktop");
    expect(await setup.service.unpair()).toBe(false);
    expect(setup.service.getState().sasCode).toBeNull();
  });

  it("writes a sync file for the paired phone and imports the phone's, merged through the engine", async () => {
    const setup = await setUp();
    phone = await TestPhone.open();
    const deskId = "0190a1b2-c3d4-7e5f-8a6b-0000000000d1";
    await ensureDeviceIdentity(setup.pc.db, { crypto: sodiumSuite(), deviceId: deskId });
    phone.desktopId = deskId;
    phone.pairingKey = new Uint8Array(32).fill(5);
    await recordPairedPeer(setup.pc.db, {
      deviceId: PHONE_ID,
      deviceName: "Office phone",
      platform: "android",
      pairingKey: phone.pairingKey,
    });
    await phone.recordDesktop();

    await put(setup.pc.db, "folder", rows.folder(rid("f", 1), "Carried out", T, "windows"));
    const written = await setup.service.exportSyncPacket();
    expect(written.fileName).toMatch(/\.zltsync$/);
    expect(setup.service.getState().pairedDevice?.deviceId).toBe(PHONE_ID);
    await readSyncPacket(phone.db, written.bytes, { crypto: phone.suite, importBatch: importDeltaBatch });
    expect((await row(phone.db, "folder", rid("f", 1)))?.name).toBe("Carried out");

    await put(phone.db, "folder", rows.folder(rid("f", 2), "Carried in", T, PHONE_ID));
    const fromPhone = await writeSyncPacket(phone.db, deskId, { crypto: phone.suite });
    const read = await setup.service.importSyncPacketBytes(fromPhone.bytes);
    expect(read.applyResult.applied).toBe(1);
    expect((await row(setup.pc.db, "folder", rid("f", 2)))?.name).toBe("Carried in");
    expect(setup.service.getState().lastError).toBeNull();
  });
});

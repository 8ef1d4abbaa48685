import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { DbHandle } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { seededRandomBytes } from "../../foundation/random_bytes";
import { SodiumAdapter, sodiumSuite, type PacketSealCrypto } from "../crypto/crypto_suites";
import { computeSasCode } from "./comparison_code";
import { deviceFingerprint, ensureDeviceIdentity } from "./device_identity";
import {
  acceptPairing,
  derivePairingKey,
  isOfferAddress,
  makePairingOffer,
  recordPairedPeer,
  requireActivePeer,
  unpairPeer,
  type MadePairingOffer,
  type PairingRequestInput,
} from "./pairing";
import { SYNC_LABELS, fromBase64Url, fromHex, hmacSha256, toBase64Url, toHex, utf8Encode } from "../crypto/sync_codecs";
import { SyncError, type SyncErrorCode } from "../sync_error";

const T0 = Date.parse("2026-12-19T12:00:00.000Z");
const PHONE_ID = "0190a1b2-c3d4-7e5f-8a6b-0000000000a1";
const PHONE_FINGERPRINT = "E".repeat(64);

async function expectSyncError(work: Promise<unknown>, code: SyncErrorCode, message: string | RegExp): Promise<void> {
  const error = await work.then(
    () => null,
    (reason: unknown) => reason,
  );
  expect(error).toBeInstanceOf(SyncError);
  expect((error as SyncError).code).toBe(code);
  if (typeof message === "string") expect((error as SyncError).message).toBe(message);
  else expect((error as SyncError).message).toMatch(message);
}

async function settings(db: DbHandle, key: string): Promise<unknown> {
  const row = await db.first("SELECT value FROM setting WHERE key = ?", [key]);
  return row ? JSON.parse(row.value as string) : null;
}

/** The phone's side of an answer to an offer, computed as the phone does. */
async function phoneAnswer(
  suite: PacketSealCrypto,
  offer: MadePairingOffer,
  overrides: PairingRequestInput = {},
): Promise<{ request: PairingRequestInput; pairingKey: Uint8Array }> {
  const phoneKeys = await suite.generateKeyPair();
  const shared = await suite.deriveSharedSecret(phoneKeys.secretKey, fromBase64Url(offer.payload.ephemeralPublicKey));
  const pairingKey = await derivePairingKey(
    suite,
    shared,
    fromHex(offer.payload.token),
    {
      deviceId: offer.payload.deviceId,
      certFingerprint: offer.payload.certFingerprint,
      ephemeralPublicKey: offer.payload.ephemeralPublicKey,
    },
    { deviceId: PHONE_ID, certFingerprint: PHONE_FINGERPRINT, ephemeralPublicKey: phoneKeys.publicKey },
  );
  const proof = hmacSha256(pairingKey, utf8Encode(`${SYNC_LABELS.proof}${offer.payload.deviceId}|${PHONE_ID}|${offer.payload.token}`));
  return {
    pairingKey,
    request: {
      offerToken: offer.payload.token,
      responderDeviceId: PHONE_ID,
      responderDeviceName: "Office phone",
      responderPlatform: "android",
      responderCertFingerprint: PHONE_FINGERPRINT,
      responderEphemeralPublicKey: toBase64Url(phoneKeys.publicKey),
      responderLanAddresses: ["192.168.1.44"],
      responderPort: 47800,
      proofTag: toHex(proof),
      ...overrides,
    },
  };
}

let store: OpenStore;
let db: DbHandle;
let time: number;
let suite: PacketSealCrypto;
const now = () => time;

beforeEach(async () => {
  store = await openStoreAtVersion(currentSchemaVersion);
  db = store.db;
  time = T0;
  suite = sodiumSuite(new SodiumAdapter(seededRandomBytes(7)));
});

afterEach(async () => {
  await store?.harness.close();
});

describe("device identity", () => {
  it("is made once: later calls answer the same id, name, fingerprint and keys and rename nothing", async () => {
    const first = await ensureDeviceIdentity(db, { crypto: suite, now, deviceName: "  Front desk PC  " });
    const second = await ensureDeviceIdentity(db, { crypto: suite, now, deviceName: "Another name" });
    expect(first.deviceId).toHaveLength(36);
    expect(first.deviceName).toBe("Front desk PC");
    expect(first.platform).toBe("windows");
    expect(first.certFingerprint).toBe(deviceFingerprint(first.publicKey));
    expect(first.certFingerprint).toMatch(/^[0-9a-f]{64}$/);
    expect(second).toEqual(first);
    const row = await db.first("SELECT * FROM this_device");
    expect(row).toMatchObject({ device_id: first.deviceId, created_at: T0, next_change_seq: 1, next_activity_seq: 1 });
    const pair = (await settings(db, "sync.device_keypair.v1")) as { pub: string; sec: string };
    expect(fromBase64Url(pair.pub)).toEqual(first.publicKey);
    expect(pair.sec).toHaveLength(43);
  });

  it("names a device without a given name the test default, and takes a given id", async () => {
    const id = "0190a1b2-c3d4-7e5f-8a6b-0000000000d1";
    const identity = await ensureDeviceIdentity(db, { crypto: suite, now, deviceName: "   ", deviceId: id });
    expect(identity).toMatchObject({ deviceId: id, deviceName: "TEST ZLT Device" });
  });

  it.each([
    [{ certFingerprint: "abc" }, "Certificate fingerprint must be 64 hexadecimal characters"],
    [{ deviceId: "short" }, "Device ID must be a 36-character UUID"],
  ])("refuses %j", async (options, message) => {
    await expectSyncError(ensureDeviceIdentity(db, { crypto: suite, now, ...options }), "invalid_offer", message);
  });

  it("completes an identity whose key pair was stored before the device row, with that pair", async () => {
    const keys = await suite.generateKeyPair();
    await db.run("INSERT INTO setting (key, value, updated_at) VALUES ('sync.device_keypair.v1', ?, 1)", [
      JSON.stringify({ pub: toBase64Url(keys.publicKey), sec: toBase64Url(keys.secretKey) }),
    ]);
    const identity = await ensureDeviceIdentity(db, { crypto: suite, now });
    expect(identity.publicKey).toEqual(keys.publicKey);
    expect(identity.certFingerprint).toBe(deviceFingerprint(keys.publicKey));
  });
});

describe("offer addresses", () => {
  it.each([
    ["192.168.1.20", false, true],
    ["10.0.0.1", false, true],
    ["172.16.0.1", false, true],
    ["172.31.255.255", false, true],
    ["172.15.0.1", false, false],
    ["172.32.0.1", false, false],
    ["169.254.3.4", false, false],
    ["203.0.113.5", false, false],
    ["127.0.0.1", true, true],
    ["127.0.0.1", false, false],
    ["localhost", true, true],
    [" ::ffff:192.168.0.9 ", false, true],
    ["192.168.1.256", false, false],
    ["192.168.1", false, false],
    ["192.168.1.0020", false, false],
  ])("%s with loopback %s is %s", (address, loopback, accepted) => {
    expect(isOfferAddress(address, loopback)).toBe(accepted);
  });
});

describe("pairing offers", () => {
  it("offers only the private and loopback addresses, in the offer's key order, for 300 s", async () => {
    const made = await makePairingOffer(db, {
      crypto: suite,
      now,
      lanAddresses: ["192.168.1.20", "169.254.3.4", "203.0.113.5", " 127.0.0.1 "],
      port: 47321,
    });
    expect(made.payload.lanAddresses).toEqual(["192.168.1.20", "127.0.0.1"]);
    expect(Object.keys(JSON.parse(made.qrJson) as object)).toEqual([
      "protocol",
      "version",
      "deviceId",
      "deviceName",
      "platform",
      "lanAddresses",
      "port",
      "certFingerprint",
      "ephemeralPublicKey",
      "token",
      "expiresAt",
    ]);
    expect(made.qrJson.startsWith('{"protocol":"zeltor-pair-v1"')).toBe(true);
    expect(made.payload.token).toMatch(/^[0-9a-f]{32}$/);
    expect(made.payload.token).toBe(toHex(made.tokenBytes));
    expect(made.expiresAt).toBe(T0 + 300_000);
    expect(made.payload.expiresAt).toBe(made.expiresAt);

    const token = await db.first("SELECT * FROM pairing_token");
    expect(token).toMatchObject({ created_at: T0, expires_at: T0 + 300_000, used_at: null, used_by_device_id: null });
    const pending = (await settings(db, "sync.pairing_offers.v1")) as Record<string, unknown>[];
    expect(pending).toHaveLength(1);
    expect(Object.keys(pending[0])).toEqual([
      "tokenHash",
      "tokenHex",
      "ephemeralPublicKeyB64",
      "ephemeralSecretKeyB64",
      "certFingerprint",
      "expiresAt",
    ]);
    expect(pending[0].tokenHash).toBe(token!.token_hash);
    expect(pending[0].ephemeralSecretKeyB64).toBe(toBase64Url(made.ephemeralSecretKey));
  });

  it("drops expired offers from the pending list when the next one is made", async () => {
    await makePairingOffer(db, { crypto: suite, now, lanAddresses: ["10.1.1.1"], port: 1, ttlMs: 1000 });
    await makePairingOffer(db, { crypto: suite, now, lanAddresses: ["10.1.1.1"], port: 1 });
    time = T0 + 1001;
    const third = await makePairingOffer(db, { crypto: suite, now, lanAddresses: ["10.1.1.1"], port: 65535 });
    const pending = (await settings(db, "sync.pairing_offers.v1")) as { tokenHex: string }[];
    expect(pending).toHaveLength(2);
    expect(pending[1].tokenHex).toBe(third.payload.token);
  });

  it.each([
    [{ lanAddresses: ["169.254.3.4"], port: 80 }, "At least one private LAN IPv4 address is required for local Wi-Fi pairing"],
    [{ lanAddresses: ["10.0.0.2"], port: 0 }, "Invalid TCP port: 0"],
    [{ lanAddresses: ["10.0.0.2"], port: 65536 }, "Invalid TCP port: 65536"],
    [{ lanAddresses: ["10.0.0.2"], port: 80.5 }, "Invalid TCP port: 80.5"],
    [
      { lanAddresses: ["127.0.0.1"], port: 80, allowLoopback: false },
      "At least one private LAN IPv4 address is required for local Wi-Fi pairing",
    ],
  ])("refuses %j and writes no token", async (options, message) => {
    await expectSyncError(makePairingOffer(db, { crypto: suite, now, ...options }), "invalid_offer", message);
    expect(await db.all("SELECT * FROM pairing_token")).toEqual([]);
  });
});

describe("accepting the phone's answer", () => {
  let offer: MadePairingOffer;

  beforeEach(async () => {
    offer = await makePairingOffer(db, { crypto: suite, now, lanAddresses: ["192.168.1.20"], port: 47321 });
  });

  it("derives the phone's pairing key and the shared comparison code, consumes the token and records no peer", async () => {
    const { request, pairingKey } = await phoneAnswer(suite, offer);
    time = T0 + 5_000;
    const accept = await acceptPairing(db, request, { crypto: suite, now });
    expect(accept.pairingKey).toEqual(pairingKey);
    expect(accept).toMatchObject({
      peerDeviceId: PHONE_ID,
      peerDeviceName: "Office phone",
      peerPlatform: "android",
      peerCertFingerprint: PHONE_FINGERPRINT,
    });
    const phoneCode = computeSasCode(
      pairingKey,
      { deviceId: PHONE_ID, certFingerprint: PHONE_FINGERPRINT, ephemeralPublicKey: request.responderEphemeralPublicKey as string },
      { deviceId: offer.payload.deviceId, certFingerprint: offer.payload.certFingerprint, ephemeralPublicKey: offer.ephemeralPublicKey },
    );
    expect(accept.sasCode).toBe(phoneCode);

    expect(await db.first("SELECT used_at, used_by_device_id FROM pairing_token")).toEqual({
      used_at: T0 + 5_000,
      used_by_device_id: PHONE_ID,
    });
    expect(await settings(db, "sync.pairing_offers.v1")).toEqual([]);
    expect(await db.all("SELECT * FROM paired_device")).toEqual([]);
    await expectSyncError(requireActivePeer(db, PHONE_ID), "unpaired_peer", `Peer device ${PHONE_ID} is not actively paired`);
  });

  it("refuses a second answer to the same token", async () => {
    const { request } = await phoneAnswer(suite, offer);
    await acceptPairing(db, request, { crypto: suite, now });
    await expectSyncError(acceptPairing(db, request, { crypto: suite, now }), "token_reused", "Pairing token has already been used");
  });

  it("refuses a right proof after the offer expired", async () => {
    const { request } = await phoneAnswer(suite, offer);
    time = offer.expiresAt + 1;
    await expectSyncError(acceptPairing(db, request, { crypto: suite, now }), "pairing_expired", "Pairing token has expired");
    time = offer.expiresAt;
    await expect(acceptPairing(db, request, { crypto: suite, now })).resolves.toMatchObject({ peerDeviceId: PHONE_ID });
  });

  it("leaves the offer usable after a bad proof, so the right answer still pairs", async () => {
    const good = await phoneAnswer(suite, offer);
    const forged = { ...good.request, proofTag: toHex(new Uint8Array(32).fill(9)) };
    await expectSyncError(
      acceptPairing(db, forged, { crypto: suite, now }),
      "auth_failed",
      "Responder pairing proof failed verification (possible key swap)",
    );
    expect(await db.first("SELECT used_at FROM pairing_token")).toEqual({ used_at: null });
    await expect(acceptPairing(db, good.request, { crypto: suite, now })).resolves.toMatchObject({ peerDeviceId: PHONE_ID });
  });

  it("refuses a proof made over another phone key (a swapped key)", async () => {
    const good = await phoneAnswer(suite, offer);
    const other = await suite.generateKeyPair();
    const swapped = { ...good.request, responderEphemeralPublicKey: toBase64Url(other.publicKey) };
    await expectSyncError(acceptPairing(db, swapped, { crypto: suite, now }), "auth_failed", /possible key swap/);
  });

  it.each<[string, PairingRequestInput, SyncErrorCode, string]>([
    ["an unknown token", { offerToken: "00".repeat(16) }, "invalid_offer", "Unknown pairing token"],
    ["a token that is not hexadecimal", { offerToken: "zz".repeat(16) }, "invalid_packet", "Invalid hexadecimal input"],
    ["a token that is not text", { offerToken: 42 }, "invalid_packet", "Invalid hexadecimal input"],
    ["no device id", { responderDeviceId: undefined }, "auth_failed", "Responder pairing proof failed verification (possible key swap)"],
    [
      "a fingerprint that is not text",
      { responderCertFingerprint: 7 },
      "auth_failed",
      "Responder pairing proof failed verification (possible key swap)",
    ],
    ["no ephemeral key", { responderEphemeralPublicKey: undefined }, "invalid_packet", "Invalid base64url string"],
    ["a short ephemeral key", { responderEphemeralPublicKey: toBase64Url(new Uint8Array(31)) }, "auth_failed", "Invalid X25519 key length"],
    [
      "a low-order ephemeral key",
      { responderEphemeralPublicKey: toBase64Url(new Uint8Array(32)) },
      "auth_failed",
      "Rejected low-order X25519 public key",
    ],
    ["no proof", { proofTag: undefined }, "invalid_packet", "Invalid hexadecimal input"],
    ["a short proof", { proofTag: "ab" }, "auth_failed", "Responder pairing proof failed verification (possible key swap)"],
  ])("refuses %s and writes nothing", async (_name, override, code, message) => {
    const { request } = await phoneAnswer(suite, offer);
    await expectSyncError(acceptPairing(db, { ...request, ...override }, { crypto: suite, now }), code, message);
    expect(await db.first("SELECT used_at FROM pairing_token")).toEqual({ used_at: null });
    expect(await settings(db, "sync.pairing_offers.v1")).toHaveLength(1);
  });

  it("refuses a token whose pending key state is gone", async () => {
    const { request } = await phoneAnswer(suite, offer);
    await db.run("UPDATE setting SET value = '[]' WHERE key = 'sync.pairing_offers.v1'");
    await expectSyncError(
      acceptPairing(db, request, { crypto: suite, now }),
      "invalid_offer",
      "Pending ephemeral key state for pairing token was not found",
    );
  });
});

describe("paired peers", () => {
  const key = () => Uint8Array.from({ length: 32 }, (_, index) => index + 1);
  const peer = (overrides = {}) => ({
    deviceId: PHONE_ID,
    deviceName: "  Office phone ",
    platform: "android",
    certFingerprint: PHONE_FINGERPRINT,
    lanAddresses: ["192.168.1.44", 12] as unknown[],
    port: 47800,
    pairingKey: key(),
    schemaVersionSeen: null,
    now,
    ...overrides,
  });

  it("records a confirmed peer with a copy of its key and resets its request sequence", async () => {
    await db.run("INSERT INTO setting (key, value, updated_at) VALUES (?, '9', 1)", [`sync.lan.in_seq.${PHONE_ID}`]);
    await db.run("INSERT INTO setting (key, value, updated_at) VALUES ('sync.state', ?, 1)", [
      JSON.stringify({ pairedWith: null, status: "not-paired", lastSyncedAt: "2026-12-01T10:00:00.000Z" }),
    ]);
    const record = peer();
    await recordPairedPeer(db, record);
    expect(record.pairingKey).toEqual(key());

    const active = await requireActivePeer(db, PHONE_ID);
    expect(active).toMatchObject({
      device_id: PHONE_ID,
      device_name: "Office phone",
      platform: "android",
      cert_fingerprint: "e".repeat(64),
      addresses: '["192.168.1.44"]',
      port: 47800,
      schema_version_seen: 5,
    });
    expect(active.bundle_secret_wrapped).toEqual(key());
    expect(await settings(db, "sync.state")).toEqual({
      pairedWith: "Office phone",
      status: "in-sync",
      lastSyncedAt: "2026-12-01T10:00:00.000Z",
    });
    expect(await settings(db, `sync.lan.in_seq.${PHONE_ID}`)).toBeNull();
  });

  it("pairs an unpaired peer again, keeping its last sync time", async () => {
    await recordPairedPeer(db, peer());
    await db.run("UPDATE paired_device SET last_sync_at = 123");
    expect(await unpairPeer(db, PHONE_ID, { now })).toBe(true);
    time = T0 + 10;
    await recordPairedPeer(db, peer({ deviceName: "", certFingerprint: null, port: 0 }));
    expect(await db.first("SELECT device_name, cert_fingerprint, port, paired_at, last_sync_at, removed_at FROM paired_device")).toEqual({
      device_name: "TEST Paired Device",
      cert_fingerprint: null,
      port: null,
      paired_at: T0 + 10,
      last_sync_at: 123,
      removed_at: null,
    });
  });

  it.each([
    [{ deviceId: "short" }, "Paired peer deviceId must be 36 characters"],
    [{ pairingKey: new Uint8Array(31) }, "Pairing key must be 32 bytes"],
    [{ certFingerprint: "xyz" }, "Paired peer certFingerprint must be 64 hexadecimal characters"],
  ])("refuses %j", async (overrides, message) => {
    await expectSyncError(recordPairedPeer(db, peer(overrides)), "invalid_offer", message);
    expect(await db.all("SELECT * FROM paired_device")).toEqual([]);
  });

  it("refuses a platform the register cannot record with a clear text and writes nothing", async () => {
    await expect(recordPairedPeer(db, peer({ platform: "ios" }))).rejects.toMatchObject({
      code: "invalid_offer",
      message: "Paired peer platform must be android or windows",
    });
    expect(await db.all("SELECT * FROM paired_device")).toEqual([]);
    expect(await settings(db, "sync.state")).toBeNull();
  });

  it("unpairs: clears the key, forgets the peer's knowledge and names the newest remaining peer", async () => {
    const other = "0190a1b2-c3d4-7e5f-8a6b-0000000000a2";
    await recordPairedPeer(db, peer());
    time = T0 + 1;
    await recordPairedPeer(db, peer({ deviceId: other, deviceName: "Second phone" }));
    await db.run("INSERT INTO peer_knowledge VALUES (?, 'x', 3, 1)", [other]);

    time = T0 + 2;
    expect(await unpairPeer(db, other, { now })).toBe(true);
    expect(await db.first("SELECT removed_at, bundle_secret_wrapped FROM paired_device WHERE device_id = ?", [other])).toEqual({
      removed_at: T0 + 2,
      bundle_secret_wrapped: null,
    });
    expect(await db.all("SELECT * FROM peer_knowledge")).toEqual([]);
    expect(await settings(db, "sync.state")).toEqual({ pairedWith: "Office phone", status: "in-sync", lastSyncedAt: null });
    await expectSyncError(requireActivePeer(db, other), "unpaired_peer", `Peer device ${other} is not actively paired`);

    expect(await unpairPeer(db, other, { now })).toBe(false);
    expect(await unpairPeer(db, PHONE_ID, { now })).toBe(true);
    expect(await settings(db, "sync.state")).toEqual({ pairedWith: null, status: "not-paired", lastSyncedAt: null });
  });

  it("does not count a peer whose key is not 32 bytes as active", async () => {
    await recordPairedPeer(db, peer());
    await db.run("UPDATE paired_device SET bundle_secret_wrapped = ?", [new Uint8Array(16)]);
    await expectSyncError(requireActivePeer(db, PHONE_ID), "unpaired_peer", `Peer device ${PHONE_ID} is not actively paired`);
  });
});

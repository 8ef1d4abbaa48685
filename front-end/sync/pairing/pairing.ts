// Pairing with the phone: the offer the desktop shows, the check of the phone's answer that turns
// it into a pairing key and a comparison code, recording the peer once the user has confirmed the
// code, unpairing, and the lookup of an active peer.

import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import type { DbHandle } from "../../store/db_handle";
import { NOT_PAIRED, SYNC_STATE_KEY } from "../../store/document_repository";
import type { SyncStatusRecord } from "../../foundation/records";
import type { PacketSealCrypto } from "../crypto/crypto_suites";
import { computeSasCode, endpointFields, type Endpoint } from "./comparison_code";
import { ensureDeviceIdentity, isFingerprintText, type IdentityOptions } from "./device_identity";
import { SETTING_KEYS, deleteSetting, readSettingJson, writeSettingJson } from "../sync_settings";
import { clockOf, suiteOf, type SyncClock, type SyncOptions } from "../sync_options";
import {
  SYNC_LABELS,
  constantTimeEqual,
  fromBase64Url,
  fromHex,
  hmacSha256,
  sha256HexOf,
  toBase64Url,
  toHex,
  utf8Encode,
  wipe,
} from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

export const PAIRING_PROTOCOL = "zeltor-pair-v1";
export const PAIRING_OFFER_TTL_MS = 300_000;
export const DEFAULT_PEER_NAME = "TEST Paired Device";
const DEFAULT_SCHEMA_VERSION_SEEN = 5;
const TOKEN_BYTES = 16;
const PAIRING_KEY_BYTES = 32;

const MESSAGES = {
  noAddress: "At least one private LAN IPv4 address is required for local Wi-Fi pairing",
  badPort: (port: unknown) => `Invalid TCP port: ${String(port)}`,
  badLifetime: (ttl: unknown) => `Invalid pairing offer lifetime: ${String(ttl)}`,
  unknownToken: "Unknown pairing token",
  tokenUsed: "Pairing token has already been used",
  tokenExpired: "Pairing token has expired",
  noPendingState: "Pending ephemeral key state for pairing token was not found",
  proofFailed: "Responder pairing proof failed verification (possible key swap)",
  peerIdLength: "Paired peer deviceId must be 36 characters",
  pairingKeyLength: "Pairing key must be 32 bytes",
  peerFingerprint: "Paired peer certFingerprint must be 64 hexadecimal characters",
  peerPlatform: "Paired peer platform must be android or windows",
  notActive: (id: string) => `Peer device ${id} is not actively paired`,
} as const;

// ---- Offer addresses -------------------------------------------------------------------------

const DOTTED_QUAD = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;
const MAPPED_PREFIX = /^::ffff:/i;

/** Private IPv4 addresses the phone can reach on the office network; link-local is not offered. */
export function isOfferAddress(address: string, allowLoopback: boolean): boolean {
  if (typeof address !== "string") return false;
  const text = address.trim().replace(MAPPED_PREFIX, "");
  if (allowLoopback && (text === "127.0.0.1" || text === "localhost")) return true;
  const match = DOTTED_QUAD.exec(text);
  if (!match) return false;
  const octets = match.slice(1).map(Number);
  if (octets.some((octet) => octet > 255)) return false;
  const [a, b] = octets;
  return a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168);
}

// ---- Offers ----------------------------------------------------------------------------------

/** The offer as JSON; its key order is part of the format. */
export interface PairingOffer {
  protocol: typeof PAIRING_PROTOCOL;
  version: 1;
  deviceId: string;
  deviceName: string;
  platform: string;
  lanAddresses: string[];
  port: number;
  certFingerprint: string;
  ephemeralPublicKey: string;
  token: string;
  expiresAt: number;
}

/** What the store keeps of an offer until it is used or expires. */
export interface PendingOffer {
  tokenHash: string;
  tokenHex: string;
  ephemeralPublicKeyB64: string;
  ephemeralSecretKeyB64: string;
  certFingerprint: string;
  expiresAt: number;
}

export interface PairingOfferOptions extends IdentityOptions {
  lanAddresses: readonly string[];
  port: number;
  allowLoopback?: boolean;
  ttlMs?: number;
}

export interface MadePairingOffer {
  payload: PairingOffer;
  qrJson: string;
  ephemeralPublicKey: Uint8Array;
  ephemeralSecretKey: Uint8Array;
  tokenBytes: Uint8Array;
  expiresAt: number;
}

function isPendingOffer(value: unknown): value is PendingOffer {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.tokenHash === "string" &&
    typeof entry.ephemeralPublicKeyB64 === "string" &&
    typeof entry.ephemeralSecretKeyB64 === "string" &&
    typeof entry.expiresAt === "number"
  );
}

async function readPendingOffers(db: DbHandle): Promise<PendingOffer[]> {
  const stored = await readSettingJson(db, SETTING_KEYS.pairingOffers);
  return Array.isArray(stored) ? stored.filter(isPendingOffer) : [];
}

function hashEquals(a: string, b: string): boolean {
  return constantTimeEqual(utf8Encode(a), utf8Encode(b));
}

const SQL = {
  insertToken: "INSERT INTO pairing_token (token_hash, created_at, expires_at, used_at, used_by_device_id) VALUES (?, ?, ?, NULL, NULL)",
  readToken: "SELECT token_hash, expires_at, used_at FROM pairing_token WHERE token_hash = ?",
  // Only an unused token is consumed, so two answers can never both take it.
  useToken: "UPDATE pairing_token SET used_at = ?, used_by_device_id = ? WHERE token_hash = ? AND used_at IS NULL",
  upsertPeer: `INSERT INTO paired_device
      (device_id, device_name, platform, cert_fingerprint, addresses, port, bundle_secret_wrapped, schema_version_seen, paired_at, last_seen_at, removed_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)
    ON CONFLICT (device_id) DO UPDATE SET
      device_name = excluded.device_name,
      platform = excluded.platform,
      cert_fingerprint = excluded.cert_fingerprint,
      addresses = excluded.addresses,
      port = excluded.port,
      bundle_secret_wrapped = excluded.bundle_secret_wrapped,
      schema_version_seen = excluded.schema_version_seen,
      paired_at = excluded.paired_at,
      last_seen_at = excluded.last_seen_at,
      removed_at = NULL`,
  removePeer: "UPDATE paired_device SET removed_at = ?, bundle_secret_wrapped = NULL WHERE device_id = ? AND removed_at IS NULL",
  forgetKnowledge: "DELETE FROM peer_knowledge WHERE peer_device_id = ?",
  newestActivePeer: `SELECT device_name FROM paired_device
    WHERE removed_at IS NULL AND length(bundle_secret_wrapped) = ${PAIRING_KEY_BYTES}
    ORDER BY paired_at DESC LIMIT 1`,
  activePeer: `SELECT device_id, device_name, platform, cert_fingerprint, addresses, port, bundle_secret_wrapped, schema_version_seen
    FROM paired_device WHERE device_id = ? AND removed_at IS NULL`,
} as const;

export async function makePairingOffer(db: DbHandle, options: PairingOfferOptions): Promise<MadePairingOffer> {
  const now = clockOf(options.now)();
  const suite = suiteOf(options.crypto);
  const identity = await ensureDeviceIdentity(db, options);

  const allowLoopback = options.allowLoopback ?? true;
  const lanAddresses = (Array.isArray(options.lanAddresses) ? options.lanAddresses : [])
    .filter((address): address is string => typeof address === "string")
    .map((address) => address.trim())
    .filter((address) => isOfferAddress(address, allowLoopback));
  if (lanAddresses.length === 0) throw new SyncError("invalid_offer", MESSAGES.noAddress);
  const port = options.port;
  if (!Number.isInteger(port) || port < 1 || port > 65535) throw new SyncError("invalid_offer", MESSAGES.badPort(port));
  const ttlMs = options.ttlMs ?? PAIRING_OFFER_TTL_MS;
  if (!Number.isFinite(ttlMs) || ttlMs <= 0) throw new SyncError("invalid_offer", MESSAGES.badLifetime(ttlMs));

  const expiresAt = now + ttlMs;
  const ephemeral = await suite.generateKeyPair();
  const tokenBytes = (await suite.randomBytes(TOKEN_BYTES)).slice(0, TOKEN_BYTES);
  const tokenHex = toHex(tokenBytes);
  const tokenHash = sha256HexOf(tokenBytes);

  const payload: PairingOffer = {
    protocol: PAIRING_PROTOCOL,
    version: 1,
    deviceId: identity.deviceId,
    deviceName: identity.deviceName,
    platform: identity.platform,
    lanAddresses,
    port,
    certFingerprint: identity.certFingerprint,
    ephemeralPublicKey: toBase64Url(ephemeral.publicKey),
    token: tokenHex,
    expiresAt,
  };
  const pending: PendingOffer = {
    tokenHash,
    tokenHex,
    ephemeralPublicKeyB64: payload.ephemeralPublicKey,
    ephemeralSecretKeyB64: toBase64Url(ephemeral.secretKey),
    certFingerprint: identity.certFingerprint,
    expiresAt,
  };

  await db.tx(async () => {
    await db.run(SQL.insertToken, [tokenHash, now, expiresAt]);
    const offers = (await readPendingOffers(db)).filter((offer) => offer.expiresAt > now);
    offers.push(pending);
    await writeSettingJson(db, SETTING_KEYS.pairingOffers, offers, now);
  });

  return {
    payload,
    qrJson: JSON.stringify(payload),
    ephemeralPublicKey: ephemeral.publicKey,
    ephemeralSecretKey: ephemeral.secretKey,
    tokenBytes,
    expiresAt,
  };
}

// ---- The phone's answer ----------------------------------------------------------------------

export interface PairingRequest {
  offerToken: string;
  responderDeviceId: string;
  responderDeviceName: string;
  responderPlatform: string;
  responderCertFingerprint?: string | null;
  responderEphemeralPublicKey: string;
  responderLanAddresses: string[];
  responderPort: number;
  proofTag: string;
}

/** The answer as it arrives: any member may be missing or of the wrong kind. */
export type PairingRequestInput = { [K in keyof PairingRequest]?: unknown };

export interface PairingAccept {
  /** Owned by the caller, who overwrites it with zeros once done. */
  pairingKey: Uint8Array;
  sasCode: string;
  peerDeviceId: string;
  peerDeviceName: string;
  peerPlatform: string;
  peerCertFingerprint: string | null;
}

/** The desktop is always D (the offer's side), the phone P. */
export async function derivePairingKey(
  suite: PacketSealCrypto,
  shared: Uint8Array,
  token: Uint8Array,
  desktop: Endpoint,
  phone: Endpoint,
): Promise<Uint8Array> {
  const transcript = utf8Encode([...endpointFields(desktop), ...endpointFields(phone)].join("|"));
  return suite.kdf(SYNC_LABELS.pairingKey, shared, token, transcript);
}

function textOrEmpty(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Hexadecimal from outside: anything but text is refused as bad hexadecimal. */
function hexFromPeer(value: unknown): Uint8Array {
  return fromHex(typeof value === "string" ? value : "-");
}

function base64UrlFromPeer(value: unknown): Uint8Array {
  return fromBase64Url(typeof value === "string" ? value : "-");
}

/**
 * Checks the phone's answer to an offer and derives the pairing key and the comparison code. The
 * token is consumed only once the proof has verified; the phone is not recorded here.
 */
export async function acceptPairing(db: DbHandle, request: PairingRequestInput, options: SyncOptions = {}): Promise<PairingAccept> {
  const clock = clockOf(options.now);
  const now = clock();
  const suite = suiteOf(options.crypto);
  const identity = await ensureDeviceIdentity(db, options);

  const tokenBytes = hexFromPeer(request.offerToken);
  const offerToken = request.offerToken as string;
  const tokenHash = sha256HexOf(tokenBytes);

  const token = await db.first(SQL.readToken, [tokenHash]);
  if (!token) throw new SyncError("invalid_offer", MESSAGES.unknownToken);
  if (token.used_at !== null) throw new SyncError("token_reused", MESSAGES.tokenUsed);
  if (token.expires_at !== null && now > Number(token.expires_at)) throw new SyncError("pairing_expired", MESSAGES.tokenExpired);

  const pending = (await readPendingOffers(db)).find((offer) => hashEquals(offer.tokenHash, tokenHash));
  if (!pending) throw new SyncError("invalid_offer", MESSAGES.noPendingState);

  const ephemeralSecret = fromBase64Url(pending.ephemeralSecretKeyB64);
  let pairingKey: Uint8Array | null = null;
  try {
    const ephemeralPublic = fromBase64Url(pending.ephemeralPublicKeyB64);
    const phonePublic = base64UrlFromPeer(request.responderEphemeralPublicKey);
    const responderDeviceId = request.responderDeviceId;
    const responderFingerprint = request.responderCertFingerprint;
    const desktop: Endpoint = {
      deviceId: identity.deviceId,
      certFingerprint: pending.certFingerprint,
      ephemeralPublicKey: ephemeralPublic,
    };
    const phone: Endpoint = {
      deviceId: textOrEmpty(responderDeviceId),
      certFingerprint: typeof responderFingerprint === "string" ? responderFingerprint : null,
      ephemeralPublicKey: phonePublic,
    };

    const shared = await suite.deriveSharedSecret(ephemeralSecret, phonePublic);
    try {
      pairingKey = await derivePairingKey(suite, shared, tokenBytes, desktop, phone);
    } finally {
      wipe(shared);
    }

    const proof = hexFromPeer(request.proofTag);
    const expected = hmacSha256(pairingKey, utf8Encode(`${SYNC_LABELS.proof}${identity.deviceId}|${phone.deviceId}|${offerToken}`));
    // A missing device id, or a fingerprint that is not text, can never stand behind a valid proof.
    const wellFormed =
      typeof responderDeviceId === "string" &&
      responderDeviceId.length > 0 &&
      (responderFingerprint === undefined || responderFingerprint === null || typeof responderFingerprint === "string");
    const verified = constantTimeEqual(expected, proof) && wellFormed;
    wipe(expected);
    if (!verified) throw new SyncError("auth_failed", MESSAGES.proofFailed);
    // A phone the register cannot record is refused while its token is still unused.
    checkRecordablePlatform(request.responderPlatform);

    await db.tx(async () => {
      const used = await db.run(SQL.useToken, [now, phone.deviceId, tokenHash]);
      if (used.changes !== 1) throw new SyncError("token_reused", MESSAGES.tokenUsed);
      const offers = (await readPendingOffers(db)).filter((offer) => offer.expiresAt > now && !hashEquals(offer.tokenHash, tokenHash));
      await writeSettingJson(db, SETTING_KEYS.pairingOffers, offers, now);
    });

    const accept: PairingAccept = {
      pairingKey,
      sasCode: computeSasCode(pairingKey, desktop, phone),
      peerDeviceId: phone.deviceId,
      peerDeviceName: textOrEmpty(request.responderDeviceName),
      peerPlatform: textOrEmpty(request.responderPlatform),
      peerCertFingerprint: phone.certFingerprint ?? null,
    };
    pairingKey = null;
    return accept;
  } finally {
    wipe(ephemeralSecret, pairingKey);
  }
}

// ---- Peers -----------------------------------------------------------------------------------

export interface PairedPeerRecord {
  deviceId: string;
  deviceName?: string | null;
  platform: string;
  certFingerprint?: string | null;
  lanAddresses?: readonly unknown[] | null;
  port?: number | null;
  pairingKey: Uint8Array;
  schemaVersionSeen?: number | null;
  now?: SyncClock | null;
}

/** The phone's addresses and port are kept as given only when they are what they claim to be. */
function peerAddresses(list: readonly unknown[] | null | undefined): string[] {
  return Array.isArray(list) ? list.filter((address): address is string => typeof address === "string") : [];
}

function peerPort(port: unknown): number | null {
  return Number.isInteger(port) && (port as number) >= 1 && (port as number) <= 65535 ? (port as number) : null;
}

async function writeSyncState(db: DbHandle, state: SyncStatusRecord, now: number): Promise<void> {
  await writeSettingJson(db, SYNC_STATE_KEY, state, now);
}

function previousLastSynced(value: unknown): string | null {
  if (typeof value !== "object" || value === null) return null;
  const last = (value as Record<string, unknown>).lastSyncedAt;
  return typeof last === "string" ? last : null;
}

/** The phone's own data as recording will check it, so a pairing that could never be recorded is refused early. */
/** The platforms the paired-device register can record. */
const RECORDABLE_PLATFORMS: readonly unknown[] = ["android", DESKTOP_DEVICE];

export function checkRecordablePlatform(platform: unknown): void {
  if (!RECORDABLE_PLATFORMS.includes(platform)) throw new SyncError("invalid_offer", MESSAGES.peerPlatform);
}

export function checkRecordablePeer(deviceId: unknown, certFingerprint: unknown): void {
  if (typeof deviceId !== "string" || deviceId.length !== 36) throw new SyncError("invalid_offer", MESSAGES.peerIdLength);
  if (certFingerprint !== undefined && certFingerprint !== null && !isFingerprintText(certFingerprint)) {
    throw new SyncError("invalid_offer", MESSAGES.peerFingerprint);
  }
}

/** Records the phone once the user has confirmed that both screens show the same code. */
export async function recordPairedPeer(db: DbHandle, peer: PairedPeerRecord): Promise<void> {
  checkRecordablePeer(peer.deviceId, peer.certFingerprint);
  checkRecordablePlatform(peer.platform);
  if (!(peer.pairingKey instanceof Uint8Array) || peer.pairingKey.length !== PAIRING_KEY_BYTES) {
    throw new SyncError("invalid_offer", MESSAGES.pairingKeyLength);
  }
  const fingerprint = peer.certFingerprint;
  const now = clockOf(peer.now)();
  const name = (typeof peer.deviceName === "string" ? peer.deviceName.trim() : "") || DEFAULT_PEER_NAME;
  const keyCopy = peer.pairingKey.slice();
  try {
    await db.tx(async () => {
      await db.run(SQL.upsertPeer, [
        peer.deviceId,
        name,
        peer.platform,
        fingerprint ? fingerprint.toLowerCase() : null,
        JSON.stringify(peerAddresses(peer.lanAddresses)),
        peerPort(peer.port),
        keyCopy,
        peer.schemaVersionSeen ?? DEFAULT_SCHEMA_VERSION_SEEN,
        now,
        now,
      ]);
      const previous = await readSettingJson(db, SYNC_STATE_KEY);
      await writeSyncState(db, { pairedWith: name, status: "in-sync", lastSyncedAt: previousLastSynced(previous) }, now);
      await deleteSetting(db, SETTING_KEYS.lanInSeqPrefix + peer.deviceId);
    });
  } finally {
    wipe(keyCopy);
  }
}

/** True when an active peer was removed; the sync state is rewritten either way. */
export async function unpairPeer(db: DbHandle, deviceId: string, options: { now?: SyncClock | null } = {}): Promise<boolean> {
  const now = clockOf(options.now)();
  let removed = false;
  await db.tx(async () => {
    removed = (await db.run(SQL.removePeer, [now, deviceId])).changes > 0;
    await db.run(SQL.forgetKnowledge, [deviceId]);
    const newest = await db.first(SQL.newestActivePeer);
    await writeSyncState(
      db,
      newest ? { pairedWith: String(newest.device_name), status: "in-sync", lastSyncedAt: null } : { ...NOT_PAIRED },
      now,
    );
  });
  return removed;
}

export interface ActivePeer {
  device_id: string;
  device_name: string;
  platform: string;
  cert_fingerprint: string | null;
  addresses: string;
  port: number | null;
  /** The pairing key itself; callers take a copy and overwrite it once done. */
  bundle_secret_wrapped: Uint8Array;
  schema_version_seen: number | null;
}

export async function requireActivePeer(db: DbHandle, deviceId: string): Promise<ActivePeer> {
  const row = await db.first(SQL.activePeer, [deviceId]);
  const key = row?.bundle_secret_wrapped;
  if (!row || !(key instanceof Uint8Array) || key.length !== PAIRING_KEY_BYTES) {
    throw new SyncError("unpaired_peer", MESSAGES.notActive(deviceId));
  }
  return row as unknown as ActivePeer;
}

// This device's identity: its `this_device` row and its long-term X25519 key pair, made once and
// kept for good. The key pair names the device through its fingerprint; no certificate exists.

import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import type { DbHandle } from "../../store/db_handle";
import type { KeyPair } from "../crypto/crypto_suites";
import { SETTING_KEYS, readSettingJson, writeSettingJson } from "../sync_settings";
import { clockOf, suiteOf, suiteUuid7, type SyncOptions } from "../sync_options";
import { SYNC_LABELS, concatBytes, fromBase64Url, sha256HexOf, toBase64Url, utf8Encode } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

export type DevicePlatform = typeof DESKTOP_DEVICE | "android";

export interface DeviceIdentity {
  deviceId: string;
  deviceName: string;
  platform: string;
  certFingerprint: string;
  publicKey: Uint8Array;
  secretKey: Uint8Array;
}

export interface IdentityOptions extends SyncOptions {
  certFingerprint?: string | null;
  deviceId?: string | null;
  deviceName?: string | null;
  platform?: string | null;
}

export const DEFAULT_DEVICE_NAME = "TEST ZLT Device";

const BAD_FINGERPRINT = "Certificate fingerprint must be 64 hexadecimal characters";
const BAD_DEVICE_ID = "Device ID must be a 36-character UUID";

const FINGERPRINT_PATTERN = /^[0-9a-fA-F]{64}$/;

export function isFingerprintText(value: unknown): value is string {
  return typeof value === "string" && FINGERPRINT_PATTERN.test(value);
}

/** The name of a key pair: SHA-256 of the fingerprint label followed by the public key. */
export function deviceFingerprint(publicKey: Uint8Array): string {
  return sha256HexOf(concatBytes(utf8Encode(SYNC_LABELS.fingerprint), publicKey));
}

const SQL = {
  firstDevice: "SELECT device_id, device_name, platform, cert_fingerprint FROM this_device LIMIT 1",
  setFingerprint: "UPDATE this_device SET cert_fingerprint = ? WHERE device_id = ?",
  insertDevice: `INSERT INTO this_device (device_id, device_name, platform, cert_fingerprint, created_at, next_change_seq, next_activity_seq)
    VALUES (?, ?, ?, ?, ?, 1, 1)`,
} as const;

interface StoredKeyPair {
  pub: string;
  sec: string;
}

function isStoredKeyPair(value: unknown): value is StoredKeyPair {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as StoredKeyPair).pub === "string" &&
    typeof (value as StoredKeyPair).sec === "string"
  );
}

async function loadOrMakeKeyPair(db: DbHandle, options: IdentityOptions, now: number): Promise<KeyPair> {
  const stored = await readSettingJson(db, SETTING_KEYS.deviceKeyPair);
  if (isStoredKeyPair(stored)) {
    return { publicKey: fromBase64Url(stored.pub), secretKey: fromBase64Url(stored.sec) };
  }
  const pair = await suiteOf(options.crypto).generateKeyPair();
  // Written before the device row: a failure in between leaves the pair for the next call to use.
  await writeSettingJson(db, SETTING_KEYS.deviceKeyPair, { pub: toBase64Url(pair.publicKey), sec: toBase64Url(pair.secretKey) }, now);
  return pair;
}

/** Makes the identity on first use; afterwards answers it unchanged whatever the options say. */
export async function ensureDeviceIdentity(db: DbHandle, options: IdentityOptions = {}): Promise<DeviceIdentity> {
  const now = clockOf(options.now)();
  const suite = suiteOf(options.crypto);
  const keys = await loadOrMakeKeyPair(db, options, now);
  const row = await db.first(SQL.firstDevice);

  const fingerprint = options.certFingerprint ?? deviceFingerprint(keys.publicKey);
  if (!isFingerprintText(fingerprint)) throw new SyncError("invalid_offer", BAD_FINGERPRINT);
  const lowerFingerprint = fingerprint.toLowerCase();

  if (row) {
    let stored = row.cert_fingerprint;
    if (stored === null || stored === "") {
      await db.run(SQL.setFingerprint, [lowerFingerprint, row.device_id]);
      stored = lowerFingerprint;
    }
    return {
      deviceId: String(row.device_id),
      deviceName: String(row.device_name),
      platform: String(row.platform),
      certFingerprint: String(stored),
      publicKey: keys.publicKey,
      secretKey: keys.secretKey,
    };
  }

  const deviceId = options.deviceId ?? (await suiteUuid7(suite, now));
  if (typeof deviceId !== "string" || deviceId.length !== 36) throw new SyncError("invalid_offer", BAD_DEVICE_ID);
  const deviceName = options.deviceName?.trim() || DEFAULT_DEVICE_NAME;
  const platform = options.platform ?? DESKTOP_DEVICE;
  await db.run(SQL.insertDevice, [deviceId, deviceName, platform, lowerFingerprint, now]);
  return { deviceId, deviceName, platform, certFingerprint: lowerFingerprint, publicKey: keys.publicKey, secretKey: keys.secretKey };
}

// The six-digit code both screens show after pairing. It is drawn from the pairing key and both
// devices' endpoints, sorted, so each side computes the same code on its own.

import { SYNC_LABELS, fromBase64Url, fromHex, hmacSha256, toHex, utf8Encode } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

export type KeyInput = Uint8Array | string;

/** One side of a pairing as both the code and the pairing key see it. */
export interface Endpoint {
  deviceId: string;
  certFingerprint?: string | null;
  ephemeralPublicKey: KeyInput;
}

export interface SasInput {
  sharedSecret: Uint8Array;
  peerA?: Endpoint | null;
  peerB?: Endpoint | null;
}

const MISSING_ENDPOINT = "Both peer endpoints are required to compute SAS verification code";
const HEX_KEY_PATTERN = /^[0-9a-fA-F]{64}$/;
const CODE_MODULUS = 1_000_000;

/** Bytes stay bytes; 64 hexadecimal characters are hexadecimal; any other text is base64url. */
export function keyBytesFrom(key: KeyInput): Uint8Array {
  if (key instanceof Uint8Array) return key;
  return HEX_KEY_PATTERN.test(key) ? fromHex(key) : fromBase64Url(key);
}

/** The endpoint as the transcript and the code spell it: id, fingerprint and key in hexadecimal. */
export function endpointFields(endpoint: Endpoint): [string, string, string] {
  return [endpoint.deviceId, (endpoint.certFingerprint ?? "").toLowerCase(), toHex(keyBytesFrom(endpoint.ephemeralPublicKey))];
}

export function computeSasCode(input: SasInput): string;
export function computeSasCode(key: Uint8Array, peerA: Endpoint | null | undefined, peerB: Endpoint | null | undefined): string;
export function computeSasCode(first: Uint8Array | SasInput, peerA?: Endpoint | null, peerB?: Endpoint | null): string {
  const [key, a, b] = first instanceof Uint8Array ? [first, peerA, peerB] : [first.sharedSecret, first.peerA, first.peerB];
  if (!a || !b) throw new SyncError("invalid_offer", MISSING_ENDPOINT);
  const texts = [endpointFields(a).join("|"), endpointFields(b).join("|")].sort();
  const digest = hmacSha256(key, utf8Encode(SYNC_LABELS.comparisonCode + texts.join("||")));
  const number = ((digest[0] << 24) | (digest[1] << 16) | (digest[2] << 8) | digest[3]) >>> 0;
  return String(number % CODE_MODULUS).padStart(6, "0");
}

// One LAN exchange in either direction: a plain JSON header, bound as additional data to one sealed
// frame that carries a JSON head and raw file bytes. The phone reads and writes the same bytes.

import type { PacketSealCrypto } from "../crypto/crypto_suites";
import { LanSyncError } from "./lan_sync_error";
import { concatBytes, readU32be, u32be, utf8Encode } from "../crypto/sync_codecs";

export const LAN_PROTOCOL = "zeltor-lan-v1";
export const LAN_ENVELOPE_MAGIC = "ZLTRLAN1";
export const LAN_MAX_HEADER_BYTES = 4096;
export const LAN_MIN_NONCE_BYTES = 8;
export const LAN_MIN_CIPHER_BYTES = 16;

/** Fixed texts shared with the phone; changing one breaks every pairing. */
export const LAN_LABELS = {
  /** `kdf` label of the per-direction exchange keys (22 characters). */
  exchangeKey: "zeltor-lan-exchange-v1",
  /** Additional-data prefixes of each direction (18 characters each). */
  requestAad: "zeltor-lan-aad-req",
  responseAad: "zeltor-lan-aad-res",
  /** Prefix of the pairing confirmation tag's message (27 characters). */
  pairConfirm: "zeltor-lan-pair-confirm-v1|",
} as const;

export type LanDirection = "req" | "res";

export interface LanEnvelopeHeader {
  p: typeof LAN_PROTOCOL;
  dir: LanDirection;
  suite: string;
  from: string;
  to: string;
  seq: number;
  ts: number;
  reqNonce: string;
}

export interface ParsedLanEnvelope {
  header: LanEnvelopeHeader;
  headerBytes: Uint8Array;
  nonce: Uint8Array;
  cipher: Uint8Array;
}

export interface OpenedLanEnvelope {
  head: unknown;
  body: Uint8Array;
}

const MAGIC_BYTES = utf8Encode(LAN_ENVELOPE_MAGIC);
const PREFIX_BYTES = MAGIC_BYTES.length + 4;
const FRAME_LENGTH_BYTES = 4;
const REQ_NONCE_PATTERN = /^[0-9a-f]{32}$/;

// A fatal decoder: a header that is not valid UTF-8 is refused, not patched with U+FFFD.
const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

function malformed(reason: string): LanSyncError {
  return new LanSyncError("malformed_envelope", `Malformed LAN sync envelope: ${reason}`);
}

function aadFor(dir: LanDirection, headerBytes: Uint8Array): Uint8Array {
  return concatBytes(utf8Encode(dir === "req" ? LAN_LABELS.requestAad : LAN_LABELS.responseAad), headerBytes);
}

function isHeader(value: unknown): value is LanEnvelopeHeader {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const header = value as Record<string, unknown>;
  return (
    header.p === LAN_PROTOCOL &&
    (header.dir === "req" || header.dir === "res") &&
    typeof header.suite === "string" &&
    typeof header.from === "string" &&
    typeof header.to === "string" &&
    typeof header.seq === "number" &&
    Number.isSafeInteger(header.seq) &&
    header.seq >= 1 &&
    typeof header.ts === "number" &&
    Number.isFinite(header.ts) &&
    typeof header.reqNonce === "string" &&
    REQ_NONCE_PATTERN.test(header.reqNonce)
  );
}

export function parseLanEnvelope(bytes: Uint8Array): ParsedLanEnvelope {
  if (!(bytes instanceof Uint8Array) || bytes.length < 14) throw malformed("too short");
  for (let index = 0; index < MAGIC_BYTES.length; index += 1) {
    if (bytes[index] !== MAGIC_BYTES[index]) throw malformed("bad magic");
  }
  const headerLength = readU32be(bytes, MAGIC_BYTES.length);
  if (headerLength > LAN_MAX_HEADER_BYTES || PREFIX_BYTES + headerLength + 1 > bytes.length) throw malformed("header length");
  const headerBytes = bytes.slice(PREFIX_BYTES, PREFIX_BYTES + headerLength);
  let header: unknown;
  try {
    header = JSON.parse(strictUtf8.decode(headerBytes)) as unknown;
  } catch {
    throw malformed("header JSON");
  }
  if (!isHeader(header)) throw malformed("header fields");
  const nonceAt = PREFIX_BYTES + headerLength;
  const nonceLength = bytes[nonceAt];
  const cipherAt = nonceAt + 1 + nonceLength;
  if (nonceLength < LAN_MIN_NONCE_BYTES || bytes.length - cipherAt < LAN_MIN_CIPHER_BYTES) throw malformed("nonce/ciphertext length");
  return {
    header,
    headerBytes,
    nonce: bytes.slice(nonceAt + 1, cipherAt),
    cipher: bytes.slice(cipherAt),
  };
}

/** The key of one direction: `from` is the sender of the envelopes it seals. */
export async function lanDirectionKey(suite: PacketSealCrypto, pairingKey: Uint8Array, from: string, to: string): Promise<Uint8Array> {
  return suite.kdf(LAN_LABELS.exchangeKey, pairingKey, utf8Encode(`${from}>${to}`));
}

export async function sealLanEnvelope(
  suite: PacketSealCrypto,
  key: Uint8Array,
  header: LanEnvelopeHeader,
  head: unknown,
  body: Uint8Array = new Uint8Array(0),
): Promise<Uint8Array> {
  const headerBytes = utf8Encode(JSON.stringify(header));
  if (headerBytes.length > LAN_MAX_HEADER_BYTES)
    throw new RangeError(`LAN envelope header of ${headerBytes.length} bytes exceeds ${LAN_MAX_HEADER_BYTES}`);
  const nonce = (await suite.randomBytes(suite.nonceBytes)).slice(0, suite.nonceBytes);
  const headJson = utf8Encode(JSON.stringify(head));
  const plaintext = concatBytes(u32be(headJson.length), headJson, body);
  try {
    const cipher = await suite.seal(key, nonce, plaintext, aadFor(header.dir, headerBytes));
    return concatBytes(MAGIC_BYTES, u32be(headerBytes.length), headerBytes, Uint8Array.of(nonce.length), nonce, cipher);
  } finally {
    // The frame holds the file bytes and changes in the clear.
    plaintext.fill(0);
  }
}

export async function openLanEnvelope(suite: PacketSealCrypto, key: Uint8Array, envelope: ParsedLanEnvelope): Promise<OpenedLanEnvelope> {
  const plaintext = await suite.open(key, envelope.nonce, envelope.cipher, aadFor(envelope.header.dir, envelope.headerBytes));
  if (plaintext === null) throw new LanSyncError("tampered_packet", "LAN sync AEAD authentication failed (tampered or wrong key)");
  if (plaintext.length < FRAME_LENGTH_BYTES) throw new LanSyncError("tampered_packet", "Sealed frame too short");
  const headLength = readU32be(plaintext, 0);
  if (headLength > plaintext.length - FRAME_LENGTH_BYTES) throw new LanSyncError("tampered_packet", "Sealed frame header length");
  let head: unknown;
  try {
    head = JSON.parse(strictUtf8.decode(plaintext.subarray(FRAME_LENGTH_BYTES, FRAME_LENGTH_BYTES + headLength))) as unknown;
  } catch {
    throw new LanSyncError("bad_request", "Sealed frame JSON");
  }
  return { head, body: plaintext.subarray(FRAME_LENGTH_BYTES + headLength) };
}

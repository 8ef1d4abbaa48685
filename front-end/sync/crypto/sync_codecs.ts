// The byte-level ground of the sync engine: text and integer codecs, hexadecimal and base64url,
// SHA-256 and HMAC-SHA-256, the HMAC derivation and the identifiers both devices derive alike.
// Pure computation over byte arrays; the phone implements the same functions bit for bit.

import { fromBase64, toBase64Padded } from "../../foundation/strict_base64";
import { SyncError } from "../sync_error";

/**
 * Fixed labels mixed into the engine's derivations. They are part of the protocol shared with the
 * phone, so their texts must never change; each role has its own text.
 */
export const SYNC_LABELS = {
  /** HMAC key of `hmacKdf`. */
  kdfKey: "zeltor-sync-kdf-v1",
  /** Hashed before a device's public key to name it. */
  fingerprint: "zeltor-sync-fp-v1",
  /** `kdf` label of the pairing key. */
  pairingKey: "zeltor-pair-key-v1",
  /** Prefix of the pairing proof message. */
  proof: "zeltor-pair-proof-v1|",
  /** Prefix of the comparison-code message. */
  comparisonCode: "zeltor-match-code-v1|",
  /** `kdf` label of a sync file's key id. */
  keyId: "zeltor-packet-key-id-v1",
  /** `kdf` label of a sync file's packet key. */
  packetKey: "zeltor-syncfile-key-v1",
  /** `hmacKdf` label of a sync file's frame nonces. */
  nonce: "zeltor-packet-nonces-v1",
} as const;

/** Namespaces deterministic identifiers; it proves nothing. */
export const DETERMINISTIC_ID_PREFIX = "zltr-sync-rule";

const INVALID_HEX = "Invalid hexadecimal input";
const INVALID_BASE64URL = "Invalid base64url string";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8");

export function utf8Encode(text: string): Uint8Array {
  return encoder.encode(text);
}

const BEYOND_ASCII = /[\u0080-\uffff]/;

/** The length of the text's UTF-8 form, without making it; a lone surrogate counts as U+FFFD. */
export function utf8Length(text: string): number {
  // Up to the first unit past ASCII each unit is one byte; the regular expression finds it fast.
  const first = text.search(BEYOND_ASCII);
  if (first < 0) return text.length;
  let length = first;
  for (let index = first; index < text.length; index += 1) {
    const unit = text.charCodeAt(index);
    if (unit < 0x80) length += 1;
    else if (unit < 0x800) length += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff && index + 1 < text.length) {
      const next = text.charCodeAt(index + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        length += 4;
        index += 1;
      } else length += 3;
    } else length += 3;
  }
  return length;
}

/** Invalid sequences become U+FFFD. */
export function utf8Decode(bytes: Uint8Array): string {
  return decoder.decode(bytes);
}

export function concatBytes(...parts: Uint8Array[]): Uint8Array {
  let length = 0;
  for (const part of parts) length += part.length;
  const out = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** Runs over the whole length whatever the bytes, so the time tells nothing but the length. */
export function constantTimeEqual(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let index = 0; index < a.length; index += 1) difference |= a[index] ^ b[index];
  return difference === 0;
}

/** Overwrites key material in place once it is no longer needed. */
export function wipe(...buffers: (Uint8Array | null | undefined)[]): void {
  for (const buffer of buffers) buffer?.fill(0);
}

function checkRead(bytes: Uint8Array, offset: number, width: number): void {
  if (!Number.isInteger(offset) || offset < 0 || offset + width > bytes.length) {
    throw new RangeError(`Cannot read ${width} bytes at offset ${offset} of ${bytes.length}`);
  }
}

/** The number modulo 2^32, big-endian. */
export function u32be(value: number): Uint8Array {
  const n = value >>> 0;
  return Uint8Array.of(n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff);
}

export function readU32be(bytes: Uint8Array, offset: number): number {
  checkRead(bytes, offset, 4);
  return ((bytes[offset] << 24) | (bytes[offset + 1] << 16) | (bytes[offset + 2] << 8) | bytes[offset + 3]) >>> 0;
}

/** The floor of the number as an unsigned 64-bit integer, big-endian. */
export function u64be(value: number): Uint8Array {
  const n = Number.isFinite(value) ? BigInt.asUintN(64, BigInt(Math.floor(value))) : 0n;
  const out = new Uint8Array(8);
  new DataView(out.buffer).setBigUint64(0, n);
  return out;
}

/** Exact up to 2^53; larger values come back rounded as ordinary numbers do. */
export function readU64be(bytes: Uint8Array, offset: number): number {
  checkRead(bytes, offset, 8);
  return readU32be(bytes, offset) * 4_294_967_296 + readU32be(bytes, offset + 4);
}

const HEX_DIGITS = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, "0"));

export function toHex(bytes: Uint8Array): string {
  let text = "";
  for (let index = 0; index < bytes.length; index += 1) text += HEX_DIGITS[bytes[index]];
  return text;
}

function hexValue(code: number): number {
  if (code >= 48 && code <= 57) return code - 48;
  if (code >= 97 && code <= 102) return code - 87;
  if (code >= 65 && code <= 70) return code - 55;
  return -1;
}

/** Pairs of digits in either case; anything else is refused. */
export function fromHex(text: string): Uint8Array {
  if (text.length % 2 !== 0) throw new SyncError("invalid_packet", INVALID_HEX);
  const out = new Uint8Array(text.length / 2);
  for (let index = 0; index < out.length; index += 1) {
    const high = hexValue(text.charCodeAt(index * 2));
    const low = hexValue(text.charCodeAt(index * 2 + 1));
    if (high < 0 || low < 0) throw new SyncError("invalid_packet", INVALID_HEX);
    out[index] = (high << 4) | low;
  }
  return out;
}

/** URL-safe alphabet without padding. */
export function toBase64Url(bytes: Uint8Array): string {
  return toBase64Padded(bytes).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
}

/**
 * Accepts standard Base64 too, with or without "=" and with white space around it; a character
 * outside the alphabets or a last group of one character is refused.
 */
export function fromBase64Url(text: string): Uint8Array {
  try {
    return fromBase64(text);
  } catch {
    throw new SyncError("invalid_packet", INVALID_BASE64URL);
  }
}

// SHA-256 (FIPS 180-4): whole blocks are read straight from the input; only the last one or two
// blocks are copied to take the padding and the bit length.

const K = Uint32Array.from([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
  0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa,
  0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
  0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
  0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f,
  0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]);

const INITIAL_STATE = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];

function compressBlocks(state: Uint32Array, w: Uint32Array, bytes: Uint8Array, start: number, end: number): void {
  for (let block = start; block < end; block += 64) {
    for (let t = 0; t < 16; t += 1) {
      const at = block + t * 4;
      w[t] = (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    }
    for (let t = 16; t < 64; t += 1) {
      const w15 = w[t - 15];
      const w2 = w[t - 2];
      const s0 = ((w15 >>> 7) | (w15 << 25)) ^ ((w15 >>> 18) | (w15 << 14)) ^ (w15 >>> 3);
      const s1 = ((w2 >>> 17) | (w2 << 15)) ^ ((w2 >>> 19) | (w2 << 13)) ^ (w2 >>> 10);
      w[t] = (w[t - 16] + s0 + w[t - 7] + s1) | 0;
    }
    let a = state[0];
    let b = state[1];
    let c = state[2];
    let d = state[3];
    let e = state[4];
    let f = state[5];
    let g = state[6];
    let h = state[7];
    for (let t = 0; t < 64; t += 1) {
      const sum1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
      const choose = (e & f) ^ (~e & g);
      const t1 = (h + sum1 + choose + K[t] + w[t]) | 0;
      const sum0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
      const majority = (a & b) ^ (a & c) ^ (b & c);
      const t2 = (sum0 + majority) | 0;
      h = g;
      g = f;
      f = e;
      e = (d + t1) | 0;
      d = c;
      c = b;
      b = a;
      a = (t1 + t2) | 0;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

export function sha256(bytes: Uint8Array): Uint8Array {
  const state = Uint32Array.from(INITIAL_STATE);
  const w = new Uint32Array(64);
  const whole = bytes.length - (bytes.length % 64);
  compressBlocks(state, w, bytes, 0, whole);

  const rest = bytes.length - whole;
  const tail = new Uint8Array(rest + 9 <= 64 ? 64 : 128);
  tail.set(bytes.subarray(whole));
  tail[rest] = 0x80;
  const bitLength = BigInt(bytes.length) * 8n;
  new DataView(tail.buffer).setBigUint64(tail.length - 8, bitLength);
  compressBlocks(state, w, tail, 0, tail.length);
  tail.fill(0);
  w.fill(0);

  const out = new Uint8Array(32);
  const view = new DataView(out.buffer);
  for (let index = 0; index < 8; index += 1) view.setUint32(index * 4, state[index]);
  return out;
}

/** Texts are hashed as UTF-8. */
export function sha256HexOf(input: string | Uint8Array): string {
  return toHex(sha256(typeof input === "string" ? utf8Encode(input) : input));
}

const HMAC_BLOCK = 64;

/** HMAC over SHA-256; the padded key blocks are wiped afterwards. */
export function hmacSha256(key: Uint8Array, message: Uint8Array): Uint8Array {
  const block = new Uint8Array(HMAC_BLOCK);
  if (key.length > HMAC_BLOCK) {
    const hashedKey = sha256(key);
    block.set(hashedKey);
    hashedKey.fill(0);
  } else {
    block.set(key);
  }
  const inner = new Uint8Array(HMAC_BLOCK + message.length);
  const outer = new Uint8Array(HMAC_BLOCK + 32);
  for (let index = 0; index < HMAC_BLOCK; index += 1) {
    inner[index] = block[index] ^ 0x36;
    outer[index] = block[index] ^ 0x5c;
  }
  inner.set(message, HMAC_BLOCK);
  const innerDigest = sha256(inner);
  outer.set(innerDigest, HMAC_BLOCK);
  const result = sha256(outer);
  wipe(block, inner, outer, innerDigest);
  return result;
}

/** The label's UTF-8, then each part behind its length as `u32be`; the label has no length. */
export function kdfMessage(label: string, parts: readonly Uint8Array[]): Uint8Array {
  const pieces: Uint8Array[] = [utf8Encode(label)];
  for (const part of parts) pieces.push(u32be(part.length), part);
  return concatBytes(...pieces);
}

export function hmacKdf(label: string, ...parts: Uint8Array[]): Uint8Array {
  const message = kdfMessage(label, parts);
  try {
    return hmacSha256(utf8Encode(SYNC_LABELS.kdfKey), message);
  } finally {
    // The message holds the secret parts in the clear.
    message.fill(0);
  }
}

const PART_SEPARATOR = "\u0001";

/**
 * A 36-character identifier that every device derives alike for the same kind and parts, so rows
 * both sides make for one event meet as one row.
 */
export function deterministicId(kind: string, ...parts: (string | number)[]): string {
  const text = [DETERMINISTIC_ID_PREFIX, kind, parts.map((part) => String(part)).join(PART_SEPARATOR)].join(PART_SEPARATOR);
  const bytes = sha256(utf8Encode(text)).subarray(0, 16);
  bytes[6] = (bytes[6] & 0x0f) | 0x80;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = toHex(bytes);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

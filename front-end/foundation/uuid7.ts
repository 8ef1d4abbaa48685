import { randomBytes, type ByteSource } from "./random_bytes";

const LOW_48_BITS = (1n << 48n) - 1n;

/** A time-ordered identifier: 48 bits of milliseconds, version 7, the standard variant, random rest. */
export function uuid7(timeMs: number = Date.now(), source: ByteSource = randomBytes): string {
  if (typeof timeMs !== "number" || !Number.isFinite(timeMs) || timeMs < 0) {
    throw new RangeError(`uuid7 timestamp ms must be a finite non-negative number, got ${String(timeMs)}`);
  }
  const bytes = new Uint8Array(16);
  bytes.set(source(16).subarray(0, 16));
  let time = BigInt(Math.floor(timeMs)) & LOW_48_BITS;
  for (let index = 5; index >= 0; index -= 1) {
    bytes[index] = Number(time & 0xffn);
    time >>= 8n;
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x70;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Answers `count` new bytes each call. */
export type ByteSource = (count: number) => Uint8Array;

// The platform's secure source fills at most this many bytes a call.
const MAX_RANDOM_FILL = 65_536;

/** Bytes from the platform's cryptographic source, or from its pseudo-random fraction when it has none. */
export const randomBytes: ByteSource = (count) => {
  const bytes = new Uint8Array(count);
  const source = globalThis.crypto;
  if (source && typeof source.getRandomValues === "function") {
    for (let start = 0; start < count; start += MAX_RANDOM_FILL) {
      source.getRandomValues(bytes.subarray(start, Math.min(count, start + MAX_RANDOM_FILL)));
    }
    return bytes;
  }
  for (let index = 0; index < count; index += 1) bytes[index] = Math.floor(Math.random() * 256);
  return bytes;
};

/** A repeatable byte source (mulberry32): one draw per byte, one sequence across calls. */
export function seededRandomBytes(seed: number): ByteSource {
  let state = seed >>> 0;
  const draw = (): number => {
    state = (state + 0x6d2b79f5) >>> 0;
    let e = state;
    e = Math.imul(e ^ (e >>> 15), e | 1);
    e ^= e + Math.imul(e ^ (e >>> 7), e | 61);
    return ((e ^ (e >>> 14)) >>> 0) / 4_294_967_296;
  };
  return (count) => {
    const bytes = new Uint8Array(count);
    for (let index = 0; index < count; index += 1) bytes[index] = Math.floor(draw() * 256);
    return bytes;
  };
}

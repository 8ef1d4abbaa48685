// Standard Base64, the form in which bytes cross the command boundary as text. The host decodes
// strictly, so the encoder always pads; the decoder here is lenient on purpose (both alphabets,
// padding optional, unused low bits ignored) because it only reads what the host or a peer wrote.

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const CODES = Uint8Array.from(ALPHABET, (c) => c.charCodeAt(0));

const VALUES: Int16Array = (() => {
  const values = new Int16Array(128).fill(-1);
  for (let i = 0; i < ALPHABET.length; i++) values[ALPHABET.charCodeAt(i)] = i;
  values["-".charCodeAt(0)] = 62;
  values["_".charCodeAt(0)] = 63;
  return values;
})();

const PIECE = 0x8000;

/** Standard alphabet with "=" padding, no line breaks; no bytes give the empty text. */
export function toBase64Padded(bytes: Uint8Array): string {
  const codes = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let out = 0;
  let i = 0;
  for (; i + 3 <= bytes.length; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    codes[out++] = CODES[n >>> 18];
    codes[out++] = CODES[(n >>> 12) & 63];
    codes[out++] = CODES[(n >>> 6) & 63];
    codes[out++] = CODES[n & 63];
  }
  const rest = bytes.length - i;
  if (rest > 0) {
    const n = (bytes[i] << 16) | (rest === 2 ? bytes[i + 1] << 8 : 0);
    codes[out++] = CODES[n >>> 18];
    codes[out++] = CODES[(n >>> 12) & 63];
    codes[out++] = rest === 2 ? CODES[(n >>> 6) & 63] : 61;
    codes[out++] = 61;
  }
  // Pieces keep each fromCharCode call's argument list small.
  let text = "";
  for (let at = 0; at < codes.length; at += PIECE) {
    text += String.fromCharCode.apply(null, codes.subarray(at, at + PIECE) as unknown as number[]);
  }
  return text;
}

/**
 * Decodes standard or URL-safe Base64, with or without trailing "=": white space around the text
 * is trimmed, the empty text gives no bytes. Throws on any other character, or on a length that
 * leaves one character over in the last group.
 */
export function fromBase64(text: string): Uint8Array {
  let body = text.trim();
  let end = body.length;
  while (end > 0 && body.charCodeAt(end - 1) === 61) end--;
  body = body.slice(0, end);
  if (body.length % 4 === 1) throw new Error("Invalid base64 string");

  const out = new Uint8Array(Math.floor((body.length * 3) / 4));
  let written = 0;
  let buffer = 0;
  let bits = 0;
  for (let i = 0; i < body.length; i++) {
    const code = body.charCodeAt(i);
    const value = code < 128 ? VALUES[code] : -1;
    if (value < 0) throw new Error("Invalid base64 string");
    buffer = ((buffer << 6) | value) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = (buffer >>> bits) & 0xff;
    }
  }
  return out;
}

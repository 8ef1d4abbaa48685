// Byte-to-text decoders with the Word readers' own tolerance: nothing here ever throws.

const REPLACEMENT = 0xfffd;
const CHUNK = 8192;
const SURROGATE = /[\ud800-\udfff]/;

/**
 * Every unpaired surrogate replaced by U+FFFD, the repair the store applies to bad UTF-8: the
 * command bridge refuses text that is not valid Unicode, so nothing else may leave a reader.
 */
export function wellFormed(text: string): string {
  if (!SURROGATE.test(text)) return text;
  const parts: string[] = [];
  let kept = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0xd800 || unit > 0xdfff) continue;
    if (unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        i++;
        continue;
      }
    }
    parts.push(text.slice(kept, i), "\ufffd");
    kept = i + 1;
  }
  parts.push(text.slice(kept));
  return parts.join("");
}

class CodeUnitBuffer {
  private readonly chunks: string[] = [];
  private units: number[] = [];

  push(unit: number): void {
    this.units.push(unit);
    if (this.units.length >= CHUNK) this.flush();
  }

  pushCodePoint(codePoint: number): void {
    if (codePoint <= 0xffff) {
      this.push(codePoint);
      return;
    }
    const offset = codePoint - 0x10000;
    // Lead bytes can spell values past U+10FFFF; building the pair by hand keeps them from throwing.
    this.push((0xd800 + (offset >> 10)) & 0xffff);
    this.push(0xdc00 + (offset & 0x3ff));
  }

  toString(): string {
    this.flush();
    return this.chunks.join("");
  }

  private flush(): void {
    if (this.units.length === 0) return;
    this.chunks.push(String.fromCharCode(...this.units));
    this.units = [];
  }
}

/** UTF-8 without validation of continuation bytes or overlong forms. */
export function decodeUtf8(bytes: Uint8Array): string {
  const out = new CodeUnitBuffer();
  let i = bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  while (i < bytes.length) {
    const lead = bytes[i];
    let extra: number;
    let value: number;
    if (lead < 0x80) {
      out.push(lead);
      i += 1;
      continue;
    } else if ((lead & 0xe0) === 0xc0) {
      extra = 1;
      value = lead & 0x1f;
    } else if ((lead & 0xf0) === 0xe0) {
      extra = 2;
      value = lead & 0x0f;
    } else if ((lead & 0xf8) === 0xf0) {
      extra = 3;
      value = lead & 0x07;
    } else {
      out.push(REPLACEMENT);
      i += 1;
      continue;
    }
    if (i + extra >= bytes.length) {
      out.push(REPLACEMENT);
      i += 1;
      continue;
    }
    for (let k = 1; k <= extra; k++) value = (value << 6) | (bytes[i + k] & 0x3f);
    out.pushCodePoint(value);
    i += extra + 1;
  }
  return out.toString();
}

/** UTF-16LE units as they are; an odd last byte is dropped. */
export function decodeUtf16le(bytes: Uint8Array): string {
  const out = new CodeUnitBuffer();
  let i = bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe ? 2 : 0;
  for (; i + 1 < bytes.length; i += 2) out.push(bytes[i] | (bytes[i + 1] << 8));
  return out.toString();
}

// 0x80..0x9F of the Windows-1252 code page; the five unassigned bytes decode as U+FFFD.
export const WINDOWS_1252_HIGH: readonly number[] = [
  0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd, 0xfffd,
  0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178,
];

export function decodeWindows1252(bytes: Uint8Array): string {
  const out = new CodeUnitBuffer();
  for (const byte of bytes) out.push(byte >= 0x80 && byte <= 0x9f ? WINDOWS_1252_HIGH[byte - 0x80] : byte);
  return out.toString();
}

// Text for the two standard fonts: WinAnsi bytes, PDF string literals and estimated widths.

import { WINDOWS_1252_HIGH } from "./text_decoders";

const FROM_HIGH_RANGE = new Map<number, number>();
WINDOWS_1252_HIGH.forEach((codePoint, i) => {
  if (codePoint !== 0xfffd) FROM_HIGH_RANGE.set(codePoint, 0x80 + i);
});

const LOOK_ALIKES = new Map<number, string>([
  [0x00a0, " "],
  [0x2010, "-"],
  [0x2011, "-"],
  [0x2012, "-"],
  [0x2212, "-"],
  [0x2043, "-"],
  [0x25aa, "*"],
  [0x25cf, "*"],
  [0x25e6, "-"],
  [0x2190, "<-"],
  [0x2192, "->"],
  [0x2194, "<->"],
  [0x21d2, "=>"],
  [0x2260, "!="],
  [0x2264, "<="],
  [0x2265, ">="],
  [0x0141, "L"],
  [0x0142, "l"],
  [0x0110, "D"],
  [0x0111, "d"],
]);

const QUESTION_MARK = 0x3f;

function isOwnByte(codePoint: number): boolean {
  return (codePoint >= 32 && codePoint <= 126) || (codePoint >= 161 && codePoint <= 255);
}

function mapCodePoint(character: string, out: number[]): void {
  const codePoint = character.codePointAt(0) as number;
  if (isOwnByte(codePoint)) {
    out.push(codePoint);
    return;
  }
  const high = FROM_HIGH_RANGE.get(codePoint);
  if (high !== undefined) {
    out.push(high);
    return;
  }
  const lookAlike = LOOK_ALIKES.get(codePoint);
  if (lookAlike !== undefined) {
    for (let i = 0; i < lookAlike.length; i++) out.push(lookAlike.charCodeAt(i));
    return;
  }
  const decomposed = character.normalize("NFD").replace(/[\u0300-\u036f]/g, "");
  if (decomposed !== character) {
    const kept = [...decomposed].map((c) => c.codePointAt(0) as number).filter(isOwnByte);
    if (kept.length > 0) {
      out.push(...kept);
      return;
    }
  }
  out.push(QUESTION_MARK);
}

export function mapWinAnsi(text: string): number[] {
  const out: number[] = [];
  for (const character of text.replace(/\t/g, "    ")) mapCodePoint(character, out);
  return out;
}

export function pdfStringLiteral(text: string): string {
  let literal = "(";
  for (const byte of mapWinAnsi(text)) {
    if (byte === 0x28 || byte === 0x29 || byte === 0x5c) literal += "\\" + String.fromCharCode(byte);
    else if (byte >= 32 && byte <= 126) literal += String.fromCharCode(byte);
    else literal += "\\" + byte.toString(8).padStart(3, "0");
  }
  return literal + ")";
}

const CLASS_WIDTHS = new Float64Array(256).fill(0.556);
for (const c of " !',.:;Iijl|") CLASS_WIDTHS[c.charCodeAt(0)] = 0.278;
for (const c of "()-[]frt") CLASS_WIDTHS[c.charCodeAt(0)] = 0.333;
for (let code = 0x41; code <= 0x5a; code++) if (CLASS_WIDTHS[code] === 0.556) CLASS_WIDTHS[code] = 0.684;
for (const c of "MW") CLASS_WIDTHS[c.charCodeAt(0)] = 0.889;
for (const c of "mw") CLASS_WIDTHS[c.charCodeAt(0)] = 0.778;

export function estimateWidth(text: string, fontSize: number, bold: boolean): number {
  let units = 0;
  for (const byte of mapWinAnsi(text)) units += CLASS_WIDTHS[byte];
  return units * fontSize * (bold ? 1.05 : 1);
}

// Seeded generator of hostile search queries for tests: many scripts, emoji, combining marks,
// odd white space, quotes and the full-text engine's own syntax (operators, NEAR groups,
// column filters, prefix stars, carets). The same seed always gives the same queries, so a
// failing query can be reproduced from its seed and index.

export type Rng = () => number;

// mulberry32: small, fast and good enough to spread cases; not for secrets.
export function createRng(seed: number): Rng {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function int(rng: Rng, min: number, max: number): number {
  return min + Math.floor(rng() * (max - min + 1));
}

function pick<T>(rng: Rng, items: readonly T[]): T {
  return items[Math.floor(rng() * items.length)];
}

function fromRange(rng: Rng, first: number, last: number, length: number): string {
  let out = "";
  for (let i = 0; i < length; i++) out += String.fromCodePoint(int(rng, first, last));
  return out;
}

const WORDS = [
  "laporan",
  "pajak",
  "pembayaran",
  "dibayarkan",
  "menyimpan",
  "Faktur",
  "KEBERATAN",
  "surat",
  "tagihan",
  "kontrak",
  "pelajaran",
  "invoice",
  "Rekening",
  "koran",
  "stnk",
  "b1742",
  "2026",
];

const OPERATORS = ["AND", "OR", "NOT", "NEAR", "and", "or", "not", "near", "NEAR/3", "AND NOT"];

const SYNTAX = [
  "(",
  ")",
  "((",
  "))",
  "*",
  "**",
  "***",
  ":",
  "::",
  "^",
  "^^",
  "-",
  "+",
  "{",
  "}",
  "[",
  "]",
  ",",
  ".",
  ";",
  "!",
  "?",
  "/",
  "\\",
  "|",
  "&",
  "=",
  "<",
  ">",
  "~",
  "#",
  "%",
  "@",
  "$",
  "'",
  '"',
  '""',
  '"""',
  "`",
  "\u201c",
  "\u201d",
  "\u2018",
  "\u2019",
  "\u00ab",
  "\u00bb",
  "\u300c",
  "\u300d",
  "\uff02",
  "\uff0a",
  "\uff1a",
  "\uff08",
  "\uff09",
];

const COLUMN_FILTERS = [
  "title:",
  "body :",
  "stems:",
  "tags:",
  "description:",
  "document_id:",
  "{title body}:",
  "- title:",
  "-{stems}:",
  "^title:",
  "search_fts:",
  "rank:",
];

const WHITE_SPACE = [
  " ",
  "  ",
  "\t",
  "\n",
  "\r\n",
  "\u00a0",
  "\u1680",
  "\u2003",
  "\u2028",
  "\u202f",
  "\u3000",
  "\u0085",
  "\ufeff",
  "\u200b",
  "\u200d",
  "",
];

const EMOJI = [
  "\u{1F600}",
  "\u{1F44D}\u{1F3FD}",
  "\u{1F468}\u200d\u{1F469}\u200d\u{1F467}",
  "\u{1F1EE}\u{1F1E9}",
  "\u2764\ufe0f",
  "\u{1F3F3}\ufe0f\u200d\u{1F308}",
  "#\ufe0f\u20e3",
  "\u{1F9D1}\u{1F3FF}\u200d\u{1F4BB}",
  "\u{1F4C4}",
  "\u{1F5C2}\ufe0f",
];

// [first, last] code point ranges of letters, digits and marks of many scripts.
const SCRIPT_RANGES: [number, number][] = [
  [0x61, 0x7a], // Latin small
  [0x41, 0x5a], // Latin capital
  [0xc0, 0x24f], // Latin accented and extended
  [0x391, 0x3c9], // Greek
  [0x410, 0x44f], // Cyrillic
  [0x5d0, 0x5ea], // Hebrew
  [0x621, 0x64a], // Arabic
  [0x660, 0x669], // Arabic-Indic digits
  [0x905, 0x939], // Devanagari
  [0x966, 0x96f], // Devanagari digits
  [0xe01, 0xe30], // Thai
  [0x1100, 0x1112], // Hangul jamo
  [0xac00, 0xd7a3], // Hangul syllables
  [0x3041, 0x3096], // Hiragana
  [0x30a1, 0x30fa], // Katakana
  [0x4e00, 0x9fff], // CJK
  [0xff10, 0xff19], // fullwidth digits
  [0xff21, 0xff3a], // fullwidth Latin
  [0x10400, 0x1044f], // Deseret (astral, with case)
  [0x1d400, 0x1d7ff], // mathematical letters and digits (astral)
  [0x20000, 0x2a6df], // CJK extension B (astral)
  [0x1e900, 0x1e95f], // Adlam (astral, with case)
];

const COMBINING_RANGES: [number, number][] = [
  [0x300, 0x36f],
  [0x1ab0, 0x1abe],
  [0x20d0, 0x20f0],
  [0xfe20, 0xfe2f],
  [0x93c, 0x94d],
  [0x64b, 0x65f],
];

function combiningMarks(rng: Rng): string {
  let out = "";
  for (let i = int(rng, 1, 3); i > 0; i--) {
    const [first, last] = pick(rng, COMBINING_RANGES);
    out += fromRange(rng, first, last, 1);
  }
  return out;
}

function scriptRun(rng: Rng): string {
  const [first, last] = pick(rng, SCRIPT_RANGES);
  let out = fromRange(rng, first, last, int(rng, 1, 8));
  if (rng() < 0.25) out += combiningMarks(rng);
  return out;
}

// Any code point at all: unassigned, private use, controls, NUL, non-characters.
function anyCodePoint(rng: Rng): string {
  const cp = rng() < 0.7 ? int(rng, 0, 0xffff) : int(rng, 0x10000, 0x10ffff);
  if (cp >= 0xd800 && cp <= 0xdfff) return "\ufffd";
  return String.fromCodePoint(cp);
}

function loneSurrogate(rng: Rng): string {
  return String.fromCharCode(int(rng, 0xd800, 0xdfff));
}

function decomposed(rng: Rng): string {
  return pick(rng, WORDS).normalize("NFD") + pick(rng, ["e\u0301", "a\u0308", "o\u0302", "n\u0303", "I\u0307"]);
}

export interface RandomQueryOptions {
  // Unpaired UTF-16 surrogates cannot be encoded as UTF-8; leave them out when the query
  // itself has to cross a JSON or UTF-8 boundary.
  loneSurrogates?: boolean;
}

function piece(rng: Rng, options: RandomQueryOptions): string {
  const r = rng();
  if (r < 0.16) return pick(rng, WORDS);
  if (r < 0.3) return scriptRun(rng);
  if (r < 0.4) return pick(rng, OPERATORS);
  if (r < 0.55) return pick(rng, SYNTAX);
  if (r < 0.6) return pick(rng, COLUMN_FILTERS);
  if (r < 0.67) return pick(rng, EMOJI);
  if (r < 0.72) return combiningMarks(rng);
  if (r < 0.77) return decomposed(rng);
  if (r < 0.82) return `NEAR(${pick(rng, WORDS)} ${scriptRun(rng)}, ${int(rng, 0, 20)})`;
  if (r < 0.86) return `"${pick(rng, WORDS)} ${pick(rng, OPERATORS)}"`;
  if (r < 0.9) return pick(rng, WORDS) + "*";
  if (r < 0.97) return anyCodePoint(rng);
  return options.loneSurrogates === false ? anyCodePoint(rng) : loneSurrogate(rng);
}

export function randomQuery(rng: Rng, options: RandomQueryOptions = {}): string {
  let out = "";
  for (let i = int(rng, 0, 10); i > 0; i--) {
    out += piece(rng, options);
    out += pick(rng, WHITE_SPACE);
  }
  return out;
}

export function randomQueries(count: number, seed: number, options: RandomQueryOptions = {}): string[] {
  const rng = createRng(seed);
  const out: string[] = [];
  for (let i = 0; i < count; i++) out.push(randomQuery(rng, options));
  return out;
}

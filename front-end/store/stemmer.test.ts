import { describe, expect, it } from "vitest";
import { stemText, stemWord } from "./stemmer";
import { PROTECTED_WORDS, ROOT_WORDS } from "./stemmer_words";

describe("stemmer word lists", () => {
  it("hold 629 distinct roots and 211 distinct protected words, 38 of them in both", () => {
    const roots = new Set(ROOT_WORDS);
    const protectedWords = new Set(PROTECTED_WORDS);
    expect(ROOT_WORDS.length).toBe(629);
    expect(roots.size).toBe(629);
    expect(PROTECTED_WORDS.length).toBe(211);
    expect(protectedWords.size).toBe(211);
    expect([...roots].filter((w) => protectedWords.has(w))).toHaveLength(38);
  });

  it("are lower-case ASCII words", () => {
    for (const w of [...ROOT_WORDS, ...PROTECTED_WORDS]) expect(w).toMatch(/^[a-z]+$/);
  });
});

describe("stemWord", () => {
  // [input, stem, what the case shows]
  const cases: [string, string, string][] = [
    ["pembayaran", "bayar", "suffix an, then pem before b"],
    ["dibayarkan", "bayar", "suffix kan, then di"],
    ["menyimpan", "simpan", "meny before a vowel puts back s"],
    ["dikirimkan", "kirim", "kan candidate, then di"],
    ["pelajaran", "ajar", "pelajar rule"],
    ["suratnya", "surat", "possessive nya"],
    ["melukis", "lukis", "fallback: no known root, me before l"],
    ["keberatan", "keberatan", "protected word"],
    ["Dokumen", "dokumen", "protected word, lower-cased"],
    ["ppn", "ppn", "under 4 characters"],
    ["b1742", "b1742", "not letters only"],
    ["tagih", "tagih", "a known root is returned unchanged"],
    ["tagihan", "tagih", "suffix an on a known root"],
    ["laporan", "lapor", "suffix alone"],
    ["menulis", "tulis", "men before a vowel puts back t"],
    ["memakai", "pakai", "mem before a vowel puts back p (after trying m)"],
    ["mengambil", "ambil", "meng before a vowel"],
    ["mengecek", "cek", "menge before one syllable, known-only but known"],
    ["pengetikan", "ketik", "penge with k put back, under suffix an"],
    ["bekerja", "kerja", "be before kerja"],
    ["pekerja", "kerja", "pe: known-only candidate that is known"],
    ["berbayar", "bayar", "ber"],
    ["terbayar", "bayar", "ter"],
    ["kesehatan", "sehat", "ke with an, then se"],
    ["keterangan", "terang", "second prefix layer under ke"],
    ["memperbaiki", "baik", "memper under suffix i"],
    ["pertanggungjawaban", "tanggungjawab", "per under suffix an"],
    ["sekantor", "kantor", "se is known-only: counts when known"],
    ["sebuah", "sebuah", "se is known-only: never a fallback"],
    ["dibuang", "dibuang", "di without a suffix is never guessed"],
    ["dibuangkan", "buang", "di with kan may be guessed"],
    ["menyicil", "cicil", "low-priority c root wins over a later fallback"],
    ["menyukai", "suka", "low-priority c root (cukai) does not end the search"],
    ["bayarlah", "bayar", "particle lah"],
    ["bukunyalah", "buku", "particle, then possessive"],
    ["pembayarannya", "bayar", "possessive beats the fallback of the whole word"],
    ["MENYIMPAN", "simpan", "lower-cased before stemming"],
    // short, empty and non-letter inputs
    ["", "", "empty"],
    ["ABC", "abc", "short, lower-cased"],
    ["surat-surat", "surat-surat", "punctuation keeps the word whole"],
    ["bayar2", "bayar2", "digit keeps the word whole"],
    ["di bayar", "di bayar", "a blank is not a letter"],
    // protected words
    ["Januari", "januari", "month name"],
    ["STNK", "stnk", "protected abbreviation"],
    ["perigi", "perigi", "in both lists"],
    ["documents", "documents", "English filing word"],
    // astral letters and UTF-16 lengths
    ["\u{10400}\u{10400}", "\u{10428}\u{10428}", "astral capitals are lower-cased"],
    ["ba\u{10428}i", "ba\u{10428}", "an astral letter counts two units, so the rest is long enough to guess"],
    ["\u{1D41B}\u{1D41A}\u{1D432}\u{1D41A}\u{1D42B}", "\u{1D41B}\u{1D41A}\u{1D432}\u{1D41A}\u{1D42B}", "math letters are letters"],
    // combining marks
    ["Re\u0301sume\u0301", "r\u00e9sum\u00e9", "decomposed letters are composed first"],
    ["membayar\u0330", "membayar\u0330", "a mark that does not compose keeps the word whole"],
    ["\u0130zin", "i\u0307zin", "default lower-casing: dotted capital I gives i and a mark"],
  ];

  it.each(cases)("%j stems to %j (%s)", (input, stem) => {
    expect(stemWord(input)).toBe(stem);
  });

  it("returns every root and protected word unchanged", () => {
    for (const w of [...ROOT_WORDS, ...PROTECTED_WORDS]) expect(stemWord(w)).toBe(w);
  });
});

describe("stemText", () => {
  const cases: [string, string][] = [
    ["Dokumen dokumen DOKUMEN", "dokumen"],
    ["Faktur 2026", "faktur 2026"],
    ["", ""],
    ["  ...!!! *** ", ""],
    ["pembayaran, dibayarkan; Tagihan bayar", "bayar tagih"],
    ["Kafe\u0301 kopi", "kafé kopi"],
    ["membayar\u0330an", "bayar an"],
    ["b1742/2026-ppn", "b1742 2026 ppn"],
  ];

  it.each(cases)("%j gives %j", (input, stems) => {
    expect(stemText(input)).toBe(stems);
  });
});

// Word files saved by other software (python-docx, pandoc, LibreOffice as .docx and as Word 97),
// made once by corpus/make_corpus.sh, beside the text a reference extractor found in each:
// pandoc's plain text for .docx, LibreOffice's text export for .doc.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { convertWordToPdf } from "./word_to_pdf_converter";

const corpus = fileURLToPath(new URL("./corpus/", import.meta.url));
const files = readdirSync(corpus)
  .filter((name) => /\.docx?$/.test(name))
  .sort();
const workDir = mkdtempSync(join(tmpdir(), "zeltor-corpus-"));
afterAll(() => rmSync(workDir, { recursive: true, force: true }));

const WORD = /[\p{L}\p{N}]+(?:['\u2019][\p{L}]+)*/gu;
const words = (text: string) => (text.normalize("NFC").toLowerCase().match(WORD) ?? []).map((w) => w.replace(/\u2019/g, "'"));

// What the readers leave out by design, removed from the reference before comparing.
const EXCEPTIONS: Array<[string, RegExp]> = [
  ["list numbers, which come from numbering definitions the readers do not read", /^\s*\d+\.\s+/gm],
  ["footnote text, which lives in a part the readers do not read", /^\[\d+\] .*$/gm],
  ["footnote marks, bracketed by pandoc", /\[\d+\]/g],
  ["footnote marks, run on by LibreOffice", /(?<=\p{L}\.)\d+$/gmu],
  ["a picture's description, which is not text of the document", /^\[[^\]\n]*\]$/gm],
];

function referenceWords(name: string): string[] {
  let text = readFileSync(join(corpus, `${name}.reference.txt`), "utf8");
  for (const [, pattern] of EXCEPTIONS) text = text.replace(pattern, " ");
  return words(text);
}

/** How many of `wanted` appear in `text` in the same order (longest common subsequence). */
function inOrder(wanted: readonly string[], text: readonly string[]): number {
  let previous = new Array<number>(text.length + 1).fill(0);
  for (const word of wanted) {
    const current = new Array<number>(text.length + 1).fill(0);
    for (let j = 1; j <= text.length; j++) {
      current[j] = word === text[j - 1] ? previous[j - 1] + 1 : Math.max(previous[j], current[j - 1]);
    }
    previous = current;
  }
  return previous[text.length];
}

function pdfWords(pdf: Uint8Array): string[] {
  const path = join(workDir, "out.pdf");
  writeFileSync(path, pdf);
  return words(execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }));
}

describe("Word files saved by other software", () => {
  it("hold one of each kind the corpus promises", () => {
    expect(files).toEqual([
      "libreoffice-from-pandoc.doc",
      "libreoffice-from-pandoc.docx",
      "libreoffice-from-python-docx.doc",
      "libreoffice-from-python-docx.docx",
      "pandoc.docx",
      "python-docx.docx",
    ]);
  });

  describe.each(files)("%s", (name) => {
    const conversion = convertWordToPdf(new Uint8Array(readFileSync(join(corpus, name))), name);
    const plain = words(conversion.plainText);

    it("converts, with every word the reference extractor finds, in its order", () => {
      const reference = referenceWords(name);
      expect(reference.length).toBeGreaterThan(40);
      expect(reference.filter((word) => !plain.includes(word))).toEqual([]);
      expect(inOrder(reference, plain)).toBe(reference.length);
    });

    it("writes a PDF holding the words of its plain text", () => {
      expect(conversion.pageCount).toBeGreaterThanOrEqual(1);
      const drawn = new Set(pdfWords(conversion.pdfBytes));
      expect(plain.filter((word) => !drawn.has(word))).toEqual([]);
    });
  });

  it("keep the Indonesian names with their diacritics, the tabs and the line breaks", () => {
    const text = convertWordToPdf(new Uint8Array(readFileSync(join(corpus, "python-docx.docx"))), "x").plainText;
    expect(text).toContain("Nama saksi:\tRené Sumardjo\tdan\tAndré Wiryawan");
    expect(text).toContain("Alamat penyerahan:\nKafé Déjà Vu, lantai dua\nJalan Asia Afrika, Bandung – Jawa Barat");
    expect(text.startsWith("Kantor Notaris Wijayakusuma, Jalan Braga 12, Bandung\n")).toBe(true);
    expect(text.endsWith("\nHalaman 1")).toBe(true);
  });
});

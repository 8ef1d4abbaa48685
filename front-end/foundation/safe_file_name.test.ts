import { describe, expect, it } from "vitest";
import { seededRandomBytes, type ByteSource } from "./random_bytes";
import { safeFileName, type SafeFileNameOptions } from "./safe_file_name";

const title300 = "Laporan Keuangan Tahunan ".repeat(12);

describe("safeFileName", () => {
  it.each<[string, unknown, SafeFileNameOptions | undefined, string]>([
    ["keeps a name that already ends in its extension", "Report 2026.pdf", { extension: ".pdf" }, "Report 2026.pdf"],
    ["compares the extension without regard to case", "REPORT.PDF", { extension: "pdf" }, "REPORT.pdf"],
    ["guards a device name", "CON", undefined, "_CON"],
    ["guards a device name before its first dot", "con.txt", undefined, "_con.txt"],
    ["guards a device name with a dotted stem", "aux.tar.gz", undefined, "_aux.tar.gz"],
    ["guards a superscript port", "COM\u00b9.txt", undefined, "_COM\u00b9.txt"],
    ["guards a printer port in any case", "lpt9", { extension: ".pdf" }, "_lpt9.pdf"],
    ["leaves a longer name alone", "LPT10", undefined, "LPT10"],
    ["leaves a device name with a suffix alone", "nul", { suffix: "-signed" }, "nul-signed"],
    ["replaces forbidden characters", "a/b:c", undefined, "a_b_c"],
    ["replaces each forbidden character", 'x*y?"z"<w>|v\\u', undefined, "x_y_z_w_v_u"],
    ["names an empty name by the default stem", "", { extension: ".pdf" }, "document.pdf"],
    ["names a name that is not text by the default stem", 42, undefined, "document"],
    ["names a name of dots by the default stem", "....", undefined, "document"],
    ["guards a fallback stem too", "", { fallbackStem: "CON" }, "_CON"],
    ["falls back to the default stem when the given one cleans to nothing", "///", { fallbackStem: "..." }, "document"],
    ["drops dot segments of paths", "../../etc/passwd", undefined, "etc_passwd"],
    ["drops a trailing dot segment", "notes/..", { extension: ".txt" }, "notes.txt"],
    ["keeps one leading underscore", "__draft__", undefined, "_draft_"],
    ["drops underscores that were all there was", "___", undefined, "document"],
    ["drops trailing dots and blanks", "name. . .", undefined, "name"],
    ["turns controls into blanks and joins blanks", "Surat\u0000\u0007 Kuasa\t\tNo. 1", { extension: ".pdf" }, "Surat Kuasa No. 1.pdf"],
    ["drops invisible marks before taking the extension", "\u200Breport.pdf\u200B ", undefined, "report.pdf"],
    ["takes no extension that is not 1 to 10 letters or digits", "archive.tar-gz", undefined, "archive.tar-gz"],
    ["takes no extension from a name that is only an ending", ".pdf", undefined, "pdf"],
    ["puts the suffix before the extension", "Kontrak.pdf", { suffix: "-signed", extension: ".pdf" }, "Kontrak-signed.pdf"],
    ["cleans the suffix", "Kontrak", { suffix: " /x:. ", extension: ".pdf" }, "Kontrak _x_.pdf"],
    ["names a folder export", "Zeltor_Folder_Export", { extension: ".zip" }, "Zeltor_Folder_Export.zip"],
    ["cleans the extension option", "a", { extension: " ..p:d\u0001f. " }, "a.pdf"],
    ["joins decomposed letters", "Cafe\u0301", undefined, "Caf\u00e9"],
  ])("%s: %j", (_name, name, options, expected) => {
    expect(safeFileName(name, options)).toBe(expected);
  });

  it("cuts a 300-character title to 115 characters of stem before .pdf", () => {
    const result = safeFileName(title300, { extension: ".pdf" });
    expect(result).toBe(`${title300.slice(0, 115).trimEnd()}.pdf`);
    expect(title300.slice(0, 115).endsWith(" ")).toBe(false);
    expect(result).toHaveLength(119);
  });

  it("cuts without leaving trailing dots or blanks", () => {
    const name = `${"a".repeat(110)} . . . . . . . . . . .xyz`;
    expect(safeFileName(name, { extension: ".pdf" })).toBe(`${"a".repeat(110)}.pdf`);
  });

  it.each([
    [10, 15],
    [Number.NaN, 119],
    [Number.POSITIVE_INFINITY, 119],
    [40.9, 39],
  ])("with maxLength %d cuts a long name to %d characters", (maxLength, length) => {
    expect(safeFileName("b".repeat(500), { maxLength })).toHaveLength(length);
  });

  it("backs off one code unit rather than split a surrogate pair at the cut", () => {
    const name = `${"a".repeat(114)}\u{1F600}b`;
    expect(safeFileName(name, { extension: ".pdf" })).toBe(`${"a".repeat(114)}.pdf`);
    const fits = `${"a".repeat(113)}\u{1F600}b`;
    expect(safeFileName(fits, { extension: ".pdf" })).toBe(`${"a".repeat(113)}\u{1F600}.pdf`);
  });

  it("falls back to the cut fallback stem when the back-off leaves nothing", () => {
    expect(safeFileName("\u{1F600}x", { maxLength: 16, extension: "abcdefghijklm" })).toBe("d.abcdefghijklm");
  });
});

// Names built from the pieces that trouble file systems.
const PIECES = [
  "a",
  "Z",
  "7",
  " ",
  "  ",
  "\t",
  "\n",
  ".",
  "..",
  "...",
  "_",
  "__",
  "-",
  "/",
  "\\",
  ":",
  "*",
  "?",
  '"',
  "<",
  ">",
  "|",
  "\u0000",
  "\u001f",
  "\u007f",
  "\u0085",
  "\u009f",
  "\u200B",
  "\u202E",
  "\u2066",
  "\uFEFF",
  "\u00a0",
  "\u3000",
  "CON",
  "prn",
  "Aux",
  "nul",
  "COM1",
  "com\u00b2",
  "LPT\u00b3",
  "lpt0",
  ".pdf",
  ".PDF",
  ".txt",
  "e\u0301",
  "\u{1F600}",
  "\u{1F4C4}",
  "Laporan",
  "../",
  "..\\",
  "Surat Kuasa No. SK-001",
];
const MAX_LENGTHS = [undefined, 0, 16, 17, 20, 37, 120, 255, Number.NaN];
const EXTENSIONS = [undefined, "", ".pdf", "pdf", ".zip", " ..", ".PDF", "tar.gz"];
const SUFFIXES = [undefined, "", "-signed", " ..", "\u200B", "_copy"];
const FALLBACKS = [undefined, "CON", "...", "laporan", "\u{1F600}"];

// eslint-disable-next-line no-control-regex -- a safe name holds none of the control characters
const FORBIDDEN_OR_CONTROL = /[\\/:*?"<>|\u0000-\u001f\u007f-\u009f\u200B-\u200F\u202A-\u202E\u2060\u2066-\u2069\uFEFF]/;
const RESERVED = /^(?:CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])$/i;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function pick<T>(random: ByteSource, list: readonly T[]): T {
  return list[random(1)[0] % list.length];
}

function randomName(random: ByteSource): string {
  const count = random(1)[0] % 2 === 0 ? random(1)[0] % 12 : 20 + random(1)[0];
  let name = "";
  for (let k = 0; k < count; k += 1) name += pick(random, PIECES);
  return name;
}

describe("safeFileName on generated names", () => {
  it("never answers a forbidden or control character, a device name, a trailing dot or blank, or too many characters", () => {
    const random = seededRandomBytes(20261130);
    for (let run = 0; run < 5_000; run += 1) {
      const name = randomName(random);
      const options: SafeFileNameOptions = {
        maxLength: pick(random, MAX_LENGTHS),
        extension: pick(random, EXTENSIONS),
        suffix: pick(random, SUFFIXES),
        fallbackStem: pick(random, FALLBACKS),
      };
      const result = safeFileName(name, options);
      const limit = Number.isFinite(options.maxLength) ? Math.max(16, options.maxLength!) : 120;
      const context = JSON.stringify({ name, options, result });
      expect(result, context).not.toBe("");
      expect(FORBIDDEN_OR_CONTROL.test(result), context).toBe(false);
      expect(RESERVED.test(result.split(".")[0]), context).toBe(false);
      expect(/[.\s]$/.test(result), context).toBe(false);
      expect(result.length, context).toBeLessThanOrEqual(limit);
      expect(LONE_SURROGATE.test(result), context).toBe(false);
    }
  });
});

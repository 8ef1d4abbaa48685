// Files a user's mailbox brings: text that is not well-formed, documents with very many runs,
// cells or rows, and single tags or paragraphs far larger than any editor writes.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { buildSync } from "esbuild";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readDoc } from "./doc_reader";
import { parseAttributes, parseXml } from "./lenient_xml_parser";
import { buildDocx, documentXml, docxOfBody } from "./testing/docx_fixture";
import { contractDocx } from "./testing/contract_fixture";
import { manyElements, manyPages, manyParts, partListedManyTimes, zipBomb } from "./testing/hostile_fixtures";
import { simpleDoc } from "./testing/word_stream_writer";
import { convertWordToPdf, type WordConversion } from "./word_to_pdf_converter";
import { isWorkBoundError, WORK_BOUND, WorkBudget, type WorkLimit } from "./work_bound";

const utf8 = (text: string) => new TextEncoder().encode(text);
/** True when every surrogate is half of a pair, as the command bridge requires. */
const isWellFormed = (text: string) => !/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(text);
/** A paragraph whose text is written into the XML as it is, references and all. */
const rawParagraph = (xml: string) => `<w:p><w:r><w:t>${xml}</w:t></w:r></w:p>`;

function concatBytes(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** A conversion's result, or the bound's error when the converter stopped for one; any other error fails. */
function convertOrBound(bytes: Uint8Array): WordConversion | "bound" {
  try {
    return convertWordToPdf(bytes, "hostile.docx");
  } catch (error) {
    if (isWorkBoundError(error)) return "bound";
    throw error;
  }
}

function elapsed(work: () => void): number {
  const start = performance.now();
  work();
  return performance.now() - start;
}

/** The fastest of a few runs, so one slow beat of a loaded machine does not count. */
function fastest(work: () => void, runs = 3): number {
  let best = Infinity;
  for (let i = 0; i < runs; i++) best = Math.min(best, elapsed(work));
  return best;
}

describe("unpaired surrogates never leave the converter", () => {
  const cases: Array<[string, () => Promise<Uint8Array> | Uint8Array]> = [
    ["a lone high surrogate as a character reference", () => docxOfBody(rawParagraph("Faktur &#xD800; pajak"))],
    [
      "the bytes ED A0 80 in the document part",
      () =>
        buildDocx({
          "word/document.xml": concatBytes(
            utf8(documentXml("<w:p><w:r><w:t>Faktur ").replace(/<w:sectPr\/><\/w:body><\/w:document>$/, "")),
            new Uint8Array([0xed, 0xa0, 0x80]),
            utf8(" pajak</w:t></w:r></w:p><w:sectPr/></w:body></w:document>"),
          ),
        }),
    ],
    ["a broken UTF-16 piece in a .doc", () => simpleDoc("Faktur \ud800 pajak\r")],
    ["a low surrogate alone and a high one at the very end", () => simpleDoc("Faktur \udc00 pajak \ud83d")],
  ];
  it.each(cases)("%s becomes U+FFFD and the words stay", async (_, make) => {
    const conversion = convertWordToPdf(await make(), "memo");
    expect(isWellFormed(conversion.plainText)).toBe(true);
    expect(conversion.plainText).toContain("Faktur \ufffd pajak");
    for (const block of conversion.blocks) {
      if (block.type === "table") continue;
      expect(isWellFormed(block.text)).toBe(true);
      expect(block.runs.map((r) => r.text).join("")).toBe(block.text);
    }
  });

  it("keeps real pairs, whether written as characters or as one reference", async () => {
    const conversion = convertWordToPdf(await docxOfBody(rawParagraph("Senyum \u{1F600} dan &#x1F600; saja")), "memo");
    expect(conversion.plainText).toBe("Senyum \u{1F600} dan \u{1F600} saja");
  });
});

describe("document-sized arrays", () => {
  const alternatingRuns = (count: number) => {
    const pair = "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>";
    return `<w:p>${pair.repeat(count / 2)}</w:p>`;
  };
  const cells = (count: number) => "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>".repeat(count);
  const cases: Array<[string, string]> = [
    ["a cell paragraph of 200,000 runs", `<w:tbl><w:tr><w:tc>${alternatingRuns(200_000)}</w:tc></w:tr></w:tbl>`],
    ["a row of 200,000 cells", `<w:tbl><w:tr>${cells(200_000)}</w:tr></w:tbl>`],
    ["a table of 200,000 rows", `<w:tbl>${`<w:tr>${cells(1)}</w:tr>`.repeat(200_000)}</w:tbl>`],
  ];
  it.each(cases)(
    "%s converts or gives the bound's message",
    async (_, body) => {
      const result = convertOrBound(await docxOfBody(body));
      if (result !== "bound") {
        expect(result.pageCount).toBeGreaterThanOrEqual(1);
        expect(result.plainText.length).toBeGreaterThan(0);
      }
    },
    60_000,
  );

  it("keeps all 200,000 runs of a cell paragraph, in order", async () => {
    const result = convertOrBound(await docxOfBody(`<w:tbl><w:tr><w:tc>${alternatingRuns(200_000)}</w:tc></w:tr></w:tbl>`));
    expect(result).not.toBe("bound");
    const table = (result as WordConversion).blocks[0];
    expect(table.type === "table" && table.rows[0][0].runs.length).toBe(200_000);
    expect((result as WordConversion).plainText).toBe("ab".repeat(100_000));
  }, 60_000);
});

describe("time linear in the input", () => {
  const longTag = (length: number) => `<w:p ${"a".repeat(length)}><w:r><w:t>Akhir</w:t></w:r></w:p>`;
  const manyBreaks = (count: number) => simpleDoc(`Awal${"\u000b".repeat(count)}Akhir\r`);

  it("reads a tag of 150,000 characters without = in under a second, ten times that in about ten times as long", () => {
    const small = longTag(150_000);
    const large = longTag(1_500_000);
    const smallTime = fastest(() => parseXml(small));
    const largeTime = fastest(() => parseXml(large));
    expect(smallTime).toBeLessThan(1000);
    expect(largeTime).toBeLessThan(20 * smallTime + 200);
  });

  it.each([
    ["one long attribute name", (n: number) => `<w:p w:${"n".repeat(n)}="v"/>`],
    ["names and = without quotes", (n: number) => `<w:p ${"a= ".repeat(n / 3)}/>`],
    ["an opening quote that never closes", (n: number) => `<w:p ${"a='".repeat(n / 3)}/>`],
  ])("reads %s linearly", (_, make) => {
    const smallTime = fastest(() => parseXml(make(150_000)));
    const largeTime = fastest(() => parseXml(make(1_500_000)));
    expect(smallTime).toBeLessThan(1000);
    expect(largeTime).toBeLessThan(20 * smallTime + 200);
  });

  it("converts a .doc paragraph of 100,000 line breaks in under a second, ten times that in about ten times as long", () => {
    const small = manyBreaks(100_000);
    const large = manyBreaks(1_000_000);
    const smallTime = fastest(() => convertOrBound(small));
    const largeTime = fastest(() => convertOrBound(large), 1);
    expect(smallTime).toBeLessThan(1000);
    expect(largeTime).toBeLessThan(20 * smallTime + 500);
    const parsed = readDoc(small);
    expect(parsed.plainText).toBe(`Awal${"\n".repeat(100_000)}Akhir`);
  });
});

describe("attributes read by the scan", () => {
  // The pattern the scan replaces, kept here as the reference it must agree with.
  const PATTERN = /([\p{L}_][\p{L}\p{Nd}_:.-]*)\s*=\s*(?:"([^"]*)"|'([^']*)')/gu;
  const byPattern = (tag: string) => {
    const attrs: Record<string, string> = {};
    for (const match of tag.matchAll(PATTERN)) {
      const name = match[1];
      const value = match[2] ?? match[3];
      attrs[name] = value;
      attrs[name.includes(":") ? name.slice(name.indexOf(":") + 1) : name] = value;
    }
    return attrs;
  };
  const attrsOf = (tag: string) => ({ ...parseAttributes(tag) });

  it("agrees with the pattern on many generated tags", () => {
    const pieces = ["a", "w:b", "_", "1", "-", ".", ":", "=", " ", "\t", '"', "'", "é", "\u00a0", "\u{10400}", "x y", "="];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff);
    for (let round = 0; round < 3000; round++) {
      let tag = "";
      const length = next() % 14;
      for (let i = 0; i < length; i++) tag += pieces[next() % pieces.length];
      expect(attrsOf(tag), JSON.stringify(tag)).toEqual(byPattern(tag));
    }
  });

  it.each([
    ["w:val=\"1\" w:other='two'", { "w:val": "1", val: "1", "w:other": "two", other: "two" }],
    ["a=\"x b='y'", { b: "y" }],
    ["n = 'spaced'", { n: "spaced" }],
    ["bare=unquoted ok='yes'", { ok: "yes" }],
  ])("reads %s", (tag, expected) => {
    expect(attrsOf(tag)).toEqual(expected);
  });
});

describe("the work bound", () => {
  const workDir = mkdtempSync(join(tmpdir(), "zeltor-bound-"));
  const runner = join(workDir, "convert_runner.mjs");
  beforeAll(() => {
    buildSync({
      entryPoints: [fileURLToPath(new URL("./testing/convert_runner.ts", import.meta.url))],
      bundle: true,
      platform: "node",
      format: "esm",
      outfile: runner,
      logLevel: "warning",
    });
  });
  afterAll(() => rmSync(workDir, { recursive: true, force: true }));

  /** Converts in a process of its own, so its time and peak memory are the conversion's alone. */
  const convertApart = (name: string, bytes: Uint8Array) => {
    const path = join(workDir, name);
    writeFileSync(path, bytes);
    return JSON.parse(execFileSync(process.execPath, [runner, path], { encoding: "utf8" })) as {
      ok: boolean;
      error?: string;
      pages?: number;
      ms: number;
      maxRssMB: number;
    };
  };

  it.each<[string, () => Promise<Uint8Array>, string]>([
    ["a zip bomb", () => zipBomb(200), "more than 48 MiB of document content to read"],
    [
      "a header part listed 100 times, and its data under 100 more names",
      () => partListedManyTimes(100, 100),
      "more than 48 MiB of document content to read",
    ],
    ["a document of 15,000 pages", () => manyPages(15_000), "more than 2,000 pages"],
    ["six million empty elements", () => manyElements(6_000_000), "more than 2,000,000 document elements"],
    ["a million empty header parts without a directory", async () => manyParts(1_000_000), "more than 1,024 header and footer parts"],
  ])(
    "stops %s within a few seconds under 1 GB with the bound's message",
    async (_, make, reason) => {
      const result = convertApart("hostile.docx", await make());
      expect(result.error).toBe(`Word file exceeds the conversion bound: ${reason}`);
      expect(result.ms).toBeLessThan(10_000);
      expect(result.maxRssMB).toBeLessThan(1024);
    },
    60_000,
  );

  it("leaves a 1,000-page contract untouched", async () => {
    const result = convertApart("contract.docx", await contractDocx(1_200));
    expect(result.ok).toBe(true);
    expect(result.pages).toBeGreaterThan(1_000);
    expect(result.maxRssMB).toBeLessThan(1024);
  }, 60_000);

  it("reads a header part listed 100 times under one name once", async () => {
    const conversion = convertWordToPdf(await partListedManyTimes(100, 0), "kop.docx");
    expect(conversion.plainText.startsWith("Kop surat kantor")).toBe(true);
  });

  const small = (figures: Partial<typeof WORK_BOUND>) => new WorkBudget({ ...WORK_BOUND, ...figures });
  it.each<[string, () => unknown, WorkLimit, number]>([
    ["the file's own size", () => convertWordToPdf(simpleDoc("Isi\r"), "x.doc", small({ fileBytes: 1000 })), "fileBytes", 1000],
    ["a .doc's streams", () => convertWordToPdf(simpleDoc("Isi\r"), "x.doc", small({ contentBytes: 500 })), "contentBytes", 500],
    [
      "the plain text of a .docx",
      async () => convertWordToPdf(await docxOfBody(rawParagraph("dua belas kar")), "x", small({ textCharacters: 12 })),
      "textCharacters",
      12,
    ],
    [
      "the plain text of a .doc",
      () => convertWordToPdf(simpleDoc("dua belas kar\r"), "x.doc", small({ textCharacters: 12 })),
      "textCharacters",
      12,
    ],
    ["the pages of a .doc", () => convertWordToPdf(simpleDoc("Isi\u000b".repeat(200) + "\r"), "x.doc", small({ pages: 3 })), "pages", 3],
  ])("stops on %s", async (_, convert, limit, bound) => {
    const error = await Promise.resolve()
      .then(convert)
      .then(
        () => null,
        (e: unknown) => e,
      );
    expect(isWorkBoundError(error) && [error.limit, error.bound]).toEqual([limit, bound]);
  });

  it("converts what lies exactly at the bound", async () => {
    expect(convertWordToPdf(await docxOfBody(rawParagraph("dua belas kar")), "x", small({ textCharacters: 13 })).plainText).toBe(
      "dua belas kar",
    );
    expect(convertWordToPdf(simpleDoc("Isi\u000b".repeat(200) + "\r"), "x.doc", small({ pages: 5 })).pageCount).toBe(5);
  });
});

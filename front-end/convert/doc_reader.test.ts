import { describe, expect, it } from "vitest";
import { readCompoundFile } from "./compound_file_reader";
import { cleanControlCharacters, extractDocTexts, looksLikeUtf16, readDoc, splitDocBlocks } from "./doc_reader";
import { buildCompoundFile } from "./testing/compound_file_writer";
import { docFile, latin1, simpleDoc, TEXT_START, utf16le, word6Stream, word97Streams } from "./testing/word_stream_writer";
import type { DocBlock } from "./word_document";

/** Blocks as short texts: P:text, L:text, T:[cell|cell/row]. */
function summary(blocks: DocBlock[]): string[] {
  return blocks.map((block) => {
    if (block.type === "table") return `T:${block.rows.map((row) => row.map((cell) => cell.text).join("|")).join("/")}`;
    return `${block.type === "list-item" ? "L" : "P"}:${block.text}`;
  });
}

const bodyOf = (bytes: Uint8Array) => extractDocTexts(readCompoundFile(bytes)).body;

describe("splitting the text into blocks", () => {
  const cases: Array<[string, string, string[]]> = [
    ["paragraphs end at carriage returns", "one\rtwo\r\r  \rthree", ["P:one", "P:two", "P:three"]],
    ["a one-row table, then a paragraph", "a\x07b\x07\x07\rc", ["T:a|b", "P:c"]],
    ["two rows", "a\x07b\x07\x07c\x07d\x07\x07", ["T:a|b/c|d"]],
    ["a blank cell ends its row, as the row mark does", "a\x07 \x07c\x07\x07", ["T:a/c"]],
    ["a cell that goes on over a carriage return", "a\x07first\rsecond\x07\x07\rafter", ["T:a|first\nsecond", "P:after"]],
    ["a carriage return ending the last cell", "a\x07b\rc", ["T:a|b", "P:c"]],
    ["a row end by carriage return and cell mark", "a\x07b\x07\r\x07x", ["T:a|b", "P:x"]],
    ["a last cell at the end of the text", "a\x07b", ["T:a|b"]],
    [
      "bullets, asterisks and hyphens with white space make level-0 items",
      "\u2022 one\r*\ttwo\r- three\r-four",
      ["L:one", "L:two", "L:three", "P:-four"],
    ],
    ["line feeds around a paragraph are dropped", "\n\nline\nbreak\n\r", ["P:line\nbreak"]],
  ];
  it.each(cases)("%s", (_, text, expected) => {
    expect(summary(splitDocBlocks(text))).toEqual(expected);
  });

  it("gives plain runs, and no run for an empty cell", () => {
    expect(splitDocBlocks("\u2022 item\r\x07x\x07\x07")).toEqual([
      { type: "list-item", level: 0, text: "item", runs: [{ text: "item", bold: false }] },
      {
        type: "table",
        rows: [
          [
            { text: "", runs: [] },
            { text: "x", runs: [{ text: "x", bold: false }] },
          ],
        ],
      },
    ]);
  });
});

describe("control characters", () => {
  const cases: Array<[string, string, string]> = [
    ["a page-number field keeps its number and drops its instruction", "Page \x13 PAGE \\* MERGEFORMAT \x145\x15 of 9", "Page 5 of 9"],
    ["a stray field end does nothing", "a\x15b", "ab"],
    ["a manual line break becomes a line feed, a page break a carriage return", "a\x0bb\x0cc", "a\nb\rc"],
    ["other controls are dropped, tabs and cell marks kept", "a\x01\x02\x08\tb\x07", "a\tb\x07"],
    ["CR LF pairs become one carriage return", "a\r\nb\nc", "a\rb\nc"],
  ];
  it.each(cases)("%s", (_, text, cleaned) => {
    expect(cleanControlCharacters(text)).toBe(cleaned);
  });
});

describe("finding the text of a Word 97 file", () => {
  it("reads UTF-16 and one-byte pieces through the piece table, after formatting entries", () => {
    const streams = word97Streams({
      pieces: [{ text: "Łódź " }, { text: "caf\xe9 \x93q\x94", compressed: true }, { text: "東京\r" }],
      formattingEntries: 2,
    });
    expect(bodyOf(docFile(streams).bytes)).toBe("Łódź café “q”東京\r");
  });

  it("splits the body from the header text by the character counts", () => {
    const streams = word97Streams({
      pieces: [{ text: "Body\rNote\rHeader line\r\rmore" }],
      mainCount: 5,
      footnoteCount: 5,
      headerCount: 12,
    });
    const doc = readDoc(docFile(streams).bytes);
    expect(extractDocTexts(readCompoundFile(docFile(streams).bytes))).toEqual({ body: "Body\r", headerText: "Header line\r" });
    expect(doc).toMatchObject({ format: "doc", headers: ["Header line"], footers: [], plainText: "Header line\nBody" });
  });

  it("takes the whole text as body when the main-text count does not fit", () => {
    expect(bodyOf(simpleDoc("short", { mainCount: 99 }))).toBe("short");
  });

  it("reads through 0Table when the flag names 1Table but only 0Table is there", () => {
    const streams = word97Streams({ pieces: [{ text: "from the other table" }], tableName: "0Table", flagNamesOtherTable: true });
    expect(bodyOf(docFile(streams).bytes)).toBe("from the other table");
  });

  it("falls back to the first text byte when the piece table does not parse", () => {
    const brokenTables: Uint8Array[] = [
      Uint8Array.from([2, 17, 0, 0, 0, ...new Uint8Array(17)]), // L - 4 not a multiple of 12
      Uint8Array.from([2, 8, 0, 0, 0, ...new Uint8Array(8)]), // L below 16
      Uint8Array.from([1, 0xff, 0x7f]), // formatting entry running past the table
      Uint8Array.from([3, 0, 0, 0, 0]), // neither 1 nor 2
    ];
    for (const pieceTable of brokenTables) {
      const streams = word97Streams({ pieces: [{ text: "plain fallback\r" }], pieceTable });
      expect(bodyOf(docFile(streams).bytes)).toBe("plain fallback\r");
    }
  });

  it("cuts a hostile piece table that repeats one large piece at the stream's size", () => {
    const text = "x".repeat(50_000);
    const streams = word97Streams({ pieces: [{ text, compressed: true }] });
    const count = 5000;
    const size = 4 * (count + 1) + 8 * count;
    const table = new Uint8Array(5 + size);
    const view = new DataView(table.buffer);
    table[0] = 2;
    view.setUint32(1, size, true);
    for (let i = 0; i <= count; i++) view.setUint32(5 + 4 * i, i % 2 === 0 ? 0 : text.length, true);
    for (let i = 0; i < count; i++) view.setUint32(5 + 4 * (count + 1) + 8 * i + 2, (TEXT_START * 2) | 0x40000000, true);
    const hostile = word97Streams({ pieces: [{ text, compressed: true }], pieceTable: table });
    const body = bodyOf(docFile({ ...hostile, word: streams.word }).bytes);
    expect(body.length).toBeLessThanOrEqual(streams.word.length);
    expect(body.startsWith(text)).toBe(true);
  });

  it("refuses an encrypted file", () => {
    expect(() => readDoc(simpleDoc("secret", { encrypted: true }))).toThrow(new Error("Encrypted .doc files are not supported"));
  });
});

describe("older and unusual files", () => {
  it("reads a Word 6 file from its first text byte to its end of text as Windows-1252", () => {
    const bytes = buildCompoundFile([
      { name: "WordDocument", data: word6Stream(latin1("Caf\xe9 \x80 5\rtail"), { endOfText: 512 + 9 }) },
    ]).bytes;
    expect(readDoc(bytes).plainText).toBe("Café € 5");
  });

  it("reads a Word 6 file as UTF-16 when the text looks like it", () => {
    const bytes = buildCompoundFile([{ name: "WordDocument", data: word6Stream(utf16le("Surat kuasa\rHal 2")) }]).bytes;
    expect(summary(readDoc(bytes).blocks)).toEqual(["P:Surat kuasa", "P:Hal 2"]);
  });

  it("decodes a stream of an unknown kind whole", () => {
    const bytes = buildCompoundFile([{ name: "WordDocument", data: latin1("just some text") }]).bytes;
    expect(readDoc(bytes).plainText).toBe("just some text");
  });

  it("refuses a compound file without a WordDocument stream, and finds one named in other letter case", () => {
    const workbook = buildCompoundFile([{ name: "Workbook", data: latin1("cells") }]).bytes;
    expect(() => readDoc(workbook)).toThrow(new Error("Missing WordDocument stream in OLE2 .doc archive"));
    const lower = buildCompoundFile([{ name: "worddocument", data: latin1("found") }]).bytes;
    expect(readDoc(lower).plainText).toBe("found");
  });

  it("reads a whole document with a field, a line break, a table and a list", () => {
    const text = "Perjanjian\rHalaman \x13 PAGE \x141\x15 baris\x0bdua\rNama\x07Nilai\x07\x07A\x0710\x07\x07\r\u2022 butir\r";
    const doc = readDoc(simpleDoc(text));
    expect(summary(doc.blocks)).toEqual(["P:Perjanjian", "P:Halaman 1 baris\ndua", "T:Nama|Nilai/A|10", "L:butir"]);
    expect(doc.plainText).toBe("Perjanjian\nHalaman 1 baris\ndua\nNama\tNilai\nA\t10\nbutir");
  });
});

describe("the UTF-16 test", () => {
  const cases: Array<[string, number[], boolean]> = [
    ["fewer than four bytes", [0x41, 0, 0x42], false],
    ["an odd length", [0x41, 0, 0x42, 0, 0x43], false],
    ["a byte order mark", [0xff, 0xfe, 0x00, 0x4e], true],
    ["ASCII in UTF-16", [...utf16le("Hello\r\n")], true],
    ["Windows-1252 text", [...latin1("Hello there")], false],
    ["three of five units plain (60 %)", [0x41, 0, 0x42, 0, 0x43, 0, 0x00, 0x4e, 0x01, 0x4e], true],
    ["two of five units plain", [0x41, 0, 0x42, 0, 0x00, 0x4e, 0x00, 0x4e, 0x01, 0x4e], false],
  ];
  it.each(cases)("%s", (_, bytes, expected) => {
    expect(looksLikeUtf16(Uint8Array.from(bytes))).toBe(expected);
  });
});

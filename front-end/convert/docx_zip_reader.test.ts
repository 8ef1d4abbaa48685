import { deflateRawSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { readDocxParts } from "./docx_zip_reader";
import { WorkBoundError } from "./work_bound";
import { manyParts } from "./testing/hostile_fixtures";
import { buildZip, bytesOf } from "./testing/zip_writer";

const text = (bytes: Uint8Array | undefined) => (bytes ? new TextDecoder().decode(bytes) : undefined);

describe("finding the text parts", () => {
  it("keeps the document, headers and footers, stored or deflated, and nothing else", async () => {
    const zip = await buildZip([
      { name: "[Content_Types].xml", data: "types" },
      { name: "word/document.xml", data: "doc", method: 0 },
      { name: "word/header1.xml", data: "h1" },
      { name: "word/footer.xml", data: "f" },
      { name: "word/header1.xml.rels", data: "no" },
      { name: "word/headerA.xml", data: "no" },
      { name: "word/styles.xml", data: "no" },
    ]);
    const parts = readDocxParts(zip);
    expect([...parts.keys()]).toEqual(["word/document.xml", "word/header1.xml", "word/footer.xml"]);
    expect([...parts.values()].map(text)).toEqual(["doc", "h1", "f"]);
  });

  it("turns backslashes into slashes and drops leading slashes; the document name is matched exactly", async () => {
    const parts = readDocxParts(
      await buildZip([
        { name: "word\\document.xml", data: "back" },
        { name: "//word/footer2.xml", data: "lead" },
        { name: "WORD/DOCUMENT.XML", data: "upper" },
        { name: "WORD/HEADER1.XML", data: "header" },
      ]),
    );
    expect(Object.fromEntries([...parts].map(([name, bytes]) => [name, text(bytes)]))).toEqual({
      "word/document.xml": "back",
      "word/footer2.xml": "lead",
      "WORD/HEADER1.XML": "header",
    });
  });

  it("lets a later entry of the same name replace an earlier one", async () => {
    const parts = readDocxParts(
      await buildZip([
        { name: "word/document.xml", data: "first" },
        { name: "word/document.xml", data: "second" },
      ]),
    );
    expect(text(parts.get("word/document.xml"))).toBe("second");
  });

  it("finds the end record behind an archive comment", async () => {
    const parts = readDocxParts(await buildZip([{ name: "word/document.xml", data: "doc" }], { comment: "x".repeat(60_000) }));
    expect(text(parts.get("word/document.xml"))).toBe("doc");
  });

  it("reads the local headers when the central directory is damaged or missing", async () => {
    const entries = [
      { name: "word/document.xml", data: "doc" },
      { name: "word/footer1.xml", data: "foot", method: 0 },
    ];
    for (const zip of [
      await buildZip(entries, { centralDirectoryOffset: 0xfffffff0 }),
      await buildZip(entries, { withoutCentralDirectory: true }),
    ]) {
      expect([...readDocxParts(zip).values()].map(text)).toEqual(["doc", "foot"]);
    }
  });

  it("reads an empty archive that is only an end record", () => {
    const empty = new Uint8Array(22);
    empty.set([0x50, 0x4b, 0x05, 0x06]);
    expect(readDocxParts(empty).size).toBe(0);
  });
});

describe("refusing damaged containers", () => {
  it.each([
    ["three bytes", Uint8Array.from([0x50, 0x4b, 0x03])],
    ["a file that is not a ZIP", bytesOf("%PDF-1.4 not a zip")],
  ])("%s: the PKZIP header message", (_, bytes) => {
    expect(() => readDocxParts(bytes)).toThrow(new Error("Invalid PKZIP header in .docx file"));
  });

  it("names the entry whose local header is missing or whose payload is cut", async () => {
    const badLocal = await buildZip([{ name: "word/document.xml", data: "doc", localHeaderOffset: 5 }]);
    expect(() => readDocxParts(badLocal)).toThrow(new Error("Invalid local ZIP header for entry word/document.xml"));
    const cut = await buildZip([{ name: "word/header3.xml", data: "doc", compressedSize: 1_000_000 }]);
    expect(() => readDocxParts(cut)).toThrow(new Error("Truncated ZIP payload for entry word/header3.xml"));
  });

  it("names an unsupported method and the entry", async () => {
    const zip = await buildZip([{ name: "word/document.xml", data: "doc", method: 12 }]);
    expect(() => readDocxParts(zip)).toThrow(new Error("Unsupported ZIP compression method 12 in word/document.xml"));
  });

  it("passes on a Deflate failure", async () => {
    const zip = await buildZip([
      { name: "word/document.xml", method: 8, payload: deflateRawSync(bytesOf("x".repeat(4000))).subarray(0, 6) },
    ]);
    expect(() => readDocxParts(zip)).toThrow(new Error("Unexpected end of Deflate stream"));
  });

  it("bounds what all entries inflate to together, even when they share one payload", async () => {
    const bomb = deflateRawSync(new Uint8Array(50 * 1024 * 1024));
    const zip = await buildZip([
      { name: "word/document.xml", method: 8, payload: bomb },
      { name: "word/header1.xml", method: 8, payload: bomb, localHeaderOffset: 0 },
      { name: "word/header2.xml", method: 8, payload: bomb, localHeaderOffset: 0 },
    ]);
    expect(() => readDocxParts(zip)).toThrow(new WorkBoundError("contentBytes"));
    expect(() => readDocxParts(zip)).toThrow("Word file exceeds the conversion bound: more than 48 MiB of document content to read");
  });

  it("bounds the number of header and footer parts, in the directory and in a scan of local headers", async () => {
    const headers = (count: number) => Array.from({ length: count }, (_, i) => ({ name: `word/header${i}.xml`, data: "", method: 0 }));
    const document = { name: "word/document.xml", data: "doc", method: 0 };
    expect(readDocxParts(await buildZip([document, ...headers(1_024)])).size).toBe(1_025);
    expect(readDocxParts(manyParts(1_024)).size).toBe(1_025);
    await expect(buildZip([document, ...headers(1_025)]).then((zip) => readDocxParts(zip))).rejects.toThrow(new WorkBoundError("parts"));
    expect(() => readDocxParts(manyParts(1_025))).toThrow(
      "Word file exceeds the conversion bound: more than 1,024 header and footer parts",
    );
  });

  it("reads a part listed many times once, the last record of its name", async () => {
    const header = deflateRawSync(bytesOf("h".repeat(1024 * 1024)));
    const zip = await buildZip([
      { name: "word/document.xml", data: "doc", method: 0 },
      ...Array.from({ length: 100 }, () => ({ name: "word/header1.xml", method: 8, payload: header })),
      { name: "word/header1.xml", data: "last", method: 0 },
    ]);
    const parts = readDocxParts(zip);
    expect([...parts.keys()].sort()).toEqual(["word/document.xml", "word/header1.xml"]);
    expect(text(parts.get("word/header1.xml"))).toBe("last");
  });
});

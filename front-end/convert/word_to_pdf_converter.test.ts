import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateRawSync } from "node:zlib";
import { afterAll, describe, expect, it } from "vitest";
import { buildDocx, documentXml, footerXml, headerXml, p, paragraph, run, table } from "./testing/docx_fixture";
import { simpleDoc } from "./testing/word_stream_writer";
import { buildZip } from "./testing/zip_writer";
import { convertWordToPdf, WordToPdfConverter, type WordConversion } from "./word_to_pdf_converter";
import { WORK_BOUND, WorkBoundError, WorkBudget } from "./work_bound";

const workDir = mkdtempSync(join(tmpdir(), "zeltor-convert-"));
afterAll(() => rmSync(workDir, { recursive: true, force: true }));

let fileCounter = 0;
function poppler(tool: string, pdf: Uint8Array, ...args: string[]): string {
  const path = join(workDir, `out-${fileCounter++}.pdf`);
  writeFileSync(path, pdf);
  return execFileSync(tool, [...args, path, ...(tool === "pdftotext" ? ["-"] : [])], { encoding: "utf8" });
}

async function pdfjsPages(pdf: Uint8Array) {
  const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
  const document = await pdfjs.getDocument({ data: pdf.slice(), isEvalSupported: false, verbosity: 0 }).promise;
  const pages: Array<{ view: number[]; items: Array<{ text: string; font: string }> }> = [];
  for (let number = 1; number <= document.numPages; number++) {
    const page = await document.getPage(number);
    const content = await page.getTextContent();
    await page.getOperatorList();
    const items = content.items
      .filter((item): item is typeof item & { str: string; fontName: string } => "str" in item && item.str.trim() !== "")
      .map((item) => ({ text: item.str, font: (page.commonObjs.get(item.fontName) as { name: string }).name }));
    pages.push({ view: page.view, items });
  }
  await document.destroy();
  return { numPages: document.numPages, pages };
}

const longParagraph = Array.from({ length: 40 }, (_, i) => `Kalimat nomor ${i} tentang sewa gedung kantor.`).join(" ");

async function reportDocx(): Promise<Uint8Array> {
  const body =
    p("Laporan Audit 2026", { style: "Heading1" }) +
    paragraph(run("Ringkasan: ", { bold: true }) + run("Łódź café €100 “kutipan” — 東京")) +
    p("Butir pertama", { list: 0 }) +
    p("Butir kedua", { list: 1 }) +
    table([
      [p("Akun"), p("Saldo")],
      [p("Kas"), p("1.000")],
    ]) +
    Array.from({ length: 12 }, () => p(longParagraph)).join("") +
    p("Penutup", { style: "Heading2" });
  return buildDocx({
    "word/document.xml": documentXml(body),
    "word/header1.xml": headerXml(p("PT Kelvor Rahasia")),
    "word/footer1.xml": footerXml(p("Halaman")),
  });
}

describe("converting a .docx report", async () => {
  const bytes = await reportDocx();
  const conversion: WordConversion = convertWordToPdf(bytes, "laporan.docx");

  it("answers the record the Word intake files", () => {
    expect(conversion).toMatchObject({ format: "docx", originalPreserved: true });
    expect(conversion.pageCount).toBeGreaterThan(1);
    expect(conversion.blocks.map((block) => block.type).slice(0, 5)).toEqual(["heading", "paragraph", "list-item", "list-item", "table"]);
    expect(conversion.plainText.split("\n").slice(0, 6)).toEqual([
      "PT Kelvor Rahasia",
      "Laporan Audit 2026",
      "Ringkasan: Łódź café €100 “kutipan” — 東京",
      "Butir pertama",
      "Butir kedua",
      "Akun\tSaldo",
    ]);
    expect(conversion.plainText.endsWith("Penutup\nHalaman")).toBe(true);
  });

  it("is a valid A4 PDF 1.4 for poppler with the page count the writer reports", () => {
    const info = poppler("pdfinfo", conversion.pdfBytes);
    expect(info).toMatch(new RegExp(`^Pages:\\s+${conversion.pageCount}$`, "m"));
    expect(info).toMatch(/^Page size:\s+595\.28 x 841\.89 pts \(A4\)$/m);
    expect(info).toMatch(/^PDF version:\s+1\.4$/m);
  });

  it("uses only the two standard fonts, unembedded, in WinAnsi encoding", () => {
    const fonts = poppler("pdffonts", conversion.pdfBytes)
      .split("\n")
      .slice(2)
      .filter((line) => line.trim() !== "")
      .map((line) => line.split(/\s+/).slice(0, 4).join(" "));
    expect(new Set(fonts)).toEqual(new Set(["Helvetica Type 1 WinAnsi", "Helvetica-Bold Type 1 WinAnsi"]));
  });

  it("gives its text back through pdftotext, with what WinAnsi cannot hold replaced", () => {
    const text = poppler("pdftotext", conversion.pdfBytes, "-enc", "UTF-8");
    const flat = text.replace(/\s+/g, " ");
    expect(flat).toContain("Laporan Audit 2026");
    expect(flat).toContain("Ringkasan: Lódz café €100 “kutipan” — ??");
    expect(flat).toContain("• Butir pertama");
    expect(flat).toContain("Kalimat nomor 39 tentang sewa gedung kantor.");
    expect(
      text
        .split("\f")
        .filter((page) => page.trim() !== "")
        .every((page) => page.includes("PT Kelvor Rahasia") && page.includes("Halaman")),
    ).toBe(true);
  });

  it("reads in pdf.js with headings and the table's first row in Helvetica-Bold", async () => {
    const { numPages, pages } = await pdfjsPages(conversion.pdfBytes);
    expect(numPages).toBe(conversion.pageCount);
    for (const page of pages) expect(page.view).toEqual([0, 0, 595.28, 841.89]);
    const fontOf = (text: string) => pages[0].items.find((item) => item.text.includes(text))?.font;
    expect(fontOf("Laporan Audit")).toBe("Helvetica-Bold");
    expect(fontOf("Ringkasan")).toBe("Helvetica-Bold");
    expect(fontOf("café")).toBe("Helvetica");
    expect(fontOf("Akun")).toBe("Helvetica-Bold");
    expect(fontOf("Kas")).toBe("Helvetica");
    expect(pages.at(-1)?.items.some((item) => item.text === "Penutup" && item.font === "Helvetica-Bold")).toBe(true);
  });
});

describe("converting a .doc file", () => {
  it("writes its paragraphs and table into a PDF that poppler reads", () => {
    const conversion = WordToPdfConverter.convert(
      simpleDoc("Surat Kuasa\rNama\x07Jabatan\x07\x07Budi\x07Direktur\x07\x07\r\u2022 Berlaku 2026\r"),
      "kuasa.doc",
    );
    expect(conversion).toMatchObject({
      format: "doc",
      pageCount: 1,
      plainText: "Surat Kuasa\nNama\tJabatan\nBudi\tDirektur\nBerlaku 2026",
    });
    const text = poppler("pdftotext", conversion.pdfBytes, "-enc", "UTF-8").replace(/\s+/g, " ");
    expect(text).toContain("Surat Kuasa");
    expect(text).toContain("Budi");
    expect(text).toContain("• Berlaku 2026");
  });
});

describe("choosing the reader by the first bytes", () => {
  it("ignores the file name's extension", async () => {
    const docx = await buildDocx({ "word/document.xml": documentXml(p("isi")) });
    expect(convertWordToPdf(docx, "named-wrongly.doc").format).toBe("docx");
    expect(convertWordToPdf(simpleDoc("isi"), "named-wrongly.docx").format).toBe("doc");
  });

  it("refuses a file of three bytes as too short and four unknown bytes as an unsupported header", () => {
    expect(() => convertWordToPdf(Uint8Array.from([0x50, 0x4b, 0x03]), "a.docx")).toThrow(
      new Error('Cannot convert "a.docx": file is too short to be a valid .docx or .doc document'),
    );
    expect(() => convertWordToPdf(new TextEncoder().encode("%PDF"), "b.doc")).toThrow(
      new Error('Unsupported Word file header for "b.doc": expected PKZIP (.docx) or OLE2 Compound File (.doc)'),
    );
  });

  it("passes a reader's error on unchanged", async () => {
    // A cut file has lost its directory, and the local-header scan stops at the cut entry.
    const truncated = (await reportDocx()).subarray(0, 400);
    expect(() => convertWordToPdf(truncated, "cut.docx")).toThrow(new Error("Missing word/document.xml entry in .docx archive"));
    expect(() => convertWordToPdf(simpleDoc("x", { encrypted: true }), "locked.doc")).toThrow(
      new Error("Encrypted .doc files are not supported"),
    );
    const bomb = await buildZip([{ name: "word/document.xml", method: 8, payload: deflateRawSync(new Uint8Array(64 * 1024 * 1024 + 1)) }]);
    const roomier = new WorkBudget({ ...WORK_BOUND, contentBytes: 128 * 1024 * 1024 });
    expect(() => convertWordToPdf(bomb, "bomb.docx", roomier)).toThrow(new Error("Decompressed ZIP entry exceeds maximum allowed size"));
    // With the conversion's own bound, which lies below the entry's limit, the bound stops it first.
    expect(() => convertWordToPdf(bomb, "bomb.docx")).toThrow(new WorkBoundError("contentBytes"));
    const spreadsheet = await buildZip([{ name: "xl/workbook.xml", data: "<workbook/>" }]);
    expect(() => convertWordToPdf(spreadsheet, "sheet.docx")).toThrow(new Error("Missing word/document.xml entry in .docx archive"));
  });
});

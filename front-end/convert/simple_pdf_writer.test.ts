import { describe, expect, it } from "vitest";
import { writeSimplePdf } from "./simple_pdf_writer";
import { inspectPdf } from "./testing/pdf_inspect";
import { estimateWidth } from "./win_ansi";
import type { DocBlock, ParsedWordDocument, TableCell } from "./word_document";

function doc(blocks: DocBlock[], headers: string[] = [], footers: string[] = []): ParsedWordDocument {
  return { format: "docx", blocks, plainText: "", headers, footers };
}

const para = (text: string): DocBlock => ({ type: "paragraph", text, runs: [{ text, bold: false }] });
const cell = (text: string): TableCell => ({ text, runs: text ? [{ text, bold: false }] : [] });
const pages = (document: ParsedWordDocument) =>
  inspectPdf(writeSimplePdf(document).pdfBytes).pageContents.map((content) => content.split("\n"));

describe("the file layout", () => {
  it("writes a document without blocks as one page with an empty content stream", () => {
    const { pdfBytes, pageCount } = writeSimplePdf(doc([]));
    const pdf = inspectPdf(pdfBytes);
    expect(pageCount).toBe(1);
    expect([...pdfBytes.subarray(0, 15)]).toEqual([...new TextEncoder().encode("%PDF-1.4\n"), 0x25, 0xe2, 0xe3, 0xcf, 0xd3, 0x0a]);
    expect(Object.fromEntries(pdf.objects)).toEqual({
      1: "<< /Type /Catalog /Pages 2 0 R >>",
      2: "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
      3: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      4: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
      5: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>",
      6: "<< /Length 0 >>\nstream\n\nendstream",
    });
    expect(pdf.text.endsWith("trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + pdf.startxref + "\n%%EOF")).toBe(true);
  });

  it("records every object's offset in the cross-reference table and points startxref at it", () => {
    const { pdfBytes, pageCount } = writeSimplePdf(doc(Array.from({ length: 120 }, (_, i) => para(`Paragraf ${i} (é)`))));
    const pdf = inspectPdf(pdfBytes);
    expect(pageCount).toBe(4);
    expect(pdf.objects.get(2)).toBe("<< /Type /Pages /Kids [5 0 R 7 0 R 9 0 R 11 0 R] /Count 4 >>");
    expect(pdf.xrefOffsets).toEqual([...pdf.offsets.values()]);
    expect(pdf.xrefOffsets.length).toBe(4 + 2 * pageCount);
    expect(pdf.text.slice(pdf.startxref, pdf.startxref + 5)).toBe("xref\n");
  });
});

describe("laying out blocks", () => {
  it("draws a page's first plain paragraph line at the top margin", () => {
    expect(pages(doc([para("Hello (world) \\")]))[0]).toEqual(["BT /F1 11.00 Tf 54.00 778.87 Td (Hello \\(world\\) \\\\) Tj ET"]);
  });

  it("advances along the line by each segment's estimated width, bold in /F2", () => {
    const block: DocBlock = {
      type: "paragraph",
      text: "Bold plain",
      runs: [
        { text: "Bold ", bold: true },
        { text: "plain", bold: false },
      ],
    };
    const x = (54 + estimateWidth("Bold", 11, true) + estimateWidth(" ", 11, true)).toFixed(2);
    expect(pages(doc([block]))[0]).toEqual([
      "BT /F2 11.00 Tf 54.00 778.87 Td (Bold ) Tj ET",
      `BT /F1 11.00 Tf ${x} 778.87 Td (plain) Tj ET`,
    ]);
  });

  it("moves a heading that has no room for its space before to the next page, without that space", () => {
    // 33 one-line paragraphs leave the cursor at 78.39: room for the step of 24, not for 10 + 24.
    const blocks: DocBlock[] = [
      { type: "heading", level: 1, text: "First", runs: [] },
      ...Array.from({ length: 32 }, () => para("x")),
      { type: "heading", level: 1, text: "Title", runs: [{ text: "Title", bold: false }] },
    ];
    const [first, second] = pages(doc(blocks));
    expect(first[0]).toBe("BT /F2 18.00 Tf 54.00 773.13 Td (First) Tj ET");
    expect(first.length).toBe(33);
    expect(second).toEqual(["BT /F2 18.00 Tf 54.00 773.13 Td (Title) Tj ET"]);
  });

  it("keeps the space before a heading below other content", () => {
    const [page] = pages(doc([para("x"), { type: "heading", level: 2, text: "Sub", runs: [{ text: "Sub", bold: true }] }]));
    // 787.89 - 21.5 - 8 = 758.39, baseline 758.39 - 14 * 0.82.
    expect(page[1]).toBe("BT /F2 14.00 Tf 54.00 746.91 Td (Sub) Tj ET");
  });

  it("indents list items by level, at most four levels, with a WinAnsi bullet on the first line", () => {
    const item = (level: number, text: string): DocBlock => ({ type: "list-item", level, text, runs: [{ text, bold: false }] });
    const [page] = pages(doc([item(1, "one"), item(9, "deep")]));
    expect(page).toEqual([
      "BT /F1 11.00 Tf 72.00 778.87 Td (\\225) Tj ET",
      "BT /F1 11.00 Tf 86.00 778.87 Td (one) Tj ET",
      "BT /F1 11.00 Tf 126.00 759.37 Td (\\225) Tj ET",
      "BT /F1 11.00 Tf 140.00 759.37 Td (deep) Tj ET",
    ]);
  });

  it("draws a three-column row as equal columns with text 5 points inside each", () => {
    const [page] = pages(doc([{ type: "table", rows: [[cell("a"), cell("b"), cell("c")]] }]));
    expect(page).toEqual([
      "q 0.55 w 0.35 0.38 0.42 RG",
      "54.00 766.89 162.43 21.00 re S",
      "216.43 766.89 162.43 21.00 re S",
      "378.85 766.89 162.43 21.00 re S",
      "Q",
      "BT /F1 9.50 Tf 59.00 776.10 Td (a) Tj ET",
      "BT /F1 9.50 Tf 221.43 776.10 Td (b) Tj ET",
      "BT /F1 9.50 Tf 383.85 776.10 Td (c) Tj ET",
    ]);
  });

  it("fills and bolds the first row of a longer table and counts missing cells as empty", () => {
    const [page] = pages(doc([para("x"), { type: "table", rows: [[cell("Nama"), cell("Nilai")], [cell("A")]] }]));
    // The cursor after the paragraph is 766.39; the table's 4 points before put the row top at 762.39.
    expect(page.slice(1)).toEqual([
      "q 0.55 w 0.35 0.38 0.42 RG",
      "0.94 0.95 0.97 rg 54.00 741.39 487.28 21.00 re f",
      "54.00 741.39 243.64 21.00 re S",
      "297.64 741.39 243.64 21.00 re S",
      "Q",
      "BT /F2 9.50 Tf 59.00 750.60 Td (Nama) Tj ET",
      "BT /F2 9.50 Tf 302.64 750.60 Td (Nilai) Tj ET",
      "q 0.55 w 0.35 0.38 0.42 RG",
      "54.00 720.39 243.64 21.00 re S",
      "297.64 720.39 243.64 21.00 re S",
      "Q",
      "BT /F1 9.50 Tf 59.00 729.60 Td (A) Tj ET",
    ]);
  });

  it("shows at most 55 lines of a tall cell", () => {
    const tall = Array.from({ length: 70 }, (_, i) => `line ${i}`).join("\n");
    const [page] = pages(doc([{ type: "table", rows: [[cell(tall), cell("short")]] }]));
    expect(page.filter((line) => line.startsWith("BT /F1 9.50 Tf 59.00"))).toHaveLength(55);
    expect(page).toContain(`54.00 ${(787.89 - 723).toFixed(2)} 243.64 723.00 re S`);
  });

  it("moves a row that does not fit to the next page", () => {
    const blocks: DocBlock[] = [...Array.from({ length: 34 }, () => para("x")), { type: "table", rows: [[cell("a\nb\nc")]] }];
    const [first, second] = pages(doc(blocks));
    expect(first.every((line) => line.startsWith("BT /F1 11.00"))).toBe(true);
    expect(second[1]).toBe(`54.00 ${(787.89 - 47).toFixed(2)} 487.28 47.00 re S`);
  });
});

describe("headers and footers", () => {
  it("repeats only the first line of a long header, and the footer, on every page", () => {
    const header = Array.from({ length: 60 }, (_, i) => `kata${i}`).join(" ");
    const contents = pages(
      doc(
        Array.from({ length: 40 }, () => para("x")),
        [header, " second  part "],
        ["Rahasia", "Hal"],
      ),
    );
    expect(contents).toHaveLength(2);
    for (const page of contents) {
      const headerLines = page.filter((line) => / 807\.89 Td /.test(line));
      expect(headerLines).toHaveLength(1);
      expect(headerLines[0]).toMatch(/^BT \/F1 8\.50 Tf 54\.00 807\.89 Td \(kata0 kata1 .* kata\d+ ?\) Tj ET$/);
      expect(headerLines[0]).not.toContain("second");
      expect(page[page.length - 1]).toBe("BT /F1 8.50 Tf 54.00 30.00 Td (Rahasia | Hal) Tj ET");
    }
  });
});

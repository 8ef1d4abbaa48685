import { describe, expect, it } from "vitest";
import { readDocx } from "./docx_reader";
import { buildDocx, docxOfBody, documentXml, footerXml, headerXml, p, paragraph, run, table } from "./testing/docx_fixture";
import { buildZip } from "./testing/zip_writer";
import type { DocBlock } from "./word_document";

async function blocksOf(body: string): Promise<DocBlock[]> {
  return readDocx(await docxOfBody(body)).blocks;
}

describe("headings, list items and paragraphs", () => {
  const cases: Array<[string, string, Partial<DocBlock>]> = [
    ["Heading2 with outline level 0 is a level-2 heading", p("A", { style: "Heading2", outline: 0 }), { type: "heading", level: 2 }],
    ["heading 1 with a blank is level 1", p("A", { style: " heading 1 " }), { type: "heading", level: 1 }],
    ["Judul 5 is level 3", p("A", { style: "Judul 5" }), { type: "heading", level: 3 }],
    ["Title is level 1", p("A", { style: "title" }), { type: "heading", level: 1 }],
    ["Subtitle is level 2", p("A", { style: "Subtitle" }), { type: "heading", level: 2 }],
    ["Normal with outline level 1 is level 2", p("A", { style: "Normal", outline: 1 }), { type: "heading", level: 2 }],
    ["outline level 3 is no heading", p("A", { outline: 3 }), { type: "paragraph" }],
    ["Heading10 is no heading", p("A", { style: "Heading10" }), { type: "paragraph" }],
    ["ListParagraph without numbering is a paragraph", p("A", { style: "ListParagraph" }), { type: "paragraph" }],
    ["numbering gives a list item at its level", p("A", { list: 2 }), { type: "list-item", level: 2 }],
    ["a negative list level counts as 0", p("A", { list: -1 }), { type: "list-item", level: 0 }],
    ["a list level that is not a number counts as 0", p("A", { list: "x" }), { type: "list-item", level: 0 }],
  ];
  it.each(cases)("%s", async (_, body, expected) => {
    const [block] = await blocksOf(body);
    expect(block).toMatchObject(expected);
  });

  it("sets every heading run bold and keeps the text", async () => {
    const [heading] = await blocksOf(paragraph(run("Bab ") + run("Satu", { bold: true }), { style: "Heading1" }));
    expect(heading).toEqual({
      type: "heading",
      level: 1,
      text: "Bab Satu",
      runs: [
        { text: "Bab ", bold: true },
        { text: "Satu", bold: true },
      ],
    });
  });

  it("gives no block for a paragraph of spaces or of a page break only", async () => {
    expect(await blocksOf(p("   ") + paragraph('<w:r><w:br w:type="page"/></w:r>') + paragraph(""))).toEqual([]);
  });
});

describe("runs and bold", () => {
  it("takes bold from the run, falling back to the paragraph mark", async () => {
    const body = paragraph(run("off ", { bold: "false" }) + run("inherits") + run(" on", { bold: "1" }), { markBold: true });
    expect((await blocksOf(body))[0]).toEqual({
      type: "paragraph",
      text: "off inherits on",
      runs: [
        { text: "off ", bold: false },
        { text: "inherits on", bold: true },
      ],
    });
  });

  const onOff: Array<[string, boolean]> = [
    ['<w:b w:val=""/>', true],
    ["<w:b/>", true],
    ['<w:b w:val=" OFF "/>', false],
    ['<w:b w:val="none"/>', false],
    ['<w:b w:val="0"/>', false],
    ['<w:b w:val="yes"/>', true],
    ['<w:bCs w:val="true"/>', true],
    ["<w:i/>", false],
  ];
  it.each(onOff)("run property %s gives bold %s", async (property, bold) => {
    const [block] = await blocksOf(`<w:p><w:r><w:rPr>${property}</w:rPr><w:t>x</w:t></w:r></w:p>`);
    expect(block).toMatchObject({ runs: [{ text: "x", bold }] });
  });

  it("reads tabs, breaks, hyperlinks, insertions, fields and content controls, and skips deletions", async () => {
    const body =
      "<w:p>" +
      "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:instrText>PAGE</w:instrText><w:cr/></w:r>" +
      '<w:hyperlink r:id="1"><w:r><w:t>link</w:t></w:r></w:hyperlink>' +
      "<w:ins><w:r><w:t>+ins</w:t></w:r></w:ins>" +
      "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>" +
      '<w:fldSimple w:instr="DATE"><w:r><w:t>+field</w:t></w:r></w:fldSimple>' +
      "<w:sdt><w:sdtContent><w:r><w:t>+sdt</w:t></w:r></w:sdtContent></w:sdt>" +
      "<w:smartTag><w:r><w:t>+tag</w:t></w:r></w:smartTag>" +
      "<w:tab/><w:r><w:drawing><w:t>in drawing</w:t></w:drawing></w:r>" +
      "</w:p>";
    const [block] = await blocksOf(body);
    expect(block).toMatchObject({ text: "a\tb\n\nlink+ins+field+sdt+tag\t" });
  });

  it("decodes entities and keeps unicode text", async () => {
    const [block] = await blocksOf(paragraph("<w:r><w:t>Łódź &amp; 東京 &#x1F600; &nbsp;</w:t></w:r>"));
    expect(block).toMatchObject({ text: "Łódź & 東京 😀 &nbsp;" });
  });
});

describe("tables", () => {
  it("joins a cell's paragraphs with line feeds and puts each row on one plain-text line", async () => {
    const doc = readDocx(
      await docxOfBody(
        table([
          [p("Nama"), p("Jumlah")],
          [p("a") + p("b"), paragraph(run("10", { bold: true }))],
          [p(" "), ""],
        ]),
      ),
    );
    expect(doc.blocks).toEqual([
      {
        type: "table",
        rows: [
          [
            { text: "Nama", runs: [{ text: "Nama", bold: false }] },
            { text: "Jumlah", runs: [{ text: "Jumlah", bold: false }] },
          ],
          [
            { text: "a\nb", runs: [{ text: "a\nb", bold: false }] },
            { text: "10", runs: [{ text: "10", bold: true }] },
          ],
          [
            { text: "", runs: [] },
            { text: "", runs: [] },
          ],
        ],
      },
    ]);
    expect(doc.plainText).toBe("Nama\tJumlah\na b\t10");
  });

  it("puts a nested table's paragraphs into the outer cell and drops rows without cells", async () => {
    const inner = table([[p("x")], [p("y")]]);
    const [block] = await blocksOf(`<w:tbl><w:tr><w:tc>${p("outer")}${inner}</w:tc></w:tr><w:tr><w:trPr/></w:tr></w:tbl>`);
    expect(block).toEqual({ type: "table", rows: [[{ text: "outer\nx\ny", runs: [{ text: "outer\nx\ny", bold: false }] }]] });
  });

  it("gives no block for a table without rows", async () => {
    expect(await blocksOf("<w:tbl><w:tblPr/></w:tbl>" + p("after"))).toMatchObject([{ type: "paragraph", text: "after" }]);
  });
});

describe("walking the document", () => {
  it("reads content controls and insertions at body level and skips text boxes and section properties", async () => {
    const body =
      "<w:sdt><w:sdtContent>" +
      p("in control") +
      "</w:sdtContent></w:sdt>" +
      "<w:ins>" +
      p("inserted") +
      "</w:ins>" +
      '<w:bookmarkStart w:id="0"/>' +
      "<w:txbxContent>" +
      p("text box") +
      "</w:txbxContent>" +
      p("last");
    expect((await blocksOf(body)).map((block) => (block.type === "table" ? "" : block.text))).toEqual(["in control", "inserted", "last"]);
  });

  it("keeps what a damaged document.xml still holds", async () => {
    const zip = await buildDocx({ "word/document.xml": documentXml(p("kept") + p("also")).slice(0, -40) + "<w:p><w:r><w:t>cut" });
    expect(readDocx(zip).blocks.map((block) => (block.type === "table" ? "" : block.text))).toEqual(["kept", "also"]);
  });
});

describe("headers, footers and the plain text", () => {
  it("sorts the parts by name as text, trims them and skips blank ones", async () => {
    const zip = await buildDocx({
      "word/document.xml": documentXml(p("Isi") + p("\tindented")),
      "word/header2.xml": headerXml(p("  Second  ")),
      "word/header10.xml": headerXml(p("Tenth") + p("line")),
      "word/header1.xml": headerXml(p("   ")),
      "word/footer1.xml": footerXml(table([[p("Hal"), p("1")]])),
    });
    const doc = readDocx(zip);
    expect(doc.headers).toEqual(["Tenth\nline", "Second"]);
    expect(doc.footers).toEqual(["Hal\t1"]);
    expect(doc.plainText).toBe("Tenth\nline\nSecond\nIsi\n\tindented\nHal\t1");
    expect(doc.format).toBe("docx");
  });

  it("refuses a container without the document part", async () => {
    const zip = await buildZip([{ name: "word/header1.xml", data: headerXml(p("h")) }]);
    expect(() => readDocx(zip)).toThrow(new Error("Missing word/document.xml entry in .docx archive"));
  });

  it("reads a stored (uncompressed) .docx the same as a deflated one", async () => {
    const body = p("Judul", { style: "Heading1" }) + p("isi");
    expect(readDocx(await docxOfBody(body, 0))).toEqual(readDocx(await docxOfBody(body, 8)));
  });
});

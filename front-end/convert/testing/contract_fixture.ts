// A long contract written the way Word writes one: revision ids on every paragraph and run, full
// run properties, justified numbered clauses, a schedule table every few pages, a header and a
// footer. It stands for the largest real documents the bound must leave untouched.

import { escapeXml, footerXml, headerXml } from "./docx_fixture";
import { buildZip } from "./zip_writer";

const NAMESPACES =
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const WORDS = (
  "pihak pertama dan pihak kedua sepakat bahwa sewa gedung kantor berlaku sejak tanggal penandatanganan " +
  "perjanjian ini dengan ketentuan pembayaran dilakukan setiap bulan melalui rekening bank yang ditunjuk oleh pemilik " +
  "termasuk pajak dan biaya pemeliharaan yang wajib ditanggung penyewa selama masa berlaku"
).split(" ");

function rsid(n: number): string {
  return (0x00a10000 + (n % 0xffff)).toString(16).toUpperCase().padStart(8, "0");
}

const RUN_PROPERTIES =
  '<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="id-ID"/></w:rPr>';

function sentence(seed: number, words: number): string {
  const out: string[] = [];
  for (let i = 0; i < words; i++) out.push(WORDS[(seed * 7 + i * 3) % WORDS.length]);
  return out.join(" ");
}

function wordRun(text: string, n: number, bold = false): string {
  const properties = bold ? RUN_PROPERTIES.replace("<w:rPr>", "<w:rPr><w:b/><w:bCs/>") : RUN_PROPERTIES;
  return `<w:r w:rsidRPr="${rsid(n)}">${properties}<w:t xml:space="preserve">${escapeXml(text)}</w:t></w:r>`;
}

function clause(page: number, index: number): string {
  const n = page * 10 + index;
  const runs = [
    wordRun(`${page}.${index + 1} `, n, true),
    wordRun(sentence(n, 28) + ", ", n + 1),
    wordRun(sentence(n + 5, 26) + ". ", n + 2),
    wordRun(sentence(n + 9, 24) + ".", n + 3),
  ];
  return (
    `<w:p w:rsidR="${rsid(n)}" w:rsidRDefault="${rsid(n + 1)}" w:rsidP="${rsid(n + 2)}"><w:pPr><w:spacing w:after="120" w:line="276" w:lineRule="auto"/>` +
    `<w:ind w:left="426" w:hanging="426"/><w:jc w:val="both"/>${RUN_PROPERTIES}</w:pPr>${runs.join("")}</w:p>`
  );
}

function heading(page: number): string {
  return `<w:p w:rsidR="${rsid(page)}"><w:pPr><w:pStyle w:val="Heading2"/></w:pPr>${wordRun(`Pasal ${page}: Ketentuan sewa bagian ${page}`, page)}</w:p>`;
}

function schedule(page: number): string {
  const cell = (text: string, n: number) =>
    `<w:tc><w:tcPr><w:tcW w:w="2254" w:type="dxa"/><w:tcBorders><w:top w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/></w:tcBorders></w:tcPr>` +
    `<w:p w:rsidR="${rsid(n)}"><w:pPr><w:spacing w:after="0"/></w:pPr>${wordRun(text, n)}</w:p></w:tc>`;
  const rows = Array.from(
    { length: 6 },
    (_, r) =>
      `<w:tr w:rsidR="${rsid(page + r)}"><w:trPr><w:trHeight w:val="340"/></w:trPr>${Array.from({ length: 4 }, (_, c) => cell(r === 0 ? `Kolom ${c + 1}` : `Rp ${page * 1000 + r * 10 + c}`, page + r + c)).join("")}</w:tr>`,
  ).join("");
  return `<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="2254"/></w:tblGrid>${rows}</w:tbl>`;
}

/** The document part of a contract of about `pages` pages. */
export function contractDocumentXml(pages: number): string {
  const body: string[] = [];
  for (let page = 1; page <= pages; page++) {
    body.push(heading(page));
    for (let index = 0; index < 5; index++) body.push(clause(page, index));
    if (page % 5 === 0) body.push(schedule(page));
  }
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document ${NAMESPACES}><w:body>${body.join("")}<w:sectPr><w:headerReference w:type="default" r:id="rId1"/><w:footerReference w:type="default" r:id="rId2"/><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>`;
}

const CONTENT_TYPES =
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
  '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>' +
  '<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/></Types>';
const RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const PACKAGE_RELS =
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  `<Relationship Id="rId1" Type="${RELATIONSHIPS}/officeDocument" Target="word/document.xml"/></Relationships>`;
const DOCUMENT_RELS =
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  `<Relationship Id="rId1" Type="${RELATIONSHIPS}/header" Target="header1.xml"/><Relationship Id="rId2" Type="${RELATIONSHIPS}/footer" Target="footer1.xml"/></Relationships>`;

/** A whole package, with the content types and relationships other readers need. */
export function contractDocx(pages: number): Promise<Uint8Array> {
  return buildZip([
    { name: "[Content_Types].xml", data: CONTENT_TYPES, method: 8 },
    { name: "_rels/.rels", data: PACKAGE_RELS, method: 8 },
    { name: "word/document.xml", data: contractDocumentXml(pages), method: 8 },
    { name: "word/_rels/document.xml.rels", data: DOCUMENT_RELS, method: 8 },
    { name: "word/header1.xml", data: headerXml(`<w:p>${wordRun("PERJANJIAN SEWA GEDUNG KANTOR", 1)}</w:p>`), method: 8 },
    { name: "word/footer1.xml", data: footerXml(`<w:p>${wordRun("Paraf para pihak", 2)}</w:p>`), method: 8 },
  ]);
}

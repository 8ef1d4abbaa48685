// WordprocessingML snippets and whole .docx files for the reader and converter tests.

import { buildZip, type ZipEntryInput } from "./zip_writer";

const NAMESPACES = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

export function escapeXml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export interface RunOptions {
  bold?: boolean | string;
}

export function run(text: string, options: RunOptions = {}): string {
  const bold =
    options.bold === undefined
      ? ""
      : options.bold === true
        ? "<w:rPr><w:b/></w:rPr>"
        : options.bold === false
          ? ""
          : `<w:rPr><w:b w:val="${options.bold}"/></w:rPr>`;
  return `<w:r>${bold}<w:t xml:space="preserve">${escapeXml(text)}</w:t></w:r>`;
}

export interface ParagraphOptions {
  style?: string;
  outline?: number;
  list?: number | string;
  markBold?: boolean;
}

export function paragraph(content: string, options: ParagraphOptions = {}): string {
  const properties = [
    options.style !== undefined ? `<w:pStyle w:val="${options.style}"/>` : "",
    options.list !== undefined ? `<w:numPr><w:ilvl w:val="${options.list}"/><w:numId w:val="1"/></w:numPr>` : "",
    options.outline !== undefined ? `<w:outlineLvl w:val="${options.outline}"/>` : "",
    options.markBold ? "<w:rPr><w:b/></w:rPr>" : "",
  ].join("");
  return `<w:p>${properties ? `<w:pPr>${properties}</w:pPr>` : ""}${content}</w:p>`;
}

/** A paragraph of one plain run. */
export function p(text: string, options: ParagraphOptions = {}): string {
  return paragraph(run(text), options);
}

export function table(rows: string[][]): string {
  return `<w:tbl><w:tblPr/>${rows.map((cells) => `<w:tr>${cells.map((cell) => `<w:tc><w:tcPr/>${cell}</w:tc>`).join("")}</w:tr>`).join("")}</w:tbl>`;
}

export function documentXml(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document ${NAMESPACES}><w:body>${body}<w:sectPr/></w:body></w:document>`;
}

export function headerXml(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8"?><w:hdr ${NAMESPACES}>${body}</w:hdr>`;
}

export function footerXml(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8"?><w:ftr ${NAMESPACES}>${body}</w:ftr>`;
}

/** A .docx with the usual package parts around the given text parts. */
export async function buildDocx(parts: Record<string, string | Uint8Array>, method = 8): Promise<Uint8Array> {
  const entries: ZipEntryInput[] = [
    { name: "[Content_Types].xml", data: '<?xml version="1.0"?><Types/>', method },
    { name: "_rels/.rels", data: '<?xml version="1.0"?><Relationships/>', method },
    ...Object.entries(parts).map(([name, data]) => ({ name, data, method })),
    { name: "word/styles.xml", data: '<?xml version="1.0"?><w:styles/>', method },
  ];
  return buildZip(entries);
}

export async function docxOfBody(body: string, method = 8): Promise<Uint8Array> {
  return buildDocx({ "word/document.xml": documentXml(body) }, method);
}

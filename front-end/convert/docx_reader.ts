// .docx: the container's text parts turned into blocks. Bold comes only from direct formatting.

import { DOCUMENT_PART, isFooterPart, isHeaderPart, readDocxParts } from "./docx_zip_reader";
import { parseXml, type XmlElement, type XmlNode } from "./lenient_xml_parser";
import { decodeUtf8, wellFormed } from "./text_decoders";
import { WorkBudget } from "./work_bound";
import { assemblePlainText, type DocBlock, type ParsedWordDocument, type TableCell, type TextRun } from "./word_document";

const PART_CONTAINERS = new Set(["body", "document", "hdr", "ftr", "sdt", "sdtContent", "ins"]);
const RUN_CONTAINERS = new Set(["hyperlink", "ins", "smartTag", "fldSimple", "sdt", "sdtContent"]);
const CELL_CONTAINERS = new Set(["sdt", "sdtContent", "ins", "tbl", "tr", "tc"]);
const OFF_VALUES = new Set(["0", "false", "off", "none"]);
const HEADING_STYLE = /^(?:heading|judul)\s*([1-9])$/i;

function isElement(node: XmlNode): node is XmlElement {
  return node.kind === "element";
}

function childElements(node: XmlElement): XmlElement[] {
  return node.children.filter(isElement);
}

function firstChild(node: XmlElement | undefined, localName: string): XmlElement | undefined {
  return node?.children.find((child): child is XmlElement => isElement(child) && child.localName === localName);
}

/**
 * The node's child elements in order, with every container replaced by its own children.
 * Iterative, so a deeply nested part cannot exhaust the call stack.
 */
function flattenContainers(node: XmlElement, containers: ReadonlySet<string>): XmlElement[] {
  const found: XmlElement[] = [];
  const pending: XmlNode[] = node.children.slice().reverse();
  while (pending.length > 0) {
    const next = pending.pop() as XmlNode;
    if (!isElement(next)) continue;
    if (!containers.has(next.localName)) {
      found.push(next);
      continue;
    }
    for (let i = next.children.length - 1; i >= 0; i--) pending.push(next.children[i]);
  }
  return found;
}

function allText(node: XmlElement): string {
  const parts: string[] = [];
  const pending: XmlNode[] = [node];
  while (pending.length > 0) {
    const next = pending.pop() as XmlNode;
    if (!isElement(next)) {
      parts.push(next.value);
      continue;
    }
    for (let i = next.children.length - 1; i >= 0; i--) pending.push(next.children[i]);
  }
  return parts.join("");
}

function isOn(property: XmlElement | undefined): boolean {
  if (!property) return false;
  const value = property.attrs["val"];
  if (value === undefined || value === "") return true;
  return !OFF_VALUES.has(value.trim().toLowerCase());
}

function boldProperty(runProperties: XmlElement | undefined): XmlElement | undefined {
  return firstChild(runProperties, "b") ?? firstChild(runProperties, "bCs");
}

function runText(run: XmlElement): string {
  let text = "";
  for (const child of childElements(run)) {
    if (child.localName === "t") text += allText(child);
    else if (child.localName === "tab") text += "\t";
    else if (child.localName === "br" || child.localName === "cr") text += "\n";
  }
  // A character reference or a UTF-8 form may spell half a surrogate pair.
  return wellFormed(text);
}

function collectRuns(paragraph: XmlElement, paragraphBold: boolean): TextRun[] {
  const runs: TextRun[] = [];
  for (const child of flattenContainers(paragraph, RUN_CONTAINERS)) {
    if (child.localName === "r") {
      const property = boldProperty(firstChild(child, "rPr"));
      const text = runText(child);
      if (text !== "") runs.push({ text, bold: property ? isOn(property) : paragraphBold });
    } else if (child.localName === "tab") {
      runs.push({ text: "\t", bold: paragraphBold });
    } else if (child.localName === "br" || child.localName === "cr") {
      runs.push({ text: "\n", bold: paragraphBold });
    }
  }
  return runs;
}

export function mergeRuns(runs: readonly TextRun[]): TextRun[] {
  const merged: TextRun[] = [];
  for (const run of runs) {
    if (run.text === "") continue;
    const last = merged[merged.length - 1];
    if (last && last.bold === run.bold) last.text += run.text;
    else merged.push({ text: run.text, bold: run.bold });
  }
  return merged;
}

function integerValue(node: XmlElement | undefined): number {
  const value = node?.attrs["val"];
  return value === undefined ? Number.NaN : Number.parseInt(value.trim(), 10);
}

function headingLevel(paragraphProperties: XmlElement | undefined): 1 | 2 | 3 | null {
  const style = firstChild(paragraphProperties, "pStyle")?.attrs["val"]?.trim();
  if (style !== undefined) {
    const numbered = HEADING_STYLE.exec(style);
    if (numbered) return numbered[1] === "1" ? 1 : numbered[1] === "2" ? 2 : 3;
    if (style.toLowerCase() === "title") return 1;
    if (style.toLowerCase() === "subtitle") return 2;
  }
  const outline = integerValue(firstChild(paragraphProperties, "outlineLvl"));
  return outline === 0 ? 1 : outline === 1 ? 2 : outline === 2 ? 3 : null;
}

function paragraphBlock(paragraph: XmlElement): DocBlock | null {
  const properties = firstChild(paragraph, "pPr");
  const paragraphBold = isOn(boldProperty(firstChild(properties, "rPr")));
  const runs = mergeRuns(collectRuns(paragraph, paragraphBold));
  const text = runs.map((run) => run.text).join("");
  if (text.trim() === "") return null;
  const level = headingLevel(properties);
  if (level !== null) return { type: "heading", level, text, runs: runs.map((run) => ({ text: run.text, bold: true })) };
  const numbering = firstChild(properties, "numPr");
  if (numbering) {
    const listLevel = integerValue(firstChild(numbering, "ilvl"));
    return { type: "list-item", level: Number.isNaN(listLevel) || listLevel < 0 ? 0 : listLevel, text, runs };
  }
  return { type: "paragraph", text, runs };
}

function tableCell(cell: XmlElement): TableCell {
  const texts: string[] = [];
  const runs: TextRun[] = [];
  for (const paragraph of flattenContainers(cell, CELL_CONTAINERS)) {
    if (paragraph.localName !== "p") continue;
    const block = paragraphBlock(paragraph);
    if (!block || block.type === "table") continue;
    if (texts.length > 0) runs.push({ text: "\n", bold: false });
    texts.push(block.text);
    for (const run of block.runs) runs.push(run);
  }
  return { text: texts.join("\n"), runs: mergeRuns(runs) };
}

function tableBlock(table: XmlElement): DocBlock | null {
  const rows: TableCell[][] = [];
  for (const row of childElements(table)) {
    if (row.localName !== "tr") continue;
    const cells = childElements(row)
      .filter((cell) => cell.localName === "tc")
      .map(tableCell);
    if (cells.length > 0) rows.push(cells);
  }
  return rows.length > 0 ? { type: "table", rows } : null;
}

export function blocksOfPart(root: XmlElement): DocBlock[] {
  const blocks: DocBlock[] = [];
  for (const child of flattenContainers(root, PART_CONTAINERS)) {
    const block = child.localName === "p" ? paragraphBlock(child) : child.localName === "tbl" ? tableBlock(child) : null;
    if (block) blocks.push(block);
  }
  return blocks;
}

function partBlocks(bytes: Uint8Array, budget: WorkBudget): DocBlock[] {
  return blocksOfPart(parseXml(decodeUtf8(bytes), budget));
}

function sideTexts(parts: Map<string, Uint8Array>, isSide: (name: string) => boolean, budget: WorkBudget): string[] {
  const names = [...parts.keys()].filter(isSide).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const texts: string[] = [];
  for (const name of names) {
    const text = assemblePlainText(partBlocks(parts.get(name) as Uint8Array, budget), [], []).trim();
    if (text !== "") texts.push(text);
  }
  return texts;
}

export function readDocx(bytes: Uint8Array, budget: WorkBudget = new WorkBudget()): ParsedWordDocument {
  const parts = readDocxParts(bytes, budget);
  const document = parts.get(DOCUMENT_PART);
  if (!document) throw new Error("Missing word/document.xml entry in .docx archive");
  const blocks = partBlocks(document, budget);
  const headers = sideTexts(parts, isHeaderPart, budget);
  const footers = sideTexts(parts, isFooterPart, budget);
  const plainText = assemblePlainText(blocks, headers, footers);
  budget.checkText(plainText.length);
  return { format: "docx", blocks, plainText, headers, footers };
}

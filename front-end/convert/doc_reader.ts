// .doc (Word 97 to 2003, with a fallback for earlier files): the text of the WordDocument stream
// found through the piece table, cut into paragraphs, list items and tables. Every run is plain.

import { readCompoundFile, type CompoundFile } from "./compound_file_reader";
import { u16, u32 } from "./little_endian";
import { decodeUtf16le, decodeWindows1252, wellFormed } from "./text_decoders";
import { WorkBudget } from "./work_bound";
import { assemblePlainText, type DocBlock, type ParsedWordDocument, type TableCell } from "./word_document";

const WORD_97 = 0xa5ec;
const WORD_6 = 0xa5dc;
const ENCRYPTED = 0x0100;
const TABLE_1 = 0x0200;

export interface DocTexts {
  body: string;
  headerText: string;
}

export function looksLikeUtf16(bytes: Uint8Array): boolean {
  if (bytes.length < 4 || bytes.length % 2 !== 0) return false;
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return true;
  const units = Math.min(64, bytes.length / 2);
  let plain = 0;
  for (let i = 0; i < units; i++) {
    const low = bytes[i * 2];
    if (bytes[i * 2 + 1] === 0 && (low === 7 || low === 10 || low === 13 || (low >= 32 && low <= 126))) plain++;
  }
  return plain >= Math.ceil(units * 0.6);
}

function decodeGuessing(bytes: Uint8Array): string {
  return looksLikeUtf16(bytes) ? decodeUtf16le(bytes) : decodeWindows1252(bytes);
}

/**
 * The pieces' text in table order, or null when the piece table does not parse. Pieces of a
 * sound file cover distinct parts of the stream, so the text never needs more characters than
 * the stream has bytes; a hostile table repeating one large piece is cut there.
 */
function pieceText(word: Uint8Array, table: Uint8Array, offset: number, length: number): string | null {
  if (length === 0 || offset + length > table.length) return null;
  const end = offset + length;
  let at = offset;
  for (;;) {
    if (at >= end) return null;
    if (table[at] === 1) {
      if (at + 3 > end) return null;
      at += 3 + u16(table, at + 1);
      continue;
    }
    if (table[at] !== 2 || at + 5 > end) return null;
    break;
  }
  const size = u32(table, at + 1);
  if (size < 16 || at + 5 + size > end || (size - 4) % 12 !== 0) return null;
  const count = (size - 4) / 12;
  const positions = at + 5;
  const descriptors = positions + 4 * (count + 1);
  const budget = word.length;
  const parts: string[] = [];
  let total = 0;
  for (let i = 0; i < count && total < budget; i++) {
    const start = u32(table, positions + 4 * i);
    const stop = u32(table, positions + 4 * (i + 1));
    if (stop <= start) continue;
    const characters = Math.min(stop - start, budget - total);
    const location = u32(table, descriptors + 8 * i + 2);
    const compressed = (location & 0x40000000) !== 0;
    const byteStart = compressed ? (location & 0x3fffffff) / 2 : location & 0x3fffffff;
    const from = Math.floor(byteStart);
    const text = compressed
      ? decodeWindows1252(word.subarray(from, Math.min(word.length, from + characters)))
      : decodeUtf16le(word.subarray(from, Math.min(word.length, from + characters * 2)));
    parts.push(text);
    total += text.length;
  }
  return parts.join("");
}

export function extractDocTexts(file: CompoundFile, budget: WorkBudget = new WorkBudget()): DocTexts {
  const word = file.stream("WordDocument");
  if (!word) throw new Error("Missing WordDocument stream in OLE2 .doc archive");
  budget.spendContent(word.length);
  const identifier = word.length >= 68 ? u16(word, 0) : 0;
  if (identifier === WORD_97 || identifier === WORD_6) {
    const flags = u16(word, 10);
    if (flags & ENCRYPTED) throw new Error("Encrypted .doc files are not supported");
    const firstTextByte = u32(word, 24);
    const endOfText = u32(word, 28);
    let mainCount = 0;
    let footnoteCount = 0;
    let headerCount = 0;
    let pairsStart = -1;
    let pairCount = 0;
    if (identifier === WORD_97 && word.length >= 154) {
      const longsCountAt = 34 + 2 * u16(word, 32);
      if (longsCountAt + 2 + 44 <= word.length) {
        const longCount = u16(word, longsCountAt);
        const longs = longsCountAt + 2;
        if (longCount >= 11) {
          mainCount = u32(word, longs + 12);
          footnoteCount = u32(word, longs + 16);
          headerCount = u32(word, longs + 20);
        }
        const pairsCountAt = longs + 4 * longCount;
        if (pairsCountAt + 2 <= word.length) {
          pairCount = u16(word, pairsCountAt);
          pairsStart = pairsCountAt + 2;
        }
      }
    }

    let text = "";
    if (pairsStart >= 0 && pairCount >= 34 && pairsStart + 272 <= word.length) {
      const preferred = flags & TABLE_1 ? "1Table" : "0Table";
      const table = file.stream(preferred) ?? file.stream(preferred === "1Table" ? "0Table" : "1Table");
      if (table) budget.spendContent(table.length);
      const offset = u32(word, pairsStart + 264);
      const length = u32(word, pairsStart + 268);
      if (table && length > 0) text = pieceText(word, table, offset, length) ?? "";
    }
    if (text !== "") {
      if (mainCount > 0 && mainCount <= text.length) {
        const headerStart = mainCount + footnoteCount;
        const headerText = headerCount === 0 || headerStart >= text.length ? "" : text.slice(headerStart, headerStart + headerCount);
        return { body: text.slice(0, mainCount), headerText };
      }
      return { body: text, headerText: "" };
    }
    if (firstTextByte > 0 && firstTextByte < word.length) {
      const stop = endOfText > firstTextByte && endOfText <= word.length ? endOfText : word.length;
      const bytes = word.subarray(firstTextByte, stop);
      const decoded =
        (mainCount > 0 && bytes.length === mainCount * 2) || looksLikeUtf16(bytes) ? decodeUtf16le(bytes) : decodeWindows1252(bytes);
      return { body: mainCount > 0 && mainCount < decoded.length ? decoded.slice(0, mainCount) : decoded, headerText: "" };
    }
  }
  return { body: decodeGuessing(word), headerText: "" };
}

/** Fields keep their shown result and lose their instruction; breaks become line ends. */
export function cleanControlCharacters(text: string): string {
  let depth = 0;
  let kept = 0;
  const parts: string[] = [];
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    let replacement: string | null;
    if (code === 0x13) {
      depth++;
      replacement = "";
    } else if (code === 0x14 || code === 0x15) {
      if (depth > 0) depth--;
      replacement = "";
    } else if (depth > 0) {
      replacement = "";
    } else if (code === 0x0b) {
      replacement = "\n";
    } else if (code === 0x0c) {
      replacement = "\r";
    } else if (code === 0x07 || code === 0x0d || code === 0x0a || code === 0x09 || code >= 0x20) {
      replacement = null;
    } else {
      replacement = "";
    }
    if (replacement === null) continue;
    parts.push(text.slice(kept, i), replacement);
    kept = i + 1;
  }
  parts.push(text.slice(kept));
  return parts.join("").replace(/\r\n/g, "\r");
}

const LIST_MARKER = /^[\u2022*-]\s+/;

/** Leading and trailing line feeds removed, by index: a pattern anchored at the end retries at each one. */
function trimLineFeeds(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && text.charCodeAt(start) === 0x0a) start++;
  while (end > start && text.charCodeAt(end - 1) === 0x0a) end--;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

function isBlank(text: string): boolean {
  return !/\S/.test(text);
}

function plainCell(text: string): TableCell {
  const trimmed = text.trim();
  return { text: trimmed, runs: trimmed === "" ? [] : [{ text: trimmed, bold: false }] };
}

export function splitDocBlocks(text: string): DocBlock[] {
  const blocks: DocBlock[] = [];
  let rows: TableCell[][] = [];
  let cells: TableCell[] = [];
  let current = "";

  const closeTable = () => {
    if (cells.length > 0) rows.push(cells);
    if (rows.length > 0) blocks.push({ type: "table", rows });
    rows = [];
    cells = [];
  };
  const endRow = () => {
    rows.push(cells);
    cells = [];
  };
  const addCell = () => cells.push(plainCell(current));
  const addParagraph = () => {
    const trimmed = trimLineFeeds(current).trim();
    if (trimmed === "") return;
    const marker = LIST_MARKER.exec(trimmed);
    if (marker) {
      const rest = trimmed.slice(marker[0].length);
      blocks.push({ type: "list-item", level: 0, text: rest, runs: [{ text: rest, bold: false }] });
    } else {
      blocks.push({ type: "paragraph", text: trimmed, runs: [{ text: trimmed, bold: false }] });
    }
  };
  const cellGoesOn = (from: number) => {
    for (let i = from; i < text.length; i++) {
      const c = text[i];
      if (c === "\x07") return true;
      if (c === "\r") return false;
    }
    return false;
  };

  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\x07") {
      if (cells.length > 0 && isBlank(current)) endRow();
      else addCell();
      current = "";
    } else if (c === "\r" && cells.length > 0) {
      if (text[i + 1] === "\x07" && isBlank(current)) {
        endRow();
        current = "";
        i++;
      } else if (isBlank(current)) {
        endRow();
        current = "";
      } else if (cellGoesOn(i + 1)) {
        current += "\n";
      } else {
        addCell();
        endRow();
        current = "";
      }
    } else if (c === "\r") {
      closeTable();
      addParagraph();
      current = "";
    } else {
      current += c;
    }
  }
  if (cells.length > 0) {
    if (!isBlank(current)) addCell();
    closeTable();
  } else {
    closeTable();
    if (!isBlank(current)) addParagraph();
  }
  return blocks;
}

export function readDoc(bytes: Uint8Array, budget: WorkBudget = new WorkBudget()): ParsedWordDocument {
  const texts = extractDocTexts(readCompoundFile(bytes), budget);
  // UTF-16 pieces are taken as they are, and a piece or a count may cut a surrogate pair in two.
  const blocks = splitDocBlocks(cleanControlCharacters(wellFormed(texts.body)));
  const headers: string[] = [];
  if (!isBlank(texts.headerText)) {
    const header = assemblePlainText(splitDocBlocks(cleanControlCharacters(wellFormed(texts.headerText))), [], []).trim();
    if (header !== "") headers.push(header);
  }
  const plainText = assemblePlainText(blocks, headers, []);
  budget.checkText(plainText.length);
  return { format: "doc", blocks, plainText, headers, footers: [] };
}

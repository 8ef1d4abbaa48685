// WordDocument and table streams with a file information block and a piece table, as Word 97
// to 2003 writes them, and the older Word 6 layout.

import { buildCompoundFile, writeU32, type CompoundLayout, type CompoundOptions, type StreamInput } from "./compound_file_writer";

const WORD_97 = 0xa5ec;
const WORD_6 = 0xa5dc;
export const TEXT_START = 1024;

function writeU16(bytes: Uint8Array, at: number, value: number): void {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >> 8) & 0xff;
}

export function utf16le(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length * 2);
  for (let i = 0; i < text.length; i++) writeU16(bytes, i * 2, text.charCodeAt(i));
  return bytes;
}

export function latin1(text: string): Uint8Array {
  return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
}

export interface PieceInput {
  text: string;
  /** One byte per character (Windows-1252) instead of UTF-16LE. */
  compressed?: boolean;
}

export interface Word97Input {
  pieces: PieceInput[];
  /** Character counts of main text, footnotes and headers; main defaults to the whole text. */
  mainCount?: number;
  footnoteCount?: number;
  headerCount?: number;
  encrypted?: boolean;
  tableName?: "0Table" | "1Table";
  /** Name the other table in the flags than the one written. */
  flagNamesOtherTable?: boolean;
  /** Piece table bytes written instead of the real one. */
  pieceTable?: Uint8Array;
  /** Formatting entries (type 1) before the piece table proper. */
  formattingEntries?: number;
}

export interface WordStreams {
  word: Uint8Array;
  table: Uint8Array;
  tableName: string;
}

export function word97Streams(input: Word97Input): WordStreams {
  const texts: Uint8Array[] = input.pieces.map((piece) => (piece.compressed ? latin1(piece.text) : utf16le(piece.text)));
  const textBytes = texts.reduce((n, t) => n + t.length, 0);
  const word = new Uint8Array(TEXT_START + textBytes + 64);
  writeU16(word, 0, WORD_97);
  const tableName = input.tableName ?? "1Table";
  const namesTable1 = (tableName === "1Table") !== (input.flagNamesOtherTable ?? false);
  writeU16(word, 10, (input.encrypted ? 0x0100 : 0) | (namesTable1 ? 0x0200 : 0));
  writeU32(word, 24, TEXT_START);
  writeU32(word, 28, TEXT_START + textBytes);
  writeU16(word, 32, 14);
  writeU16(word, 62, 22);
  const totalCharacters = input.pieces.reduce((n, piece) => n + piece.text.length, 0);
  writeU32(word, 64 + 12, input.mainCount ?? totalCharacters);
  writeU32(word, 64 + 16, input.footnoteCount ?? 0);
  writeU32(word, 64 + 20, input.headerCount ?? 0);
  writeU16(word, 152, 93);
  const pairs = 154;

  const positions: number[] = [0];
  const descriptors: number[] = [];
  let at = TEXT_START;
  input.pieces.forEach((piece, i) => {
    word.set(texts[i], at);
    descriptors.push(piece.compressed ? (at * 2) | 0x40000000 : at);
    at += texts[i].length;
    positions.push(positions[positions.length - 1] + piece.text.length);
  });

  let pieceTable = input.pieceTable;
  if (!pieceTable) {
    const count = input.pieces.length;
    const size = 4 * (count + 1) + 8 * count;
    const formatting = input.formattingEntries ?? 0;
    pieceTable = new Uint8Array(formatting * 5 + 5 + size);
    let p = 0;
    for (let f = 0; f < formatting; f++) {
      pieceTable[p] = 1;
      writeU16(pieceTable, p + 1, 2);
      p += 5;
    }
    pieceTable[p] = 2;
    writeU32(pieceTable, p + 1, size);
    positions.forEach((cp, i) => writeU32(pieceTable as Uint8Array, p + 5 + 4 * i, cp));
    descriptors.forEach((fc, i) => writeU32(pieceTable as Uint8Array, p + 5 + 4 * (count + 1) + 8 * i + 2, fc));
  }
  const tableOffset = 16;
  const table = new Uint8Array(tableOffset + pieceTable.length + 16);
  table.set(pieceTable, tableOffset);
  writeU32(word, pairs + 264, tableOffset);
  writeU32(word, pairs + 268, pieceTable.length);
  return { word, table, tableName };
}

export function word6Stream(text: Uint8Array, options: { firstTextByte?: number; endOfText?: number } = {}): Uint8Array {
  const first = options.firstTextByte ?? 512;
  const word = new Uint8Array(first + text.length + 32);
  writeU16(word, 0, WORD_6);
  writeU32(word, 24, first);
  writeU32(word, 28, options.endOfText ?? first + text.length);
  word.set(text, first);
  return word;
}

export function docFile(streams: WordStreams, extra: StreamInput[] = [], options: CompoundOptions = {}): CompoundLayout {
  return buildCompoundFile(
    [{ name: "WordDocument", data: streams.word }, { name: streams.tableName, data: streams.table }, ...extra],
    options,
  );
}

/** A Word 97 .doc holding the given body text in one UTF-16 piece. */
export function simpleDoc(text: string, options: Partial<Word97Input> = {}, compound: CompoundOptions = {}): Uint8Array {
  return docFile(word97Streams({ pieces: [{ text }], ...options }), [], compound).bytes;
}

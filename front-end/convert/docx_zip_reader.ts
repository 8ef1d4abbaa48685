// Reads only the parts of a .docx container that hold text: the document, its headers and its
// footers. Entry names are compared, never used as paths.

import { inflateRaw } from "./inflate_decoder";
import { u16, u32 } from "./little_endian";
import { decodeUtf8 } from "./text_decoders";
import { WorkBudget } from "./work_bound";

export const DOCUMENT_PART = "word/document.xml";
const HEADER_OR_FOOTER_PART = /^word\/(header|footer)\d*\.xml$/i;

const END_RECORD_SIZE = 22;
const LARGEST_COMMENT = 65_535;
const CENTRAL_RECORD_SIZE = 46;
const LOCAL_HEADER_SIZE = 30;

interface ZipEntry {
  name: string;
  method: number;
  compressedSize: number;
  localHeaderOffset: number;
}

function hasSignature(data: Uint8Array, at: number, third: number, fourth: number): boolean {
  return data[at] === 0x50 && data[at + 1] === 0x4b && data[at + 2] === third && data[at + 3] === fourth;
}

function entryName(data: Uint8Array, at: number, length: number): string {
  return decodeUtf8(data.subarray(at, at + length))
    .replace(/\\/g, "/")
    .replace(/^\/+/, "");
}

function findEndRecord(data: Uint8Array): number {
  const lowest = Math.max(0, data.length - END_RECORD_SIZE - LARGEST_COMMENT);
  for (let at = data.length - END_RECORD_SIZE; at >= lowest; at--) {
    if (hasSignature(data, at, 0x05, 0x06)) return at;
  }
  return -1;
}

function readCentralDirectory(data: Uint8Array): ZipEntry[] {
  const end = findEndRecord(data);
  if (end < 0) return [];
  const count = u16(data, end + 10);
  const size = u32(data, end + 12);
  const offset = u32(data, end + 16);
  if (offset + size > data.length) return [];
  const directoryEnd = offset + size;
  const entries: ZipEntry[] = [];
  let at = offset;
  while (entries.length < count && at + CENTRAL_RECORD_SIZE <= directoryEnd && hasSignature(data, at, 0x01, 0x02)) {
    const nameLength = u16(data, at + 28);
    const extraLength = u16(data, at + 30);
    const commentLength = u16(data, at + 32);
    if (at + CENTRAL_RECORD_SIZE + nameLength > data.length) break;
    entries.push({
      name: entryName(data, at + CENTRAL_RECORD_SIZE, nameLength),
      method: u16(data, at + 10),
      compressedSize: u32(data, at + 20),
      localHeaderOffset: u32(data, at + 42),
    });
    at += CENTRAL_RECORD_SIZE + nameLength + extraLength + commentLength;
  }
  return entries;
}

/**
 * Unlike the directory, local headers have no count: a file may hold millions of tiny entries, so
 * only the retained ones are kept, and their number is bounded as they are found.
 */
function scanLocalHeaders(data: Uint8Array, budget: WorkBudget): ZipEntry[] {
  const entries: ZipEntry[] = [];
  let at = 0;
  while (at + LOCAL_HEADER_SIZE <= data.length && hasSignature(data, at, 0x03, 0x04)) {
    const compressedSize = u32(data, at + 18);
    const nameLength = u16(data, at + 26);
    const extraLength = u16(data, at + 28);
    const dataStart = at + LOCAL_HEADER_SIZE + nameLength + extraLength;
    if (dataStart + compressedSize > data.length) break;
    const name = entryName(data, at + LOCAL_HEADER_SIZE, nameLength);
    if (isRetainedPart(name)) {
      entries.push({ name, method: u16(data, at + 8), compressedSize, localHeaderOffset: at });
      budget.checkParts(entries.length - 1);
    }
    at = dataStart + compressedSize;
  }
  return entries;
}

export function isRetainedPart(name: string): boolean {
  return name === DOCUMENT_PART || HEADER_OR_FOOTER_PART.test(name);
}

export function isHeaderPart(name: string): boolean {
  return /^word\/header\d*\.xml$/i.test(name);
}

export function isFooterPart(name: string): boolean {
  return /^word\/footer\d*\.xml$/i.test(name);
}

function entryBytes(data: Uint8Array, entry: ZipEntry, budget: WorkBudget): Uint8Array {
  const local = entry.localHeaderOffset;
  if (local + LOCAL_HEADER_SIZE > data.length || !hasSignature(data, local, 0x03, 0x04)) {
    throw new Error(`Invalid local ZIP header for entry ${entry.name}`);
  }
  const start = local + LOCAL_HEADER_SIZE + u16(data, local + 26) + u16(data, local + 28);
  if (start + entry.compressedSize > data.length) throw new Error(`Truncated ZIP payload for entry ${entry.name}`);
  const payload = data.subarray(start, start + entry.compressedSize);
  if (entry.method === 0) {
    budget.spendContent(payload.length);
    return payload.slice();
  }
  if (entry.method !== 8) throw new Error(`Unsupported ZIP compression method ${entry.method} in ${entry.name}`);
  // Many records may point at one small, highly compressed payload: the inflating itself stops
  // where the budget all text parts share runs out.
  const bytes = inflateRaw(payload, { bytes: budget.contentBytesLeft, exceeded: () => budget.exceeded("contentBytes") });
  budget.spendContent(bytes.length);
  return bytes;
}

/** Entry name → bytes of the document part and of every header and footer part. */
export function readDocxParts(data: Uint8Array, budget: WorkBudget = new WorkBudget()): Map<string, Uint8Array> {
  if (data.length < 4 || data[0] !== 0x50 || data[1] !== 0x4b || (data[2] !== 0x03 && data[2] !== 0x05)) {
    throw new Error("Invalid PKZIP header in .docx file");
  }
  let entries = readCentralDirectory(data);
  if (entries.length === 0) entries = scanLocalHeaders(data, budget);

  // A later entry of a name replaces an earlier one, so only the last of each is read at all.
  const last = new Map<string, ZipEntry>();
  for (const entry of entries) {
    if (isRetainedPart(entry.name)) last.set(entry.name, entry);
  }
  // The document part is one of them; the bound counts headers and footers.
  budget.checkParts(last.size - (last.has(DOCUMENT_PART) ? 1 : 0));
  const parts = new Map<string, Uint8Array>();
  for (const entry of entries) {
    if (last.get(entry.name) !== entry) continue;
    parts.set(entry.name, entryBytes(data, entry, budget));
  }
  return parts;
}

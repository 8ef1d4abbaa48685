// The upload dialog's rules, apart from the form: what kind a chosen file is, the title it
// suggests, how tags are added, a place from three inputs, reading the bytes and counting pages.
import type { PhysicalPlace } from "../../foundation/records";

export type IntakeKind = "pdf" | "docx" | "doc" | "image";

export interface UploadIntake {
  file: File;
  fileName: string;
  intakeKind: IntakeKind;
  needsPdfConversion: boolean;
  title: string;
  folderId: string | null;
  place: PhysicalPlace | null;
  tags: string[];
  markToSign: boolean;
  wantedBack: string | null;
}

export const UPLOAD_ACCEPT =
  ".pdf,.docx,.doc,image/*,application/pdf,application/msword," + "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

const DOCX_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const IMAGE_ENDINGS = [".png", ".jpg", ".jpeg", ".webp", ".bmp", ".gif", ".tif", ".tiff"];

/** Decided on the lower-cased name and the type, PDF first; null for a file the intake refuses. */
export function intakeKindOf(name: string, type: string): IntakeKind | null {
  const lower = name.toLowerCase();
  const kind = type.toLowerCase();
  if (lower.endsWith(".pdf") || kind === "application/pdf") return "pdf";
  if (lower.endsWith(".docx") || kind === DOCX_TYPE) return "docx";
  if (lower.endsWith(".doc") || kind === "application/msword") return "doc";
  if (IMAGE_ENDINGS.some((ending) => lower.endsWith(ending)) || kind.startsWith("image/")) return "image";
  return null;
}

/** The file name without its last extension. */
export function titleFromFileName(name: string): string {
  return name.replace(/\.[^./]*$/, "");
}

/**
 * Adds a typed tag: trimmed, leading "#" removed; a tag already listed (ignoring case) is not
 * added again. Answers the new tags and the new draft (emptied once something was taken).
 */
export function addTagDraft(tags: readonly string[], draft: string): { tags: string[]; draft: string } {
  const tag = draft.trim().replace(/^#+/, "").trim();
  if (tag === "") return { tags: [...tags], draft };
  const listed = tags.some((existing) => existing.toLowerCase() === tag.toLowerCase());
  return { tags: listed ? [...tags] : [...tags, tag], draft: "" };
}

/** Each input trimmed, the empty ones dropped; null when nothing is left. */
export function placeFromLevels(levels: readonly string[]): PhysicalPlace | null {
  const kept = levels.map((level) => level.trim()).filter((level) => level !== "");
  return kept.length > 0 ? { levels: kept } : null;
}

export const UNREADABLE_FILE = "Unable to read file bytes";

function asBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return new Uint8Array(0);
}

/** The file's bytes through its own reader when it has one, else a FileReader. */
export async function readFileBytes(file: Blob): Promise<Uint8Array> {
  const own = file as Blob & { bytes?: () => Promise<unknown> };
  const reader = typeof own.bytes === "function" ? own.bytes : typeof own.arrayBuffer === "function" ? own.arrayBuffer : null;
  if (reader) {
    try {
      return asBytes(await reader.call(own));
    } catch (error) {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the reader's own failure passes on as it came
      throw error ?? new Error(UNREADABLE_FILE);
    }
  }
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(asBytes(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(UNREADABLE_FILE));
    reader.readAsArrayBuffer(file);
  });
}

export const PAGE_SCAN_BYTES = 262_144;

// "/Type /Page" but not "/Type /Pages": the next character may not continue the name.
const PAGE_OBJECT = /\/Type[\0\t\n\f\r ]*\/Page(?![A-Za-z0-9_])/g;

/** Page objects among the file's first 256 KiB; at least 1. */
export function pdfPageCount(bytes: Uint8Array): number {
  if (bytes.length === 0) return 1;
  const head = bytes.subarray(0, Math.min(bytes.length, PAGE_SCAN_BYTES));
  let text = "";
  for (let at = 0; at < head.length; at += 8192) {
    text += String.fromCharCode(...head.subarray(at, at + 8192));
  }
  const count = text.match(PAGE_OBJECT)?.length ?? 0;
  return count > 0 ? count : 1;
}

// The records the shell's writes take and keep: routes, what the signing screen and the viewer hand
// back, the intake of a new paper, the in-memory trash list and one entry of the folder walk.
import type { PhysicalPlace, SignField } from "../foundation/records";

export type ReturnTo = "home" | "folder" | "shared";

export type PlaceKey = "shared" | "calendar" | "contacts" | "passwords" | "locations" | "draft" | "trash" | "settings" | "help";

export interface SmartView {
  kind: "tag" | "location" | "recent";
  group: string | null;
}

export interface SigningRoute {
  kind: "signing";
  sessionId: string;
  requestId: string | null;
  fileId: string | null;
  pdfKey: string;
  title: string;
  senderLine: string;
  folderId: string | null;
  folderName: string;
  pageCount: number;
  initialPage: number;
  initialField: SignField;
  returnTo: ReturnTo;
}

export type ShellRoute =
  | { kind: "home" }
  | { kind: "folder"; folderId: string | null; smartView: SmartView | null }
  | { kind: "place"; place: PlaceKey }
  | { kind: "viewer"; fileId: string; returnTo: ReturnTo }
  | SigningRoute;

/** What the signing screen hands back on Apply; the shell reads only these members. */
export interface SigningResult {
  sourceFileId?: string | null;
  title: string;
  folderId: string | null;
  pageCount: number;
  [other: string]: unknown;
}

export interface LinkedRecord {
  id: string;
  label: string;
}

export interface LinkedRecords {
  contacts?: LinkedRecord[];
  events?: LinkedRecord[];
  passwords?: LinkedRecord[];
}

/** The viewer's change of a document's details; untouched fields carry the viewer's current values. */
export interface DocumentDetailsChange {
  documentId: string;
  place: PhysicalPlace | null;
  folderId: string | null;
  expiresOn: string | null;
  wantedBackOn: string | null;
  links: LinkedRecords;
}

/** The viewer's saved version; the shell keeps only its number and time. */
export interface SavedVersion {
  documentId: string;
  versionNo: number;
  createdAt: string;
  [other: string]: unknown;
}

export interface WordOriginal {
  fileName: string;
  originalBytes: Uint8Array;
  pdfBytes: Uint8Array;
}

export type SourceKind = "desktop_upload" | "converted" | "camera_scan";

/** A paper being filed from the upload or scan review. */
export interface FileIntake {
  title: string;
  folderId: string | null;
  place: PhysicalPlace | null;
  tags: string[];
  markToSign: boolean;
  wantedBack: string | null;
  expiresOn: string | null;
  pageCount: number;
  sourceKind: SourceKind;
  plainText?: string;
  wordOriginal?: WordOriginal;
}

export interface NewFolderInput {
  name: string;
  /** A display name such as "Ring Binder". */
  folderType: string;
  place: PhysicalPlace | null;
  parentId: string | null;
}

export interface ShellTrashEntry {
  trashId: string;
  kind: "file";
  recordId: string;
  title: string;
  originalFolderId: string | null;
  oldPath: string;
  deletedAtIso: string;
}

export interface FolderSummary {
  id: string;
  name: string;
  folderType: string;
  place: PhysicalPlace | null;
  parentId: string | null;
  position: number;
  /** Documents in the folder and all its live sub-folders. */
  count: number;
}

/** The sign-here box the demonstration requests carry, in page fractions. */
export const DEFAULT_SIGN_FIELD: Readonly<SignField> = Object.freeze({
  page: 1,
  x: 112 / 214,
  y: 226 / 303,
  w: 86 / 214,
  h: 40 / 303,
});

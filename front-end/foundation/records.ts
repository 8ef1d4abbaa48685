// The records the repositories answer. Times are ISO 8601 UTC texts with milliseconds
// ("2026-11-30T02:26:00.000Z"), dates are YYYY-MM-DD texts, `deletedAt` is null while live.

/** The folder types by display name, in the order the screens list them. */
export const FOLDER_TYPES = ["Folder", "Expanding File", "Display Book", "LAF", "Ring Binder", "Suspension File"] as const;

export type FolderType = (typeof FOLDER_TYPES)[number];

/** One to three names from the top: cabinet or room, shelf or drawer, binder or box. */
export interface PhysicalPlace {
  levels: string[];
}

export interface FolderRecord {
  id: string;
  name: string;
  folderType: FolderType;
  place: PhysicalPlace | null;
  parentId: string | null;
  position: number;
  lastOpenedAt: string;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
  updatedByDevice: string;
}

export interface FileRecord {
  id: string;
  title: string;
  folderId: string | null;
  place: PhysicalPlace | null;
  pdfKey: string | null;
  pageCount: number;
  favourite: boolean;
  filedAt: string;
  lastOpenedAt: string;
  expiresOn: string | null;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
  updatedByDevice: string;
}

export interface ContactRecord {
  id: string;
  name: string;
  organisation: string | null;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
  updatedByDevice: string;
}

/** A box on a page, in fractions of the page; x and y are the top-left corner, pages count from 1. */
export interface SignField {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export type SignChannel = "whatsapp" | "email";
export type SignStatus = "waiting" | "signed";

export interface SignRequestRecord {
  id: string;
  fileId: string;
  fromContactId: string;
  channel: SignChannel;
  receivedAt: string;
  /** A date, or the empty text when none is wanted. */
  wantedBy: string;
  fields: SignField[];
  status: SignStatus;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
  updatedByDevice: string;
}

/** The value of the setting `sync.state`. */
export interface SyncStatusRecord {
  pairedWith: string | null;
  status: "in-sync" | "not-paired";
  lastSyncedAt: string | null;
}

/** Shapes the paper listings: only papers in a folder's subtree, only favourites, or both. */
export interface FileFilter {
  folderId?: string;
  favouriteOnly?: boolean;
}

/** The reads and the two writes both repositories offer over the same records. */
export interface RecordsRepository {
  listFolders(parentId: string | null): Promise<FolderRecord[]>;
  getFolder(id: string): Promise<FolderRecord | null>;
  listFiles(filter?: FileFilter): Promise<FileRecord[]>;
  countFiles(filter?: FileFilter): Promise<number>;
  getFile(id: string): Promise<FileRecord | null>;
  getContact(id: string): Promise<ContactRecord | null>;
  listSignRequests(status: SignStatus): Promise<SignRequestRecord[]>;
  listExpiring(from: string, to: string): Promise<FileRecord[]>;
  getSyncState(): Promise<SyncStatusRecord>;
  setFavourite(id: string, favourite: boolean, at: string): Promise<void>;
  markOpened(kind: string, id: string, at: string): Promise<void>;
}

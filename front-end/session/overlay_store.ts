// What the shell keeps beside the register while the window is open: what has no column there
// (tags, converted text, links, version numbers, Word files, the trash list, finished signing runs),
// patches that show a change at once, and, on the plain page, the records the user adds.
import type { AppClock } from "../foundation/app_clock";
import { DEMO_CLOCK } from "../foundation/demo_clock";
import type { ContactRecord, FileRecord, FolderRecord, SignRequestRecord, SyncStatusRecord } from "../foundation/records";
import type { LinkedRecords, ShellTrashEntry, WordOriginal } from "./shell_records";

export type FilePatch = Partial<
  Pick<FileRecord, "favourite" | "lastOpenedAt" | "folderId" | "place" | "expiresOn" | "deletedAt" | "updatedAt">
>;
export type FolderPatch = Partial<Pick<FolderRecord, "lastOpenedAt">>;

export interface SessionOverlayStore {
  /** Time stamps taken so far. */
  seq: number;
  addedFolders: FolderRecord[];
  /** Newest first. */
  addedFiles: FileRecord[];
  topLevelUserFileIds: Set<string>;
  filePatches: Map<string, FilePatch>;
  folderPatches: Map<string, FolderPatch>;
  trashedFileIds: Set<string>;
  trashedFolderIds: Set<string>;
  /** Newest first. */
  trashEntries: ShellTrashEntry[];
  fileTags: Map<string, string[]>;
  fileWantedBack: Map<string, string>;
  fileLinks: Map<string, LinkedRecords>;
  fileVersionNos: Map<string, number>;
  filePlainTexts: Map<string, string>;
  wordOriginals: Map<string, WordOriginal>;
  addedContacts: Map<string, ContactRecord>;
  addedSignRequests: SignRequestRecord[];
  completedSignRequestIds: Set<string>;
  completedSignSessionIds: Set<string>;
  syncOverride: SyncStatusRecord | null;
}

export function createOverlayStore(): SessionOverlayStore {
  return {
    seq: 0,
    addedFolders: [],
    addedFiles: [],
    topLevelUserFileIds: new Set(),
    filePatches: new Map(),
    folderPatches: new Map(),
    trashedFileIds: new Set(),
    trashedFolderIds: new Set(),
    trashEntries: [],
    fileTags: new Map(),
    fileWantedBack: new Map(),
    fileLinks: new Map(),
    fileVersionNos: new Map(),
    filePlainTexts: new Map(),
    wordOriginals: new Map(),
    addedContacts: new Map(),
    addedSignRequests: [],
    completedSignRequestIds: new Set(),
    completedSignSessionIds: new Set(),
    syncOverride: null,
  };
}

export interface Stamp {
  iso: string;
  ms: number;
}

const STAMP_STEP_MS = 1000;

/** The instant the shell's stamps count from: the clock's start, or the demonstration instant. */
export function stampBase(clock: AppClock): number {
  const parsed = Date.parse(clock.now);
  return Number.isNaN(parsed) ? Date.parse(DEMO_CLOCK.now) : parsed;
}

// The shell never reads the real time: a stamp counts the shell's actions since the page loaded.
export function nextStamp(store: SessionOverlayStore, clock: AppClock): Stamp {
  store.seq += 1;
  const ms = stampBase(clock) + store.seq * STAMP_STEP_MS;
  return { iso: new Date(ms).toISOString(), ms };
}

export function patchFile(store: SessionOverlayStore, id: string, patch: FilePatch): void {
  store.filePatches.set(id, { ...store.filePatches.get(id), ...patch });
}

export function patchFolder(store: SessionOverlayStore, id: string, patch: FolderPatch): void {
  store.folderPatches.set(id, { ...store.folderPatches.get(id), ...patch });
}

/** The folder as the screens see it, or null when it is hidden as trashed or deleted. */
export function projectFolder(store: SessionOverlayStore, folder: FolderRecord | null): FolderRecord | null {
  if (folder === null || store.trashedFolderIds.has(folder.id)) return null;
  const merged = { ...folder, ...store.folderPatches.get(folder.id) };
  return merged.deletedAt === null ? merged : null;
}

export function projectFile(store: SessionOverlayStore, file: FileRecord | null): FileRecord | null {
  if (file === null || store.trashedFileIds.has(file.id)) return null;
  const merged = { ...file, ...store.filePatches.get(file.id) };
  return merged.deletedAt === null ? merged : null;
}

/** Whether document listings must be built by the overlay rather than passed through. */
export function overlayActive(store: SessionOverlayStore): boolean {
  return (
    store.addedFiles.length > 0 ||
    store.topLevelUserFileIds.size > 0 ||
    store.filePatches.size > 0 ||
    store.trashedFileIds.size > 0 ||
    store.trashedFolderIds.size > 0
  );
}

/**
 * The documents the shell's own writes touched, in the order they were written, so that a refresh
 * reads again only what changed since its last load. `null` ids: anything may have changed (a
 * sync import, a write whose documents are not known).
 */
interface ChangeLog {
  seq: number;
  entries: Array<{ seq: number; ids: readonly string[] | null }>;
}

const changeLogs = new WeakMap<SessionOverlayStore, ChangeLog>();

function changeLog(store: SessionOverlayStore): ChangeLog {
  let log = changeLogs.get(store);
  if (!log) {
    log = { seq: 0, entries: [] };
    changeLogs.set(store, log);
  }
  return log;
}

/** Notes, once the write has ended, that these documents (or, with null, any) may have changed. */
export function noteDocumentsChanged(store: SessionOverlayStore, ids: readonly string[] | null): void {
  const log = changeLog(store);
  log.seq += 1;
  log.entries.push({ seq: log.seq, ids: ids === null ? null : [...ids] });
}

/** What changed after `seq`: up to which entry, and the ids, or null when anything may have. */
export function documentsChangedSince(store: SessionOverlayStore, seq: number): { upTo: number; ids: Set<string> | null } {
  const log = changeLog(store);
  const ids = new Set<string>();
  for (const entry of log.entries) {
    if (entry.seq <= seq) continue;
    if (entry.ids === null) return { upTo: log.seq, ids: null };
    for (const id of entry.ids) ids.add(id);
  }
  return { upTo: log.seq, ids };
}

/** Forgets the entries a load has read up to: no later load asks for them. */
export function forgetDocumentChanges(store: SessionOverlayStore, throughSeq: number): void {
  const log = changeLog(store);
  log.entries = log.entries.filter((entry) => entry.seq > throughSeq);
}

// The repository every screen reads through: the base repository (the store's on the desktop, the
// in-memory one on the plain page) with the shell's session overlay laid over it.
import type {
  ContactRecord,
  FileFilter,
  FileRecord,
  FolderRecord,
  RecordsRepository,
  SignRequestRecord,
  SignStatus,
  SyncStatusRecord,
} from "../foundation/records";
import type { DbHandle, Row } from "../store/db_handle";
import { PlaceResolver } from "../store/document_repository";
import {
  noteDocumentsChanged,
  overlayActive,
  patchFile,
  patchFolder,
  projectFile,
  projectFolder,
  type SessionOverlayStore,
} from "./overlay_store";
import type { FolderSummary } from "./shell_records";

/** The shell's database handle: the base repository's `db` when it has one that can run and read. */
export function shellDatabase(base: unknown): DbHandle | null {
  const db = (base as { db?: Partial<DbHandle> } | null)?.db;
  return db && typeof db.run === "function" && typeof db.all === "function" ? (db as DbHandle) : null;
}

function byFiledNewestFirst(a: FileRecord, b: FileRecord): number {
  if (a.filedAt === b.filedAt) return 0;
  return a.filedAt < b.filedAt ? 1 : -1;
}

function byText(a: string, b: string): number {
  if (a === b) return 0;
  return a < b ? -1 : 1;
}

export class OverlayRepository {
  readonly db: DbHandle | null;

  constructor(
    readonly base: RecordsRepository,
    readonly store: SessionOverlayStore,
  ) {
    this.db = shellDatabase(base);
  }

  async listFolders(parentId: string | null): Promise<FolderRecord[]> {
    const s = this.store;
    if (this.db !== null && s.addedFolders.length === 0 && s.folderPatches.size === 0 && s.trashedFolderIds.size === 0) {
      return this.base.listFolders(parentId);
    }
    const walked = await this.overlayWalk();
    return walked.filter((folder) => folder.parentId === parentId).sort((a, b) => a.position - b.position);
  }

  async getFolder(id: string): Promise<FolderRecord | null> {
    if (this.store.trashedFolderIds.has(id)) return null;
    const added = this.db === null ? this.store.addedFolders.find((folder) => folder.id === id) : undefined;
    return projectFolder(this.store, added ? { ...added } : await this.base.getFolder(id));
  }

  async getFile(id: string): Promise<FileRecord | null> {
    if (this.store.trashedFileIds.has(id)) return null;
    const added = this.db === null ? this.store.addedFiles.find((file) => file.id === id) : undefined;
    return projectFile(this.store, added ? { ...added } : await this.base.getFile(id));
  }

  async listFiles(filter?: FileFilter): Promise<FileRecord[]> {
    if (!overlayActive(this.store)) return this.base.listFiles(filter);
    return this.db !== null ? this.listFilesOverDatabase(filter) : this.listFilesInMemory(filter);
  }

  async countFiles(filter?: FileFilter): Promise<number> {
    if (!overlayActive(this.store)) return this.base.countFiles(filter);
    return (await this.listFiles(filter)).length;
  }

  async getContact(id: string): Promise<ContactRecord | null> {
    const added = this.store.addedContacts.get(id);
    return added ? { ...added } : this.base.getContact(id);
  }

  async listSignRequests(status: SignStatus): Promise<SignRequestRecord[]> {
    const s = this.store;
    const added = this.db === null ? s.addedSignRequests : [];
    const waiting = await this.base.listSignRequests("waiting");
    if (status === "waiting") {
      const listed = oneEntryPerId(
        [...waiting, ...added.filter((request) => request.status === "waiting")].filter(
          (request) => !s.completedSignRequestIds.has(request.id) && !s.trashedFileIds.has(request.fileId),
        ),
      );
      // Plain text order: an empty wanted-by date sorts before every date here.
      return listed.sort((a, b) => byText(a.wantedBy, b.wantedBy) || byText(a.receivedAt, b.receivedAt));
    }
    const signed = await this.base.listSignRequests("signed");
    const finished = [...waiting, ...added]
      .filter((request) => s.completedSignRequestIds.has(request.id))
      .map((request) => ({ ...request, status: "signed" as const }));
    return oneEntryPerId([...signed, ...added.filter((request) => request.status === "signed"), ...finished]);
  }

  async listExpiring(from: string, to: string): Promise<FileRecord[]> {
    if (!overlayActive(this.store)) return this.base.listExpiring(from, to);
    const files = await this.listFiles();
    return files
      .filter((file) => file.expiresOn !== null && file.expiresOn >= from && file.expiresOn <= to)
      .sort((a, b) => byText(a.expiresOn ?? "", b.expiresOn ?? ""));
  }

  async getSyncState(): Promise<SyncStatusRecord> {
    const override = this.store.syncOverride;
    return override ? { ...override } : this.base.getSyncState();
  }

  async setFavourite(id: string, favourite: boolean, stamp: string): Promise<void> {
    patchFile(this.store, id, { favourite, updatedAt: stamp });
    try {
      await this.base.setFavourite(id, favourite, stamp);
    } catch {
      // The patch stands until the next reload: the screen keeps what the user asked for.
    }
    noteDocumentsChanged(this.store, [id]);
  }

  async markOpened(kind: string, id: string, stamp: string): Promise<void> {
    if (kind === "file") patchFile(this.store, id, { lastOpenedAt: stamp });
    else patchFolder(this.store, id, { lastOpenedAt: stamp });
    try {
      await this.base.markOpened(kind, id, stamp);
    } catch {
      // A paper deleted meanwhile: the time of opening is not worth a message.
    }
    if (kind === "file") noteDocumentsChanged(this.store, [id]);
  }

  /** Every folder reachable from the top, breadth first, with the overlay applied. */
  private async overlayWalk(): Promise<FolderRecord[]> {
    const s = this.store;
    const seen = new Set<string>();
    const result: FolderRecord[] = [];
    const queue: Array<string | null> = [null];
    const take = (folder: FolderRecord) => {
      if (seen.has(folder.id)) return;
      seen.add(folder.id);
      const shown = projectFolder(s, folder);
      if (shown === null) return;
      result.push(shown);
      queue.push(shown.id);
    };
    while (queue.length > 0) {
      const parentId = queue.shift() as string | null;
      for (const folder of await this.base.listFolders(parentId)) take(folder);
      if (this.db === null) {
        for (const folder of s.addedFolders) if (folder.parentId === parentId) take({ ...folder });
      }
    }
    if (this.db === null) {
      for (const folder of s.addedFolders) {
        if (seen.has(folder.id)) continue;
        seen.add(folder.id);
        const shown = projectFolder(s, { ...folder });
        if (shown !== null) result.push(shown);
      }
    }
    return result;
  }

  /** The base repository's listing the overlay is laid over; a refresh's load answers it from what it holds. */
  protected baseListing(filter?: FileFilter): Promise<FileRecord[]> {
    return this.base.listFiles(filter);
  }

  private async listFilesOverDatabase(filter?: FileFilter): Promise<FileRecord[]> {
    const s = this.store;
    const favouriteOnly = filter?.favouriteOnly === true;
    const listed = (await this.baseListing(filter))
      .map((file) => projectFile(s, file))
      .filter((file): file is FileRecord => file !== null && (!favouriteOnly || file.favourite));
    if (typeof filter?.folderId === "string") return listed;
    const ids = new Set(listed.map((file) => file.id));
    // The own papers are read together: a load that reads records by the batch answers them at once.
    const wanted = [...s.topLevelUserFileIds].filter((id) => !ids.has(id) && !s.trashedFileIds.has(id));
    const found = await Promise.all(wanted.map((id) => this.getFile(id)));
    const added = found.filter((file): file is FileRecord => file !== null && file.folderId === null && (!favouriteOnly || file.favourite));
    if (added.length === 0) return listed;
    return [...added, ...listed].sort(byFiledNewestFirst);
  }

  private async listFilesInMemory(filter?: FileFilter): Promise<FileRecord[]> {
    const s = this.store;
    const seen = new Set<string>();
    const files: FileRecord[] = [];
    for (const file of [...s.addedFiles, ...(await this.base.listFiles())]) {
      if (seen.has(file.id)) continue;
      seen.add(file.id);
      const shown = projectFile(s, { ...file });
      if (shown && (shown.folderId !== null || s.topLevelUserFileIds.has(shown.id))) files.push(shown);
    }
    let kept = files;
    if (typeof filter?.folderId === "string") {
      const inFolder = subtreeOf(filter.folderId, await this.overlayWalk());
      kept = kept.filter((file) => file.folderId !== null && inFolder.has(file.folderId));
    }
    if (filter?.favouriteOnly === true) kept = kept.filter((file) => file.favourite);
    return kept.sort(byFiledNewestFirst);
  }
}

// A later entry of an id takes the place of the earlier one.
function oneEntryPerId(requests: SignRequestRecord[]): SignRequestRecord[] {
  const byId = new Map<string, SignRequestRecord>();
  for (const request of requests) byId.set(request.id, request);
  return [...byId.values()];
}

/** The folder and every folder below it among the given ones. */
export function subtreeOf(rootId: string, folders: readonly { id: string; parentId: string | null }[]): Set<string> {
  const ids = new Set([rootId]);
  let grown = true;
  while (grown) {
    grown = false;
    for (const folder of folders) {
      if (folder.parentId !== null && ids.has(folder.parentId) && !ids.has(folder.id)) {
        ids.add(folder.id);
        grown = true;
      }
    }
  }
  return ids;
}

const WALK_SQL = {
  liveFolders: "SELECT * FROM folder WHERE deleted_at IS NULL ORDER BY sort_order, rowid",
  filedCounts: "SELECT folder_id, count(*) AS n FROM document WHERE deleted_at IS NULL AND folder_id IS NOT NULL GROUP BY folder_id",
  filedAmong: (count: number) =>
    "SELECT id, folder_id FROM document WHERE deleted_at IS NULL AND folder_id IS NOT NULL " +
    `AND id IN (${Array.from({ length: count }, () => "?").join(", ")})`,
} as const;

interface FolderRows {
  folderOf(row: Row, places: PlaceResolver): FolderRecord;
}

function readsFolderRows(base: unknown): base is FolderRows {
  return typeof (base as Partial<FolderRows> | null)?.folderOf === "function";
}

/** What a load has read already: the places and the base repository's whole listing of filed papers. */
export interface KnownListing {
  places: PlaceResolver;
  filed: readonly FileRecord[];
}

/** The shell's folder list: breadth first from the top, each with its document count. */
export async function folderWalk(repo: OverlayRepository, known?: Promise<KnownListing>): Promise<FolderSummary[]> {
  if (repo.db !== null && readsFolderRows(repo.base)) return folderWalkOverDatabase(repo, repo.db, repo.base, known);
  return folderWalkByFolder(repo);
}

/** The same list asked of the repository folder by folder (the plain page's, and the reference). */
export async function folderWalkByFolder(repo: OverlayRepository): Promise<FolderSummary[]> {
  const summaries: FolderSummary[] = [];
  const seen = new Set<string>();
  const queue: Array<string | null> = [null];
  while (queue.length > 0) {
    const parentId = queue.shift() as string | null;
    for (const folder of await repo.listFolders(parentId)) {
      if (seen.has(folder.id)) continue;
      seen.add(folder.id);
      const count = await repo.countFiles({ folderId: folder.id });
      summaries.push({
        id: folder.id,
        name: folder.name,
        folderType: folder.folderType,
        place: folder.place,
        parentId: folder.parentId,
        position: folder.position,
        count,
      });
      queue.push(folder.id);
    }
  }
  return summaries;
}

// The same walk and counts from every live folder and one count per folder, read at once: what
// listFolders and countFiles answer folder by folder, worked out in memory.
async function folderWalkOverDatabase(
  repo: OverlayRepository,
  db: DbHandle,
  base: FolderRows,
  knownListing?: Promise<KnownListing>,
): Promise<FolderSummary[]> {
  const s = repo.store;
  const rows = await db.all(WALK_SQL.liveFolders);
  const known = knownListing ? await knownListing : null;
  const places = known ? known.places : await PlaceResolver.load(db);
  const children = new Map<string | null, FolderRecord[]>();
  for (const row of rows) {
    const folder = base.folderOf(row, places);
    const group = children.get(folder.parentId);
    if (group) group.push(folder);
    else children.set(folder.parentId, [folder]);
  }
  const filed = new Map<string, number>();
  const touched = [...new Set([...s.trashedFileIds, ...s.filePatches.keys()])];
  let hidden: Row[] = [];
  if (known) {
    // The same counts from the listing the load holds.
    const touchedIds = new Set(touched);
    for (const file of known.filed) {
      const folderId = file.folderId as string;
      filed.set(folderId, (filed.get(folderId) ?? 0) + 1);
      if (touchedIds.has(file.id)) hidden.push({ id: file.id, folder_id: folderId });
    }
  } else {
    for (const row of await db.all(WALK_SQL.filedCounts)) filed.set(row.folder_id as string, Number(row.n));
    if (overlayActive(s) && touched.length > 0) hidden = await db.all(WALK_SQL.filedAmong(touched.length), touched);
  }
  // Papers the overlay hides are still counted by the register: take them off their folders.
  if (overlayActive(s)) {
    for (const row of hidden) {
      const shown = projectFile(s, { id: row.id as string, deletedAt: null } as FileRecord);
      if (shown === null) filed.set(row.folder_id as string, (filed.get(row.folder_id as string) ?? 0) - 1);
    }
  }
  // A folder counts the papers of its live sub-folders, whether or not the walk reaches them.
  const countBelow = (rootId: string): number => {
    const inside = new Set([rootId]);
    const stack = [rootId];
    let count = 0;
    while (stack.length > 0) {
      const id = stack.pop() as string;
      count += filed.get(id) ?? 0;
      for (const child of children.get(id) ?? []) {
        if (inside.has(child.id)) continue;
        inside.add(child.id);
        stack.push(child.id);
      }
    }
    return count;
  };

  const folderOverlay = s.addedFolders.length > 0 || s.folderPatches.size > 0 || s.trashedFolderIds.size > 0;
  let walked: FolderRecord[] | null = null;
  const listFolders = (parentId: string | null): FolderRecord[] => {
    if (!folderOverlay) return (children.get(parentId) ?? []).map((folder) => ({ ...folder }));
    if (walked === null) walked = overlayWalkOf(s, children);
    return walked.filter((folder) => folder.parentId === parentId).sort((a, b) => a.position - b.position);
  };

  const summaries: FolderSummary[] = [];
  const seen = new Set<string>();
  const queue: Array<string | null> = [null];
  while (queue.length > 0) {
    const parentId = queue.shift() as string | null;
    for (const folder of listFolders(parentId)) {
      if (seen.has(folder.id)) continue;
      seen.add(folder.id);
      summaries.push({
        id: folder.id,
        name: folder.name,
        folderType: folder.folderType,
        place: folder.place,
        parentId: folder.parentId,
        position: folder.position,
        count: countBelow(folder.id),
      });
      queue.push(folder.id);
    }
  }
  return summaries;
}

// The overlay's walk over the register's folders (added folders live only on the plain page).
function overlayWalkOf(s: SessionOverlayStore, children: Map<string | null, FolderRecord[]>): FolderRecord[] {
  const seen = new Set<string>();
  const result: FolderRecord[] = [];
  const queue: Array<string | null> = [null];
  while (queue.length > 0) {
    const parentId = queue.shift() as string | null;
    for (const folder of children.get(parentId) ?? []) {
      if (seen.has(folder.id)) continue;
      seen.add(folder.id);
      const shown = projectFolder(s, { ...folder });
      if (shown === null) continue;
      result.push(shown);
      queue.push(shown.id);
    }
  }
  return result;
}

export const OWN_TOP_LEVEL_SQL =
  "SELECT d.id FROM document d WHERE d.deleted_at IS NULL AND d.folder_id IS NULL AND d.updated_by_device != 'seed' " +
  "AND NOT EXISTS (SELECT 1 FROM sign_request sr WHERE sr.document_id = d.id AND sr.deleted_at IS NULL)";

/**
 * Adds the user's own documents without a folder to the store, so the lists show them; the
 * register alone cannot tell them from received papers waiting to be filed.
 */
export async function readOwnTopLevel(repo: OverlayRepository): Promise<void> {
  if (repo.db === null) return;
  const rows = await repo.db.all(OWN_TOP_LEVEL_SQL);
  for (const row of rows) repo.store.topLevelUserFileIds.add(row.id as string);
}

// The shell's data load: the home model, the folder walk, the paper rows and the sync state, read
// together; a load overtaken by a newer one is dropped when it answers.
import type { AppClock } from "../../foundation/app_clock";
import { buildHomeModel, placeLine, type HomeModel, type HomeTab } from "../../foundation/home_model";
import type { PaperRow } from "../../foundation/paper_row";
import type { ContactRecord, FileFilter, FileRecord, SyncStatusRecord } from "../../foundation/records";
import { createTranslator } from "../../foundation/translator";
import type { DbHandle, Row } from "../../store/db_handle";
import { contactOf, FILE_RECORD_COLUMNS, PlaceResolver } from "../../store/document_repository";
import { folderWalk, OverlayRepository } from "../../session/overlay_repository";
import {
  documentsChangedSince,
  forgetDocumentChanges,
  overlayActive,
  projectFile,
  type SessionOverlayStore,
} from "../../session/overlay_store";
import type { FolderSummary } from "../../session/shell_records";

// The shell names the row from its data load, as it always has.

export interface ShellData {
  model: HomeModel;
  folders: FolderSummary[];
  rows: PaperRow[];
  syncState: SyncStatusRecord;
}

export interface LoadInputs {
  repo: OverlayRepository;
  lang: string;
  clock: AppClock;
  tab: HomeTab;
}

// ---- What a refresh keeps of the last load ---------------------------------------------------

// The base repository's listing of filed papers, in its order (newest filed first, then by rowid),
// with the rowid to place a paper read again. Papers leave and join it only by the rows read.
const LISTED = "d.deleted_at IS NULL AND d.folder_id IS NOT NULL";
const LISTING_SQL = `SELECT ${FILE_RECORD_COLUMNS}, d.rowid AS rid FROM document d WHERE ${LISTED} ORDER BY d.filed_at DESC, d.rowid`;
const BY_IDS_SQL = (count: number) =>
  `SELECT ${FILE_RECORD_COLUMNS}, d.rowid AS rid FROM document d WHERE d.id IN (${Array.from({ length: count }, () => "?").join(", ")})`;
/** Ids per statement; more changed papers than LARGEST_CHANGE read the whole listing again. */
const IDS_PER_READ = 500;
const LARGEST_CHANGE = 2000;

interface ListedPaper {
  row: Row;
  record: FileRecord;
}

interface Listing {
  /** The change log's entry the listing has read up to. */
  version: number;
  papers: ListedPaper[];
}

const listings = new WeakMap<SessionOverlayStore, Listing>();

interface FileRows {
  fileOf(row: Row, places: PlaceResolver): FileRecord;
  folderOf(row: Row, places: PlaceResolver): unknown;
  getFolderNames(ids: readonly string[]): Promise<Map<string, string>>;
}

function readsFileRows(base: unknown): base is FileRows {
  const rows = base as Partial<FileRows> | null;
  return typeof rows?.fileOf === "function" && typeof rows.folderOf === "function" && typeof rows.getFolderNames === "function";
}

function isListed(row: Row): boolean {
  return (row.deleted_at === null || row.deleted_at === undefined) && row.folder_id !== null && row.folder_id !== undefined;
}

// The listing's order: filed_at descending with no time last, then rowid.
function listingOrder(a: Row, b: Row): number {
  const fa = a.filed_at as number | null;
  const fb = b.filed_at as number | null;
  if (fa !== fb) {
    if (fa === null) return 1;
    if (fb === null) return -1;
    return fa > fb ? -1 : 1;
  }
  return (a.rid as number) - (b.rid as number);
}

async function readByIds(db: DbHandle, ids: readonly string[]): Promise<Row[]> {
  const rows: Row[] = [];
  for (let at = 0; at < ids.length; at += IDS_PER_READ) {
    const part = ids.slice(at, at + IDS_PER_READ);
    rows.push(...(await db.all(BY_IDS_SQL(part.length), part)));
  }
  return rows;
}

/** The listing after the changed rows: those read again take their place, the rest stay. */
function mergeRows(
  papers: readonly ListedPaper[],
  changed: ReadonlySet<string>,
  rows: readonly Row[],
  base: FileRows,
  places: PlaceResolver,
): ListedPaper[] {
  const kept = papers.filter((paper) => !changed.has(paper.row.id as string));
  for (const row of rows) {
    if (!isListed(row)) continue;
    let low = 0;
    let high = kept.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (listingOrder(kept[mid].row, row) < 0) low = mid + 1;
      else high = mid;
    }
    kept.splice(low, 0, { row, record: base.fileOf(row, places) });
  }
  return kept;
}

function samePlace(a: FileRecord["place"], b: FileRecord["place"]): boolean {
  if (a === null || b === null) return a === b;
  return a.levels.length === b.levels.length && a.levels.every((level, index) => level === b.levels[index]);
}

// A place renamed since the last load shows on every paper filed there.
function withPlaces(papers: readonly ListedPaper[], places: PlaceResolver): ListedPaper[] {
  const byLocation = new Map<unknown, FileRecord["place"]>();
  const resolve = (locationId: unknown) => {
    if (!byLocation.has(locationId)) byLocation.set(locationId, places.resolve(locationId));
    return byLocation.get(locationId) as FileRecord["place"];
  };
  return papers.map((paper) => {
    const place = resolve(paper.row.location_id);
    return samePlace(place, paper.record.place) ? paper : { row: paper.row, record: { ...paper.record, place } };
  });
}

/**
 * The base listing as of now: the last load's papers with the rows the shell's writes touched
 * since read again, or the whole listing when there is none or anything may have changed.
 */
async function currentListing(
  repo: OverlayRepository,
  db: DbHandle,
  base: FileRows,
  places: Promise<PlaceResolver>,
  extraIds: readonly string[],
): Promise<{ listing: Listing; extra: Row[] }> {
  const store = repo.store;
  const last = listings.get(store);
  const changes = documentsChangedSince(store, last?.version ?? 0);
  const changed = last && changes.ids !== null && changes.ids.size <= LARGEST_CHANGE ? changes.ids : null;
  if (last && changed) {
    const wanted = [...new Set([...changed, ...extraIds])];
    const rows = wanted.length > 0 ? await readByIds(db, wanted) : [];
    const resolver = await places;
    const fresh = rows.filter((row) => changed.has(row.id as string));
    const papers = mergeRows(withPlaces(last.papers, resolver), changed, fresh, base, resolver);
    return {
      listing: { version: changes.upTo, papers },
      extra: rows.filter((row) => !changed.has(row.id as string) || extraIds.includes(row.id as string)),
    };
  }
  const rows = await db.all(LISTING_SQL);
  const extra = extraIds.length > 0 ? await readByIds(db, extraIds) : [];
  const resolver = await places;
  return { listing: { version: changes.upTo, papers: rows.map((row) => ({ row, record: base.fileOf(row, resolver) })) }, extra };
}

function keepListing(store: SessionOverlayStore, listing: Listing): void {
  const last = listings.get(store);
  if (last && last.version > listing.version) return;
  listings.set(store, listing);
  forgetDocumentChanges(store, listing.version);
}

/** Forgets what the last load read: the next one reads the whole listing. */
export function forgetListing(store: SessionOverlayStore): void {
  listings.delete(store);
}

// ---- One load ------------------------------------------------------------------------------

const byText = (a: string, b: string) => (a === b ? 0 : a < b ? -1 : 1);

/** Keys asked for in one turn of the page, read together in one go. */
class Batch<T> {
  private waiting: Map<string, Array<{ resolve: (value: T | null) => void; reject: (reason: unknown) => void }>> | null = null;

  constructor(private readonly readMany: (keys: string[]) => Promise<Map<string, T>>) {}

  get(key: string): Promise<T | null> {
    return new Promise((resolve, reject) => {
      if (this.waiting === null) {
        this.waiting = new Map();
        queueMicrotask(() => void this.flush());
      }
      const callers = this.waiting.get(key);
      if (callers) callers.push({ resolve, reject });
      else this.waiting.set(key, [{ resolve, reject }]);
    });
  }

  private async flush(): Promise<void> {
    const waiting = this.waiting as NonNullable<typeof this.waiting>;
    this.waiting = null;
    try {
      const found = await this.readMany([...waiting.keys()]);
      for (const [key, callers] of waiting) for (const caller of callers) caller.resolve(found.get(key) ?? null);
    } catch (error) {
      for (const callers of waiting.values()) for (const caller of callers) caller.reject(error);
    }
  }
}

const CONTACTS_SQL = (count: number) =>
  `SELECT * FROM contact WHERE deleted_at IS NULL AND id IN (${Array.from({ length: count }, () => "?").join(", ")})`;

// A load that holds the listing answers the home model's and the overlay's listings and counts
// from it, and reads the papers, senders and folder names it asks for one by one in one statement each.
class LoadView extends OverlayRepository {
  private readonly held = new Map<string, Row>();
  private listingCopy: FileRecord[] | null = null;
  private syncState: Promise<SyncStatusRecord> | null = null;
  private readonly papers: Batch<Row>;
  private readonly contacts: Batch<ContactRecord>;

  constructor(
    private readonly repo: OverlayRepository,
    handle: DbHandle,
    private readonly rows: FileRows,
    private readonly places: PlaceResolver,
    private readonly filed: readonly ListedPaper[],
    private readonly walk: Promise<FolderSummary[]>,
    known: readonly Row[],
  ) {
    super(repo.base, repo.store);
    for (const row of known) if (isLive(row)) this.held.set(row.id as string, row);
    this.papers = new Batch(async (ids) => {
      const found = new Map<string, Row>();
      for (const row of await readByIds(handle, ids)) if (isLive(row)) found.set(row.id as string, row);
      return found;
    });
    this.contacts = new Batch(async (ids) => {
      const found = new Map<string, ContactRecord>();
      for (const row of await handle.all(CONTACTS_SQL(ids.length), ids)) found.set(row.id as string, contactOf(row));
      return found;
    });
  }

  private baseAll(): FileRecord[] {
    return (this.listingCopy ??= this.filed.map((paper) => paper.record));
  }

  protected override baseListing(filter?: FileFilter): Promise<FileRecord[]> {
    if (typeof filter?.folderId === "string") return this.repo.base.listFiles(filter);
    if (filter?.favouriteOnly === true) return Promise.resolve(this.baseAll().filter((file) => file.favourite));
    return Promise.resolve([...this.baseAll()]);
  }

  // The whole listing and the favourites are asked for several times in one load: worked out once.
  private readonly listed = new Map<string, Promise<FileRecord[]>>();

  override async listFiles(filter?: FileFilter): Promise<FileRecord[]> {
    if (typeof filter?.folderId === "string") return super.listFiles(filter);
    const key = filter?.favouriteOnly === true ? "favourites" : "all";
    let files = this.listed.get(key);
    if (!files) {
      files = overlayActive(this.store) ? super.listFiles(filter) : this.baseListing(filter);
      this.listed.set(key, files);
    }
    return [...(await files)];
  }

  override async countFiles(filter?: FileFilter): Promise<number> {
    if (typeof filter?.folderId === "string") {
      if (filter.favouriteOnly !== true) {
        const walked = (await this.walk).find((folder) => folder.id === filter.folderId);
        if (walked) return walked.count;
      }
      return super.countFiles(filter);
    }
    return (await this.listFiles(filter)).length;
  }

  override async listExpiring(from: string, to: string): Promise<FileRecord[]> {
    if (overlayActive(this.store)) return super.listExpiring(from, to);
    return this.filed
      .filter((paper) => paper.record.expiresOn !== null && paper.record.expiresOn >= from && paper.record.expiresOn <= to)
      .sort((a, b) => byText(a.record.expiresOn as string, b.record.expiresOn as string) || (a.row.rid as number) - (b.row.rid as number))
      .map((paper) => paper.record);
  }

  override async getFile(id: string): Promise<FileRecord | null> {
    if (this.store.trashedFileIds.has(id)) return null;
    const row = this.held.get(id) ?? (await this.papers.get(id));
    return projectFile(this.store, row ? this.rows.fileOf(row, this.places) : null);
  }

  override async getContact(id: string): Promise<ContactRecord | null> {
    const added = this.store.addedContacts.get(id);
    return added ? { ...added } : this.contacts.get(id);
  }

  /** The names of the live folders among the ids that the overlay does not hide: what getFolder gives one by one. */
  async getFolderNames(ids: readonly string[]): Promise<Map<string, string>> {
    const names = await (this.repo.base as unknown as FolderNames).getFolderNames(ids);
    for (const id of this.store.trashedFolderIds) names.delete(id);
    return names;
  }

  override getSyncState(): Promise<SyncStatusRecord> {
    return (this.syncState ??= super.getSyncState());
  }
}

interface FolderNames {
  getFolderNames(ids: readonly string[]): Promise<Map<string, string>>;
}

function isLive(row: Row): boolean {
  return row.deleted_at === null || row.deleted_at === undefined;
}

async function loadOverDatabase({ repo, lang, clock, tab }: LoadInputs, db: DbHandle, base: FileRows): Promise<ShellData> {
  const store = repo.store;
  const places = PlaceResolver.load(db);
  // The own papers without a folder are read with the changed rows.
  const own = [...store.topLevelUserFileIds].filter((id) => !store.trashedFileIds.has(id));
  const current = currentListing(repo, db, base, places, own);
  const known = Promise.all([places, current]).then(([resolver, { listing }]) => ({
    places: resolver,
    filed: listing.papers.map((paper) => paper.record),
  }));
  const walk = folderWalk(repo, known);
  const [{ listing, extra }, resolver] = await Promise.all([current, places]);
  const view = new LoadView(repo, db, base, resolver, listing.papers, walk, extra);
  const [model, folders, files, syncState] = await Promise.all([
    buildHomeModel(view, lang, clock, tab),
    walk,
    view.listFiles(),
    view.getSyncState(),
  ]);
  keepListing(store, listing);
  return { model, folders, rows: paperRows(repo, lang, folders, files), syncState };
}

// The plain page's load: the full listing is read once and shared by the home model and the rows.
function loadView(repo: OverlayRepository, walk: Promise<FolderSummary[]>): OverlayRepository {
  let listing: Promise<FileRecord[]> | null = null;
  const listAll = () => (listing ??= repo.listFiles()).then((files) => [...files]);
  const view = Object.create(repo) as OverlayRepository;
  view.listFiles = (filter?: FileFilter) => (filter === undefined ? listAll() : repo.listFiles(filter));
  view.countFiles = async (filter?: FileFilter) => {
    if (filter === undefined && overlayActive(repo.store)) return (await listAll()).length;
    if (typeof filter?.folderId === "string" && filter.favouriteOnly !== true) {
      const walked = (await walk).find((folder) => folder.id === filter.folderId);
      if (walked) return walked.count;
    }
    return repo.countFiles(filter);
  };
  return view;
}

function paperRows(repo: OverlayRepository, lang: string, folders: FolderSummary[], files: FileRecord[]): PaperRow[] {
  const translator = createTranslator(lang);
  const names = new Map(folders.map((folder) => [folder.id, folder.name]));
  return files.map((file): PaperRow => {
    const place = placeLine(translator, file);
    return {
      id: file.id,
      title: file.title,
      folderId: file.folderId,
      folderName: (file.folderId !== null && names.get(file.folderId)) || "",
      place: file.place,
      line: place.text,
      missing: place.missing,
      pdfKey: file.pdfKey,
      pageCount: file.pageCount,
      favourite: file.favourite,
      tags: repo.store.fileTags.get(file.id) ?? [],
      filedAt: file.filedAt,
      lastOpenedAt: file.lastOpenedAt,
    };
  });
}

export async function loadShellData(inputs: LoadInputs): Promise<ShellData> {
  const { repo, lang, clock, tab } = inputs;
  if (repo.db !== null && readsFileRows(repo.base)) return loadOverDatabase(inputs, repo.db, repo.base);
  const walk = folderWalk(repo);
  const view = loadView(repo, walk);
  const [model, folders, files, syncState] = await Promise.all([
    buildHomeModel(view, lang, clock, tab),
    walk,
    view.listFiles(),
    repo.getSyncState(),
  ]);
  return { model, folders, rows: paperRows(repo, lang, folders, files), syncState };
}

/**
 * Runs loads one after another in time, applying only the answer of the latest one started; an
 * earlier load that answers late, or any load after `stop`, is dropped. A failed load is dropped too.
 */
export class LatestLoads<I, D> {
  private latest = 0;

  constructor(private readonly read: (inputs: I) => Promise<D>) {}

  start(inputs: I, apply: (data: D) => void): void {
    const mine = ++this.latest;
    this.read(inputs).then(
      (data) => {
        if (mine === this.latest) apply(data);
      },
      () => undefined,
    );
  }

  stop(): void {
    this.latest += 1;
  }
}

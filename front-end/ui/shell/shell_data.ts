// The shell's data load: the home model, the folder walk, the paper rows and the sync state, read
// together; a load overtaken by a newer one is dropped when it answers.
import type { AppClock } from "../../foundation/app_clock";
import { buildHomeModel, placeLine, type HomeModel, type HomeTab } from "../../foundation/home_model";
import type { PaperRow } from "../../foundation/paper_row";
import type { FileFilter, FileRecord, SyncStatusRecord } from "../../foundation/records";
import { createTranslator } from "../../foundation/translator";
import { folderWalk, type OverlayRepository } from "../../store/overlay_repository";
import { overlayActive } from "../../store/overlay_store";
import type { FolderSummary } from "../../store/shell_records";

// The shell names the row from its data load, as it always has.
export type { PaperRow } from "../../foundation/paper_row";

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

// One load's reads: the full listing is read once and shared by the home model and the paper rows,
// and a folder's count comes from the folder walk, which reads every count at once.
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

export async function loadShellData({ repo, lang, clock, tab }: LoadInputs): Promise<ShellData> {
  const walk = folderWalk(repo);
  const view = loadView(repo, walk);
  const [model, folders, files, syncState] = await Promise.all([
    buildHomeModel(view, lang, clock, tab),
    walk,
    view.listFiles(),
    repo.getSyncState(),
  ]);
  const translator = createTranslator(lang);
  const names = new Map(folders.map((folder) => [folder.id, folder.name]));
  const rows = files.map((file): PaperRow => {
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
  return { model, folders, rows, syncState };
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

// The root of the interface: the route, the top bar, the one dialog, the one toast, the search and
// the screen's data. Screens get their data as props and report through callbacks; every write
// goes through the shell's actions, every read through the overlay repository.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AppClock } from "../../foundation/app_clock";
import { DEMO_CLOCK } from "../../foundation/demo_clock";
import { generateDemoData } from "../../foundation/demo_data";
import { clampFieldToPage } from "../../foundation/field_box_clamp";
import type { HomeModel, HomeTab } from "../../foundation/home_model";
import { errorText } from "../../foundation/invoke";
import { timeAt } from "../../foundation/local_dates";
import { MemoryRepository } from "../../foundation/memory_repository";
import type { FileRecord, RecordsRepository, SignField, SyncStatusRecord } from "../../foundation/records";
import { safeFileName } from "../../foundation/safe_file_name";
import { keptSelection } from "../../foundation/selection_prune";
import { createTranslator } from "../../foundation/translator";
import { OverlayRepository, readOwnTopLevel } from "../../session/overlay_repository";
import { createOverlayStore, nextStamp, noteDocumentsChanged } from "../../session/overlay_store";
import { SHELL_DEVICE, ShellActions, type ActionOutcome, type ShellEffects } from "../../session/shell_actions";
import {
  DEFAULT_SIGN_FIELD,
  type FolderSummary,
  type PlaceKey,
  type ReturnTo,
  type ShellRoute,
  type SigningRoute,
  type SmartView,
} from "../../session/shell_records";
import { PapersPanel, type FilesView, type ShownPaper } from "../home/papers_panel";
import { PreviewPane } from "../home/preview_pane";
import { KitButton } from "../dialog_kit/dialog_kit";
import { keepClear } from "../page_kit/keep_clear";
import { TodayCard } from "../home/today_card";
import { BackupRestoreDialog } from "../backup/backup_restore_dialog";
import { shellWorkspaceCounts, type BackupAdapter } from "../backup/backup_rules";
import { ScanReviewDialog } from "../scan_review/scan_review_dialog";
import { SyncDialog, type SyncConflictEntry } from "../sync_dialog/sync_dialog";
import { shellScanReviewInputs } from "../scan_review/shell_scan_review";
import { Icon } from "../page_kit/icon";
import { SigningScreen } from "../signing/signing_screen";
import { DocumentViewer, type ViewerFile } from "../viewer/document_viewer";
import { EditPlaceDialog, type EditPlaceDialogProps } from "../dialogs/edit_place_dialog";
import { MoveToFolderDialog } from "../dialogs/move_to_folder_dialog";
import { NewFolderDialog } from "../dialogs/new_folder_dialog";
import { UploadDialog } from "../dialogs/upload_dialog";
import { fileReviewedScan, routeUpload, type ScanReviewOpening } from "../dialogs/upload_handling";
import { FolderBrowser, type RowAction } from "../folders/folder_browser";
import { FolderTree } from "../folders/folder_tree";
import { PlaceRouter } from "../places/place_router";
import { LatestLoads, loadShellData, type PaperRow, type ShellData } from "./shell_data";
import { LiveTrash, ModalFrame, ShellToast } from "./shell_parts";
import { holdsLetterOrDigit, runShellSearch, searchIsOn, type SearchRow } from "./shell_search";
import { shellStrings, type ShellStrings } from "./shell_strings";
import {
  demoPairingText,
  demoPhone,
  DEMO_SAS_CODE,
  hasSnapshot,
  spacedCode,
  type PairConfirmation,
  type PairedDevice,
  type SyncBridge,
  type SyncSnapshot,
} from "./sync_wiring";
import { TopBar, type NavKey } from "./top_bar";
import "../home/home.css";
import "./shell.css";

export const SEARCH_FAILED = "Zeltor search failed:";

export type ShellDialog =
  | { kind: "sync" }
  | { kind: "upload"; defaultFolderId: string | null }
  | { kind: "new-folder"; parentId: string | null }
  | {
      kind: "scan-review";
      file: File;
      fileName: string;
      initialTitle: string;
      initialFolderId: string | null;
      initialTags: string[];
      initialWantedBackDate: string | null;
      place: unknown;
      markToSign: boolean;
    }
  | { kind: "backup"; initialTab: string }
  | { kind: "move-files"; fileIds: string[]; currentFolderId: string | null }
  | { kind: "edit-place"; fileIds: string[]; initialPlace: unknown };

export interface ShareRequest {
  fileId: string;
  title: string;
  fileName: string;
}

export interface AppShellProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  initialLang?: string;
  initialRoute?: ShellRoute;
  search?: (query: string) => Promise<string[]>;
  /** The desktop's search with the hits' records, best first; taken before `search`. */
  searchFiles?: (query: string) => Promise<readonly FileRecord[]>;
  sync?: SyncBridge;
  backup?: BackupAdapter;
  onPlace?: (place: string) => void;
  onShareFile?: (request: ShareRequest) => void;
  onMailto?: (mailto: string) => void;
  onWordConverted?: (documentId: string, conversion: unknown) => void;
}

interface Toast {
  message: (s: ShellStrings) => string;
  trashIds: string[] | null;
}

interface SigningStart {
  fileId: string | null;
  requestId?: string | null;
  returnTo: ReturnTo;
  preferredField?: SignField | null;
  preferredSenderLine?: string;
}

interface ViewerRead {
  fileId: string;
  file: FileRecord | null;
}

const PLACE_TITLES: Record<PlaceKey, { en: string; id: string }> = {
  shared: { en: "Shared", id: "Dibagikan" },
  calendar: { en: "Calendar", id: "Kalender" },
  contacts: { en: "Contacts", id: "Kontak" },
  passwords: { en: "Passwords", id: "Kata sandi" },
  locations: { en: "Locations", id: "Lokasi" },
  draft: { en: "Draft", id: "Draf" },
  trash: { en: "Trash", id: "Sampah" },
  settings: { en: "Settings", id: "Pengaturan" },
  help: { en: "Help & Feedback", id: "Bantuan & Masukan" },
};

const PLACE_KEYS = Object.keys(PLACE_TITLES) as PlaceKey[];

function inLang(lang: string, texts: { en: string; id: string }): string {
  return lang === "id" ? texts.id : texts.en;
}

function sessionIdNow(): string {
  const random = Math.floor(Math.random() * 36 ** 6).toString(36).padStart(6, "0");
  return `sign-session-${Date.now()}-${random}`;
}

function currentNav(route: ShellRoute, tab: HomeTab): NavKey | null {
  if (route.kind === "home") return tab === "favourites" ? "favorite" : "home";
  if (route.kind === "folder") return "home";
  if (route.kind === "place" && route.place === "shared") return "shared";
  if (route.kind === "place" && route.place === "calendar") return "calendar";
  return null;
}

export function AppShell(props: AppShellProps) {
  const now = props.clock?.now ?? DEMO_CLOCK.now;
  const offsetMinutes = props.clock?.offsetMinutes ?? DEMO_CLOCK.offsetMinutes;
  const clock = useMemo<AppClock>(() => ({ now, offsetMinutes }), [now, offsetMinutes]);
  const fallbackRepo = useMemo(
    () => (props.repo ? null : new MemoryRepository(generateDemoData(clock), SHELL_DEVICE)),
    [props.repo, clock],
  );
  const baseRepo = props.repo ?? (fallbackRepo as MemoryRepository);
  const repo = useMemo(() => new OverlayRepository(baseRepo, createOverlayStore()), [baseRepo]);
  const bridge = props.sync;

  const [lang, setLang] = useState(props.initialLang ?? "en");
  const [route, setRoute] = useState<ShellRoute>(props.initialRoute ?? { kind: "home" });
  const [tab, setTab] = useState<HomeTab>("all");
  const [view, setView] = useState<FilesView>("grid");
  const [chosen, setChosen] = useState<string | null>(null);
  const [model, setModel] = useState<HomeModel | null>(null);
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<SearchRow[] | null>(null);
  const [treeShown, setTreeShown] = useState(false);
  const [folders, setFolders] = useState<FolderSummary[]>([]);
  const [rows, setRows] = useState<PaperRow[]>([]);
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [folderPreview, setFolderPreview] = useState<string | null>(null);
  const [viewerRead, setViewerRead] = useState<ViewerRead | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialog, setDialog] = useState<ShellDialog | null>(null);
  const [toast, setToast] = useState<Toast | null>(null);
  const [tick, setTick] = useState(0);
  const [snapshot, setSnapshot] = useState<SyncSnapshot | null>(() => (hasSnapshot(bridge) ? bridge.getSnapshot() : null));
  const [pairedDevice, setPairedDevice] = useState<PairedDevice | null | undefined>(
    () => snapshot?.pairedDevice ?? bridge?.pairedDevice,
  );
  const [pairingText, setPairingText] = useState(
    () => snapshot?.pairingQrPayload || bridge?.pairingQrPayload || demoPairingText(),
  );
  const announcedCode = useRef<string | null>(snapshot?.expectedSasCode || null);
  const paperButtons = useRef(new Map<string, HTMLButtonElement>());
  const langRef = useRef(lang);
  langRef.current = lang;
  const foldersRef = useRef(folders);
  foldersRef.current = folders;

  const s = shellStrings(lang);
  // A write that says which papers it touched lets the load read only those again.
  const refresh = useCallback(
    (changed?: readonly string[]) => {
      noteDocumentsChanged(repo.store, changed ?? null);
      setTick((value) => value + 1);
    },
    [repo],
  );

  const effects = useMemo<ShellEffects>(
    () => ({ refresh, homeRootLabel: () => shellStrings(langRef.current).homeRootLabel }),
    [refresh],
  );
  const actions = useMemo(() => new ShellActions(repo, clock, effects, undefined, Date.now), [repo, clock, effects]);
  const showFailure = useCallback(
    (error: unknown) => setToast({ message: (texts) => texts.writeFailedToast(errorText(error)), trashIds: null }),
    [],
  );
  // What an action did, shown: a write that did not happen in the toast; trashed papers leave the
  // previews and the selection, with the trash toast's Undo for exactly their entries.
  const show = useCallback(
    <T extends ActionOutcome>(outcome: T): T => {
      if ("failure" in outcome) showFailure(outcome.failure);
      const trashed = outcome.trashed;
      if (trashed) {
        const ids = trashed.fileIds;
        setChosen((current) => (current !== null && ids.includes(current) ? null : current));
        setFolderPreview((current) => (current !== null && ids.includes(current) ? null : current));
        setSelection((current) => new Set([...current].filter((id) => !ids.includes(id))));
        setToast({ message: (texts) => texts.movedToTrashToast(trashed.label), trashIds: trashed.trashIds });
      }
      return outcome;
    },
    [showFailure],
  );
  // A restore that went through takes the trash toast away.
  const restoreFromTrash = useCallback(
    async (trashIds: string[]) => {
      if (show(await actions.restoreTrashEntries(trashIds)).done) setToast(null);
    },
    [actions, show],
  );
  const stamp = useCallback(() => nextStamp(repo.store, clock), [repo, clock]);

  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);

  // The data load: the latest one started is the one shown.
  const loads = useMemo(() => new LatestLoads(loadShellData), []);
  useEffect(() => {
    loads.start({ repo, lang, clock, tab }, (data: ShellData) => {
      // Tells a profile (and the shell bench) the data load's end from the screen's work after it.
      performance.mark("shell-data-applied");
      setModel(data.model);
      setFolders(data.folders);
      setRows(data.rows);
      setPairedDevice((current) => {
        if (current !== undefined) return current;
        const state: SyncStatusRecord = data.syncState;
        if (state.status === "not-paired" || state.pairedWith === null) return null;
        return demoPhone(state.lastSyncedAt ? timeAt(state.lastSyncedAt, clock.offsetMinutes) : null, true);
      });
    });
    return () => loads.stop();
  }, [loads, repo, lang, clock, tab, tick]);

  // The viewer's record, read again on every refresh while the viewer is open.
  const viewerFileId = route.kind === "viewer" ? route.fileId : null;
  useEffect(() => {
    if (viewerFileId === null) {
      setViewerRead(null);
      return;
    }
    let latest = true;
    repo.getFile(viewerFileId).then(
      (file) => latest && setViewerRead({ fileId: viewerFileId, file }),
      () => latest && setViewerRead({ fileId: viewerFileId, file: null }),
    );
    return () => {
      latest = false;
    };
  }, [repo, viewerFileId, tick]);

  // The search, run again on each change of the query, the language or the data: a refresh runs it
  // once its data load has landed, so the user's own papers are matched among the rows just read.
  const searching = searchIsOn(query);
  const searchPapers = props.searchFiles ? rows : null;
  const storeTick = props.searchFiles ? null : tick;
  useEffect(() => {
    if (!searching) {
      setResults(null);
      return;
    }
    let latest = true;
    const input = { query, lang, repo, folders: foldersRef.current, search: props.search, searchFiles: props.searchFiles };
    runShellSearch(searchPapers ? { ...input, papers: searchPapers } : input).then(
      (found) => latest && setResults(found),
      (error) => {
        console.error(SEARCH_FAILED, error);
        if (latest) setResults([]);
      },
    );
    return () => {
      latest = false;
    };
  }, [searching, query, lang, repo, props.search, props.searchFiles, searchPapers, storeTick]);

  // The phone's state, whenever the bridge says it changed.
  useEffect(() => {
    if (!hasSnapshot(bridge)) {
      setSnapshot(null);
      if (bridge?.pairedDevice !== undefined) setPairedDevice(bridge.pairedDevice);
      if (bridge?.pairingQrPayload) setPairingText(bridge.pairingQrPayload);
      return;
    }
    let subscribed = true;
    const listener = () => {
      if (!subscribed) return;
      const next = bridge.getSnapshot();
      setSnapshot(next);
      setPairedDevice(next.pairedDevice);
      if (next.pairingQrPayload) setPairingText(next.pairingQrPayload);
      repo.store.syncOverride = null;
      const code = next.expectedSasCode;
      if (code && code !== announcedCode.current) {
        announcedCode.current = code;
        const name = next.pairedDevice?.deviceName || "Phone";
        setToast({ message: (texts) => texts.pairedToast(name, spacedCode(code)), trashIds: null });
      } else if (!code) {
        announcedCode.current = null;
      }
      readOwnTopLevel(repo).then(() => refresh(), () => refresh());
    };
    const unsubscribe = bridge.subscribe(listener);
    listener();
    return () => {
      subscribed = false;
      unsubscribe();
    };
  }, [bridge, repo, lang, refresh]);

  // Shown papers: search results replace the home model's papers once they have come.
  const showingResults = searching && results !== null;
  const shownPapers: ShownPaper[] = useMemo(() => {
    if (!model) return [];
    if (!showingResults) return model.papers;
    return results.filter((row) => tab !== "favourites" || row.favourite);
  }, [model, showingResults, results, tab]);

  useEffect(() => {
    if (chosen !== null && !shownPapers.some((paper) => paper.id === chosen)) setChosen(null);
  }, [chosen, shownPapers]);
  useEffect(() => {
    setSelection((current) => {
      const kept = keptSelection([...current], rows);
      return kept.length === current.size ? current : new Set(kept);
    });
  }, [rows]);

  // ---- Navigation ----------------------------------------------------------------------------

  const openViewer = useCallback(
    (fileId: string, returnTo: ReturnTo = "home") => {
      void actions.markOpened("file", fileId);
      setMenuOpen(false);
      setRoute({ kind: "viewer", fileId, returnTo });
    },
    [actions],
  );

  const startSigning = useCallback(
    async (start: SigningStart) => {
      const [file, waiting] = await Promise.all([
        start.fileId ? repo.getFile(start.fileId) : Promise.resolve(null),
        repo.listSignRequests("waiting"),
      ]);
      const request =
        (start.requestId ? waiting.find((candidate) => candidate.id === start.requestId) : undefined) ??
        waiting.find((candidate) => candidate.fileId === start.fileId) ??
        null;
      const texts = shellStrings(langRef.current);
      let senderLine = start.preferredSenderLine ?? "";
      if (senderLine === "") {
        if (request) {
          const contact = await repo.getContact(request.fromContactId);
          const name = contact?.organisation || contact?.name || "External sender";
          senderLine = texts.senderLine(name, createTranslator(langRef.current).t(`channel.${request.channel}`));
        } else {
          senderLine = texts.localSenderLine;
        }
      }
      const folderId = file?.folderId ?? null;
      const folderName = folderId ? ((await repo.getFolder(folderId))?.name ?? "") : "";
      const pageCount = file?.pageCount ?? 2;
      const field = clampFieldToPage(start.preferredField ?? request?.fields[0] ?? DEFAULT_SIGN_FIELD, pageCount);
      setMenuOpen(false);
      setRoute({
        kind: "signing",
        sessionId: sessionIdNow(),
        requestId: request?.id ?? start.requestId ?? null,
        fileId: start.fileId,
        pdfKey: file?.pdfKey || "doc-006",
        title: file?.title || "Document",
        senderLine,
        folderId,
        folderName,
        pageCount,
        initialPage: field.page,
        initialField: field,
        returnTo: start.returnTo,
      });
    },
    [repo],
  );

  const openFolder = useCallback(
    (folderId: string | null, smartView: SmartView | null = null) => {
      if (folderId !== null) void actions.markOpened("folder", folderId);
      setSelection(new Set());
      setFolderPreview(null);
      setMenuOpen(false);
      if (folderId === null && smartView === null) {
        setTreeShown(false);
        setRoute({ kind: "home" });
      } else {
        setRoute({ kind: "folder", folderId, smartView });
      }
    },
    [actions],
  );

  const goBack = useCallback(
    (returnTo: ReturnTo, folderId: string | null) => {
      if (returnTo === "shared") setRoute({ kind: "place", place: "shared" });
      else if (returnTo === "folder" && folderId !== null) setRoute({ kind: "folder", folderId, smartView: null });
      else setRoute({ kind: "home" });
    },
    [],
  );

  // The favourites tab closes a preview whose paper is not a favourite.
  const chooseTab = useCallback(
    (next: HomeTab) => {
      setTab(next);
      if (next !== "favourites" || chosen === null) return;
      const row = rows.find((candidate) => candidate.id === chosen);
      if (!row || !row.favourite) setChosen(null);
    },
    [chosen, rows],
  );

  const navigate = useCallback(
    (key: string) => {
      setMenuOpen(false);
      if (key === "home") {
        chooseTab("all");
        setRoute({ kind: "home" });
      } else if (key === "favorite") {
        chooseTab("favourites");
        setRoute({ kind: "home" });
      } else if ((PLACE_KEYS as string[]).includes(key)) {
        setRoute({ kind: "place", place: key as PlaceKey });
      }
    },
    [chooseTab],
  );

  const onQuery = useCallback(
    (next: string) => {
      setQuery(next);
      if (route.kind !== "home" && holdsLetterOrDigit(next)) setRoute({ kind: "home" });
    },
    [route.kind],
  );

  const openDialog = useCallback((next: ShellDialog) => {
    setMenuOpen(false);
    setDialog(next);
  }, []);
  const closeDialog = useCallback(() => setDialog(null), []);

  const { onShareFile } = props;
  const sharePaper = useCallback(
    (fileId: string, title: string) => {
      const fileName = safeFileName(title, { extension: ".pdf" });
      onShareFile?.({ fileId, title, fileName });
      setToast({ message: (texts) => texts.sharedExportToast(fileName), trashIds: null });
    },
    [onShareFile],
  );

  const onRowAction = useCallback(
    async (action: RowAction) => {
      const ids = action.ids;
      if (ids.length === 0) return;
      if (action.action === "open") openViewer(ids[0], "folder");
      else if (action.action === "sign") void startSigning({ fileId: ids[0], returnTo: "folder" });
      else if (action.action === "favourite") void actions.toggleFavourites(ids).then(show);
      else if (action.action === "trash") void actions.trashDocuments(ids).then(show);
      else {
        const first = await repo.getFile(ids[0]);
        if (action.action === "move") openDialog({ kind: "move-files", fileIds: ids, currentFolderId: first?.folderId ?? null });
        else openDialog({ kind: "edit-place", fileIds: ids, initialPlace: first?.place ?? null });
      }
    },
    [actions, openDialog, openViewer, repo, show, startSigning],
  );

  // Escape closes the preview only while nothing modal is open.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || menuOpen || dialog !== null) return;
      if (document.querySelector('[role="dialog"], [role="menu"]')) return;
      if (route.kind === "home" && chosen !== null) {
        const id = chosen;
        setChosen(null);
        paperButtons.current.get(id)?.focus();
      } else if (route.kind === "folder" && folderPreview !== null) {
        setFolderPreview(null);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [menuOpen, dialog, route.kind, chosen, folderPreview]);

  const registerPaperBtn = useCallback((id: string, element: HTMLButtonElement | null) => {
    if (element) paperButtons.current.set(id, element);
    else paperButtons.current.delete(id);
  }, []);

  // ---- Sync ----------------------------------------------------------------------------------

  const openSync = useCallback(() => {
    if (bridge?.onOpenSyncDialog) {
      // The bridge keeps the dialog's state itself; a failed open leaves the screen as it was.
      void Promise.resolve()
        .then(() => bridge.onOpenSyncDialog?.())
        .catch(() => undefined);
    } else if (bridge?.getLocalIpv4Addresses) {
      bridge.getLocalIpv4Addresses().then(
        (addresses) => {
          if (addresses[0]) setPairingText(demoPairingText(addresses[0]));
        },
        () => undefined,
      );
    }
    openDialog({ kind: "sync" });
  }, [bridge, openDialog]);

  const lanBlocked = snapshot?.lanBlocked ?? bridge?.lanBlocked ?? false;
  const afterBridge = useCallback(() => {
    repo.store.syncOverride = null;
    refresh();
  }, [repo, refresh]);

  const sync = useMemo(
    () => ({
      onPairConfirm: async (confirmation: PairConfirmation): Promise<PairedDevice | null> => {
        const answer = bridge?.onPairConfirm ? await bridge.onPairConfirm(confirmation) : undefined;
        if (snapshot) {
          afterBridge();
          return answer ?? snapshot.pairedDevice;
        }
        const at = stamp().iso;
        const device = answer ?? demoPhone(timeAt(at, clock.offsetMinutes), !lanBlocked);
        setPairedDevice(device);
        show(await actions.recordDemoSyncState({ pairedWith: "phone", status: "in-sync", lastSyncedAt: at }));
        return device;
      },
      onSyncNow: async () => {
        await bridge?.onSyncNow?.();
        if (snapshot) return afterBridge();
        const at = stamp().iso;
        setPairedDevice((device) => (device ? { ...device, lastSyncedAt: timeAt(at, clock.offsetMinutes) } : device));
        show(await actions.recordDemoSyncState({ pairedWith: "phone", status: "in-sync", lastSyncedAt: at }));
      },
      onResolveConflict: async (id: string, choice: string) => {
        await bridge?.onResolveConflict?.(id, choice);
        if (snapshot) afterBridge();
      },
      onUnpairDevice: async () => {
        await bridge?.onUnpairDevice?.();
        setPairedDevice(null);
        if (snapshot) return afterBridge();
        show(await actions.recordDemoSyncState({ pairedWith: null, status: "not-paired", lastSyncedAt: null }));
      },
      onImportSyncFile: async (file: File) => {
        const answer = bridge?.onImportSyncFile?.(file);
        if (snapshot) {
          const result = await answer;
          afterBridge();
          return result;
        }
        const at = stamp().iso;
        show(await actions.recordDemoSyncState({ pairedWith: "phone", status: "in-sync", lastSyncedAt: at }));
        return answer;
      },
    }),
    [bridge, snapshot, afterBridge, stamp, clock, lanBlocked, actions, show],
  );

  // ---- Rendering -----------------------------------------------------------------------------

  if (!model) return null;

  if (route.kind === "viewer") {
    if (viewerRead === null || viewerRead.fileId !== route.fileId) return null;
    const paper = model.papers.find((candidate) => candidate.id === route.fileId);
    const record = viewerRead.file;
    const viewerFile: ViewerFile = record ?? {
      id: route.fileId,
      title: paper?.title || "Document",
      pdfKey: paper?.pdfKey || "doc-006",
      pageCount: paper?.pageCount || 2,
      folderId: null,
      place: null,
      expiresOn: null,
    };
    const viewerRoute = route;
    return (
      <div className="app">
        <DocumentViewer
          key={route.fileId}
          file={viewerFile}
          folders={folders.map((folder) => ({ id: folder.id, name: folder.name }))}
          wantedBackOn={repo.store.fileWantedBack.get(route.fileId) ?? null}
          links={repo.store.fileLinks.get(route.fileId)}
          initialVersionNo={repo.store.fileVersionNos.get(route.fileId) ?? 1}
          originalBytes={repo.store.wordOriginals.get(route.fileId)?.pdfBytes}
          lang={lang}
          syncStatus={model.sync.status}
          syncSpoken={model.sync.spoken}
          onBack={() => goBack(viewerRoute.returnTo, record?.folderId ?? null)}
          onDownload={() => sharePaper(viewerRoute.fileId, record?.title ?? "Document")}
          onSignDocument={() => void startSigning({ fileId: viewerRoute.fileId, returnTo: viewerRoute.returnTo })}
          onMetadataChange={(change) => void actions.saveViewerDetails(change).then(show)}
          onSaveVersion={async (version) => {
            if (!show(await actions.recordSavedVersion(version)).done) throw new Error("The version was not recorded");
          }}
        />
      </div>
    );
  }

  if (route.kind === "signing") {
    const signing: SigningRoute = route;
    return (
      <div className="app">
        <SigningScreen
          key={signing.sessionId}
          fileId={signing.fileId}
          pdfKey={signing.pdfKey}
          title={signing.title}
          senderLine={signing.senderLine}
          folderId={signing.folderId}
          folderName={signing.folderName}
          pageCount={signing.pageCount}
          initialPage={signing.initialPage}
          initialField={signing.initialField}
          lang={lang}
          syncStatus={model.sync.status}
          syncSpoken={model.sync.spoken}
          onBack={() => goBack(signing.returnTo, signing.folderId)}
          onOpenWithoutSigning={() =>
            signing.fileId ? openViewer(signing.fileId, signing.returnTo) : goBack(signing.returnTo, signing.folderId)
          }
          onSign={async (result) => {
            const finished = show(await actions.finishSigning(signing, result)).done;
            // A run already finished (or still finishing) is not a failure; a write that failed is.
            if (!finished && !repo.store.completedSignSessionIds.has(signing.sessionId)) {
              throw new Error("The signed copy was not filed");
            }
          }}
          onDownload={(result) => {
            const fileName = safeFileName(result.title, { suffix: "-signed", extension: ".pdf" });
            props.onShareFile?.({ fileId: signing.fileId ?? "signed-copy", title: `${result.title} (Signed)`, fileName });
          }}
          onDone={(result) => {
            // finishSigning answers its failure and never rejects.
            void actions.finishSigning(signing, result).then((outcome) => {
              show(outcome);
              goBack(signing.returnTo, signing.folderId);
            });
          }}
        />
      </div>
    );
  }

  const chosenPaper = shownPapers.find((paper) => paper.id === chosen) ?? null;
  return (
    <div className="app">
      <TopBar
        m={model}
        current={currentNav(route, tab)}
        menuOpen={menuOpen}
        onMenuOpenChange={setMenuOpen}
        onLang={setLang}
        onPlace={(place) => {
          props.onPlace?.(place);
          setMenuOpen(false);
          if ((PLACE_KEYS as string[]).includes(place)) setRoute({ kind: "place", place: place as PlaceKey });
        }}
        onNavigate={navigate}
        query={query}
        onQuery={onQuery}
        onSync={openSync}
        onUpload={() =>
          openDialog({ kind: "upload", defaultFolderId: route.kind === "folder" ? route.folderId : null })
        }
      />
      {route.kind === "home" && (
        <main className={treeShown ? "main withtree" : "main"}>
          {treeShown ? (
            <FolderTree
              open
              lang={lang}
              folders={folders}
              files={rows}
              activeFolderId={null}
              activeSmartView={null}
              onSelectFolder={(id) => (id === null ? setTreeShown(false) : openFolder(id))}
              onSelectSmartView={(smartView) => openFolder(null, smartView)}
              onClose={() => setTreeShown(false)}
            />
          ) : (
            <TodayCard
              m={model}
              onSignPrimary={() => {
                const card = model.toSign;
                if (!card) return;
                void startSigning({
                  fileId: card.fileId,
                  requestId: card.requestId,
                  returnTo: "home",
                  preferredField: card.field,
                  preferredSenderLine: card.fromParts.map((part) => part.text).join(""),
                });
              }}
              onOpenWithoutSigningPrimary={() => model.toSign && openViewer(model.toSign.fileId)}
              onSeeAllQueue={() => setRoute({ kind: "place", place: "shared" })}
              onOpenQueueItem={(fileId) => void startSigning({ fileId, returnTo: "home" })}
              onOpenExpiring={(fileId) => openViewer(fileId)}
            />
          )}
          <PapersPanel
            m={model}
            papers={shownPapers}
            searching={showingResults}
            tab={tab}
            onTab={chooseTab}
            view={view}
            onView={setView}
            chosen={chosenPaper ? chosenPaper.id : null}
            onChoose={(id) => setChosen((current) => (current === id ? null : id))}
            showFolderTree={treeShown}
            onToggleFolderTree={() => setTreeShown((shown) => !shown)}
            onNewFolder={() => openDialog({ kind: "new-folder", parentId: null })}
            onOpenFolder={(id) => openFolder(id)}
            registerPaperBtn={registerPaperBtn}
          />
          <aside
            className={chosenPaper ? "preview open" : "preview"}
            aria-label={model.preview.spoken}
            aria-hidden={chosenPaper ? undefined : true}
            {...(chosenPaper ? keepClear : {})}
          >
            <PreviewPane
              m={model}
              paper={chosenPaper}
              onClose={() => setChosen(null)}
              onOpen={() => chosenPaper && openViewer(chosenPaper.id, "home")}
              onShare={() => chosenPaper && sharePaper(chosenPaper.id, chosenPaper.title)}
              onSign={() => chosenPaper && void startSigning({ fileId: chosenPaper.id, returnTo: "home" })}
            />
          </aside>
        </main>
      )}
      {route.kind === "folder" && (
        <main className="main folderroute">
          <FolderBrowser
            lang={lang}
            folders={folders}
            files={rows}
            currentFolderId={route.folderId}
            activeSmartView={route.smartView}
            showFolderTree={treeShown}
            onToggleFolderTree={setTreeShown}
            view={view}
            onViewChange={setView}
            selectedIds={selection}
            onSelectionChange={setSelection}
            previewFileId={folderPreview}
            onPreviewFile={setFolderPreview}
            onNavigateFolder={(id) => openFolder(id)}
            onSelectSmartView={(smartView) =>
              setRoute(
                smartView === null && route.folderId === null
                  ? { kind: "home" }
                  : { kind: "folder", folderId: route.folderId, smartView },
              )
            }
            onNewFolder={(parentId) => openDialog({ kind: "new-folder", parentId })}
            onExport={(folderId, selectedIds) => {
              if (selectedIds.length === 1) {
                const row = rows.find((candidate) => candidate.id === selectedIds[0]);
                if (row) sharePaper(row.id, row.title);
                return;
              }
              const fileName = safeFileName("Zeltor_Folder_Export", { extension: ".zip" });
              props.onShareFile?.({ fileId: folderId ?? "root", title: "Folder Export", fileName });
              setToast({ message: (texts) => texts.sharedExportToast(fileName), trashIds: null });
            }}
            onRowAction={(action) => void onRowAction(action)}
          />
        </main>
      )}
      {route.kind === "place" && (
        <main className="main placeroute">
          {route.place === "settings" && (
            <div className="backupbar" data-testid="settings-backup-restore-bar">
              <span>{s.settingsBackupBarHint}</span>
              <KitButton kind="secondary" onClick={() => openDialog({ kind: "backup", initialTab: "encrypted" })}>
                <Icon name="settings" size={16} />
                <span>{s.openBackupRestoreBtn}</span>
              </KitButton>
            </div>
          )}
          {route.place === "trash" && (
            <LiveTrash
              entries={repo.store.trashEntries}
              s={s}
              onRestore={(trashId) => void restoreFromTrash([trashId])}
              onPurge={(trashId) => void actions.purgeTrashEntry(trashId).then(show)}
            />
          )}
          <PlaceRouter
            place={route.place}
            repo={repo}
            clock={clock}
            lang={lang}
            onNavigate={navigate}
            onOpenPaper={(fileId) => openViewer(fileId, route.place === "shared" ? "shared" : "home")}
            onSignPaper={(requestId, fileId) =>
              void startSigning({ fileId, requestId, returnTo: route.place === "shared" ? "shared" : "home" })
            }
            onMailto={props.onMailto}
            onOpenBackup={(tab) => openDialog({ kind: "backup", initialTab: tab })}
            onOpenSync={openSync}
          />
        </main>
      )}
      {dialog?.kind === "new-folder" && (
        <NewFolderDialog
          open
          lang={lang}
          parentId={dialog.parentId}
          existingSiblingNames={folders.filter((folder) => folder.parentId === dialog.parentId).map((folder) => folder.name)}
          onCancel={closeDialog}
          onSave={async (input) => {
            if (show(await actions.createFolder(input)).done) closeDialog();
          }}
        />
      )}
      {dialog?.kind === "upload" && (
        <UploadDialog
          open
          lang={lang}
          folders={folders.map((folder) => ({ id: folder.id, name: folder.name, parentId: folder.parentId }))}
          defaultFolderId={dialog.defaultFolderId}
          onCancel={closeDialog}
          onSave={(intake) =>
            routeUpload(intake, {
              fileDocument: async (filing) => show(await actions.fileDocument(filing)).id,
              openScanReview: (opening) => openDialog({ kind: "scan-review", ...opening }),
              closeDialog,
              showToast: (message) => setToast({ message, trashIds: null }),
              onWordConverted: props.onWordConverted,
              lang,
            }).catch(showFailure)
          }
        />
      )}
      {dialog?.kind === "move-files" && (
        <MoveToFolderDialog
          s={s}
          folders={folders}
          initialFolderId={dialog.currentFolderId}
          onCancel={closeDialog}
          onSave={async (folderId) => {
            if (show(await actions.moveDocuments(dialog.fileIds, folderId)).done) closeDialog();
          }}
        />
      )}
      {dialog?.kind === "edit-place" && (
        <EditPlaceDialog
          s={s}
          initialPlace={dialog.initialPlace as EditPlaceDialogProps["initialPlace"]}
          onCancel={closeDialog}
          onSave={async (place) => {
            if (show(await actions.setDocumentsPlace(dialog.fileIds, place)).done) closeDialog();
          }}
        />
      )}
      {dialog?.kind === "scan-review" && (
        <ScanReviewDialog
          open
          lang={lang}
          {...shellScanReviewInputs(dialog, folders)}
          onRetake={() => openDialog({ kind: "upload", defaultFolderId: dialog.initialFolderId })}
          onCancel={closeDialog}
          onSave={(result) =>
            fileReviewedScan(
              { place: dialog.place as ScanReviewOpening["place"], markToSign: dialog.markToSign },
              result,
              { fileDocument: async (filing) => show(await actions.fileDocument(filing)).id, closeDialog },
            )
          }
        />
      )}
      {dialog?.kind === "backup" && (
        <BackupRestoreDialog
          open
          lang={lang}
          initialTab={dialog.initialTab}
          workspaceCounts={props.backup?.workspaceCounts ?? shellWorkspaceCounts(rows.length, folders.length)}
          selectedBackup={props.backup?.selectedBackup ?? null}
          inspectBackupFile={props.backup?.inspectBackupFile}
          onClose={closeDialog}
          onExportEncryptedBackup={props.backup?.onExportEncryptedBackup}
          onExportPlainZip={props.backup?.onExportPlainZip}
          onRestoreBackup={props.backup?.onRestoreBackup}
        />
      )}
      {dialog?.kind === "sync" && (
        <SyncDialog
          open
          lang={lang}
          pairedDevice={pairedDevice ?? null}
          pairingQrPayload={pairingText}
          expectedSasCode={snapshot ? snapshot.expectedSasCode : (bridge?.expectedSasCode ?? DEMO_SAS_CODE)}
          lanBlocked={lanBlocked}
          conflicts={(snapshot?.conflicts ?? bridge?.conflicts ?? []) as SyncConflictEntry[]}
          syncProgress={(snapshot ? snapshot.syncProgress : bridge?.syncProgress) ?? null}
          onClose={closeDialog}
          onRefreshQr={bridge?.onRefreshQr}
          onExportSyncFile={bridge?.onExportSyncFile}
          onPairConfirm={sync.onPairConfirm}
          onSyncNow={sync.onSyncNow}
          onResolveConflict={sync.onResolveConflict}
          onUnpairDevice={sync.onUnpairDevice}
          onImportSyncFile={sync.onImportSyncFile}
        />
      )}
      {dialog && !["new-folder", "upload", "move-files", "edit-place", "scan-review", "backup", "sync"].includes(dialog.kind) && (
        <ModalFrame title={dialogTitle(dialog, s, lang)} closeLabel={s.closeDialogLabel} onClose={closeDialog}>
          <KitButton kind="secondary" onClick={closeDialog}>
            {s.cancelBtn}
          </KitButton>
        </ModalFrame>
      )}
      {toast && (
        <ShellToast
          toast={{ message: toast.message(s), trashIds: toast.trashIds }}
          s={s}
          onUndo={(trashIds) => void restoreFromTrash(trashIds)}
          onDismiss={() => setToast(null)}
        />
      )}
    </div>
  );
}

function dialogTitle(dialog: ShellDialog, s: ShellStrings, lang: string): string {
  switch (dialog.kind) {
    case "move-files":
      return s.moveModalTitle;
    case "edit-place":
      return s.editPlaceModalTitle;
    case "backup":
      return s.openBackupRestoreBtn;
    case "sync":
      return inLang(lang, { en: "Sync with phone", id: "Sinkronkan dengan ponsel" });
    case "upload":
      return inLang(lang, { en: "Upload", id: "Unggah" });
    case "new-folder":
      return inLang(lang, { en: "New folder", id: "Folder baru" });
    case "scan-review":
      return inLang(lang, { en: "Review scan", id: "Tinjau pindaian" });
  }
}

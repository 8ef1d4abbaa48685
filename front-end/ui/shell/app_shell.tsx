// The root of the interface, composed of pieces that each own one concern: the data load and the
// viewer's record (use_shell_data), the search (use_shell_search), phone sync (use_phone_sync), the
// toast (use_shell_toast), the route and what is chosen (use_shell_navigation), the dialog host and
// the route views. Screens get their data as props and report through callbacks; every write goes
// through the shell's actions, every read through the overlay repository.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AppClock } from "../../foundation/app_clock";
import { DEMO_CLOCK } from "../../foundation/demo_clock";
import { generateDemoData } from "../../foundation/demo_data";
import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import type { HomeTab } from "../../foundation/home_model";
import { MemoryRepository } from "../../foundation/memory_repository";
import type { FileRecord, RecordsRepository } from "../../foundation/records";
import { safeFileName } from "../../foundation/safe_file_name";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { ShellActions, type ShellEffects } from "../../session/shell_actions";
import type { ShellRoute } from "../../session/shell_records";
import type { BackupAdapter } from "../backup/backup_rules";
import type { RowAction } from "../folders/folder_browser";
import type { FilesView, ShownPaper } from "../home/papers_panel";
// The screens' stylesheets cascade in the order their modules are first imported; the layout was
// drawn with this order (the home's rules before the dialogs', the folders' after both).
import "../home/papers_panel";
import "../home/preview_pane";
import "../dialog_kit/dialog_kit";
import "../page_kit/keep_clear";
import "../home/today_card";
import "../backup/backup_restore_dialog";
import "../backup/backup_rules";
import "../scan_review/scan_review_dialog";
import "../sync_dialog/sync_dialog";
import "../scan_review/shell_scan_review";
import "../page_kit/icon";
import "../signing/signing_screen";
import "../viewer/document_viewer";
import "../dialogs/edit_place_dialog";
import "../dialogs/move_to_folder_dialog";
import "../dialogs/new_folder_dialog";
import "../dialogs/upload_dialog";
import "../dialogs/upload_handling";
import "../folders/folder_browser";
import "../folders/folder_tree";
import "../places/place_router";
import { ShellDialogHost, useDialogSlot } from "./shell_dialog_host";
import { ShellToast } from "./shell_parts";
import { FolderRoute, HomeRoute, PlaceRoute, SigningRouteView, ViewerRoute, type ShareRequest } from "./shell_routes";
import { holdsLetterOrDigit } from "./shell_search";
import { shellStrings } from "./shell_strings";
import type { ShellSyncSource } from "./sync_wiring";
import { TopBar, type NavKey } from "./top_bar";
import { usePhoneState, usePhoneSync } from "./use_phone_sync";
import { useRefreshTick, useShellClock, useShellData, useViewerRead } from "./use_shell_data";
import { isPlaceKey, useChoiceKeptShown, useEscapeClosesPreview, usePaperChoice, useShellNavigation } from "./use_shell_navigation";
import { useShellSearch } from "./use_shell_search";
import { useShellToast } from "./use_shell_toast";
import "../home/home.css";
import "./shell.css";

export interface AppShellProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  initialLang?: string;
  initialRoute?: ShellRoute;
  search?: (query: string) => Promise<string[]>;
  /** The desktop's search with the hits' records, best first; taken before `search`. */
  searchFiles?: (query: string) => Promise<readonly FileRecord[]>;
  sync?: ShellSyncSource;
  backup?: BackupAdapter;
  onPlace?: (place: string) => void;
  onShareFile?: (request: ShareRequest) => void;
  onMailto?: (mailto: string) => void;
  onWordConverted?: (documentId: string, conversion: unknown) => void;
}

function currentNav(route: ShellRoute, tab: HomeTab): NavKey | null {
  if (route.kind === "home") return tab === "favourites" ? "favorite" : "home";
  if (route.kind === "folder") return "home";
  if (route.kind === "place" && route.place === "shared") return "shared";
  if (route.kind === "place" && route.place === "calendar") return "calendar";
  return null;
}

export function AppShell(props: AppShellProps) {
  const clock = useShellClock(props.clock, DEMO_CLOCK);
  const fallbackRepo = useMemo(
    () => (props.repo ? null : new MemoryRepository(generateDemoData(clock), DESKTOP_DEVICE)),
    [props.repo, clock],
  );
  const baseRepo = props.repo ?? (fallbackRepo as MemoryRepository);
  const repo = useMemo(() => new OverlayRepository(baseRepo, createOverlayStore()), [baseRepo]);

  const [lang, setLang] = useState(props.initialLang ?? "en");
  const [tab, setTab] = useState<HomeTab>("all");
  const [view, setView] = useState<FilesView>("grid");
  const [query, setQuery] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const s = shellStrings(lang);

  const choice = usePaperChoice();
  const slot = useDialogSlot(closeMenu);
  const { tick, refresh } = useRefreshTick(repo);
  const langRef = useRef(lang);
  langRef.current = lang;
  const effects = useMemo<ShellEffects>(() => ({ refresh, homeRootLabel: () => shellStrings(langRef.current).homeRootLabel }), [refresh]);
  const actions = useMemo(() => new ShellActions(repo, clock, effects, undefined, Date.now), [repo, clock, effects]);
  const toasts = useShellToast(actions, choice.forget);
  const { show, showToast } = toasts;
  const { openDialog } = slot;
  const openSyncDialog = useCallback(() => openDialog({ kind: "sync" }), [openDialog]);
  const phoneState = usePhoneState(props.sync, clock);

  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);

  const { model, folders, rows } = useShellData({ repo, lang, clock, tab, tick }, phoneState.noteLoaded);
  const nav = useShellNavigation({ initialRoute: props.initialRoute, repo, actions, lang, rows, setTab, choice, closeMenu });
  const { route } = nav;
  const viewerRead = useViewerRead(repo, route.kind === "viewer" ? route.fileId : null, tick);
  const { searching, results } = useShellSearch({
    query,
    lang,
    repo,
    folders,
    rows,
    tick,
    search: props.search,
    searchFiles: props.searchFiles,
  });
  const phone = usePhoneSync(phoneState, {
    bridge: props.sync,
    repo,
    lang,
    clock,
    actions,
    refresh,
    show,
    showToast,
    openDialog: openSyncDialog,
  });

  // Shown papers: search results replace the home model's papers once they have come.
  const showingResults = searching && results !== null;
  const shownPapers: ShownPaper[] = useMemo(() => {
    if (!model) return [];
    if (!showingResults) return model.papers;
    return results.filter((row) => tab !== "favourites" || row.favourite);
  }, [model, showingResults, results, tab]);
  useChoiceKeptShown(choice, shownPapers, rows);
  useEscapeClosesPreview(choice, route.kind, menuOpen || slot.dialog !== null);

  const { setRoute } = nav;
  const onQuery = useCallback(
    (next: string) => {
      setQuery(next);
      if (route.kind !== "home" && holdsLetterOrDigit(next)) setRoute({ kind: "home" });
    },
    [route.kind, setRoute],
  );

  const { onShareFile } = props;
  const sharePaper = useCallback(
    (fileId: string, title: string) => {
      const fileName = safeFileName(title, { extension: ".pdf" });
      onShareFile?.({ fileId, title, fileName });
      showToast((texts) => texts.sharedExportToast(fileName));
    },
    [onShareFile, showToast],
  );
  const exportFolder = (folderId: string | null) => {
    const fileName = safeFileName("Zeltor_Folder_Export", { extension: ".zip" });
    onShareFile?.({ fileId: folderId ?? "root", title: "Folder Export", fileName });
    showToast((texts) => texts.sharedExportToast(fileName));
  };

  const { openViewer, startSigning } = nav;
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

  if (!model) return null;
  const screen = { model, lang, nav, actions, show };

  if (route.kind === "viewer") {
    if (viewerRead === null || viewerRead.fileId !== route.fileId) return null;
    return (
      <div className="app">
        <ViewerRoute {...screen} route={route} read={viewerRead} repo={repo} folders={folders} sharePaper={sharePaper} />
      </div>
    );
  }

  if (route.kind === "signing") {
    return (
      <div className="app">
        <SigningRouteView {...screen} route={route} repo={repo} onShareFile={props.onShareFile} />
      </div>
    );
  }

  const toast = toasts.toast;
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
          if (isPlaceKey(place)) nav.setRoute({ kind: "place", place });
        }}
        onNavigate={nav.navigate}
        query={query}
        onQuery={onQuery}
        onSync={phone.openSync}
        onUpload={() => openDialog({ kind: "upload", defaultFolderId: route.kind === "folder" ? route.folderId : null })}
      />
      {route.kind === "home" && (
        <HomeRoute
          {...screen}
          folders={folders}
          rows={rows}
          papers={shownPapers}
          searching={showingResults}
          tab={tab}
          view={view}
          onView={setView}
          choice={choice}
          openDialog={openDialog}
          sharePaper={sharePaper}
        />
      )}
      {route.kind === "folder" && (
        <FolderRoute
          route={route}
          lang={lang}
          nav={nav}
          folders={folders}
          rows={rows}
          view={view}
          onView={setView}
          choice={choice}
          openDialog={openDialog}
          sharePaper={sharePaper}
          exportFolder={exportFolder}
          onRowAction={(action) => void onRowAction(action)}
        />
      )}
      {route.kind === "place" && (
        <PlaceRoute
          place={route.place}
          lang={lang}
          s={s}
          repo={repo}
          clock={clock}
          nav={nav}
          actions={actions}
          show={show}
          restoreFromTrash={toasts.restoreFromTrash}
          openDialog={openDialog}
          openSync={phone.openSync}
          onMailto={props.onMailto}
        />
      )}
      <ShellDialogHost
        slot={slot}
        lang={lang}
        s={s}
        folders={folders}
        rows={rows}
        actions={actions}
        show={show}
        showFailure={toasts.showFailure}
        showToast={showToast}
        sync={phone.dialog}
        backup={props.backup}
        onWordConverted={props.onWordConverted}
      />
      {toast && (
        <ShellToast
          toast={{ message: toast.message(s), trashIds: toast.trashIds }}
          s={s}
          onUndo={(trashIds) => void toasts.restoreFromTrash(trashIds)}
          onDismiss={toasts.dismissToast}
        />
      )}
    </div>
  );
}

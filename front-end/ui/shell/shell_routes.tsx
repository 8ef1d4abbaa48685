// The shell's route views: the viewer, the signing screen, and the home, folder and place screens
// under the top bar. Each gets the shell's data as props and reports through the shell's moves.
import type { AppClock } from "../../foundation/app_clock";
import type { HomeModel, HomeTab } from "../../foundation/home_model";
import { safeFileName } from "../../foundation/safe_file_name";
import type { OverlayRepository } from "../../session/overlay_repository";
import type { ActionOutcome, ShellActions } from "../../session/shell_actions";
import type { FolderSummary, PlaceKey, ShellRoute, SigningRoute } from "../../session/shell_records";
import { KitButton } from "../dialog_kit/dialog_kit";
import { FolderBrowser, type RowAction } from "../folders/folder_browser";
import { FolderTree } from "../folders/folder_tree";
import { PapersPanel, type FilesView, type ShownPaper } from "../home/papers_panel";
import { PreviewPane } from "../home/preview_pane";
import { TodayCard } from "../home/today_card";
import { Icon } from "../page_kit/icon";
import { keepClear } from "../page_kit/keep_clear";
import { PlaceRouter } from "../places/place_router";
import { SigningScreen } from "../signing/signing_screen";
import { DocumentViewer, type ViewerFile } from "../viewer/document_viewer";
import type { ShellDialog } from "./shell_dialog_host";
import type { PaperRow } from "../../foundation/paper_row";
import { LiveTrash } from "./shell_parts";
import type { ShellStrings } from "./shell_strings";
import type { ViewerRead } from "./use_shell_data";
import type { PaperChoice, ShellNavigation } from "./use_shell_navigation";

export interface ShareRequest {
  fileId: string;
  title: string;
  fileName: string;
}

type Route<K extends ShellRoute["kind"]> = Extract<ShellRoute, { kind: K }>;

interface ScreenBase {
  model: HomeModel;
  lang: string;
  nav: ShellNavigation;
  actions: ShellActions;
  show<T extends ActionOutcome>(outcome: T): T;
}

export function ViewerRoute(
  props: ScreenBase & {
    route: Route<"viewer">;
    read: ViewerRead;
    repo: OverlayRepository;
    folders: FolderSummary[];
    sharePaper(fileId: string, title: string): void;
  },
) {
  const { model, lang, nav, actions, show, route, repo } = props;
  const paper = model.papers.find((candidate) => candidate.id === route.fileId);
  const record = props.read.file;
  const viewerFile: ViewerFile = record ?? {
    id: route.fileId,
    title: paper?.title || "Document",
    pdfKey: paper?.pdfKey || "doc-006",
    pageCount: paper?.pageCount || 2,
    folderId: null,
    place: null,
    expiresOn: null,
  };
  return (
    <DocumentViewer
      key={route.fileId}
      file={viewerFile}
      folders={props.folders.map((folder) => ({ id: folder.id, name: folder.name }))}
      wantedBackOn={repo.store.fileWantedBack.get(route.fileId) ?? null}
      links={repo.store.fileLinks.get(route.fileId)}
      initialVersionNo={repo.store.fileVersionNos.get(route.fileId) ?? 1}
      originalBytes={repo.store.wordOriginals.get(route.fileId)?.pdfBytes}
      lang={lang}
      syncStatus={model.sync.status}
      syncSpoken={model.sync.spoken}
      onBack={() => nav.goBack(route.returnTo, record?.folderId ?? null)}
      onDownload={() => props.sharePaper(route.fileId, record?.title ?? "Document")}
      onSignDocument={() => void nav.startSigning({ fileId: route.fileId, returnTo: route.returnTo })}
      onMetadataChange={(change) => void actions.saveViewerDetails(change).then(show)}
      onSaveVersion={async (version) => {
        if (!show(await actions.recordSavedVersion(version)).done) throw new Error("The version was not recorded");
      }}
    />
  );
}

export function SigningRouteView(
  props: ScreenBase & { route: SigningRoute; repo: OverlayRepository; onShareFile?: (request: ShareRequest) => void },
) {
  const { model, lang, nav, actions, show, route: signing, repo } = props;
  return (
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
      onBack={() => nav.goBack(signing.returnTo, signing.folderId)}
      onOpenWithoutSigning={() =>
        signing.fileId ? nav.openViewer(signing.fileId, signing.returnTo) : nav.goBack(signing.returnTo, signing.folderId)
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
          nav.goBack(signing.returnTo, signing.folderId);
        });
      }}
    />
  );
}

export function HomeRoute(
  props: ScreenBase & {
    folders: FolderSummary[];
    rows: PaperRow[];
    papers: ShownPaper[];
    searching: boolean;
    tab: HomeTab;
    view: FilesView;
    onView(view: FilesView): void;
    choice: PaperChoice;
    openDialog(dialog: ShellDialog): void;
    sharePaper(fileId: string, title: string): void;
  },
) {
  const { model, lang, nav, choice } = props;
  const treeShown = nav.treeShown;
  const chosenPaper = props.papers.find((paper) => paper.id === choice.chosen) ?? null;
  return (
    <main className={treeShown ? "main withtree" : "main"}>
      {treeShown ? (
        <FolderTree
          open
          lang={lang}
          folders={props.folders}
          files={props.rows}
          activeFolderId={null}
          activeSmartView={null}
          onSelectFolder={(id) => (id === null ? nav.setTreeShown(false) : nav.openFolder(id))}
          onSelectSmartView={(smartView) => nav.openFolder(null, smartView)}
          onClose={() => nav.setTreeShown(false)}
        />
      ) : (
        <TodayCard
          m={model}
          onSignPrimary={() => {
            const card = model.toSign;
            if (!card) return;
            void nav.startSigning({
              fileId: card.fileId,
              requestId: card.requestId,
              returnTo: "home",
              preferredField: card.field,
              preferredSenderLine: card.fromParts.map((part) => part.text).join(""),
            });
          }}
          onOpenWithoutSigningPrimary={() => model.toSign && nav.openViewer(model.toSign.fileId)}
          onSeeAllQueue={() => nav.setRoute({ kind: "place", place: "shared" })}
          onOpenQueueItem={(fileId) => void nav.startSigning({ fileId, returnTo: "home" })}
          onOpenExpiring={(fileId) => nav.openViewer(fileId)}
        />
      )}
      <PapersPanel
        m={model}
        papers={props.papers}
        searching={props.searching}
        tab={props.tab}
        onTab={nav.chooseTab}
        view={props.view}
        onView={props.onView}
        chosen={chosenPaper ? chosenPaper.id : null}
        onChoose={(id) => choice.setChosen((current) => (current === id ? null : id))}
        showFolderTree={treeShown}
        onToggleFolderTree={() => nav.setTreeShown((shown) => !shown)}
        onNewFolder={() => props.openDialog({ kind: "new-folder", parentId: null })}
        onOpenFolder={(id) => nav.openFolder(id)}
        registerPaperBtn={choice.registerPaperBtn}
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
          onClose={() => choice.setChosen(null)}
          onOpen={() => chosenPaper && nav.openViewer(chosenPaper.id, "home")}
          onShare={() => chosenPaper && props.sharePaper(chosenPaper.id, chosenPaper.title)}
          onSign={() => chosenPaper && void nav.startSigning({ fileId: chosenPaper.id, returnTo: "home" })}
        />
      </aside>
    </main>
  );
}

export function FolderRoute(props: {
  route: Route<"folder">;
  lang: string;
  nav: ShellNavigation;
  folders: FolderSummary[];
  rows: PaperRow[];
  view: FilesView;
  onView(view: FilesView): void;
  choice: PaperChoice;
  openDialog(dialog: ShellDialog): void;
  sharePaper(fileId: string, title: string): void;
  exportFolder(folderId: string | null): void;
  onRowAction(action: RowAction): void;
}) {
  const { route, nav, choice, rows } = props;
  return (
    <main className="main folderroute">
      <FolderBrowser
        lang={props.lang}
        folders={props.folders}
        files={rows}
        currentFolderId={route.folderId}
        activeSmartView={route.smartView}
        showFolderTree={nav.treeShown}
        onToggleFolderTree={nav.setTreeShown}
        view={props.view}
        onViewChange={props.onView}
        selectedIds={choice.selection}
        onSelectionChange={choice.setSelection}
        previewFileId={choice.folderPreview}
        onPreviewFile={choice.setFolderPreview}
        onNavigateFolder={(id) => nav.openFolder(id)}
        onSelectSmartView={(smartView) =>
          nav.setRoute(
            smartView === null && route.folderId === null ? { kind: "home" } : { kind: "folder", folderId: route.folderId, smartView },
          )
        }
        onNewFolder={(parentId) => props.openDialog({ kind: "new-folder", parentId })}
        onExport={(folderId, selectedIds) => {
          if (selectedIds.length === 1) {
            const row = rows.find((candidate) => candidate.id === selectedIds[0]);
            if (row) props.sharePaper(row.id, row.title);
            return;
          }
          props.exportFolder(folderId);
        }}
        onRowAction={props.onRowAction}
      />
    </main>
  );
}

export function PlaceRoute(props: {
  place: PlaceKey;
  lang: string;
  s: ShellStrings;
  repo: OverlayRepository;
  clock: AppClock;
  nav: ShellNavigation;
  actions: ShellActions;
  show<T extends ActionOutcome>(outcome: T): T;
  restoreFromTrash(trashIds: string[]): Promise<void>;
  openDialog(dialog: ShellDialog): void;
  openSync(): void;
  onMailto?: (mailto: string) => void;
}) {
  const { place, s, nav, actions, show } = props;
  const returnTo = place === "shared" ? "shared" : "home";
  return (
    <main className="main placeroute">
      {place === "settings" && (
        <div className="backupbar" data-testid="settings-backup-restore-bar">
          <span>{s.settingsBackupBarHint}</span>
          <KitButton kind="secondary" onClick={() => props.openDialog({ kind: "backup", initialTab: "encrypted" })}>
            <Icon name="settings" size={16} />
            <span>{s.openBackupRestoreBtn}</span>
          </KitButton>
        </div>
      )}
      {place === "trash" && (
        <LiveTrash
          entries={props.repo.store.trashEntries}
          s={s}
          onRestore={(trashId) => void props.restoreFromTrash([trashId])}
          onPurge={(trashId) => void actions.purgeTrashEntry(trashId).then(show)}
        />
      )}
      <PlaceRouter
        place={place}
        repo={props.repo}
        clock={props.clock}
        lang={props.lang}
        onNavigate={nav.navigate}
        onOpenPaper={(fileId) => nav.openViewer(fileId, returnTo)}
        onSignPaper={(requestId, fileId) => void nav.startSigning({ fileId, requestId, returnTo })}
        onMailto={props.onMailto}
        onOpenBackup={(tab) => props.openDialog({ kind: "backup", initialTab: tab })}
        onOpenSync={props.openSync}
      />
    </main>
  );
}

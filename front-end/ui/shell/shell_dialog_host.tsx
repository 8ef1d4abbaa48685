// The shell's dialog host: at most one dialog open, opening one replaces the open one. Each dialog
// saves through the shell's actions and closes once its write went through.
import { useCallback, useState } from "react";
import { inLanguage } from "../../foundation/language_pick";
import type { ActionOutcome, ShellActions } from "../../session/shell_actions";
import type { FolderSummary } from "../../session/shell_records";
import { BackupRestoreDialog } from "../backup/backup_restore_dialog";
import { shellWorkspaceCounts, type BackupAdapter } from "../backup/backup_rules";
import { KitButton } from "../dialog_kit/dialog_kit";
import { EditPlaceDialog, type EditPlaceDialogProps } from "../dialogs/edit_place_dialog";
import { MoveToFolderDialog } from "../dialogs/move_to_folder_dialog";
import { NewFolderDialog } from "../dialogs/new_folder_dialog";
import { UploadDialog } from "../dialogs/upload_dialog";
import { fileReviewedScan, routeUpload, type ScanReviewOpening } from "../dialogs/upload_handling";
import { ScanReviewDialog } from "../scan_review/scan_review_dialog";
import { shellScanReviewInputs } from "../scan_review/shell_scan_review";
import { SyncDialog } from "../sync_dialog/sync_dialog";
import type { PaperRow } from "../../foundation/paper_row";
import { ModalFrame } from "./shell_parts";
import type { ShellStrings } from "./shell_strings";
import type { SyncDialogInputs } from "./use_phone_sync";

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

export interface DialogSlot {
  dialog: ShellDialog | null;
  openDialog(next: ShellDialog): void;
  closeDialog(): void;
}

/** The one dialog; opening one also closes the brand menu. */
export function useDialogSlot(closeMenu: () => void): DialogSlot {
  const [dialog, setDialog] = useState<ShellDialog | null>(null);
  const openDialog = useCallback(
    (next: ShellDialog) => {
      closeMenu();
      setDialog(next);
    },
    [closeMenu],
  );
  const closeDialog = useCallback(() => setDialog(null), []);
  return { dialog, openDialog, closeDialog };
}

export interface DialogHostProps {
  slot: DialogSlot;
  lang: string;
  s: ShellStrings;
  folders: FolderSummary[];
  rows: PaperRow[];
  actions: ShellActions;
  show<T extends ActionOutcome>(outcome: T): T;
  showFailure(error: unknown): void;
  showToast(message: (s: ShellStrings) => string): void;
  sync: SyncDialogInputs;
  backup?: BackupAdapter;
  onWordConverted?: (documentId: string, conversion: unknown) => void;
}

const HOSTED: ShellDialog["kind"][] = ["new-folder", "upload", "move-files", "edit-place", "scan-review", "backup", "sync"];

export function ShellDialogHost(props: DialogHostProps) {
  const { slot, lang, s, folders, rows, actions, show, sync, backup } = props;
  const { dialog, openDialog, closeDialog } = slot;
  if (dialog === null) return null;
  // A dialog kind with no screen of its own: a plain frame to close.
  if (!HOSTED.includes(dialog.kind)) {
    return (
      <ModalFrame title={dialogTitle(dialog, s, lang)} closeLabel={s.closeDialogLabel} onClose={closeDialog}>
        <KitButton kind="secondary" onClick={closeDialog}>
          {s.cancelBtn}
        </KitButton>
      </ModalFrame>
    );
  }
  const fileDocument = async (filing: Parameters<ShellActions["fileDocument"]>[0]) => show(await actions.fileDocument(filing)).id;
  // A dialog's save that went through closes it; a failed one leaves it open under the toast.
  const closeOnceDone = (outcome: ActionOutcome) => {
    if (show(outcome).done) closeDialog();
  };
  switch (dialog.kind) {
    case "new-folder":
      return (
        <NewFolderDialog
          open
          lang={lang}
          parentId={dialog.parentId}
          existingSiblingNames={folders.filter((folder) => folder.parentId === dialog.parentId).map((folder) => folder.name)}
          onCancel={closeDialog}
          onSave={async (input) => closeOnceDone(await actions.createFolder(input))}
        />
      );
    case "upload":
      return (
        <UploadDialog
          open
          lang={lang}
          folders={folders.map((folder) => ({ id: folder.id, name: folder.name, parentId: folder.parentId }))}
          defaultFolderId={dialog.defaultFolderId}
          onCancel={closeDialog}
          onSave={(intake) =>
            routeUpload(intake, {
              fileDocument,
              openScanReview: (opening) => openDialog({ kind: "scan-review", ...opening }),
              closeDialog,
              showToast: props.showToast,
              onWordConverted: props.onWordConverted,
              lang,
            }).catch(props.showFailure)
          }
        />
      );
    case "move-files":
      return (
        <MoveToFolderDialog
          s={s}
          folders={folders}
          initialFolderId={dialog.currentFolderId}
          onCancel={closeDialog}
          onSave={async (folderId) => closeOnceDone(await actions.moveDocuments(dialog.fileIds, folderId))}
        />
      );
    case "edit-place":
      return (
        <EditPlaceDialog
          s={s}
          initialPlace={dialog.initialPlace as EditPlaceDialogProps["initialPlace"]}
          onCancel={closeDialog}
          onSave={async (place) => closeOnceDone(await actions.setDocumentsPlace(dialog.fileIds, place))}
        />
      );
    case "scan-review":
      return (
        <ScanReviewDialog
          open
          lang={lang}
          {...shellScanReviewInputs(dialog, folders)}
          onRetake={() => openDialog({ kind: "upload", defaultFolderId: dialog.initialFolderId })}
          onCancel={closeDialog}
          onSave={(result) =>
            fileReviewedScan({ place: dialog.place as ScanReviewOpening["place"], markToSign: dialog.markToSign }, result, {
              fileDocument,
              closeDialog,
            })
          }
        />
      );
    case "backup":
      return (
        <BackupRestoreDialog
          open
          lang={lang}
          initialTab={dialog.initialTab}
          workspaceCounts={backup?.workspaceCounts ?? shellWorkspaceCounts(rows.length, folders.length)}
          selectedBackup={backup?.selectedBackup ?? null}
          inspectBackupFile={backup?.inspectBackupFile}
          onClose={closeDialog}
          onExportEncryptedBackup={backup?.onExportEncryptedBackup}
          onExportPlainZip={backup?.onExportPlainZip}
          onRestoreBackup={backup?.onRestoreBackup}
        />
      );
    case "sync":
      return (
        <SyncDialog
          open
          lang={lang}
          pairedDevice={sync.pairedDevice}
          pairingQrPayload={sync.pairingQrPayload}
          expectedSasCode={sync.expectedSasCode}
          lanBlocked={sync.lanBlocked}
          conflicts={sync.conflicts}
          syncProgress={sync.syncProgress}
          onClose={closeDialog}
          onRefreshQr={sync.onRefreshQr}
          onExportSyncFile={sync.onExportSyncFile}
          onPairConfirm={sync.onPairConfirm}
          onSyncNow={sync.onSyncNow}
          onResolveConflict={sync.onResolveConflict}
          onUnpairDevice={sync.onUnpairDevice}
          onImportSyncFile={sync.onImportSyncFile}
        />
      );
  }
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
      return inLanguage(lang, { en: "Sync with phone", id: "Sinkronkan dengan ponsel" });
    case "upload":
      return inLanguage(lang, { en: "Upload", id: "Unggah" });
    case "new-folder":
      return inLanguage(lang, { en: "New folder", id: "Folder baru" });
    case "scan-review":
      return inLanguage(lang, { en: "Review scan", id: "Tinjau pindaian" });
  }
}

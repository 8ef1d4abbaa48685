// The backup dialog's records, fixed names and input checks. The dialog only checks and hands on:
// the backup formats, and any reading or writing of files, belong to the host's hand-off.
import { BACKUP_TABS, type BackupTab } from "../dialog_kit/backup_tabs";
import type { DialogStrings } from "../dialog_kit/dialog_strings";

export interface WorkspaceCounts {
  documents: number;
  contacts: number;
  events: number;
  locations: number;
  passwords: number;
  folders: number;
}

/** The chosen backup as the dialog shows it; counts are null when nothing has read the file. */
export interface BackupSelection {
  fileName: string;
  counts: WorkspaceCounts | null;
}

export interface EncryptedExportRequest {
  fileName: string;
  passphrase: string;
}

export interface PlainZipExportRequest {
  fileName: string;
  preserveFolderHierarchy: boolean;
  includeManifestJson: boolean;
}

export interface RestoreRequest {
  fileName: string;
  /** Null when the selection came from the host rather than from a file chosen here. */
  file: File | null;
  recoveryKeyOrPassphrase: string;
  confirmedOverwrite: boolean;
  assignFreshDeviceId: boolean;
  counts: WorkspaceCounts | null;
}

export interface RestoreAnswer {
  freshDeviceId?: string | null;
}

/** The host's backup hand-off; every member may answer asynchronously. */
export interface BackupAdapter {
  workspaceCounts?: WorkspaceCounts;
  selectedBackup?: BackupSelection | null;
  inspectBackupFile?: (file: File) => BackupSelection | Promise<BackupSelection>;
  onExportEncryptedBackup?: (request: EncryptedExportRequest) => unknown;
  onExportPlainZip?: (request: PlainZipExportRequest) => unknown;
  onRestoreBackup?: (request: RestoreRequest) => RestoreAnswer | void | Promise<RestoreAnswer | void>;
}

export const ENCRYPTED_BACKUP_NAME = "Zeltor_Backup_2026-11-30.zltbackup";
export const PLAIN_ZIP_NAME = "Zeltor_Export_2026-11-30.zip";
export const BACKUP_EXTENSION = ".zltbackup";
export const MIN_PASSPHRASE_LENGTH = 8;

export const DEFAULT_WORKSPACE_COUNTS: WorkspaceCounts = Object.freeze({
  documents: 24,
  contacts: 8,
  events: 6,
  locations: 5,
  passwords: 9,
  folders: 4,
});

export const DEFAULT_FOLDER_HIERARCHY: readonly string[] = Object.freeze([
  "manifest.json",
  "Folders/Dokumen Pajak/SPT_Masa_PPN_2026.pdf",
  "Folders/Kontrak Sewa/Warehouse_Lease_2026.pdf",
]);

/** The shell's counts when the host gives none: its own papers and folders, fixed figures beside. */
export function shellWorkspaceCounts(documents: number, folders: number): WorkspaceCounts {
  return { ...DEFAULT_WORKSPACE_COUNTS, documents, folders };
}

export function backupTabOf(value: unknown): BackupTab {
  return value === "zip" || value === "restore" ? value : "encrypted";
}

/** The tab a key on the tab list leads to, or null for a key the list leaves alone. */
export function tabAfterKey(current: BackupTab, key: string): BackupTab | null {
  const at = BACKUP_TABS.indexOf(current);
  const last = BACKUP_TABS.length - 1;
  if (key === "ArrowRight") return BACKUP_TABS[at === last ? 0 : at + 1];
  if (key === "ArrowLeft") return BACKUP_TABS[at === 0 ? last : at - 1];
  if (key === "Home") return BACKUP_TABS[0];
  if (key === "End") return BACKUP_TABS[last];
  return null;
}

export function isBackupFileName(name: string): boolean {
  return name.toLowerCase().endsWith(BACKUP_EXTENSION);
}

/** The passphrase to hand on, or the refusal when it is too short once trimmed. */
export function checkPassphrase(raw: string, s: DialogStrings): { passphrase: string } | { error: string } {
  const passphrase = raw.trim();
  // Counted in characters, so a letter outside the basic plane counts once.
  if (Array.from(passphrase).length < MIN_PASSPHRASE_LENGTH) return { error: s.errBackupPassphraseShort };
  return { passphrase };
}

/** The first failing restore check, or the trimmed key when all pass. */
export function checkRestore(
  input: { selection: BackupSelection | null; key: string; confirmedOverwrite: boolean },
  s: DialogStrings,
): { key: string } | { error: string } {
  if (input.selection === null) return { error: s.errSelectBackupFirst };
  const key = input.key.trim();
  if (key === "") return { error: s.errRecoveryKeyRequired };
  if (!input.confirmedOverwrite) return { error: s.errConfirmOverwriteRequired };
  return { key };
}

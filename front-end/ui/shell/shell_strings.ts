// The shell's own texts, by language, with those of the dialogs it opens.
import { inLanguage } from "../../foundation/language_pick";
import type { LanguageCode } from "../../foundation/language_tables";
import { SHELL_DIALOG_STRINGS, type ShellDialogStrings } from "../dialogs/shell_dialog_strings";

export interface ShellStrings extends ShellDialogStrings {
  openBackupRestoreBtn: string;
  settingsBackupBarHint: string;
  liveTrashHeading(n: number): string;
  restoreItemBtn: string;
  purgeItemBtn: string;
  movedToTrashToast(label: string): string;
  undoBtn: string;
  dismissToastLabel: string;
  sharedExportToast(fileName: string): string;
  /** A write the register refused: nothing was changed. */
  writeFailedToast(error: string): string;
  pairedToast(name: string, code: string): string;
  senderLine(name: string, channel: string): string;
  localSenderLine: string;
}

const en: ShellStrings = {
  ...SHELL_DIALOG_STRINGS.en,
  openBackupRestoreBtn: "Backup & Restore",
  settingsBackupBarHint: "Open encrypted .zltbackup archive, plain ZIP folder export, and full workspace restore:",
  liveTrashHeading: (n) => `Moved to Trash in this session (${n})`,
  restoreItemBtn: "Restore",
  purgeItemBtn: "Delete permanently",
  movedToTrashToast: (label) => `Moved "${label}" to Trash.`,
  undoBtn: "Undo",
  dismissToastLabel: "Dismiss notification",
  sharedExportToast: (fileName) => `Ready to share: ${fileName}`,
  writeFailedToast: (error) => `The change was not saved: ${error}`,
  pairedToast: (name, code) => `Paired with ${name}. 6-digit SAS code: ${code}`,
  senderLine: (name, channel) => `From ${name}, received by ${channel}`,
  localSenderLine: "Local document on this Windows PC",
};

const id: ShellStrings = {
  ...SHELL_DIALOG_STRINGS.id,
  openBackupRestoreBtn: "Cadangan & Pemulihan",
  settingsBackupBarHint: "Buka arsip terenkripsi .zltbackup, ekspor ZIP folder biasa, dan pemulihan penuh:",
  liveTrashHeading: (n) => `Dipindahkan ke Sampah pada sesi ini (${n})`,
  restoreItemBtn: "Pulihkan",
  purgeItemBtn: "Hapus permanen",
  movedToTrashToast: (label) => `Memindahkan "${label}" ke Sampah.`,
  undoBtn: "Urungkan",
  dismissToastLabel: "Tutup pemberitahuan",
  sharedExportToast: (fileName) => `Siap dibagikan: ${fileName}`,
  writeFailedToast: (error) => `Perubahan tidak tersimpan: ${error}`,
  pairedToast: (name, code) => `Terpasang dengan ${name}. Kode SAS 6 digit: ${code}`,
  senderLine: (name, channel) => `Dari ${name}, diterima lewat ${channel}`,
  localSenderLine: "Dokumen lokal pada PC Windows ini",
};

const TABLES: Readonly<Record<LanguageCode, ShellStrings>> = { en, id };

export function shellStrings(lang: string): ShellStrings {
  return inLanguage(lang, TABLES);
}

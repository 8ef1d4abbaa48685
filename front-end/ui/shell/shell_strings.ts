// The shell's own texts, by language.
import { inLanguage } from "../../foundation/language_pick";
import type { LanguageCode } from "../../foundation/language_tables";

export interface ShellStrings {
  openBackupRestoreBtn: string;
  settingsBackupBarHint: string;
  liveTrashHeading(n: number): string;
  restoreItemBtn: string;
  purgeItemBtn: string;
  movedToTrashToast(label: string): string;
  undoBtn: string;
  dismissToastLabel: string;
  sharedExportToast(fileName: string): string;
  wordConvertedToast(title: string, n: number): string;
  moveModalTitle: string;
  moveTargetLabel: string;
  homeRootLabel: string;
  editPlaceModalTitle: string;
  level1Label: string;
  level2Label: string;
  level3Label: string;
  cancelBtn: string;
  saveBtn: string;
  closeDialogLabel: string;
  emptyUploadAlert: string;
  /** A write the register refused: nothing was changed. */
  writeFailedToast(error: string): string;
  pairedToast(name: string, code: string): string;
  senderLine(name: string, channel: string): string;
  localSenderLine: string;
}

const en: ShellStrings = {
  openBackupRestoreBtn: "Backup & Restore",
  settingsBackupBarHint: "Open encrypted .zltbackup archive, plain ZIP folder export, and full workspace restore:",
  liveTrashHeading: (n) => `Moved to Trash in this session (${n})`,
  restoreItemBtn: "Restore",
  purgeItemBtn: "Delete permanently",
  movedToTrashToast: (label) => `Moved "${label}" to Trash.`,
  undoBtn: "Undo",
  dismissToastLabel: "Dismiss notification",
  sharedExportToast: (fileName) => `Ready to share: ${fileName}`,
  wordConvertedToast: (title, n) => `Converted "${title}" to ${n}-page PDF offline; original Word file kept.`,
  moveModalTitle: "Move to folder",
  moveTargetLabel: "Destination folder",
  homeRootLabel: "Home (Top level)",
  editPlaceModalTitle: "Edit physical place",
  level1Label: "Cabinet or room",
  level2Label: "Shelf or drawer",
  level3Label: "Binder or box",
  cancelBtn: "Cancel",
  saveBtn: "Save",
  closeDialogLabel: "Close dialog",
  emptyUploadAlert: "Cannot upload an empty file.",
  writeFailedToast: (error) => `The change was not saved: ${error}`,
  pairedToast: (name, code) => `Paired with ${name}. 6-digit SAS code: ${code}`,
  senderLine: (name, channel) => `From ${name}, received by ${channel}`,
  localSenderLine: "Local document on this Windows PC",
};

const id: ShellStrings = {
  openBackupRestoreBtn: "Cadangan & Pemulihan",
  settingsBackupBarHint: "Buka arsip terenkripsi .zltbackup, ekspor ZIP folder biasa, dan pemulihan penuh:",
  liveTrashHeading: (n) => `Dipindahkan ke Sampah pada sesi ini (${n})`,
  restoreItemBtn: "Pulihkan",
  purgeItemBtn: "Hapus permanen",
  movedToTrashToast: (label) => `Memindahkan "${label}" ke Sampah.`,
  undoBtn: "Urungkan",
  dismissToastLabel: "Tutup pemberitahuan",
  sharedExportToast: (fileName) => `Siap dibagikan: ${fileName}`,
  wordConvertedToast: (title, n) => `Mengonversi "${title}" ke PDF ${n} halaman luring; file Word asli tetap disimpan.`,
  moveModalTitle: "Pindahkan ke folder",
  moveTargetLabel: "Folder tujuan",
  homeRootLabel: "Beranda (Tingkat atas)",
  editPlaceModalTitle: "Ubah tempat fisik",
  level1Label: "Lemari atau ruang",
  level2Label: "Rak atau laci",
  level3Label: "Ordner atau kotak",
  cancelBtn: "Batal",
  saveBtn: "Simpan",
  closeDialogLabel: "Tutup dialog",
  emptyUploadAlert: "Tidak dapat mengunggah file kosong.",
  writeFailedToast: (error) => `Perubahan tidak tersimpan: ${error}`,
  pairedToast: (name, code) => `Terpasang dengan ${name}. Kode SAS 6 digit: ${code}`,
  senderLine: (name, channel) => `Dari ${name}, diterima lewat ${channel}`,
  localSenderLine: "Dokumen lokal pada PC Windows ini",
};

const TABLES: Readonly<Record<LanguageCode, ShellStrings>> = { en, id };

export function shellStrings(lang: string): ShellStrings {
  return inLanguage(lang, TABLES);
}

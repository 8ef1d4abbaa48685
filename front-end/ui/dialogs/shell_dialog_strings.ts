// The move, edit-place and upload dialogs' texts in the shell's table: the shell hands its
// strings to these dialogs and shows the upload's toasts.
import type { LanguageCode } from "../../foundation/language_tables";

export interface ShellDialogStrings {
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
}

export const SHELL_DIALOG_STRINGS: Readonly<Record<LanguageCode, ShellDialogStrings>> = {
  en: {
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
  },
  id: {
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
  },
};

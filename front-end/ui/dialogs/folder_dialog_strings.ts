// The texts of the new-folder and upload dialogs, by language, and the folder types the
// new-folder dialog offers.
import { inLanguage } from "../../foundation/language_pick";
import type { LanguageCode } from "../../foundation/language_tables";

export interface FolderDialogStrings {
  newFolderTitle: string;
  folderInputLabel: string;
  folderInputPlaceholder: string;
  folderTypeGroupLabel: string;
  placeGroupLabel: string;
  placeLevel1Label: string;
  placeLevel2Label: string;
  placeLevel3Label: string;
  errFolderNameRequired: string;
  errFolderNameDuplicate: string;
  cancel: string;
  save: string;
  closeDialog: string;
  uploadTitle: string;
  fileDropLabel: string;
  fileDropPrompt: string;
  fileFormatsHint: string;
  chooseFile: string;
  wordConvertNotice: string;
  titleLabel: string;
  titlePlaceholder: string;
  targetFolderLabel: string;
  unfiledRootOption: string;
  locationGroupLabel: string;
  locationLevel1Label: string;
  locationLevel2Label: string;
  locationLevel3Label: string;
  tagsLabel: string;
  tagsPlaceholder: string;
  addTag: string;
  removeTagSpoken(tag: string): string;
  markToSignLabel: string;
  markToSignHint: string;
  wantedBackLabel: string;
  errFileRequired: string;
  errUnsupportedFormat: string;
  errTitleRequired: string;
}

const en: FolderDialogStrings = {
  newFolderTitle: "New Folder",
  folderInputLabel: "Folder",
  folderInputPlaceholder: "e.g. Dokumen Legal",
  folderTypeGroupLabel: "Folder type",
  placeGroupLabel: "Physical place (3 levels)",
  placeLevel1Label: "Cabinet or room",
  placeLevel2Label: "Shelf or drawer",
  placeLevel3Label: "Binder or box",
  errFolderNameRequired: "Enter a folder name before saving.",
  errFolderNameDuplicate: "A folder with this name already exists here. Enter a different name.",
  cancel: "Cancel",
  save: "Save",
  closeDialog: "Close dialog",
  uploadTitle: "Upload file",
  fileDropLabel: "File",
  fileDropPrompt: "Drop PDF, Word (.docx, .doc), or image here, or choose from computer",
  fileFormatsHint: "Accepted: PDF, .docx, .doc, PNG, JPG, WEBP",
  chooseFile: "Choose file",
  wordConvertNotice: "Word file will be converted to PDF offline; original Word file is kept alongside the PDF.",
  titleLabel: "Title",
  titlePlaceholder: "Document title",
  targetFolderLabel: "Target folder",
  unfiledRootOption: "Home (Top level)",
  locationGroupLabel: "Location",
  locationLevel1Label: "Location level 1",
  locationLevel2Label: "Location level 2",
  locationLevel3Label: "Location level 3",
  tagsLabel: "Tags",
  tagsPlaceholder: "Type a tag and press Enter",
  addTag: "Add tag",
  removeTagSpoken: (tag) => `Remove tag ${tag}`,
  markToSignLabel: "Mark to sign",
  markToSignHint: "Adds this document to Today as waiting for signature",
  wantedBackLabel: "Wanted back (optional)",
  errFileRequired: "Choose a file before saving.",
  errUnsupportedFormat: "Unsupported file format. Choose a PDF, Word (.docx, .doc), or image file.",
  errTitleRequired: "Enter a document title before saving.",
};

const id: FolderDialogStrings = {
  newFolderTitle: "Folder Baru",
  folderInputLabel: "Folder",
  folderInputPlaceholder: "mis. Dokumen Legal",
  folderTypeGroupLabel: "Jenis folder",
  placeGroupLabel: "Tempat fisik (3 tingkat)",
  placeLevel1Label: "Lemari atau ruang",
  placeLevel2Label: "Rak atau laci",
  placeLevel3Label: "Ordner atau kotak",
  errFolderNameRequired: "Masukkan nama folder sebelum menyimpan.",
  errFolderNameDuplicate: "Folder dengan nama ini sudah ada di sini. Gunakan nama lain.",
  cancel: "Batal",
  save: "Simpan",
  closeDialog: "Tutup dialog",
  uploadTitle: "Unggah file",
  fileDropLabel: "File",
  fileDropPrompt: "Letakkan PDF, Word (.docx, .doc), atau gambar di sini, atau pilih dari komputer",
  fileFormatsHint: "Format diterima: PDF, .docx, .doc, PNG, JPG, WEBP",
  chooseFile: "Pilih file",
  wordConvertNotice: "File Word akan dikonversi ke PDF secara luring; file Word asli tetap disimpan bersama PDF.",
  titleLabel: "Judul",
  titlePlaceholder: "Judul dokumen",
  targetFolderLabel: "Folder tujuan",
  unfiledRootOption: "Beranda (Tingkat atas)",
  locationGroupLabel: "Lokasi",
  locationLevel1Label: "Lokasi tingkat 1",
  locationLevel2Label: "Lokasi tingkat 2",
  locationLevel3Label: "Lokasi tingkat 3",
  tagsLabel: "Tag",
  tagsPlaceholder: "Ketik tag lalu tekan Enter",
  addTag: "Tambah tag",
  removeTagSpoken: (tag) => `Hapus tag ${tag}`,
  markToSignLabel: "Tandai untuk ditandatangani",
  markToSignHint: "Menambahkan dokumen ini ke Hari ini sebagai menunggu tanda tangan",
  wantedBackLabel: "Diminta kembali (opsional)",
  errFileRequired: "Pilih file sebelum menyimpan.",
  errUnsupportedFormat: "Format file tidak didukung. Pilih file PDF, Word (.docx, .doc), atau gambar.",
  errTitleRequired: "Masukkan judul dokumen sebelum menyimpan.",
};

const TABLES: Readonly<Record<LanguageCode, FolderDialogStrings>> = { en, id };

export function folderDialogStrings(lang: string): FolderDialogStrings {
  return inLanguage(lang, TABLES);
}

/** The folder types in the order the new-folder dialog offers them; the first is the default. */
export const DIALOG_FOLDER_TYPES = [
  { type: "Ring Binder", en: "2 or 4 ring binder", id: "Map cincin 2 atau 4 lubang" },
  { type: "LAF", en: "Lever arch file (Ordner)", id: "Ordner tuas arsip" },
  { type: "Suspension File", en: "Hanging cabinet file", id: "Map gantung lemari arsip" },
  { type: "Expanding File", en: "Pocketed organiser", id: "Map sekat berlipat" },
  { type: "Display Book", en: "Clear sleeve book", id: "Map plastik bening" },
  { type: "Folder", en: "Standard paper folder", id: "Map dokumen standar" },
] as const;

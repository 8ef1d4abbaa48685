// The viewer's own texts in the two languages.
import { inLanguage } from "../../foundation/language_pick";
import type { ScreenLang } from "../page_kit/screen_parts";

export interface ViewerStrings {
  back: string;
  markSpoken: string;
  pages: string;
  pageWord: string;
  pageChip(n: number, total: number): string;
  quietModeBadge: string;
  zoomOut: string;
  zoomIn: string;
  fitPage: string;
  fitWidth: string;
  rotate90: string;
  crop: string;
  doodle: string;
  inkColour: string;
  strokeWidth: string;
  thin: string;
  medium: string;
  thick: string;
  undo: string;
  clear: string;
  saveVersion: string;
  discardEdits: string;
  versionBadge(n: number): string;
  savedVersionBanner(n: number): string;
  detailsHeading: string;
  paperOriginal: string;
  noPlaceYet: string;
  editPlace: string;
  applyPlace: string;
  cancelPlace: string;
  level1: string;
  level2: string;
  level3: string;
  folder: string;
  unfiled: string;
  expiry: string;
  wantedBack: string;
  optionalDate: string;
  pagesCount: string;
  linkedHeading: string;
  contacts: string;
  events: string;
  passwords: string;
  addLink: string;
  removeLink: string;
  linkInputPlaceholder: string;
  download: string;
  sign: string;
  syncSpoken: string;
}

const EN: ViewerStrings = {
  back: "Home",
  markSpoken: "ZLT-01 mark",
  pages: "Pages",
  pageWord: "Page",
  pageChip: (n, total) => `Page ${n} of ${total}`,
  quietModeBadge: "Quiet reading mode",
  zoomOut: "Zoom out",
  zoomIn: "Zoom in",
  fitPage: "Fit page",
  fitWidth: "Fit width",
  rotate90: "Rotate 90°",
  crop: "Crop",
  doodle: "Doodle",
  inkColour: "Doodle colour",
  strokeWidth: "Stroke width",
  thin: "Thin",
  medium: "Medium",
  thick: "Thick",
  undo: "Undo",
  clear: "Clear",
  saveVersion: "Save",
  discardEdits: "Cancel",
  versionBadge: (n) => `Version ${n}`,
  savedVersionBanner: (n) => `Saved as version ${n}. Original file unchanged`,
  detailsHeading: "Document Details",
  paperOriginal: "Paper original",
  noPlaceYet: "No place for the paper yet",
  editPlace: "Edit",
  applyPlace: "Apply",
  cancelPlace: "Cancel",
  level1: "Level 1 (Building / Cabinet)",
  level2: "Level 2 (Room / Shelf)",
  level3: "Level 3 (Binder / Box)",
  folder: "Folder",
  unfiled: "Unfiled",
  expiry: "Expiry",
  wantedBack: "Wanted back",
  optionalDate: "Optional, not set",
  pagesCount: "Pages",
  linkedHeading: "Linked records",
  contacts: "Contacts",
  events: "Events",
  passwords: "Passwords",
  addLink: "Add",
  removeLink: "Remove",
  linkInputPlaceholder: "Enter name or title",
  download: "Download",
  sign: "Sign",
  syncSpoken: "Synced with phone",
};

const ID: ViewerStrings = {
  back: "Beranda",
  markSpoken: "Tanda ZLT-01",
  pages: "Halaman",
  pageWord: "Halaman",
  pageChip: (n, total) => `Halaman ${n} dari ${total}`,
  quietModeBadge: "Mode baca tenang",
  zoomOut: "Perkecil",
  zoomIn: "Perbesar",
  fitPage: "Pas halaman",
  fitWidth: "Pas lebar",
  rotate90: "Putar 90°",
  crop: "Potong",
  doodle: "Coretan",
  inkColour: "Warna coretan",
  strokeWidth: "Tebal garis",
  thin: "Tipis",
  medium: "Sedang",
  thick: "Tebal",
  undo: "Urungkan",
  clear: "Bersihkan",
  saveVersion: "Simpan",
  discardEdits: "Batal",
  versionBadge: (n) => `Versi ${n}`,
  savedVersionBanner: (n) => `Disimpan sebagai versi ${n}. File asli tetap utuh`,
  detailsHeading: "Rincian Dokumen",
  paperOriginal: "Kertas asli",
  noPlaceYet: "Belum ada tempat untuk kertasnya",
  editPlace: "Ubah",
  applyPlace: "Terapkan",
  cancelPlace: "Batal",
  level1: "Tingkat 1 (Gedung / Lemari)",
  level2: "Tingkat 2 (Ruang / Rak)",
  level3: "Tingkat 3 (Ordner / Kotak)",
  folder: "Folder",
  unfiled: "Belum masuk folder",
  expiry: "Kedaluwarsa",
  wantedBack: "Diminta kembali",
  optionalDate: "Opsional, belum diatur",
  pagesCount: "Halaman",
  linkedHeading: "Catatan terkait",
  contacts: "Kontak",
  events: "Agenda",
  passwords: "Kata Sandi",
  addLink: "Tambah",
  removeLink: "Hapus",
  linkInputPlaceholder: "Masukkan nama atau judul",
  download: "Unduh",
  sign: "Tanda tangan",
  syncSpoken: "Tersinkron dengan ponsel",
};

export function viewerStrings(lang: ScreenLang): ViewerStrings {
  return inLanguage(lang, { en: EN, id: ID });
}

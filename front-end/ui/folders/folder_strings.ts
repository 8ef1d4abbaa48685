// The folder screens' texts, by language; their dialogs keep theirs in ui/dialogs.
import { inLanguage } from "../../foundation/language_pick";
import type { LanguageCode } from "../../foundation/language_tables";

export interface FolderStrings {
  home: string;
  breadcrumbSpoken: string;
  showFolderTree: string;
  hideFolderTree: string;
  folderTreeSpoken: string;
  foldersHeading: string;
  smartViewsHeading: string;
  byTag: string;
  byLocation: string;
  recent: string;
  untagged: string;
  newFolder: string;
  exportLabel: string;
  viewSpoken: string;
  gridView: string;
  listView: string;
  colName: string;
  colLocation: string;
  colFolder: string;
  noPlaceYet: string;
  inFolderPlace(place: string): string;
  folderSummary(n: number, m: number): string;
  emptyFolder: string;
  emptySmartView: string;
  selectedCount(n: number): string;
  selectSeveral: string;
  clearSelection: string;
  batchMove: string;
  batchFavourite: string;
  batchTrash: string;
  rowMenuSpoken: string;
  menuOpen: string;
  menuSign: string;
  menuFavourite: string;
  menuMoveToFolder: string;
  menuEditPlace: string;
  menuMoveToTrash: string;
  previewSpoken: string;
  closePreview: string;
  paperOriginal: string;
  folderLabel: string;
  pagesLabel: string;
}

const en: FolderStrings = {
  home: "Home",
  breadcrumbSpoken: "Folder path",
  showFolderTree: "Show Folder Tree",
  hideFolderTree: "Hide Folder Tree",
  folderTreeSpoken: "Folder tree",
  foldersHeading: "Folders",
  smartViewsHeading: "Smart Views",
  byTag: "By Tag",
  byLocation: "By Location",
  recent: "Recent",
  untagged: "Untagged",
  newFolder: "New folder",
  exportLabel: "Export",
  viewSpoken: "View",
  gridView: "Grid view",
  listView: "List view",
  colName: "Name",
  colLocation: "Location",
  colFolder: "Folder",
  noPlaceYet: "No place for the paper yet",
  inFolderPlace: (place) => `Folder place: ${place}`,
  folderSummary: (n, m) => `${n} ${n === 1 ? "folder" : "folders"}, ${m} ${m === 1 ? "file" : "files"}`,
  emptyFolder: "No files or subfolders in this folder yet.",
  emptySmartView: "No files match this smart view yet.",
  selectedCount: (n) => `${n} selected`,
  selectSeveral: "Select several",
  clearSelection: "Clear",
  batchMove: "Move",
  batchFavourite: "Favourite",
  batchTrash: "Trash",
  rowMenuSpoken: "Row actions",
  menuOpen: "Open",
  menuSign: "Sign",
  menuFavourite: "Favourite",
  menuMoveToFolder: "Move to folder",
  menuEditPlace: "Edit place",
  menuMoveToTrash: "Move to Trash",
  previewSpoken: "Selected paper",
  closePreview: "Close preview",
  paperOriginal: "Paper original",
  folderLabel: "Folder",
  pagesLabel: "Pages",
};

const id: FolderStrings = {
  home: "Beranda",
  breadcrumbSpoken: "Jalur folder",
  showFolderTree: "Tampilkan Pohon Folder",
  hideFolderTree: "Sembunyikan Pohon Folder",
  folderTreeSpoken: "Pohon folder",
  foldersHeading: "Folder",
  smartViewsHeading: "Tampilan Pintar",
  byTag: "Berdasarkan Tag",
  byLocation: "Berdasarkan Lokasi",
  recent: "Terbaru",
  untagged: "Tanpa tag",
  newFolder: "Folder baru",
  exportLabel: "Ekspor",
  viewSpoken: "Tampilan",
  gridView: "Tampilan kisi",
  listView: "Tampilan daftar",
  colName: "Nama",
  colLocation: "Lokasi",
  colFolder: "Folder",
  noPlaceYet: "Belum ada tempat untuk kertasnya",
  inFolderPlace: (place) => `Tempat folder: ${place}`,
  folderSummary: (n, m) => `${n} folder, ${m} file`,
  emptyFolder: "Belum ada file atau subfolder di folder ini.",
  emptySmartView: "Belum ada file yang cocok dengan tampilan pintar ini.",
  selectedCount: (n) => `${n} dipilih`,
  selectSeveral: "Pilih beberapa",
  clearSelection: "Bersihkan",
  batchMove: "Pindahkan",
  batchFavourite: "Favorit",
  batchTrash: "Sampah",
  rowMenuSpoken: "Tindakan baris",
  menuOpen: "Buka",
  menuSign: "Tanda tangan",
  menuFavourite: "Favorit",
  menuMoveToFolder: "Pindahkan ke folder",
  menuEditPlace: "Ubah tempat",
  menuMoveToTrash: "Pindahkan ke Sampah",
  previewSpoken: "Kertas yang dipilih",
  closePreview: "Tutup pratinjau",
  paperOriginal: "Kertas asli",
  folderLabel: "Folder",
  pagesLabel: "Halaman",
};

const TABLES: Readonly<Record<LanguageCode, FolderStrings>> = { en, id };

export function folderStrings(lang: string): FolderStrings {
  return inLanguage(lang, TABLES);
}

// The signing screen's own texts in the two languages.
import { inLanguage } from "../../foundation/language_pick";
import type { ScreenLang } from "../page_kit/screen_parts";
import type { MarkKind } from "./signing_geometry";

export interface SigningStrings {
  back: string;
  markSpoken: string;
  openWithoutSigning: string;
  pages: string;
  pageWord: string;
  pageChip(n: number, total: number): string;
  hasMarks: string;
  specimenHeading: string;
  draw: string;
  type: string;
  upload: string;
  inkGroup: string;
  navy: string;
  black: string;
  blue: string;
  addToPage: string;
  undo: string;
  clear: string;
  paraf: string;
  stampImage: string;
  date: string;
  addCustomLabel: string;
  customLabelPrompt: string;
  typePlaceholder: string;
  uploadSpecimenPrompt: string;
  delete: string;
  kindTag: Record<MarkKind, string>;
  hintNone: string;
  hintCount(count: number, page: number): string;
  readyQuestion: string;
  reset: string;
  applySign: string;
  emptySignNotice: string;
  doneHeading: string;
  filedInFolder(folder: string): string;
  originalKept: string;
  download: string;
  done: string;
  syncSpoken: string;
}

const EN: SigningStrings = {
  back: "Home",
  markSpoken: "ZLT-01 mark",
  openWithoutSigning: "Open without signing",
  pages: "Pages",
  pageWord: "Page",
  pageChip: (n, total) => `Page ${n} of ${total}`,
  hasMarks: "Has placed marks",
  specimenHeading: "Signature Specimen",
  draw: "Draw",
  type: "Type",
  upload: "Upload",
  inkGroup: "Ink",
  navy: "Navy",
  black: "Black",
  blue: "Blue",
  addToPage: "Add to Page",
  undo: "Undo",
  clear: "Clear",
  paraf: "Initials",
  stampImage: "Stamp image",
  date: "Date",
  addCustomLabel: "Add Custom Label",
  customLabelPrompt: "Custom label text",
  typePlaceholder: "Type signature text",
  uploadSpecimenPrompt: "Upload signature image (PNG or JPG)",
  delete: "Delete",
  kindTag: { signature: "Signature", paraf: "Initials", stamp: "Stamp image", date: "Date", label: "Custom Label" },
  hintNone: "Choose Add to Page or a mark tool to place on this page.",
  hintCount: (count, page) => (count === 1 ? `One mark placed, active page ${page}.` : `${count} marks placed, active page ${page}.`),
  readyQuestion: "Is the placement right?",
  reset: "Reset",
  applySign: "Apply",
  emptySignNotice: "Add a signature or mark to a page first.",
  doneHeading: "Signed copy saved",
  filedInFolder: (folder) => (folder ? `Filed in the same folder: ${folder}` : "Filed in the same folder as the original document"),
  originalKept: "A new PDF copy was created; the original file stays unchanged.",
  download: "Download",
  done: "Done",
  syncSpoken: "Synced with phone",
};

const ID: SigningStrings = {
  back: "Beranda",
  markSpoken: "Tanda ZLT-01",
  openWithoutSigning: "Buka tanpa tanda tangan",
  pages: "Halaman",
  pageWord: "Halaman",
  pageChip: (n, total) => `Halaman ${n} dari ${total}`,
  hasMarks: "Memiliki tanda terpasang",
  specimenHeading: "Spesimen Tanda Tangan",
  draw: "Gambar",
  type: "Ketik",
  upload: "Unggah",
  inkGroup: "Tinta",
  navy: "Dongker",
  black: "Hitam",
  blue: "Biru",
  addToPage: "Tambah ke Halaman",
  undo: "Urungkan",
  clear: "Bersihkan",
  paraf: "Paraf",
  stampImage: "Gambar stempel",
  date: "Tanggal",
  addCustomLabel: "Tambah Label Kustom",
  customLabelPrompt: "Teks label kustom",
  typePlaceholder: "Ketik teks tanda tangan",
  uploadSpecimenPrompt: "Unggah gambar tanda tangan (PNG atau JPG)",
  delete: "Hapus",
  kindTag: { signature: "Tanda Tangan", paraf: "Paraf", stamp: "Gambar stempel", date: "Tanggal", label: "Label Kustom" },
  hintNone: "Pilih Tambah ke Halaman atau alat tanda untuk ditempatkan.",
  hintCount: (count, page) =>
    count === 1 ? `Satu tanda ditempatkan, halaman aktif ${page}.` : `${count} tanda ditempatkan, halaman aktif ${page}.`,
  readyQuestion: "Apakah letak sudah sesuai?",
  reset: "Set Ulang",
  applySign: "Bubuhkan",
  emptySignNotice: "Tambahkan tanda tangan atau tanda terlebih dahulu.",
  doneHeading: "Salinan bertanda tangan tersimpan",
  filedInFolder: (folder) => (folder ? `Disimpan di folder yang sama: ${folder}` : "Disimpan di folder yang sama dengan dokumen asli"),
  originalKept: "Salinan PDF baru telah dibuat; file asli tetap tidak berubah.",
  download: "Unduh",
  done: "Selesai",
  syncSpoken: "Tersinkron dengan ponsel",
};

export function signingStrings(lang: ScreenLang): SigningStrings {
  return inLanguage(lang, { en: EN, id: ID });
}

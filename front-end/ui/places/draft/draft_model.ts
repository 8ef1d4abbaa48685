// The Draft place's demonstration drafts, their texts in both languages.
import type { BilingualTable } from "../../../foundation/language_pick";

export type DraftKind = "scan" | "envelope";
export type DraftFilter = "all" | DraftKind;

export interface DraftItem {
  id: string;
  kind: DraftKind;
  title: BilingualTable<string>;
  sourceLabel: BilingualTable<string>;
  pdfKey: string | null;
  detail: BilingualTable<string>;
  suggestedFolder: string;
  suggestedLocation: string;
}

function same(text: string): BilingualTable<string> {
  return { en: text, id: text };
}

export const DEMO_DRAFTS: readonly DraftItem[] = [
  {
    id: "dr-1",
    kind: "scan",
    title: same("Pindaian Bukti Sewa Gudang Nov 2026"),
    sourceLabel: { en: "Unfiled phone scan", id: "Pindaian ponsel belum diarsipkan" },
    pdfKey: "doc-024",
    detail: { en: "2 pages, ready to choose folder and physical location", id: "2 halaman, siap dipilih folder dan lokasi fisiknya" },
    suggestedFolder: "Finance & Accounting",
    suggestedLocation: "Rak B, Ordner 14",
  },
  {
    id: "dr-2",
    kind: "scan",
    title: same("Unggahan Berita Acara Serah Terima"),
    sourceLabel: { en: "Unfiled desktop upload", id: "Unggahan desktop belum selesai" },
    pdfKey: "doc-013",
    detail: { en: "1 page, not yet filed into a folder", id: "1 halaman, belum ditempatkan ke folder" },
    suggestedFolder: "General Affair",
    suggestedLocation: "Lemari A, Shelf 1",
  },
  {
    id: "dr-3",
    kind: "envelope",
    title: same("Draf Amplop Kontrak Armada 2027"),
    sourceLabel: { en: "Draft envelope ready to finish signing", id: "Amplop draf siap diselesaikan" },
    pdfKey: "doc-006",
    detail: {
      en: "2 papers, 2 recipients, ready to finish placement and signing",
      id: "2 dokumen, 2 penerima, menunggu penempatan kotak tanda tangan",
    },
    suggestedFolder: "Dokumen Legal",
    suggestedLocation: "Lemari A, Ordner Kontrak",
  },
];

export const NEW_UPLOAD_DRAFT: DraftItem = {
  id: "dr-new-1",
  kind: "scan",
  title: { en: "New Unfiled Upload", id: "Unggahan Draf Baru" },
  sourceLabel: { en: "Desktop upload", id: "Unggahan desktop" },
  pdfKey: "doc-024",
  detail: { en: "Ready to file", id: "Siap diarsipkan" },
  suggestedFolder: "Finance & Accounting",
  suggestedLocation: "Rak B, Ordner 14",
};

/** Offered as target folders while the register's own top-level folders are not read. */
export const FALLBACK_FOLDERS: readonly string[] = ["Finance & Accounting", "Dokumen Legal", "General Affair"];

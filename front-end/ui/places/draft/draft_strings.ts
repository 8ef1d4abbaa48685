// The Draft place's texts in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

const en = {
  title: "Draft",
  listPane: "Draft items",
  tabRow: "Draft type filter",
  inspectorPane: "Draft completion inspector",
  intro: "Unfiled draft scans and uploads alongside draft envelopes ready to finish filing or signing.",
  all: "All",
  scans: "Scans & uploads",
  envelopes: "Draft envelopes",
  unfiled: "Unfiled",
  draft: "Draft",
  targetFolder: "Target folder",
  paperLocation: "Paper original location",
  finishFiling: "Finish filing",
  finishSigning: "Finish signing",
  allFinished: "All drafts are finished.",
  newDraft: "New draft upload",
  filed: (title: string, folder: string, location: string) => `"${title}" filed into ${folder} (${location}).`,
  signingQueued: (title: string) => `"${title}" finished and moved to the signing queue.`,
};

export type DraftStrings = typeof en;

const id: DraftStrings = {
  title: "Draft",
  listPane: "Daftar draf",
  tabRow: "Filter jenis draf",
  inspectorPane: "Penyelesaian draf",
  intro: "Pindaian atau unggahan yang belum diarsipkan dan amplop draf yang siap diselesaikan.",
  all: "Semua",
  scans: "Pindaian & unggahan",
  envelopes: "Amplop draf",
  unfiled: "Berkas",
  draft: "Draft",
  targetFolder: "Folder tujuan",
  paperLocation: "Lokasi kertas asli",
  finishFiling: "Selesaikan pengarsipan",
  finishSigning: "Selesaikan penyiapan tanda tangan",
  allFinished: "Semua draf telah diselesaikan.",
  newDraft: "Tambah draf baru",
  filed: (title, folder, location) => `"${title}" berhasil diarsipkan ke ${folder} (${location}).`,
  signingQueued: (title) => `"${title}" selesai disiapkan dan dipindahkan ke antrean tanda tangan.`,
};

export function draftStrings(lang: string): DraftStrings {
  return inLanguage(lang, { en, id });
}

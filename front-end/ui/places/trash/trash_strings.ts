// The Trash place's texts in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

const en = {
  title: "Trash",
  listPane: "Trash items",
  tabRow: "Trash category filter",
  inspectorPane: "Trash item inspector",
  note: "Items stay in Trash until you restore them or delete them permanently. Nothing is ever deleted automatically on a timer.",
  emptyCategory: "No trashed items in this category.",
  originalLocation: "Original location",
  movedToTrash: "Moved to Trash",
  restore: "Restore",
  deletePermanently: "Delete permanently",
  trashEmpty: "Trash is empty.",
  showAll: "Show all categories",
  confirmPane: "Confirm permanent deletion",
  confirmTitle: "Permanently delete this item?",
  confirmBody: (title: string) => `"${title}" will be permanently erased from this computer and cannot be undone.`,
  confirmDelete: "Confirm permanent delete",
  restored: (title: string, path: string) => `"${title}" restored to ${path}.`,
  deleted: (title: string) => `"${title}" permanently deleted.`,
  cancel: "Cancel",
  categories: {
    all: "All",
    papers: "Papers",
    folders: "Folders",
    contacts: "Contacts",
    locations: "Locations",
    specimens: "Specimens",
    envelopes: "Envelopes",
    passwords: "Passwords",
  },
};

export type TrashStrings = typeof en;

const id: TrashStrings = {
  title: "Sampah",
  listPane: "Daftar Sampah",
  tabRow: "Filter kategori sampah",
  inspectorPane: "Inspektur pemulihan sampah",
  note: "Item tetap berada di Sampah sampai Anda memulihkan atau menghapusnya secara permanen. Tidak ada penghapusan otomatis berbasis waktu.",
  emptyCategory: "Tidak ada item di kategori Sampah ini.",
  originalLocation: "Lokasi asal",
  movedToTrash: "Dihapus pada",
  restore: "Pulihkan",
  deletePermanently: "Hapus permanen",
  trashEmpty: "Sampah kosong.",
  showAll: "Tampilkan semua kategori",
  confirmPane: "Konfirmasi hapus permanen",
  confirmTitle: "Hapus item ini secara permanen?",
  confirmBody: (title) => `"${title}" akan dihapus selamanya dari perangkat ini dan tidak dapat dipulihkan.`,
  confirmDelete: "Konfirmasi hapus permanen",
  restored: (title, path) => `"${title}" dipulihkan ke ${path}.`,
  deleted: (title) => `"${title}" dihapus secara permanen.`,
  cancel: "Batal",
  categories: {
    all: "Semua",
    papers: "Kertas",
    folders: "Folder",
    contacts: "Kontak",
    locations: "Lokasi",
    specimens: "Spesimen",
    envelopes: "Amplop",
    passwords: "Kata Sandi",
  },
};

export function trashStrings(lang: string): TrashStrings {
  return inLanguage(lang, { en, id });
}

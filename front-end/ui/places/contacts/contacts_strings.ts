// The Contacts place's texts in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

const en = {
  title: "Contacts",
  listPane: "Contacts list",
  inspectorPane: "Contact inspector",
  addContact: "Add contact",
  cancelForm: "Cancel form",
  searchPlaceholder: "Search contact, organisation, or email",
  searchSpoken: "Search contacts",
  tabRow: "Contact kind filter",
  all: "All",
  person: "Person",
  organisation: "Organisation",
  edit: "Edit",
  moveToTrash: "Move to Trash",
  phoneCard: "Phone",
  phoneForm: "Phone",
  email: "Email",
  notes: "Notes",
  linkedPapers: "Linked papers",
  noLinkedPapers: "No linked papers yet.",
  form: "Contact form",
  newContact: "New contact",
  editContact: "Edit contact",
  contactType: "Contact type",
  name: "Name",
  saveContact: "Save contact",
  cancel: "Cancel",
  added: (name: string) => `Contact "${name}" added.`,
  updated: (name: string) => `Contact "${name}" updated.`,
  trashed: (name: string) => `"${name}" moved to Trash.`,
};

export type ContactsStrings = typeof en;

const id: ContactsStrings = {
  title: "Kontak",
  listPane: "Daftar kontak",
  inspectorPane: "Inspektur kontak",
  addContact: "Tambah kontak",
  cancelForm: "Batal ubah",
  searchPlaceholder: "Cari kontak, organisasi, atau email",
  searchSpoken: "Cari kontak",
  tabRow: "Filter jenis kontak",
  all: "Semua",
  person: "Individu",
  organisation: "Organisasi",
  edit: "Ubah",
  moveToTrash: "Pindahkan ke Sampah",
  phoneCard: "Telepon",
  phoneForm: "Nomor telepon",
  email: "Email",
  notes: "Catatan",
  linkedPapers: "Dokumen tertaut",
  noLinkedPapers: "Belum ada dokumen tertaut.",
  form: "Formulir kontak",
  newContact: "Tambah kontak baru",
  editContact: "Ubah detail kontak",
  contactType: "Jenis kontak",
  name: "Nama tampilan",
  saveContact: "Simpan kontak",
  cancel: "Batal",
  added: (name) => `Kontak "${name}" ditambahkan.`,
  updated: (name) => `Kontak "${name}" diperbarui.`,
  trashed: (name) => `"${name}" dipindahkan ke Sampah.`,
};

export function contactsStrings(lang: string): ContactsStrings {
  return inLanguage(lang, { en, id });
}

// The Contacts place's demonstration people and organisations, its search and its form's save.
import { DEMO_AUDIT_FIRM, DEMO_DISTRIBUTOR } from "../../../foundation/demo_data";
import { inLanguage, type BilingualTable } from "../../../foundation/language_pick";

export type ContactKind = "person" | "organisation";
export type ContactFilter = "all" | ContactKind;

export interface LinkedPaper {
  title: string;
  pdfKey: string | null;
}

export interface ContactEntry {
  id: string;
  kind: ContactKind;
  displayName: string;
  organisation: string;
  phone: string;
  email: string;
  /** The demonstration notes follow the language; notes typed here are kept as typed. */
  notes: string | BilingualTable<string>;
  linkedPapers: LinkedPaper[];
}

// Demonstration values; fictional numbers and a domain that never receives mail.
export const DEFAULT_PHONE = "+62 21 5550 0000";
export const DEFAULT_EMAIL = "contact@zeltor-office.example";

export const DEMO_CONTACTS: readonly ContactEntry[] = [
  {
    id: "ct-1",
    kind: "organisation",
    displayName: DEMO_DISTRIBUTOR,
    organisation: DEMO_DISTRIBUTOR,
    phone: "+62 22 5550 1847",
    email: "legal@sinarniaga-distribusi.example",
    notes: { en: "Regional distribution counterparty", id: "Mitra distribusi regional Jawa Barat" },
    linkedPapers: [
      { title: "Daftar Permintaan Data Audit", pdfKey: "doc-011" },
      { title: "Konfirmasi Piutang", pdfKey: "doc-002" },
    ],
  },
  {
    id: "ct-2",
    kind: "organisation",
    displayName: DEMO_AUDIT_FIRM,
    organisation: DEMO_AUDIT_FIRM,
    phone: "+62 21 5550 2390",
    email: "audit@kap-ratnawulandari.example",
    notes: { en: "External annual financial audit office", id: "Pemeriksa laporan keuangan tahunan" },
    linkedPapers: [{ title: "Surat Perikatan Audit 2026", pdfKey: "doc-006" }],
  },
  {
    id: "ct-3",
    kind: "person",
    displayName: "Finance Controller",
    organisation: "Departemen Keuangan Internal",
    phone: "+62 812 5550 3321",
    email: "finance@zeltor-office.example",
    notes: { en: "Lead contact for monthly tax filings", id: "Penanggung jawab pelaporan pajak bulanan" },
    linkedPapers: [
      { title: "SPT Masa PPN Oktober 2026", pdfKey: "doc-030" },
      { title: "Faktur Pajak Keluaran Okt 2026", pdfKey: "doc-009" },
    ],
  },
  {
    id: "ct-4",
    kind: "person",
    displayName: "Legal Operations Officer",
    organisation: "Kantor Notaris Hendra Wijaya",
    phone: "+62 813 5550 4478",
    email: "notaris@hendrawijaya-notaris.example",
    notes: { en: "Corporate deeds and licensing liaison", id: "Koordinator akta perubahan dan perizinan" },
    linkedPapers: [{ title: "Laporan Audit Tahun Lalu", pdfKey: "doc-004" }],
  },
];

export function notesIn(entry: ContactEntry, lang: string): string {
  if (typeof entry.notes === "string") return entry.notes;
  return inLanguage(lang, entry.notes);
}

/** The contacts of the kind that hold the trimmed, lower-cased search in their name, organisation, e-mail or phone. */
export function visibleContacts(contacts: readonly ContactEntry[], filter: ContactFilter, search: string): ContactEntry[] {
  const wanted = search.trim().toLowerCase();
  return contacts.filter((contact) => {
    if (filter !== "all" && contact.kind !== filter) return false;
    if (wanted === "") return true;
    return [contact.displayName, contact.organisation, contact.email, contact.phone].some((text) => text.toLowerCase().includes(wanted));
  });
}

export interface ContactForm {
  kind: ContactKind;
  name: string;
  organisation: string;
  phone: string;
  email: string;
  notes: string;
}

export function emptyContactForm(): ContactForm {
  return { kind: "person", name: "", organisation: "", phone: "", email: "", notes: "" };
}

export function formOf(entry: ContactEntry, lang: string): ContactForm {
  return {
    kind: entry.kind,
    name: entry.displayName,
    organisation: entry.organisation,
    phone: entry.phone,
    email: entry.email,
    notes: notesIn(entry, lang),
  };
}

/** The contact an add puts first, or null while the trimmed name is empty. */
export function addedContact(form: ContactForm, contacts: readonly ContactEntry[]): ContactEntry | null {
  const name = form.name.trim();
  if (name === "") return null;
  return {
    id: `ct-${contacts.length + 10}`,
    kind: form.kind,
    displayName: name,
    organisation: form.organisation.trim(),
    phone: form.phone.trim() || DEFAULT_PHONE,
    email: form.email.trim() || DEFAULT_EMAIL,
    notes: form.notes.trim(),
    linkedPapers: [],
  };
}

/** The contact after an edit, or null while the trimmed name is empty; cleared fields stay empty. */
export function editedContact(entry: ContactEntry, form: ContactForm): ContactEntry | null {
  const name = form.name.trim();
  if (name === "") return null;
  return {
    ...entry,
    kind: form.kind,
    displayName: name,
    organisation: form.organisation.trim(),
    phone: form.phone.trim(),
    email: form.email.trim(),
    notes: form.notes.trim(),
  };
}

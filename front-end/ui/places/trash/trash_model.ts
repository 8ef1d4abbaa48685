// The Trash place's demonstration items and how the Indonesian view rewrites their paths.
export type TrashCategory = "papers" | "folders" | "contacts" | "locations" | "specimens" | "envelopes" | "passwords";
export type TrashFilter = "all" | TrashCategory;

export const TRASH_FILTERS: readonly TrashFilter[] = [
  "all",
  "papers",
  "folders",
  "contacts",
  "locations",
  "specimens",
  "envelopes",
  "passwords",
];

export interface TrashItem {
  id: string;
  category: TrashCategory;
  title: string;
  oldPath: string;
  deletedAtLabel: string;
  deletedDevice: string;
}

export const DEMO_TRASH: readonly TrashItem[] = [
  {
    id: "tr-1",
    category: "papers",
    title: "Salinan Faktur Pajak Duplikat Sep 2026",
    oldPath: "Finance & Accounting / Rak B, Ordner 12",
    deletedAtLabel: "29 Nov 2026, 17:10",
    deletedDevice: "Windows PC",
  },
  {
    id: "tr-2",
    category: "folders",
    title: "Arsip Proyek Lama 2023 (4 kertas)",
    oldPath: "Dokumen Legal / Lemari A, Shelf 3",
    deletedAtLabel: "27 Nov 2026, 11:25",
    deletedDevice: "Windows PC",
  },
  {
    id: "tr-3",
    category: "contacts",
    title: "Vendor Percetakan Lama",
    oldPath: "Contacts / Organisation",
    deletedAtLabel: "25 Nov 2026, 14:00",
    deletedDevice: "Android phone",
  },
  {
    id: "tr-4",
    category: "locations",
    title: "Gudang Arsip Lama, Rak 4",
    oldPath: "Locations / Level 2",
    deletedAtLabel: "22 Nov 2026, 09:30",
    deletedDevice: "Windows PC",
  },
  {
    id: "tr-5",
    category: "specimens",
    title: "Paraf Awal Draf",
    oldPath: "Signature specimens / Initials",
    deletedAtLabel: "20 Nov 2026, 16:45",
    deletedDevice: "Android phone",
  },
  {
    id: "tr-6",
    category: "envelopes",
    title: "Draf Pakta Integritas Vendor",
    oldPath: "Shared / Envelopes",
    deletedAtLabel: "19 Nov 2026, 13:15",
    deletedDevice: "Windows PC",
  },
  {
    id: "tr-7",
    category: "passwords",
    title: "Portal Pengadaan Lama",
    oldPath: "Passwords / Vault",
    deletedAtLabel: "18 Nov 2026, 10:05",
    deletedDevice: "Windows PC",
  },
];

const INDONESIAN_PATHS: ReadonlyArray<[string, string]> = [
  ["Shelf 3", "Rak 3"],
  ["Contacts / Organisation", "Kontak / Organisasi"],
  ["Locations / Level 2", "Lokasi / Tingkat 2"],
  ["Signature specimens / Initials", "Spesimen tanda tangan / Paraf"],
  ["Shared / Envelopes", "Dibagikan / Amplop"],
  ["Passwords / Vault", "Kata Sandi / Brankas"],
];

const INDONESIAN_DEVICES: Readonly<Record<string, string>> = { "Android phone": "Ponsel Android" };

/** The item as the language shows it: in Indonesian the first of each known text in the path is rewritten. */
export function shownTrashItem(item: TrashItem, lang: string): TrashItem {
  if (lang !== "id") return item;
  let oldPath = item.oldPath;
  for (const [english, indonesian] of INDONESIAN_PATHS) oldPath = oldPath.replace(english, indonesian);
  return { ...item, oldPath, deletedDevice: INDONESIAN_DEVICES[item.deletedDevice] ?? item.deletedDevice };
}

export function trashList(items: readonly TrashItem[], filter: TrashFilter, lang: string): TrashItem[] {
  return items.filter((item) => filter === "all" || item.category === filter).map((item) => shownTrashItem(item, lang));
}

/** The date part of a moved-to-trash text: what stands before its first comma. */
export function trashDateLabel(item: TrashItem): string {
  const comma = item.deletedAtLabel.indexOf(",");
  return comma < 0 ? item.deletedAtLabel : item.deletedAtLabel.slice(0, comma);
}

// The demonstration workspace, told around the clock it is given: the same clock always gives
// the same records, identifiers included, so a first start and a plain-page preview agree.
import type { AppClock } from "./app_clock";
import { calendarPartsAt, isoDateAt } from "./local_dates";
import { paperPageCount } from "./paper_metrics";
import { seededRandomBytes } from "./random_bytes";
import { createTranslator } from "./translator";
import type {
  ContactRecord,
  FileRecord,
  FolderRecord,
  FolderType,
  PhysicalPlace,
  SignChannel,
  SignField,
  SignRequestRecord,
  SyncStatusRecord,
} from "./records";
import { uuid7 } from "./uuid7";

export interface DemoDataset {
  folders: FolderRecord[];
  /** In creation order. */
  files: FileRecord[];
  contacts: ContactRecord[];
  signRequests: SignRequestRecord[];
  sync: SyncStatusRecord;
}

export const DEMO_ID_SEED = 20261130;
export const DEMO_DEVICE = "seed";

// The demonstration people and the vehicle; fictional.
export const DEMO_PERSON_NAME = "Ratna Wulandari";
export const DEMO_AUDIT_FIRM = "KAP Ratna Wulandari & Rekan";
export const DEMO_DISTRIBUTOR = "PT Sinar Niaga Distribusi";
export const DEMO_VEHICLE_PLATE = "B 1947 TKR";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

// Periods are named the Indonesian way whatever the interface language.
const indonesian = createTranslator("id");

type RootName = "Dokumen Legal" | "Finance & Accounting" | "Human Resources" | "Sales & Marketing" | "General Affair";

const ROOT_FOLDERS: ReadonlyArray<{
  name: RootName;
  type: FolderType;
  levels: string[];
  openedBefore: number;
}> = [
  { name: "Dokumen Legal", type: "Ring Binder", levels: ["Lemari A", "shelf 1"], openedBefore: HOUR },
  { name: "Finance & Accounting", type: "Ring Binder", levels: ["Rak B"], openedBefore: 30 * DAY },
  { name: "Human Resources", type: "Suspension File", levels: ["Lemari C"], openedBefore: 31 * DAY },
  { name: "Sales & Marketing", type: "Display Book", levels: ["Lemari A"], openedBefore: 32 * DAY },
  { name: "General Affair", type: "Expanding File", levels: ["Rak B"], openedBefore: 33 * DAY },
];

// Filed day -n at 10:30 in "Finance & Accounting", n from 1; `openedBefore` is measured from now.
const FEATURED_PAPERS: ReadonlyArray<{
  key: string;
  title: string;
  levels: string[] | null;
  favourite: boolean;
  openedBefore?: number;
}> = [
  { key: "doc-030", title: "SPT Masa PPN Oktober 2026", levels: ["Lemari A", "Ordner PPN 2026"], favourite: true, openedBefore: 3 * HOUR },
  { key: "doc-009", title: "Faktur Pajak Keluaran Okt 2026", levels: ["Rak B", "Ordner 12"], favourite: true, openedBefore: 2 * HOUR },
  { key: "doc-012", title: "Faktur Pajak Masukan", levels: ["Rak B", "Ordner 12"], favourite: false },
  { key: "doc-022", title: "Buku Penjualan Oktober", levels: ["Rak B", "Ordner 14"], favourite: false },
  { key: "doc-017", title: "Neraca Saldo 30 Sep", levels: ["Rak B", "Ordner 09"], favourite: false },
  { key: "doc-004", title: "Laporan Audit Tahun Lalu", levels: ["Lemari A", "Display Book 2"], favourite: false },
  { key: "doc-013", title: "Daftar Penyusutan 2026", levels: ["Rak B", "Ordner 09"], favourite: false },
  { key: "doc-024", title: "Rencana Stock Opname", levels: null, favourite: false },
];

type Series =
  | { kind: "numbered"; title: string; code: string; count: number; folder: RootName; level1: string; level2: string; start: number }
  | { kind: "monthly"; titles: string[]; months: number; folder: RootName; level1: string; firstBinder: number; short: boolean };

const SERIES: readonly Series[] = [
  {
    kind: "numbered",
    title: "Surat Kuasa",
    code: "SK",
    count: 40,
    folder: "Dokumen Legal",
    level1: "Lemari A",
    level2: "shelf 1",
    start: 12,
  },
  {
    kind: "numbered",
    title: "Perjanjian Kerja Sama",
    code: "PKS",
    count: 36,
    folder: "Dokumen Legal",
    level1: "Lemari A",
    level2: "shelf 2",
    start: 14,
  },
  {
    kind: "numbered",
    title: "Akta Perubahan",
    code: "AP",
    count: 20,
    folder: "Dokumen Legal",
    level1: "Lemari A",
    level2: "shelf 3",
    start: 20,
  },
  {
    kind: "monthly",
    titles: ["Faktur Pajak Keluaran", "Faktur Pajak Masukan", "SPT Masa PPN", "Bukti Potong PPh 23", "Rekening Koran"],
    months: 22,
    folder: "Finance & Accounting",
    level1: "Rak B",
    firstBinder: 15,
    short: false,
  },
  {
    kind: "numbered",
    title: "Voucher Pembayaran",
    code: "VP",
    count: 30,
    folder: "Finance & Accounting",
    level1: "Rak B",
    level2: "Ordner 20",
    start: 10,
  },
  {
    kind: "monthly",
    titles: ["Slip Gaji", "Laporan BPJS Ketenagakerjaan"],
    months: 22,
    folder: "Human Resources",
    level1: "Lemari C",
    firstBinder: 1,
    short: false,
  },
  {
    kind: "numbered",
    title: "Surat Keputusan Direksi",
    code: "SKD",
    count: 10,
    folder: "Human Resources",
    level1: "Lemari C",
    level2: "Map 03",
    start: 15,
  },
  {
    kind: "numbered",
    title: "Purchase Order",
    code: "PO",
    count: 45,
    folder: "Sales & Marketing",
    level1: "Lemari A",
    level2: "Display Book 5",
    start: 9,
  },
  {
    kind: "numbered",
    title: "Penawaran Harga",
    code: "PH",
    count: 26,
    folder: "Sales & Marketing",
    level1: "Lemari A",
    level2: "Display Book 6",
    start: 11,
  },
  {
    kind: "monthly",
    titles: ["Tagihan Listrik", "Tagihan Internet"],
    months: 21,
    folder: "General Affair",
    level1: "Rak B",
    firstBinder: 30,
    short: true,
  },
];

/** A series paper at this position of the series list (from 0) is a favourite when position mod 25 is 5. */
const SERIES_FAVOURITE_EVERY = 25;
const SERIES_FAVOURITE_AT = 5;

// The field of every demonstration request: a box in the lower part of the page.
const DEMO_FIELD_BOX = { x: 112 / 214, y: 226 / 303, w: 86 / 214, h: 40 / 303 };

const UNFILED_PAPERS: ReadonlyArray<{ title: string; key: string; day: number; hour: number; minute: number }> = [
  { title: "Surat Perikatan Audit 2026", key: "doc-006", day: 0, hour: 9, minute: 14 },
  { title: "Daftar Permintaan Data Audit", key: "doc-011", day: -1, hour: 16, minute: 5 },
  { title: "Konfirmasi Piutang", key: "doc-002", day: -1, hour: 16, minute: 40 },
];

// By unfiled paper, in that order: sender (0 the person, 1 the company), channel, wanted in days, field page.
const SIGN_REQUESTS: ReadonlyArray<{ from: 0 | 1; channel: SignChannel; wantedIn: number; page: number }> = [
  { from: 0, channel: "whatsapp", wantedIn: 0, page: 2 },
  { from: 1, channel: "email", wantedIn: 2, page: 1 },
  { from: 1, channel: "email", wantedIn: 4, page: 1 },
];

function threeDigits(value: number): string {
  return String(value).padStart(3, "0");
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

function place(levels: string[] | null): PhysicalPlace | null {
  return levels ? { levels: [...levels] } : null;
}

interface PaperPlan {
  title: string;
  folderId: string | null;
  levels: string[] | null;
  pdfKey: string | null;
  favourite?: boolean;
  filedAt: string;
  lastOpenedAt?: string;
  expiresOn?: string;
}

/** A new DemoDataset for the clock; nothing is kept between calls. */
export function generateDemoData(clock: AppClock): DemoDataset {
  const nowMs = Date.parse(clock.now);
  const offsetMs = clock.offsetMinutes * MINUTE;
  const localMidnight = Math.floor((nowMs + offsetMs) / DAY) * DAY - offsetMs;
  const iso = (ms: number): string => new Date(ms).toISOString();
  const dayAt = (day: number, hour: number, minute: number): string => iso(localMidnight + day * DAY + hour * HOUR + minute * MINUTE);
  const localDate = (day: number): string => isoDateAt(iso(localMidnight + day * DAY), clock.offsetMinutes);
  const beforeNow = (ms: number): string => iso(nowMs - ms);

  const source = seededRandomBytes(DEMO_ID_SEED);
  let idClock = nowMs - 400 * DAY;
  const nextId = (): string => {
    idClock += 1000;
    return uuid7(idClock, source);
  };

  const rowTimes = (at: string) => ({ createdAt: at, updatedAt: at, deletedAt: null, updatedByDevice: DEMO_DEVICE });

  const folderTime = beforeNow(380 * DAY);
  const folders: FolderRecord[] = ROOT_FOLDERS.map((root, index) => ({
    id: nextId(),
    name: root.name,
    folderType: root.type,
    place: place(root.levels),
    parentId: null,
    position: index + 1,
    lastOpenedAt: beforeNow(root.openedBefore),
    ...rowTimes(folderTime),
  }));
  const folderId = (name: RootName): string => folders[ROOT_FOLDERS.findIndex((root) => root.name === name)].id;

  const files: FileRecord[] = [];
  const addPaper = (plan: PaperPlan): FileRecord => {
    const paper: FileRecord = {
      id: nextId(),
      title: plan.title,
      folderId: plan.folderId,
      place: place(plan.levels),
      pdfKey: plan.pdfKey,
      pageCount: paperPageCount(plan.pdfKey) ?? 1,
      favourite: plan.favourite ?? false,
      filedAt: plan.filedAt,
      lastOpenedAt: plan.lastOpenedAt ?? plan.filedAt,
      expiresOn: plan.expiresOn ?? null,
      ...rowTimes(plan.filedAt),
    };
    files.push(paper);
    return paper;
  };

  FEATURED_PAPERS.forEach((featured, index) => {
    addPaper({
      title: featured.title,
      folderId: folderId("Finance & Accounting"),
      levels: featured.levels,
      pdfKey: featured.key,
      favourite: featured.favourite,
      filedAt: dayAt(-(index + 1), 10, 30),
      lastOpenedAt: featured.openedBefore === undefined ? undefined : beforeNow(featured.openedBefore),
    });
  });

  const localNow = calendarPartsAt(clock.now, clock.offsetMinutes);
  const monthsBack = (back: number) => {
    const total = localNow.year * 12 + localNow.month - back;
    return { year: Math.floor(total / 12), month: ((total % 12) + 12) % 12 };
  };
  const seriesPlans: PaperPlan[] = [];
  for (const series of SERIES) {
    if (series.kind === "numbered") {
      for (let i = 0; i < series.count; i += 1) {
        seriesPlans.push({
          title: `${series.title} No. ${series.code}-${threeDigits(series.count - i)}`,
          folderId: folderId(series.folder),
          levels: [series.level1, series.level2],
          pdfKey: null,
          filedAt: dayAt(-(series.start + 3 * i), 14, 0),
        });
      }
      continue;
    }
    const monthKey = series.short ? "date.monthShort" : "date.month";
    for (let m = 1; m <= series.months; m += 1) {
      const period = monthsBack(m + 1);
      const periodName = `${indonesian.t(`${monthKey}.${period.month}`)} ${period.year}`;
      series.titles.forEach((title, j) => {
        seriesPlans.push({
          title: `${title} ${periodName}`,
          folderId: folderId(series.folder),
          levels: [series.level1, `Ordner ${twoDigits(series.firstBinder + j)}`],
          pdfKey: null,
          filedAt: dayAt(-(30 * m + 9 + j), 9, 0),
        });
      });
    }
  }
  seriesPlans.forEach((plan, position) => {
    addPaper({ ...plan, favourite: position % SERIES_FAVOURITE_EVERY === SERIES_FAVOURITE_AT });
  });

  addPaper({
    title: `STNK ${DEMO_VEHICLE_PLATE}`,
    folderId: folderId("General Affair"),
    levels: ["Rak B", "Map Kendaraan"],
    pdfKey: null,
    filedAt: dayAt(-300, 9, 0),
    expiresOn: localDate(12),
  });

  const contactTime = beforeNow(200 * DAY);
  const contacts: ContactRecord[] = [
    { id: nextId(), name: DEMO_PERSON_NAME, organisation: DEMO_AUDIT_FIRM, ...rowTimes(contactTime) },
    { id: nextId(), name: DEMO_DISTRIBUTOR, organisation: null, ...rowTimes(contactTime) },
  ];

  const unfiled = UNFILED_PAPERS.map((paper) =>
    addPaper({
      title: paper.title,
      folderId: null,
      levels: null,
      pdfKey: paper.key,
      filedAt: dayAt(paper.day, paper.hour, paper.minute),
    }),
  );

  const signRequests: SignRequestRecord[] = SIGN_REQUESTS.map((request, index) => {
    const paper = unfiled[index];
    const field: SignField = { page: request.page, ...DEMO_FIELD_BOX };
    return {
      id: nextId(),
      fileId: paper.id,
      fromContactId: contacts[request.from].id,
      channel: request.channel,
      receivedAt: paper.filedAt,
      wantedBy: localDate(request.wantedIn),
      fields: [field],
      status: "waiting",
      ...rowTimes(paper.filedAt),
    };
  });

  const sync: SyncStatusRecord = { pairedWith: "pc", status: "in-sync", lastSyncedAt: dayAt(0, 8, 12) };

  return { folders, files, contacts, signRequests, sync };
}

import { describe, expect, it } from "vitest";
import type { AppClock } from "./app_clock";
import { DEMO_CLOCK } from "./demo_clock";
import { DEMO_AUDIT_FIRM, DEMO_DISTRIBUTOR, DEMO_PERSON_NAME, DEMO_VEHICLE_PLATE, generateDemoData, type DemoDataset } from "./demo_data";
import { isoDateAt, timeAt } from "./local_dates";
import { MemoryRepository } from "./memory_repository";
import { FOLDER_TYPES } from "./records";

const DAY = 86_400_000;
const dataset = generateDemoData(DEMO_CLOCK);

function allIds(data: DemoDataset): string[] {
  return [
    ...data.folders.map((r) => r.id),
    ...data.files.map((r) => r.id),
    ...data.contacts.map((r) => r.id),
    ...data.signRequests.map((r) => r.id),
  ];
}

function idTime(id: string): number {
  return parseInt(id.replace(/-/g, "").slice(0, 12), 16);
}

const fileNamed = (data: DemoDataset, title: string) => data.files.find((file) => file.title === title)!;
const folderNamed = (data: DemoDataset, name: string) => data.folders.find((folder) => folder.name === name)!;

describe("the demonstration set at DemoClock", () => {
  it("holds 5 root folders, 415 papers, 2 contacts, 3 waiting sign requests and the sync record", () => {
    expect(dataset.folders.map((f) => [f.name, f.folderType, f.place?.levels, f.parentId, f.position])).toEqual([
      ["Dokumen Legal", "Ring Binder", ["Lemari A", "shelf 1"], null, 1],
      ["Finance & Accounting", "Ring Binder", ["Rak B"], null, 2],
      ["Human Resources", "Suspension File", ["Lemari C"], null, 3],
      ["Sales & Marketing", "Display Book", ["Lemari A"], null, 4],
      ["General Affair", "Expanding File", ["Rak B"], null, 5],
    ]);
    expect(dataset.files).toHaveLength(415);
    expect(dataset.contacts).toHaveLength(2);
    expect(dataset.signRequests.map((r) => r.status)).toEqual(["waiting", "waiting", "waiting"]);
    expect(dataset.sync).toEqual({ pairedWith: "pc", status: "in-sync", lastSyncedAt: "2026-11-30T01:12:00.000Z" });
    expect(timeAt(dataset.sync.lastSyncedAt!, 420)).toBe("08:12");
  });

  it.each([
    ["Dokumen Legal", 96, 4],
    ["Finance & Accounting", 148, 8],
    ["Human Resources", 54, 2],
    ["Sales & Marketing", 71, 3],
    ["General Affair", 43, 1],
  ])("%s holds %i papers, %i of them favourites, in its subtree", async (name, papers, favourites) => {
    const repo = new MemoryRepository(dataset);
    const folderId = folderNamed(dataset, name).id;
    expect(await repo.countFiles({ folderId })).toBe(papers);
    expect(await repo.countFiles({ folderId, favouriteOnly: true })).toBe(favourites);
  });

  it("marks the 2 featured favourites and every 25th series paper from the sixth", async () => {
    const favourites = (await new MemoryRepository(dataset).listFiles({ favouriteOnly: true })).map((f) => f.title);
    expect(favourites).toHaveLength(18);
    expect(favourites).toEqual(
      expect.arrayContaining([
        "SPT Masa PPN Oktober 2026",
        "Faktur Pajak Keluaran Okt 2026",
        "Surat Kuasa No. SK-035",
        "Surat Kuasa No. SK-010",
        "Perjanjian Kerja Sama No. PKS-021",
        "Surat Keputusan Direksi No. SKD-010",
      ]),
    );
    // The eight featured papers come first, then the series list in order.
    const seriesFavourites = dataset.files.slice(8, 411).flatMap((file, position) => (file.favourite ? [position] : []));
    expect(seriesFavourites).toEqual(Array.from({ length: 16 }, (_, k) => 5 + 25 * k));
  });

  it("lists Finance & Accounting as 8 featured, 110 monthly and 30 voucher papers", async () => {
    const papers = await new MemoryRepository(dataset).listFiles({ folderId: folderNamed(dataset, "Finance & Accounting").id });
    expect(papers.filter((p) => p.pdfKey !== null)).toHaveLength(8);
    expect(papers.filter((p) => p.title.startsWith("Voucher Pembayaran No. VP-"))).toHaveLength(30);
    expect(papers.filter((p) => p.pdfKey === null && !p.title.startsWith("Voucher"))).toHaveLength(110);
  });

  it("files the featured papers at 10:30 local on the days before, with their papers and page counts", () => {
    const featured = dataset.files.slice(0, 8);
    expect(featured.map((f) => [f.pdfKey, f.pageCount, isoDateAt(f.filedAt, 420), timeAt(f.filedAt, 420)])).toEqual([
      ["doc-030", 1, "2026-11-29", "10:30"],
      ["doc-009", 1, "2026-11-28", "10:30"],
      ["doc-012", 1, "2026-11-27", "10:30"],
      ["doc-022", 1, "2026-11-26", "10:30"],
      ["doc-017", 1, "2026-11-25", "10:30"],
      ["doc-004", 4, "2026-11-24", "10:30"],
      ["doc-013", 1, "2026-11-23", "10:30"],
      ["doc-024", 2, "2026-11-22", "10:30"],
    ]);
    expect(featured[0].lastOpenedAt).toBe("2026-11-29T23:26:00.000Z");
    expect(featured[1].lastOpenedAt).toBe("2026-11-30T00:26:00.000Z");
    expect(featured[2].lastOpenedAt).toBe(featured[2].filedAt);
    expect(featured[7].place).toBeNull();
  });

  it("numbers a series downwards from its count, three days apart at 14:00", () => {
    const first = fileNamed(dataset, "Surat Kuasa No. SK-040");
    const second = fileNamed(dataset, "Surat Kuasa No. SK-039");
    expect(dataset.files[8]).toBe(first);
    expect([isoDateAt(first.filedAt, 420), timeAt(first.filedAt, 420)]).toEqual(["2026-11-18", "14:00"]);
    expect(isoDateAt(second.filedAt, 420)).toBe("2026-11-15");
    expect(first.place).toEqual({ levels: ["Lemari A", "shelf 1"] });
    expect(first.pageCount).toBe(1);
    expect(first.pdfKey).toBeNull();
  });

  it("names the monthly periods from two months before the local month, in Indonesian", () => {
    const september = fileNamed(dataset, "Faktur Pajak Keluaran September 2026");
    expect([isoDateAt(september.filedAt, 420), timeAt(september.filedAt, 420)]).toEqual(["2026-10-22", "09:00"]);
    expect(fileNamed(dataset, "Rekening Koran September 2026").place).toEqual({ levels: ["Rak B", "Ordner 19"] });
    expect(fileNamed(dataset, "Rekening Koran Desember 2024")).toBeDefined();
    expect(fileNamed(dataset, "Laporan BPJS Ketenagakerjaan Januari 2025").place).toEqual({ levels: ["Lemari C", "Ordner 02"] });
    expect(fileNamed(dataset, "Tagihan Listrik Sep 2026").place).toEqual({ levels: ["Rak B", "Ordner 30"] });
    expect(fileNamed(dataset, "Tagihan Internet Jan 2025")).toBeDefined();
    expect(dataset.files.some((file) => file.title === "Tagihan Internet Des 2024")).toBe(false);
  });

  it("has one paper expiring 12 local days ahead, the vehicle's STNK", async () => {
    const expiring = dataset.files.filter((file) => file.expiresOn !== null);
    expect(expiring.map((f) => [f.title, f.expiresOn, f.place?.levels])).toEqual([
      [`STNK ${DEMO_VEHICLE_PLATE}`, "2026-12-12", ["Rak B", "Map Kendaraan"]],
    ]);
    expect(expiring[0].folderId).toBe(folderNamed(dataset, "General Affair").id);
    expect(isoDateAt(expiring[0].filedAt, 420)).toBe("2026-02-03");
  });

  it("has a person whose audit firm bears her name, and a distribution company", () => {
    const [person, company] = dataset.contacts;
    expect(person.name).toBe(DEMO_PERSON_NAME);
    expect(DEMO_PERSON_NAME.split(" ")).toHaveLength(2);
    expect(person.organisation).toBe(DEMO_AUDIT_FIRM);
    expect(DEMO_AUDIT_FIRM).toContain(DEMO_PERSON_NAME);
    expect(company).toMatchObject({ name: DEMO_DISTRIBUTOR, organisation: null });
    expect(person.createdAt).toBe(new Date(Date.parse(DEMO_CLOCK.now) - 200 * DAY).toISOString());
  });

  it("has three unfiled papers, each with a waiting request received when it was filed", () => {
    const unfiled = dataset.files.slice(412);
    expect(unfiled.map((f) => [f.title, f.pdfKey, f.folderId, f.place])).toEqual([
      ["Surat Perikatan Audit 2026", "doc-006", null, null],
      ["Daftar Permintaan Data Audit", "doc-011", null, null],
      ["Konfirmasi Piutang", "doc-002", null, null],
    ]);
    const [person, company] = dataset.contacts;
    const field = { x: 112 / 214, y: 226 / 303, w: 86 / 214, h: 40 / 303 };
    expect(
      dataset.signRequests.map((r) => [r.fileId, r.fromContactId, r.channel, r.wantedBy, r.fields, r.receivedAt, r.createdAt]),
    ).toEqual([
      [unfiled[0].id, person.id, "whatsapp", "2026-11-30", [{ page: 2, ...field }], unfiled[0].filedAt, unfiled[0].filedAt],
      [unfiled[1].id, company.id, "email", "2026-12-02", [{ page: 1, ...field }], unfiled[1].filedAt, unfiled[1].filedAt],
      [unfiled[2].id, company.id, "email", "2026-12-04", [{ page: 1, ...field }], unfiled[2].filedAt, unfiled[2].filedAt],
    ]);
    expect(timeAt(dataset.signRequests[0].receivedAt, 420)).toBe("09:14");
    expect(dataset.signRequests.map((r) => [isoDateAt(r.receivedAt, 420), timeAt(r.receivedAt, 420)])).toEqual([
      ["2026-11-30", "09:14"],
      ["2026-11-29", "16:05"],
      ["2026-11-29", "16:40"],
    ]);
  });

  it("stamps every record as a live seed record created and updated at one time", () => {
    const records = [...dataset.folders, ...dataset.files, ...dataset.contacts, ...dataset.signRequests];
    for (const record of records) {
      expect(record).toMatchObject({ deletedAt: null, updatedByDevice: "seed" });
      expect(record.updatedAt).toBe(record.createdAt);
    }
    for (const file of dataset.files) expect(file.createdAt).toBe(file.filedAt);
    for (const folder of dataset.folders) expect(FOLDER_TYPES).toContain(folder.folderType);
    expect(dataset.folders[0].createdAt).toBe(new Date(Date.parse(DEMO_CLOCK.now) - 380 * DAY).toISOString());
    expect(dataset.folders.map((f) => Date.parse(DEMO_CLOCK.now) - Date.parse(f.lastOpenedAt))).toEqual([
      3_600_000,
      30 * DAY,
      31 * DAY,
      32 * DAY,
      33 * DAY,
    ]);
  });
});

describe("the demonstration identifiers", () => {
  it("are 425 distinct ids whose times count seconds from 400 days before the clock, in drawing order", () => {
    const ids = allIds(dataset);
    expect(new Set(ids).size).toBe(425);
    const start = Date.parse(DEMO_CLOCK.now) - 400 * DAY;
    // Drawing order: folders, featured and series papers, the expiring paper, contacts, unfiled papers, requests.
    const drawn = [
      ...dataset.folders,
      ...dataset.files.slice(0, 412),
      ...dataset.contacts,
      ...dataset.files.slice(412),
      ...dataset.signRequests,
    ].map((record) => idTime(record.id));
    expect(drawn).toEqual(Array.from({ length: 425 }, (_, k) => start + 1000 * (k + 1)));
  });

  it("are the same for the same clock and all different for a clock one day later", () => {
    expect(generateDemoData({ ...DEMO_CLOCK })).toEqual(dataset);
    const later = generateDemoData({ now: "2026-12-01T02:26:00.000Z", offsetMinutes: 420 });
    const before = new Set(allIds(dataset));
    expect(allIds(later).filter((id) => before.has(id))).toEqual([]);
  });
});

describe("the demonstration set at another clock", () => {
  const clock: AppClock = { now: "2027-01-15T03:00:00.000Z", offsetMinutes: -300 };
  const other = generateDemoData(clock);

  it("is told around that clock, crossing the year for its periods", () => {
    // Local time is 22:00 on 14 January 2027; two months back is November 2026.
    expect(other.files.some((file) => file.title === "Faktur Pajak Keluaran November 2026")).toBe(true);
    expect(other.files.some((file) => file.title === "Tagihan Listrik Nov 2026")).toBe(true);
    expect(other.files.find((file) => file.expiresOn !== null)!.expiresOn).toBe("2027-01-26");
    expect(other.signRequests[0].wantedBy).toBe("2027-01-14");
    expect([isoDateAt(other.signRequests[0].receivedAt, -300), timeAt(other.signRequests[0].receivedAt, -300)]).toEqual([
      "2027-01-14",
      "09:14",
    ]);
    expect(timeAt(other.sync.lastSyncedAt!, -300)).toBe("08:12");
  });

  it("does not change the set made before it", () => {
    expect(generateDemoData(DEMO_CLOCK)).toEqual(dataset);
  });
});

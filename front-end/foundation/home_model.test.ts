import { describe, expect, it } from "vitest";
import { DEMO_CLOCK } from "./demo_clock";
import { DEMO_AUDIT_FIRM, DEMO_DISTRIBUTOR, DEMO_VEHICLE_PLATE, generateDemoData, type DemoDataset } from "./demo_data";
import { boldParts, buildHomeModel, folderTileLabel, placeLine, syncLine, type HomeRepository } from "./home_model";
import { MemoryRepository } from "./memory_repository";
import type { FolderRecord, RecordsRepository } from "./records";
import { createTranslator, fillPlaceholders, type Translator } from "./translator";

const en = createTranslator("en");

function demo(change?: (data: DemoDataset) => void): MemoryRepository {
  const data = generateDemoData(DEMO_CLOCK);
  change?.(data);
  return new MemoryRepository(data, "windows");
}

function paperTitled(data: DemoDataset, title: string) {
  const paper = data.files.find((file) => file.title === title);
  if (!paper) throw new Error(`no paper ${title}`);
  return paper;
}

describe("the home model of the demonstration workspace at the demonstration clock", () => {
  it("puts the audit engagement letter on the to-sign card, due today, one signature on page 2", async () => {
    const m = await buildHomeModel(demo(), "en", DEMO_CLOCK);
    expect(m.todayDate).toBe("Monday, 30 November");
    expect(m.toSign).toMatchObject({
      title: "Surat Perikatan Audit 2026",
      pdfKey: "doc-006",
      pageCount: 2,
      due: "Wanted back today",
      signatures: "One signature, on page 2.",
      pageChip: "Page 2 of 2",
      signHere: "Sign here",
      sign: "Sign",
      openWithout: "Open without signing",
    });
    expect(m.toSign?.field).toEqual({ page: 2, x: 112 / 214, y: 226 / 303, w: 86 / 214, h: 40 / 303 });
    expect(m.toSign?.fromParts).toEqual([
      { text: "From ", bold: false },
      { text: DEMO_AUDIT_FIRM, bold: true },
      { text: ", received by WhatsApp at 09:14.", bold: false },
    ]);
  });

  it("queues the two further requests two and four days ahead, and notes the vehicle paper 12 days ahead", async () => {
    const m = await buildHomeModel(demo(), "en", DEMO_CLOCK);
    expect(m.queue?.heading).toBe("2 more to sign");
    expect(m.queue?.seeAll).toBe("See all");
    expect(m.queue?.rows.map(({ title, line, due, pdfKey }) => ({ title, line, due, pdfKey }))).toEqual([
      { title: "Daftar Permintaan Data Audit", line: `${DEMO_DISTRIBUTOR}, by email`, due: "Wed 2 Dec", pdfKey: "doc-011" },
      { title: "Konfirmasi Piutang", line: `${DEMO_DISTRIBUTOR}, by email`, due: "Fri 4 Dec", pdfKey: "doc-002" },
    ]);
    expect(m.expiry?.titleParts).toEqual([
      { text: `STNK ${DEMO_VEHICLE_PLATE}`, bold: true },
      { text: " expires soon", bold: false },
    ]);
    expect(m.expiry?.inDays).toBe("in 12 days");
  });

  it("counts the tabs and folders, names each paper's folder and place, and reads the sync line", async () => {
    const m = await buildHomeModel(demo(), "en", DEMO_CLOCK);
    expect(m.tabs).toEqual([
      { tab: "all", label: "All Files", count: 412, selected: true },
      { tab: "favourites", label: "Favourites", count: 18, selected: false },
    ]);
    expect(m.folders.map(({ name, line, count }) => [name, line, count])).toEqual([
      ["Dokumen Legal", "Ring Binder, Lemari A", 96],
      ["Finance & Accounting", "Ring Binder, Rak B", 148],
      ["Human Resources", "Suspension File, Lemari C", 54],
      ["Sales & Marketing", "Display Book, Lemari A", 71],
      ["General Affair", "Expanding File, Rak B", 43],
    ]);
    expect(m.papers).toHaveLength(412);
    expect(m.papers[0]).toMatchObject({
      title: "SPT Masa PPN Oktober 2026",
      pdfKey: "doc-030",
      pageCount: 1,
      folderName: "Finance & Accounting",
      line: "Lemari A, Ordner PPN 2026",
      missing: false,
    });
    expect(m.papers.find((paper) => paper.title === "Rencana Stock Opname")).toMatchObject({
      line: "No place for the paper yet",
      missing: true,
    });
    expect(m.sync).toEqual({ spoken: "Sync with phone, last synced 08:12", status: "in-sync" });
    expect(m.nav.map((entry) => [entry.key, entry.label, entry.current])).toEqual([
      ["home", "Home", true],
      ["shared", "Shared", false],
      ["favorite", "Favourites", false],
      ["calendar", "Calendar", false],
    ]);
  });

  it("speaks Indonesian when asked", async () => {
    const m = await buildHomeModel(demo(), "id", DEMO_CLOCK);
    expect(m.lang).toBe("id");
    expect(m.todayTitle).toBe("Hari ini");
    expect(m.todayDate).toBe("Senin, 30 November");
    expect(m.toSign?.due).toBe("Diminta kembali hari ini");
    expect(m.toSign?.fromParts.map((part) => part.text).join("")).toBe(`Dari ${DEMO_AUDIT_FIRM}, diterima lewat WhatsApp pukul 09:14.`);
    expect(m.queue?.rows[0].due).toBe("Rab 2 Des");
    expect(m.expiry?.inDays).toBe("12 hari lagi");
    expect(m.menu.languages).toEqual([
      { lang: "en", label: "English", chosen: false },
      { lang: "id", label: "Bahasa Indonesia", chosen: true },
    ]);
  });

  it("lists the side menu's seven places with their icons", async () => {
    const m = await buildHomeModel(demo(), "en", DEMO_CLOCK);
    expect(m.menu.items.map(({ place, label, icon }) => `${place}:${label}:${icon}`)).toEqual([
      "contacts:Contacts:contacts",
      "passwords:Passwords:passwords",
      "locations:Locations:locations",
      "draft:Draft:document",
      "trash:Trash:trash",
      "settings:Settings:settings",
      "help:Help & Feedback:help",
    ]);
  });
});

describe("the home model's edge cases", () => {
  it("a waiting request whose paper has no built-in paper never reaches the card or the queue", async () => {
    const repo = demo((data) => {
      paperTitled(data, "Surat Perikatan Audit 2026").pdfKey = null;
    });
    const m = await buildHomeModel(repo, "en", DEMO_CLOCK);
    expect(m.toSign?.title).toBe("Daftar Permintaan Data Audit");
    expect(m.queue?.rows.map((row) => row.title)).toEqual(["Konfirmasi Piutang"]);
    expect(m.queue?.heading).toBe("1 more to sign");
  });

  it("requests without a sender or without fields are skipped; none left gives no card and no queue", async () => {
    const repo = demo((data) => {
      data.contacts[0].deletedAt = "2026-11-01T00:00:00.000Z";
      for (const request of data.signRequests.slice(1)) request.fields = [];
    });
    const m = await buildHomeModel(repo, "en", DEMO_CLOCK);
    expect(m.toSign).toBeNull();
    expect(m.queue).toBeNull();
    expect(m.emptyToday).toBe("Nothing to sign today");
  });

  it("counts the signatures on the first field's page only", async () => {
    const repo = demo((data) => {
      const box = { x: 0.1, y: 0.1, w: 0.2, h: 0.1 };
      data.signRequests[0].fields = [
        { page: 1, ...box },
        { page: 2, ...box },
        { page: 1, ...box },
      ];
    });
    const m = await buildHomeModel(repo, "en", DEMO_CLOCK);
    expect(m.toSign?.signatures).toBe("2 signatures, on page 1.");
    expect(m.toSign?.pageChip).toBe("Page 1 of 2");
  });

  it.each([
    ["", ""],
    ["2026-11-30", "Wanted back today"],
    ["2026-12-24", "Thursday, 24 December"],
    ["2026-11-29", "Sunday, 29 November"],
  ])("a wanted-by date of %j reads %j on the card", async (wantedBy, due) => {
    // With one date for all, the earliest received request leads.
    const repo = demo((data) => {
      for (const request of data.signRequests) request.wantedBy = wantedBy;
    });
    const m = await buildHomeModel(repo, "en", DEMO_CLOCK);
    expect(m.toSign?.title).toBe("Daftar Permintaan Data Audit");
    expect(m.toSign?.due).toBe(due);
  });

  it("a queue row without a wanted-by date has an empty due text", async () => {
    const repo = demo((data) => {
      data.signRequests[2].wantedBy = "";
    });
    const m = await buildHomeModel(repo, "en", DEMO_CLOCK);
    expect(m.queue?.rows.map((row) => row.due)).toEqual(["Wed 2 Dec", ""]);
  });

  it.each([
    [30, "in 30 days"],
    [31, null],
    [0, "in 0 days"],
    [1, "in 1 day"],
    [-1, null],
  ])("an expiry %d days ahead by local date gives %j", async (days, inDays) => {
    const repo = demo((data) => {
      const expiring = paperTitled(data, `STNK ${DEMO_VEHICLE_PLATE}`);
      expiring.expiresOn = new Date(Date.parse("2026-11-30T12:00:00.000Z") + days * 86_400_000).toISOString().slice(0, 10);
    });
    const m = await buildHomeModel(repo, "en", DEMO_CLOCK);
    expect(m.expiry?.inDays ?? null).toBe(inDays);
  });

  it("the favourites tab has no folders and no folder counts but still carries both tab counts", async () => {
    const repo = demo();
    const counted: unknown[] = [];
    const watched: HomeRepository = Object.assign(Object.create(repo) as MemoryRepository, {
      countFiles: (filter?: Parameters<RecordsRepository["countFiles"]>[0]) => {
        counted.push(filter ?? null);
        return repo.countFiles(filter);
      },
    });
    const m = await buildHomeModel(watched, "en", DEMO_CLOCK, "favourites");
    expect(m.folders).toEqual([]);
    expect(m.papers).toHaveLength(18);
    expect(m.tabs.map((tab) => [tab.tab, tab.count, tab.selected])).toEqual([
      ["all", 412, false],
      ["favourites", 18, true],
    ]);
    expect(counted).toEqual([null, { favouriteOnly: true }]);
    // Without the root folders each paper's folder name comes from a read of its own.
    expect(m.papers.every((paper) => paper.folderName !== "")).toBe(true);
  });

  it("names folders below the top level through getFolderNames when the repository has it, else getFolder", async () => {
    const sub: FolderRecord = {
      ...generateDemoData(DEMO_CLOCK).folders[1],
      id: "0190aaaa-0000-7000-8000-000000000001",
      name: "Pajak 2026",
      parentId: null,
      position: 9,
    };
    const make = () =>
      demo((data) => {
        sub.parentId = data.folders[1].id;
        data.folders.push(sub);
        paperTitled(data, "SPT Masa PPN Oktober 2026").folderId = sub.id;
        paperTitled(data, "Faktur Pajak Keluaran Okt 2026").folderId = "0190aaaa-0000-7000-8000-00000000dead";
      });

    const byOne: string[] = [];
    const plain = make();
    const onePerFolder: HomeRepository = Object.assign(Object.create(plain) as MemoryRepository, {
      getFolder: (id: string) => {
        byOne.push(id);
        return plain.getFolder(id);
      },
    });
    const viaGetFolder = await buildHomeModel(onePerFolder, "en", DEMO_CLOCK);
    expect(byOne).toEqual([sub.id, "0190aaaa-0000-7000-8000-00000000dead"]);

    const asked: string[][] = [];
    const named = make();
    const withNames: HomeRepository = Object.assign(Object.create(named) as MemoryRepository, {
      getFolderNames: async (ids: string[]) => {
        asked.push([...ids]);
        return new Map([[sub.id, sub.name]]);
      },
    });
    const viaNames = await buildHomeModel(withNames, "en", DEMO_CLOCK);
    expect(asked).toEqual([[sub.id, "0190aaaa-0000-7000-8000-00000000dead"]]);

    for (const m of [viaGetFolder, viaNames]) {
      const byTitle = new Map(m.papers.map((paper) => [paper.title, paper.folderName]));
      expect(byTitle.get("SPT Masa PPN Oktober 2026")).toBe("Pajak 2026");
      expect(byTitle.get("Faktur Pajak Keluaran Okt 2026")).toBe("");
      expect(byTitle.get("Faktur Pajak Masukan")).toBe("Finance & Accounting");
    }
  });

  it("a failing read rejects the model with that failure", async () => {
    const repo = demo();
    const broken: HomeRepository = Object.assign(Object.create(repo) as MemoryRepository, {
      getSyncState: () => Promise.reject(new Error("database is locked")),
    });
    await expect(buildHomeModel(broken, "en", DEMO_CLOCK)).rejects.toThrow("database is locked");
  });
});

describe("the home model's helpers", () => {
  it("the sync line has no time before the first sync and HH:MM at the clock's offset after it", () => {
    expect(syncLine(en, { pairedWith: null, status: "not-paired", lastSyncedAt: null }, "sync.desktop", DEMO_CLOCK)).toBe(
      "Sync with phone, last synced",
    );
    expect(
      syncLine(en, { pairedWith: "pc", status: "in-sync", lastSyncedAt: "2026-11-30T16:59:00.000Z" }, "sync.desktop", DEMO_CLOCK),
    ).toBe("Sync with phone, last synced 23:59");
  });

  it("an empty time drops a comma left at the very end together with the blanks after it", () => {
    const template = (text: string): Translator => ({
      lang: "en",
      t: (_key, vars) => fillPlaceholders(text, vars),
      plural: () => "",
    });
    const never = { pairedWith: null, status: "not-paired" as const, lastSyncedAt: null };
    expect(syncLine(template("  Last synced, {time}  "), never, "k", DEMO_CLOCK)).toBe("Last synced");
    expect(syncLine(template("Synced {time}, today"), never, "k", DEMO_CLOCK)).toBe("Synced , today");
  });

  it.each([
    [
      "From {org}, at {time}.",
      { org: "KAP", time: "09:14" },
      "org",
      [
        ["From ", false],
        ["KAP", true],
        [", at 09:14.", false],
      ],
    ],
    [
      "{title} expires soon",
      { title: "STNK" },
      "title",
      [
        ["STNK", true],
        [" expires soon", false],
      ],
    ],
    [
      "{a} and {b}",
      { a: "1" },
      "b",
      [
        ["1 and ", false],
        ["{b}", true],
      ],
    ],
    [
      "{x} {org}",
      { org: "O" },
      "org",
      [
        ["{x} ", false],
        ["O", true],
      ],
    ],
    [
      "{a-b} {org}!",
      { org: "O" },
      "org",
      [
        ["{a-b} ", false],
        ["O", true],
        ["!", false],
      ],
    ],
    ["no placeholders", {}, "org", [["no placeholders", false]]],
    [
      "{org}{org}",
      { org: "O" },
      "org",
      [
        ["O", true],
        ["O", true],
      ],
    ],
    [
      "{n} of {org}",
      { n: 3, org: "O" },
      "org",
      [
        ["3 of ", false],
        ["O", true],
      ],
    ],
  ])("boldParts of %j", (template, vars, bold, parts) => {
    expect(boldParts(template, vars, bold)).toEqual(parts.map(([text, isBold]) => ({ text, bold: isBold })));
  });

  it("boldParts reads only the record's own entries", () => {
    const inherited = Object.create({ org: "Prototype" }) as Record<string, unknown>;
    expect(boldParts("From {org}", inherited, "org")).toEqual([
      { text: "From ", bold: false },
      { text: "{org}", bold: true },
    ]);
  });

  it.each([
    [{ levels: ["Rak B", "Ordner 12", "Box 3"] }, "Rak B, Ordner 12, Box 3", false],
    [{ levels: ["Lemari A"] }, "Lemari A", false],
    [{ levels: [] }, "No place for the paper yet", true],
    [null, "No place for the paper yet", true],
  ])("the place line of %j", (place, text, missing) => {
    expect(placeLine(en, { place })).toEqual({ text, missing });
  });

  it.each([
    ["Ring Binder", { levels: ["Lemari A", "shelf 1"] }, "Ring Binder, Lemari A"],
    ["LAF", null, "LAF"],
    ["Folder", { levels: [] }, "Folder"],
  ] as const)("the tile label of a %s placed at %j", (folderType, place, label) => {
    expect(folderTileLabel(en, { folderType, place: place as FolderRecord["place"] })).toBe(label);
  });
});

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { seededRandomBytes } from "../foundation/random_bytes";
import { FOLDER_TYPES, type FileFilter } from "../foundation/records";
import { uuid7 } from "../foundation/uuid7";
import type { DbHandle } from "./db_handle";
import {
  DocumentRepository,
  ensurePlaceChain,
  folderTypeFromColumn,
  folderTypeToColumn,
  parseTime,
  PlaceResolver,
  toIsoTime,
} from "./document_repository";
import { openIpcDatabase } from "./ipc_database";
import { SchemaMigrator, schemaMigrations } from "./schema_migrator";
import { startHarness, type Harness } from "./testing/harness_invoke";
import { CountingHandle, FixtureRows, HOUR, rid, T0 } from "./testing/record_rows";

const iso = (ms: number) => new Date(ms).toISOString();
const names = (records: { id: string }[]) => records.map((record) => record.id.replace(/\.+$/, ""));

describe("conversions", () => {
  it.each(FOLDER_TYPES.map((type) => [type, type.toLowerCase().replaceAll(" ", "_")]))(
    "the folder type %s is stored as %s and read back",
    (display, stored) => {
      expect(folderTypeToColumn(display)).toBe(stored);
      expect(folderTypeFromColumn(stored)).toBe(display);
    },
  );

  it("refuses a stored folder type outside the six", () => {
    expect(() => folderTypeFromColumn("binder")).toThrow("Unknown folder type binder");
    expect(() => folderTypeFromColumn("Ring Binder")).toThrow("Unknown folder type Ring Binder");
  });

  it("reads and writes ISO times and refuses text that is not one", () => {
    expect(parseTime("2026-11-30T02:26:00.000Z")).toBe(Date.UTC(2026, 10, 30, 2, 26));
    expect(toIsoTime(Date.UTC(2026, 10, 30, 2, 26))).toBe("2026-11-30T02:26:00.000Z");
    expect(() => parseTime("tomorrow")).toThrow("Not a time: tomorrow");
    expect(() => parseTime("")).toThrow("Not a time: ");
  });
});

describe("DocumentRepository over a small store", () => {
  let harness: Harness;
  let db: DbHandle;
  let repo: DocumentRepository;

  beforeAll(async () => {
    harness = startHarness();
    ({ db } = await openIpcDatabase(harness.invoke));
    await new SchemaMigrator(db, schemaMigrations).run();
    repo = new DocumentRepository(db, "windows", seededRandomBytes(7));
    const rows = new FixtureRows(db);
    await db.tx(async () => {
      await rows.location("gudang", { level: 1, name: "Gudang A" });
      await rows.location("rak", { level: 2, name: "Rak 2", parent: "gudang" });
      await rows.location("box", { level: 3, name: "Box 7", parent: "rak" });
      await rows.location("old-room", { level: 1, name: "Ruang Lama", deleted: T0 });
      await rows.location("shelf", { level: 2, name: "Rak Sisa", parent: "old-room" });
      await rows.location("loop-a", { level: 2, name: "Putar A", parent: "loop-b" });
      await rows.location("loop-b", { level: 2, name: "Putar B", parent: "loop-a" });
      await rows.location("dead-loc", { level: 1, name: "Hilang", deleted: T0 });

      await rows.folder("top", { name: "Keuangan", type: "ring_binder", location: "box", sort: 2 });
      await rows.folder("top0", { name: "Arsip", sort: null, opened: T0 + 7 * HOUR });
      await rows.folder("child", { name: "Pajak", parent: "top", sort: 1 });
      await rows.folder("sub", { name: "Lama", parent: "top", sort: 2, deleted: T0 });
      await rows.folder("subsub", { name: "Lebih Lama", parent: "sub" });

      await rows.document("in-top", {
        title: "Faktur",
        folder: "top",
        location: "rak",
        filed: T0 + HOUR,
        expiry: "2026-12-01",
        pdfKey: "faktur",
        pages: 3,
      });
      await rows.document("in-child", { title: "SPT", folder: "child", filed: T0 + 2 * HOUR, expiry: "2026-12-31", opened: T0 + 8 * HOUR });
      await rows.document("in-sub", { title: "Lama", folder: "sub", filed: T0 + 3 * HOUR, location: "loop-a" });
      await rows.document("in-subsub", { title: "Lebih Lama", folder: "subsub", filed: T0 + 4 * HOUR, location: "dead-loc" });
      await rows.document("in-top0", { title: "Arsip", folder: "top0", filed: T0 + 5 * HOUR, expiry: "2026-12-10", location: "shelf" });
      await rows.document("no-filed", { title: "Tanpa Waktu", folder: "top", filed: null, created: T0 - 5 * HOUR });
      await rows.document("unfiled", { title: "Lepas", folder: null, expiry: "2026-12-05" });
      await rows.document("deleted", { title: "Dihapus", folder: "top", expiry: "2026-12-02", deleted: T0 });

      await rows.favourite("fav-child-1", { document: "in-child" });
      await rows.favourite("fav-child-2", { document: "in-child", device: "phone" });
      await rows.favourite("fav-top-dead", { document: "in-top", deleted: T0 });
      await rows.favourite("fav-subsub", { document: "in-subsub" });

      await rows.contact("c-person", { kind: "person", given: "Ratna", surname: "Wulandari", organisation: "KAP Ratna" });
      await rows.contact("c-surname", { kind: "person", surname: "Hartono" });
      await rows.contact("c-org", { kind: "organisation", organisation: "PT Sinar", given: "Budi" });
      await rows.contact("c-gone", { kind: "person", given: "Lama", deleted: T0 });

      const request = { document: "in-top", contact: "c-person" };
      await rows.signRequest("sr-none", { ...request, wantedBy: null, received: T0 + HOUR });
      await rows.signRequest("sr-empty", { ...request, wantedBy: "", received: T0 });
      await rows.signRequest("sr-late", { ...request, wantedBy: "2026-12-20", received: T0 });
      await rows.signRequest("sr-early-b", { ...request, wantedBy: "2026-12-05", received: T0 + 2 * HOUR });
      await rows.signRequest("sr-early-a", {
        ...request,
        wantedBy: "2026-12-05",
        received: T0 + HOUR,
        fields: '[{"page":1,"x":0.1,"y":0.2,"w":0.3,"h":0.05}]',
      });
      await rows.signRequest("sr-signed", { ...request, wantedBy: "2026-12-01", received: T0, status: "signed" });
      await rows.signRequest("sr-gone", { ...request, wantedBy: "2026-12-01", received: T0, deleted: T0 });
    });
  });

  afterAll(async () => {
    await harness?.close();
  });

  const listings: { filter: FileFilter | undefined; expected: string[] }[] = [
    { filter: undefined, expected: ["in-top0", "in-subsub", "in-sub", "in-child", "in-top", "no-filed"] },
    { filter: {}, expected: ["in-top0", "in-subsub", "in-sub", "in-child", "in-top", "no-filed"] },
    // The deleted sub-folder and everything under it are left out.
    { filter: { folderId: rid("top") }, expected: ["in-child", "in-top", "no-filed"] },
    // A deleted folder's own papers are listed when it is asked for by id.
    { filter: { folderId: rid("sub") }, expected: ["in-subsub", "in-sub"] },
    { filter: { folderId: rid("nowhere") }, expected: [] },
    // Two devices' marks on one paper list it once.
    { filter: { favouriteOnly: true }, expected: ["in-subsub", "in-child"] },
    { filter: { folderId: rid("top"), favouriteOnly: true }, expected: ["in-child"] },
  ];

  it.each(listings)("listFiles and countFiles agree for $filter", async ({ filter, expected }) => {
    expect(names(await repo.listFiles(filter))).toEqual(expected);
    expect(await repo.countFiles(filter)).toBe(expected.length);
  });

  it("reads a filed paper as a full record", async () => {
    expect(await repo.getFile(rid("in-top"))).toEqual({
      id: rid("in-top"),
      title: "Faktur",
      folderId: rid("top"),
      place: { levels: ["Gudang A", "Rak 2"] },
      pdfKey: "faktur",
      pageCount: 3,
      favourite: false,
      filedAt: iso(T0 + HOUR),
      lastOpenedAt: iso(T0 + HOUR),
      expiresOn: "2026-12-01",
      createdAt: iso(T0),
      updatedAt: iso(T0),
      deletedAt: null,
      updatedByDevice: "fixture",
    });
  });

  it("fills missing times from the filing and creation times", async () => {
    const noFiled = await repo.getFile(rid("no-filed"));
    expect(noFiled).toMatchObject({ filedAt: iso(T0 - 5 * HOUR), lastOpenedAt: iso(T0 - 5 * HOUR) });
    expect(await repo.getFile(rid("in-child"))).toMatchObject({ favourite: true, lastOpenedAt: iso(T0 + 8 * HOUR) });
  });

  it("getFile returns an unfiled paper and not a deleted one", async () => {
    expect(await repo.getFile(rid("unfiled"))).toMatchObject({ folderId: null, place: null, expiresOn: "2026-12-05" });
    expect(await repo.getFile(rid("deleted"))).toBeNull();
  });

  it("getFiles keeps the order and repeats of the ids and drops the dead ones", async () => {
    const files = await repo.getFiles([rid("in-child"), rid("in-top"), rid("in-child"), rid("deleted"), rid("nobody"), rid("unfiled")]);
    expect(names(files)).toEqual(["in-child", "in-top", "in-child", "unfiled"]);
  });

  it.each([
    ["a full chain", "in-top", ["Gudang A", "Rak 2"]],
    ["a deleted parent, so the place starts at the location itself", "in-top0", ["Rak Sisa"]],
    ["a cycle, walked once round", "in-sub", ["Putar B", "Putar A"]],
  ])("resolves %s", async (_name, id, levels) => {
    expect((await repo.getFile(rid(id)))?.place).toEqual({ levels });
  });

  it("a deleted location gives no place", async () => {
    expect((await repo.getFile(rid("in-subsub")))?.place).toBeNull();
    const places = await PlaceResolver.load(db);
    expect(places.resolve(null)).toBeNull();
    expect(places.resolve("")).toBeNull();
    expect(places.resolve(rid("box"))).toEqual({ levels: ["Gudang A", "Rak 2", "Box 7"] });
  });

  it("lists live folders under a parent by position, a missing position first", async () => {
    const top = await repo.listFolders(null);
    expect(names(top)).toEqual(["top0", "top"]);
    expect(top[0]).toMatchObject({ position: 0, folderType: "Folder", lastOpenedAt: iso(T0 + 7 * HOUR), place: null });
    expect(top[1]).toMatchObject({
      position: 2,
      folderType: "Ring Binder",
      lastOpenedAt: iso(T0),
      place: { levels: ["Gudang A", "Rak 2", "Box 7"] },
    });
    expect(names(await repo.listFolders(rid("top")))).toEqual(["child"]);
    expect(await repo.getFolder(rid("sub"))).toBeNull();
    expect(await repo.getFolder(rid("child"))).toMatchObject({ name: "Pajak", parentId: rid("top"), deletedAt: null });
  });

  it("names the live folders among the ids", async () => {
    const found = await repo.getFolderNames([rid("top"), rid("sub"), rid("child"), rid("nobody")]);
    expect(Object.fromEntries(found)).toEqual({ [rid("top")]: "Keuangan", [rid("child")]: "Pajak" });
  });

  it("lists papers expiring between two dates, live and filed only", async () => {
    expect(names(await repo.listExpiring("2026-12-01", "2026-12-10"))).toEqual(["in-top", "in-top0"]);
    expect(names(await repo.listExpiring("2026-12-11", "2026-12-31"))).toEqual(["in-child"]);
  });

  it("names contacts by kind", async () => {
    expect(await repo.getContact(rid("c-person"))).toMatchObject({ name: "Ratna Wulandari", organisation: "KAP Ratna" });
    expect(await repo.getContact(rid("c-surname"))).toMatchObject({ name: "Hartono", organisation: null });
    expect(await repo.getContact(rid("c-org"))).toMatchObject({ name: "PT Sinar", organisation: null });
    expect(await repo.getContact(rid("c-gone"))).toBeNull();
  });

  it("lists waiting requests by wanted-by date, undated last, then by arrival", async () => {
    const waiting = await repo.listSignRequests("waiting");
    expect(names(waiting)).toEqual(["sr-early-a", "sr-early-b", "sr-late", "sr-empty", "sr-none"]);
    expect(waiting[0]).toMatchObject({
      fileId: rid("in-top"),
      fromContactId: rid("c-person"),
      channel: "email",
      receivedAt: iso(T0 + HOUR),
      wantedBy: "2026-12-05",
      fields: [{ page: 1, x: 0.1, y: 0.2, w: 0.3, h: 0.05 }],
    });
    expect(waiting.map((request) => request.wantedBy).slice(3)).toEqual(["", ""]);
    expect(names(await repo.listSignRequests("signed"))).toEqual(["sr-signed"]);
  });

  it("each record-returning read costs its rows plus one place read", async () => {
    const counting = new CountingHandle(db);
    const counted = new DocumentRepository(counting);
    const costs: [string, () => Promise<unknown>, number][] = [
      ["listFolders", () => counted.listFolders(null), 2],
      ["getFolder", () => counted.getFolder(rid("top")), 2],
      ["getFolderNames", () => counted.getFolderNames([rid("top"), rid("child")]), 1],
      ["getFolderNames of nothing", () => counted.getFolderNames([]), 0],
      ["listFiles", () => counted.listFiles({ folderId: rid("top"), favouriteOnly: true }), 2],
      ["countFiles", () => counted.countFiles({ folderId: rid("top") }), 1],
      ["getFile", () => counted.getFile(rid("in-top")), 2],
      ["getFiles", () => counted.getFiles([rid("in-top"), rid("in-child"), rid("in-sub")]), 2],
      ["getFiles of nothing", () => counted.getFiles([]), 0],
      ["getContact", () => counted.getContact(rid("c-person")), 1],
      ["listSignRequests", () => counted.listSignRequests("waiting"), 1],
      ["listExpiring", () => counted.listExpiring("2026-01-01", "2027-01-01"), 2],
      ["getSyncState", () => counted.getSyncState(), 1],
    ];
    const actual: [string, number][] = [];
    for (const [name, read] of costs) {
      counting.reset();
      await read();
      actual.push([name, counting.count]);
    }
    expect(actual).toEqual(costs.map(([name, , expected]) => [name, expected]));
  });

  describe("writes", () => {
    const docRow = (name: string) =>
      db.first("SELECT updated_at, updated_by_device, last_opened_at FROM document WHERE id = ?", [rid(name)]);
    const favourites = (name: string) =>
      db.all("SELECT deleted_at, updated_at, updated_by_device FROM favourite WHERE target_id = ? ORDER BY rowid", [rid(name)]);

    it("setting a favourite twice leaves one live mark; clearing it soft-deletes the mark", async () => {
      const t1 = "2026-11-20T10:00:00.000Z";
      const t2 = "2026-11-21T10:00:00.000Z";
      await repo.setFavourite(rid("in-top"), true, t1);
      await repo.setFavourite(rid("in-top"), true, t1);
      expect(await favourites("in-top")).toEqual([
        { deleted_at: T0, updated_at: T0, updated_by_device: "fixture" },
        { deleted_at: null, updated_at: Date.parse(t1), updated_by_device: "windows" },
      ]);
      expect(await repo.getFile(rid("in-top"))).toMatchObject({ favourite: true, updatedAt: t1, updatedByDevice: "windows" });

      await repo.setFavourite(rid("in-top"), false, t2);
      expect((await favourites("in-top"))[1]).toEqual({
        deleted_at: Date.parse(t2),
        updated_at: Date.parse(t2),
        updated_by_device: "windows",
      });
      expect(await docRow("in-top")).toMatchObject({ updated_at: Date.parse(t2), updated_by_device: "windows" });
      expect((await repo.getFile(rid("in-top")))?.favourite).toBe(false);
    });

    it("a new favourite's id is a time-ordered id from the write's time", async () => {
      await repo.setFavourite(rid("unfiled"), true, "2026-11-22T00:00:00.000Z");
      const [mark] = await db.all("SELECT id FROM favourite WHERE target_id = ?", [rid("unfiled")]);
      const timeHex = Date.parse("2026-11-22T00:00:00.000Z").toString(16).padStart(12, "0");
      expect((mark.id as string).replaceAll("-", "").slice(0, 12)).toBe(timeHex);
      expect((mark.id as string)[14]).toBe("7");
    });

    it("setFavourite on a deleted paper fails and changes nothing", async () => {
      await expect(repo.setFavourite(rid("deleted"), true, "2026-11-23T00:00:00.000Z")).rejects.toThrow(`No file ${rid("deleted")}`);
      expect(await favourites("deleted")).toEqual([]);
      expect(await docRow("deleted")).toMatchObject({ updated_at: T0, updated_by_device: "fixture" });
    });

    it("setFavourite with an unreadable time fails before any statement", async () => {
      const counting = new CountingHandle(db);
      await expect(new DocumentRepository(counting).setFavourite(rid("in-top"), true, "soon")).rejects.toThrow("Not a time: soon");
      expect(counting.count).toBe(0);
    });

    it("markOpened sets the time of last opening and stamps the row with it", async () => {
      const before = await docRow("in-sub");
      const opened = Date.parse("2026-11-24T09:30:00.000Z");
      await repo.markOpened("file", rid("in-sub"), "2026-11-24T09:30:00.000Z");
      expect(await docRow("in-sub")).toEqual({ ...before, last_opened_at: opened, updated_at: opened, updated_by_device: "windows" });
      await repo.markOpened("folder", rid("child"), "2026-11-24T09:31:00.000Z");
      expect(await repo.getFolder(rid("child"))).toMatchObject({
        lastOpenedAt: "2026-11-24T09:31:00.000Z",
        updatedAt: "2026-11-24T09:31:00.000Z",
        updatedByDevice: "windows",
      });
    });

    it.each([
      ["file", "deleted", "No file"],
      ["document", "nobody", "No document"],
      ["folder", "sub", "No folder"],
    ])("markOpened of a %s that is not live fails with its kind", async (kind, name, message) => {
      await expect(repo.markOpened(kind, rid(name), "2026-11-24T09:30:00.000Z")).rejects.toThrow(`${message} ${rid(name)}`);
    });
  });

  describe("the sync status", () => {
    it("is not paired without its setting, and the stored value with it", async () => {
      expect(await repo.getSyncState()).toEqual({ pairedWith: null, status: "not-paired", lastSyncedAt: null });
      const value = { pairedWith: "Pixel 8", status: "in-sync", lastSyncedAt: "2026-11-30T01:00:00.000Z" };
      await db.run("INSERT INTO setting (key, value, updated_at) VALUES ('sync.state', ?, 0)", [JSON.stringify(value)]);
      expect(await repo.getSyncState()).toEqual(value);
    });
  });

  describe("ensurePlaceChain", () => {
    const time = Date.parse("2026-11-25T00:00:00.000Z");
    const countLocations = async () => Number((await db.first("SELECT count(*) AS n FROM location"))?.n);

    it("makes the missing levels once and reuses them after", async () => {
      const random = seededRandomBytes(1);
      const before = await countLocations();
      const first = await ensurePlaceChain(db, { levels: ["Lemari B", "Laci 1"] }, time, "windows", random);
      expect(await countLocations()).toBe(before + 2);
      expect(await ensurePlaceChain(db, { levels: ["Lemari B", "Laci 1"] }, time, "windows", random)).toBe(first);
      expect(await countLocations()).toBe(before + 2);
      const row = await db.first("SELECT level, name, created_at, updated_at, updated_by_device FROM location WHERE id = ?", [first]);
      expect(row).toEqual({ level: 2, name: "Laci 1", created_at: time, updated_at: time, updated_by_device: "windows" });
      expect((await PlaceResolver.load(db)).resolve(first)).toEqual({ levels: ["Lemari B", "Laci 1"] });
    });

    it("reuses an existing top level and compares names exactly", async () => {
      const random = seededRandomBytes(2);
      const before = await countLocations();
      const below = await ensurePlaceChain(db, { levels: ["Gudang A", "Rak 9"] }, time, "windows", random);
      expect(await countLocations()).toBe(before + 1);
      expect((await db.first("SELECT parent_id FROM location WHERE id = ?", [below]))?.parent_id).toBe(rid("gudang"));
      await ensurePlaceChain(db, { levels: ["gudang a"] }, time, "windows", random);
      expect(await countLocations()).toBe(before + 2);
    });

    it("the same seed makes the same identifiers", async () => {
      const made = await ensurePlaceChain(db, { levels: ["Seed Room"] }, time, "seed", seededRandomBytes(99));
      expect(made).toBe(uuid7(time, seededRandomBytes(99)));
    });

    it.each([
      ["no place", null],
      ["a place without levels", { levels: [] }],
    ])("%s gives null without a statement", async (_name, place) => {
      const counting = new CountingHandle(db);
      expect(await ensurePlaceChain(counting, place, time, "windows", seededRandomBytes(3))).toBeNull();
      expect(counting.count).toBe(0);
    });

    it("refuses four levels before any statement", async () => {
      const counting = new CountingHandle(db);
      await expect(ensurePlaceChain(counting, { levels: ["A", "B", "C", "D"] }, time, "windows", seededRandomBytes(4))).rejects.toThrow(
        "A place has at most three levels",
      );
      expect(counting.count).toBe(0);
    });
  });
});

import { describe, expect, it } from "vitest";
import { DEMO_CLOCK } from "./demo_clock";
import { generateDemoData, type DemoDataset } from "./demo_data";
import { MemoryRepository } from "./memory_repository";
import type { FileRecord, FolderRecord, SignRequestRecord } from "./records";

const T0 = "2026-01-01T00:00:00.000Z";
const row = { createdAt: T0, updatedAt: T0, deletedAt: null, updatedByDevice: "seed" };

function folder(id: string, parentId: string | null, position: number, deletedAt: string | null = null): FolderRecord {
  return { id, name: id, folderType: "Folder", place: null, parentId, position, lastOpenedAt: T0, ...row, deletedAt };
}

function file(id: string, folderId: string | null, filedAt: string, extra: Partial<FileRecord> = {}): FileRecord {
  return {
    id,
    title: id,
    folderId,
    place: { levels: ["Lemari A"] },
    pdfKey: null,
    pageCount: 1,
    favourite: false,
    filedAt,
    lastOpenedAt: filedAt,
    expiresOn: null,
    ...row,
    ...extra,
  };
}

function request(id: string, wantedBy: string, receivedAt: string, extra: Partial<SignRequestRecord> = {}): SignRequestRecord {
  return {
    id,
    fileId: "f1",
    fromContactId: "c1",
    channel: "email",
    receivedAt,
    wantedBy,
    fields: [{ page: 1, x: 0.1, y: 0.1, w: 0.2, h: 0.1 }],
    status: "waiting",
    ...row,
    ...extra,
  };
}

// A tree: top → [mid → [low], gone (deleted) → [underGone]], plus two more roots. Listing from
// top leaves out gone and what lies below it; listing from gone itself still reaches underGone.
function fixture(): DemoDataset {
  return {
    folders: [
      folder("other", null, 2),
      folder("top", null, 1),
      folder("tie", null, 2),
      folder("mid", "top", 1),
      folder("gone", "top", 2, T0),
      folder("low", "mid", 1),
      folder("underGone", "gone", 1),
    ],
    files: [
      file("a", "top", "2026-03-01T00:00:00.000Z", { favourite: true }),
      file("b", "low", "2026-05-01T00:00:00.000Z"),
      file("c", "mid", "2026-03-01T00:00:00.000Z", { expiresOn: "2026-04-10" }),
      file("d", "gone", "2026-06-01T00:00:00.000Z", { expiresOn: "2026-04-01" }),
      file("e", "underGone", "2026-07-01T00:00:00.000Z"),
      file("f", null, "2026-08-01T00:00:00.000Z", { expiresOn: "2026-04-05" }),
      file("g", "other", "2026-02-01T00:00:00.000Z", { favourite: true, expiresOn: "2026-04-01" }),
      file("h", "top", "2026-09-01T00:00:00.000Z", { deletedAt: T0, favourite: true }),
      file("i", "other", "2026-04-01T00:00:00.000Z", { expiresOn: "2026-04-30" }),
    ],
    contacts: [
      { id: "c1", name: "Ratna Wulandari", organisation: "KAP", ...row },
      { id: "c2", name: "Old", organisation: null, ...row, deletedAt: T0 },
    ],
    signRequests: [
      request("r-undated", "", "2026-01-01T00:00:00.000Z"),
      request("r-late", "2026-02-10", "2026-01-01T00:00:00.000Z"),
      request("r-early-second", "2026-02-01", "2026-01-03T00:00:00.000Z"),
      request("r-early-first", "2026-02-01", "2026-01-02T00:00:00.000Z"),
      request("r-signed", "2026-01-01", "2026-01-01T00:00:00.000Z", { status: "signed" }),
      request("r-deleted", "2026-01-01", "2026-01-01T00:00:00.000Z", { deletedAt: T0 }),
    ],
    sync: { pairedWith: "pc", status: "in-sync", lastSyncedAt: T0 },
  };
}

const ids = (records: { id: string }[]) => records.map((record) => record.id);

describe("MemoryRepository orders", () => {
  const repo = new MemoryRepository(fixture());

  it("lists live folders under a parent by position, equal positions in data order", async () => {
    expect(ids(await repo.listFolders(null))).toEqual(["top", "other", "tie"]);
    expect(ids(await repo.listFolders("top"))).toEqual(["mid"]);
    expect(ids(await repo.listFolders("gone"))).toEqual(["underGone"]);
    expect(await repo.listFolders("nowhere")).toEqual([]);
  });

  it("lists live filed papers newest first, equal times in data order", async () => {
    expect(ids(await repo.listFiles())).toEqual(["e", "d", "b", "i", "a", "c", "g"]);
    expect(await repo.countFiles()).toBe(7);
  });

  it.each([
    ["top", false, ["b", "a", "c"]],
    ["mid", false, ["b", "c"]],
    ["gone", false, ["e", "d"]],
    ["missing", false, []],
    ["top", true, ["a"]],
    [undefined, true, ["a", "g"]],
  ])("lists the subtree of %s (favourites only: %s)", async (folderId, favouriteOnly, expected) => {
    const filter = { ...(folderId === undefined ? {} : { folderId }), favouriteOnly };
    expect(ids(await repo.listFiles(filter))).toEqual(expected);
    expect(await repo.countFiles(filter)).toBe(expected.length);
  });

  it("lists waiting requests by wanted-by date, undated last, then by receipt", async () => {
    expect(ids(await repo.listSignRequests("waiting"))).toEqual(["r-early-first", "r-early-second", "r-late", "r-undated"]);
    expect(ids(await repo.listSignRequests("signed"))).toEqual(["r-signed"]);
  });

  it("lists live filed papers expiring between two dates, both included, by date then data order", async () => {
    expect(ids(await repo.listExpiring("2026-04-01", "2026-04-30"))).toEqual(["d", "g", "c", "i"]);
    expect(ids(await repo.listExpiring("2026-04-02", "2026-04-29"))).toEqual(["c"]);
  });

  it("answers null for missing or deleted records", async () => {
    expect(await repo.getFolder("gone")).toBeNull();
    expect(await repo.getFolder("nowhere")).toBeNull();
    expect(await repo.getFile("h")).toBeNull();
    expect((await repo.getFile("f"))?.folderId).toBeNull();
    expect(await repo.getContact("c2")).toBeNull();
    expect((await repo.getContact("c1"))?.name).toBe("Ratna Wulandari");
  });

  it("answers the demonstration requests in the order of their wanted-by dates", async () => {
    const demo = generateDemoData(DEMO_CLOCK);
    const demoRepo = new MemoryRepository(demo);
    expect(ids(await demoRepo.listSignRequests("waiting"))).toEqual(ids(demo.signRequests));
    const unfiled = new Set(ids(demo.files.filter((f) => f.folderId === null)));
    expect((await demoRepo.listFiles()).filter((f) => unfiled.has(f.id))).toEqual([]);
    expect(await demoRepo.countFiles()).toBe(412);
  });
});

describe("MemoryRepository copies", () => {
  it("keeps its own deep copy: changing the input after construction changes nothing", async () => {
    const data = fixture();
    const repo = new MemoryRepository(data);
    data.files[0].title = "changed";
    data.files[0].place!.levels.push("changed");
    data.folders.pop();
    data.signRequests[1].fields[0].page = 9;
    data.sync.status = "not-paired";
    const a = await repo.getFile("a");
    expect(a?.title).toBe("a");
    expect(a?.place).toEqual({ levels: ["Lemari A"] });
    expect(ids(await repo.listFolders("gone"))).toEqual(["underGone"]);
    expect((await repo.listSignRequests("waiting")).find((r) => r.id === "r-late")?.fields[0].page).toBe(1);
    expect((await repo.getSyncState()).status).toBe("in-sync");
  });

  it("answers copies that the caller may change freely", async () => {
    const repo = new MemoryRepository(fixture());
    const a = (await repo.getFile("a"))!;
    a.title = "changed";
    a.place!.levels[0] = "changed";
    (await repo.listFolders(null))[0].name = "changed";
    (await repo.getSyncState()).lastSyncedAt = null;
    expect((await repo.getFile("a"))?.title).toBe("a");
    expect((await repo.getFile("a"))?.place).toEqual({ levels: ["Lemari A"] });
    expect((await repo.getFolder("top"))?.name).toBe("top");
    expect((await repo.getSyncState()).lastSyncedAt).toBe(T0);
  });
});

describe("MemoryRepository writes", () => {
  const AT = "2026-11-30T02:27:00.000Z";

  it("sets a favourite with the time and its own device label, seen by its own reads only", async () => {
    const data = fixture();
    const repo = new MemoryRepository(data, "windows");
    await repo.setFavourite("c", true, AT);
    expect(await repo.getFile("c")).toMatchObject({ favourite: true, updatedAt: AT, updatedByDevice: "windows" });
    expect(ids(await repo.listFiles({ favouriteOnly: true }))).toEqual(["a", "c", "g"]);
    await repo.setFavourite("a", false, AT);
    expect(ids(await repo.listFiles({ favouriteOnly: true }))).toEqual(["c", "g"]);
    expect(data.files[2].favourite).toBe(false);
    expect(await new MemoryRepository(data).getFile("c")).toMatchObject({ favourite: false });
  });

  it("stamps this-device unless told another label", async () => {
    const repo = new MemoryRepository(fixture());
    await repo.setFavourite("a", true, AT);
    expect((await repo.getFile("a"))?.updatedByDevice).toBe("this-device");
  });

  it("marks a folder or a paper opened, changing nothing else", async () => {
    const repo = new MemoryRepository(fixture());
    const before = (await repo.getFile("f"))!;
    await repo.markOpened("file", "f", AT);
    expect(await repo.getFile("f")).toEqual({ ...before, lastOpenedAt: AT });
    const folderBefore = (await repo.getFolder("mid"))!;
    await repo.markOpened("folder", "mid", AT);
    expect(await repo.getFolder("mid")).toEqual({ ...folderBefore, lastOpenedAt: AT });
  });

  it.each([
    ["setFavourite on a missing paper", (r: MemoryRepository) => r.setFavourite("zz", true, AT), "No file zz"],
    ["setFavourite on a deleted paper", (r: MemoryRepository) => r.setFavourite("h", true, AT), "No file h"],
    ["markOpened of a folder by a paper's id", (r: MemoryRepository) => r.markOpened("folder", "a", AT), "No folder a"],
    ["markOpened of a deleted folder", (r: MemoryRepository) => r.markOpened("folder", "gone", AT), "No folder gone"],
    ["markOpened of a deleted paper", (r: MemoryRepository) => r.markOpened("file", "h", AT), "No file h"],
    ["markOpened of another kind", (r: MemoryRepository) => r.markOpened("document", "zz", AT), "No document zz"],
  ])("%s fails and changes nothing", async (_name, write, message) => {
    const repo = new MemoryRepository(fixture());
    const before = await repo.listFiles();
    await expect(write(repo)).rejects.toThrow(new Error(message));
    expect(await repo.listFiles()).toEqual(before);
  });
});

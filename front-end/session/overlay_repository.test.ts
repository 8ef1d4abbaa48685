import { beforeEach, describe, expect, it } from "vitest";

import { DEMO_CLOCK } from "../foundation/demo_clock";
import { MemoryRepository } from "../foundation/memory_repository";
import { seededRandomBytes } from "../foundation/random_bytes";
import { folderWalk, OverlayRepository, shellDatabase } from "./overlay_repository";
import { createOverlayStore, nextStamp, type SessionOverlayStore } from "./overlay_store";
import { FALLBACK_CONTACT_ID, ShellActions } from "./shell_actions";
import { DEFAULT_SIGN_FIELD } from "./shell_records";
import { rid } from "../store/testing/record_rows";
import {
  CONTACT,
  F,
  P,
  RecordedEffects,
  REQUEST,
  SHELL_CLOCK,
  signingRoute,
  smallWorkspace,
  START_MS,
  uuidTime,
} from "./testing/shell_fixture";

const ids = (records: { id: string }[]) => records.map((record) => record.id);

describe("time stamps", () => {
  it("count one second per stamp from the clock's start", () => {
    const store = createOverlayStore();
    expect(nextStamp(store, SHELL_CLOCK)).toEqual({ iso: "2026-01-01T00:00:01.000Z", ms: START_MS + 1000 });
    expect(nextStamp(store, SHELL_CLOCK).iso).toBe("2026-01-01T00:00:02.000Z");
    expect(store.seq).toBe(2);
  });

  it("count from the demonstration instant when the clock's start does not parse", () => {
    const store = createOverlayStore();
    const stamp = nextStamp(store, { now: "not a time", offsetMinutes: 0 });
    expect(stamp.ms).toBe(Date.parse(DEMO_CLOCK.now) + 1000);
  });
});

describe("the mode follows the base repository", () => {
  it("a repository with a runnable db is the database mode, anything else the plain page", () => {
    const db = { run: async () => ({ changes: 0, lastId: 0 }), all: async () => [] };
    expect(shellDatabase({ db })).toBe(db);
    expect(shellDatabase({ db: { run: db.run } })).toBeNull();
    expect(shellDatabase(new MemoryRepository(smallWorkspace()))).toBeNull();
  });
});

describe("on the plain page", () => {
  let store: SessionOverlayStore;
  let repo: OverlayRepository;
  let effects: RecordedEffects;
  let actions: ShellActions;

  beforeEach(() => {
    store = createOverlayStore();
    repo = new OverlayRepository(new MemoryRepository(smallWorkspace(), "windows"), store);
    effects = new RecordedEffects();
    actions = new ShellActions(repo, SHELL_CLOCK, effects, seededRandomBytes(3));
  });

  it("passes reads through while nothing is overlaid, so papers without a folder stay unlisted", async () => {
    expect(ids(await repo.listFiles())).toEqual([P.invoice, P.taxReturn, P.contract]);
    expect(await repo.countFiles({ favouriteOnly: true })).toBe(2);
  });

  it("a new folder goes after the highest sibling position; a first child gets position 1", async () => {
    const base = smallWorkspace();
    for (const [name, position] of [
      ["a", 1],
      ["b", 2],
      ["c", 7],
    ] as const) {
      base.folders.push({ ...base.folders[2], id: rid(`f-${name}`), name, parentId: F.legal, position });
    }
    repo = new OverlayRepository(new MemoryRepository(base, "windows"), store);
    actions = new ShellActions(repo, SHELL_CLOCK, effects, seededRandomBytes(3));

    expect((await actions.createFolder({ name: "  Arsip\u200b 2026 ", folderType: "LAF", place: null, parentId: F.legal })).done).toBe(
      true,
    );
    expect((await actions.createFolder({ name: "Kotak", folderType: "Folder", place: null, parentId: F.tax })).done).toBe(true);

    const [added, child] = store.addedFolders;
    expect(added).toMatchObject({ name: "Arsip 2026", folderType: "LAF", parentId: F.legal, position: 8 });
    expect(added.createdAt).toBe("2026-01-01T00:00:01.000Z");
    expect(uuidTime(added.id)).toBe(START_MS + 1000);
    expect(child).toMatchObject({ parentId: F.tax, position: 1 });
    expect(ids(await repo.listFolders(F.legal)).at(-1)).toBe(added.id);
    expect(effects.kinds()).toEqual(["refresh", "refresh"]);
  });

  it("a folder name of invisible and control characters creates nothing, keeps the dialog open and uses a stamp", async () => {
    expect((await actions.createFolder({ name: "\u200b\u0007\u202e", folderType: "Folder", place: null, parentId: null })).done).toBe(
      false,
    );
    expect(store.addedFolders).toEqual([]);
    expect(store.seq).toBe(1);
    expect(effects.calls).toEqual([]);
  });

  it("files a paper to sign at the top level with the fallback sender and the default field on page 1", async () => {
    const { id } = await actions.fileDocument({
      title: "\u200b ",
      folderId: null,
      place: { levels: ["Meja Depan"] },
      tags: ["sewa", "gudang"],
      markToSign: true,
      wantedBack: null,
      expiresOn: "2026-02-01",
      pageCount: 0,
      sourceKind: "camera_scan",
      plainText: "isi kontrak",
    });
    expect(id).not.toBeNull();
    const file = await repo.getFile(id as string);
    expect(file).toMatchObject({ title: "Untitled Document", folderId: null, pdfKey: "doc-030", pageCount: 1, favourite: false });
    expect(ids(await repo.listFiles())[0]).toBe(id);
    expect(store.fileTags.get(id as string)).toEqual(["sewa", "gudang"]);
    expect(store.fileWantedBack.has(id as string)).toBe(false);
    expect(store.filePlainTexts.get(id as string)).toBe("isi kontrak");

    const contact = await repo.getContact(FALLBACK_CONTACT_ID);
    expect(contact).toMatchObject({ name: "Windows Office Desk", organisation: "Windows Office Desk" });
    const waiting = await repo.listSignRequests("waiting");
    const request = waiting.find((candidate) => candidate.fileId === id);
    expect(request).toMatchObject({ fromContactId: FALLBACK_CONTACT_ID, channel: "email", wantedBy: "2026-01-01" });
    expect(uuidTime(request!.id)).toBe(uuidTime(id as string) + 1);
    expect(request!.fields).toEqual([{ ...DEFAULT_SIGN_FIELD }]);
    // Text order: the clock's own date sorts before the demonstration request's later date.
    expect(ids(waiting)).toEqual([request!.id, REQUEST]);
  });

  it("trashes three papers as one toast with Undo for exactly their entries, and Undo brings them back", async () => {
    const favouritesBefore = await repo.countFiles({ favouriteOnly: true });
    const trashing = await actions.trashDocuments([P.contract, P.invoice, rid("missing"), P.taxReturn]);
    expect(trashing.done).toBe(true);

    const toast = trashing.trashed;
    expect(toast).toMatchObject({ label: "3 files" });
    const trashIds = toast!.trashIds;
    expect(trashIds.map(uuidTime)).toEqual([1, 2, 3].map((k) => START_MS + 1000 + k));
    expect(store.trashEntries.map((entry) => entry.recordId)).toEqual([P.taxReturn, P.invoice, P.contract]);
    expect(store.trashEntries.map((entry) => entry.oldPath)).toEqual(["Pajak", "Finance", "Dokumen Legal"]);
    expect(toast!.fileIds).toEqual([P.contract, P.invoice, P.taxReturn]);
    expect(await repo.listFiles()).toEqual([]);
    expect(await repo.getFile(P.contract)).toBeNull();
    expect(await repo.countFiles({ favouriteOnly: true })).toBe(0);

    expect((await actions.restoreTrashEntries(trashIds)).done).toBe(true);
    expect(ids(await repo.listFiles())).toEqual([P.invoice, P.taxReturn, P.contract]);
    expect(await repo.countFiles({ favouriteOnly: true })).toBe(favouritesBefore);
    expect(store.trashEntries).toEqual([]);
    expect(effects.kinds().at(-1)).toBe("refresh");
  });

  it("one trashed paper is named by its title; the top level is named in the language of the moment", async () => {
    effects.rootLabel = "Beranda (Tingkat atas)";
    await actions.moveDocuments([P.invoice], null);
    expect((await actions.trashDocuments([P.invoice])).trashed).toMatchObject({ label: "Faktur Pajak Keluaran" });
    expect(store.trashEntries[0]).toMatchObject({ oldPath: "Beranda (Tingkat atas)", originalFolderId: null });
  });

  it("restores to the top level when the paper's folder is gone, and lists it there", async () => {
    await actions.trashDocuments([P.taxReturn]);
    store.trashedFolderIds.add(F.tax);
    await actions.restoreTrashEntries([store.trashEntries[0].trashId]);
    const file = await repo.getFile(P.taxReturn);
    expect(file?.folderId).toBeNull();
    expect(ids(await repo.listFiles())).toContain(P.taxReturn);
  });

  it("a purged entry leaves the trash list and its paper stays hidden", async () => {
    await actions.trashDocuments([P.contract]);
    const seq = store.seq;
    await actions.purgeTrashEntry(store.trashEntries[0].trashId);
    expect(store.trashEntries).toEqual([]);
    expect(await repo.getFile(P.contract)).toBeNull();
    expect(store.seq).toBe(seq);
  });

  it.each([
    ["two favourites are both cleared", [P.contract, P.taxReturn], false],
    ["a favourite and another are both set", [P.contract, P.invoice], true],
  ])("favourites: %s", async (_name, chosen, expected) => {
    await actions.toggleFavourites(chosen);
    for (const id of chosen) expect((await repo.getFile(id))?.favourite).toBe(expected);
  });

  it("setting favourites on two papers raises the favourites count by two", async () => {
    await actions.toggleFavourites([P.contract, P.taxReturn]);
    const before = await repo.countFiles({ favouriteOnly: true });
    await actions.toggleFavourites([P.contract, P.taxReturn]);
    expect(await repo.countFiles({ favouriteOnly: true })).toBe(before + 2);
  });

  it("moves papers to the top level and back into a folder, its subtree counting them", async () => {
    await actions.moveDocuments([P.contract], null);
    expect(store.topLevelUserFileIds.has(P.contract)).toBe(true);
    expect(ids(await repo.listFiles())).toContain(P.contract);
    await actions.moveDocuments([P.contract], F.tax);
    expect(store.topLevelUserFileIds.has(P.contract)).toBe(false);
    expect(await repo.countFiles({ folderId: F.finance })).toBe(3);
    expect((await folderWalk(repo)).map((folder) => [folder.name, folder.count])).toEqual([
      ["Dokumen Legal", 0],
      ["Finance", 3],
      ["Pajak", 2],
    ]);
  });

  it("keeps the viewer's details, a saved version and the demonstration sync state", async () => {
    const links = { contacts: [{ id: CONTACT, label: "Ratna" }] };
    await actions.saveViewerDetails({
      documentId: P.invoice,
      place: { levels: ["Gudang", "Rak 1"] },
      folderId: F.legal,
      expiresOn: "2026-01-20",
      wantedBackOn: "2026-01-05",
      links,
    });
    expect(await repo.getFile(P.invoice)).toMatchObject({
      place: { levels: ["Gudang", "Rak 1"] },
      folderId: F.legal,
      expiresOn: "2026-01-20",
      updatedAt: "2026-01-01T00:00:01.000Z",
    });
    expect(store.fileWantedBack.get(P.invoice)).toBe("2026-01-05");
    expect(store.fileLinks.get(P.invoice)).toEqual(links);
    expect(ids(await repo.listExpiring("2026-01-01", "2026-01-31"))).toEqual([P.invoice]);

    await actions.recordSavedVersion({ documentId: P.invoice, versionNo: 3, createdAt: "2026-05-05T05:05:05.000Z" });
    expect(store.fileVersionNos.get(P.invoice)).toBe(3);
    expect((await repo.getFile(P.invoice))?.updatedAt).toBe("2026-05-05T05:05:05.000Z");

    const state = { pairedWith: "phone", status: "in-sync" as const, lastSyncedAt: "2026-01-01T00:00:02.000Z" };
    await actions.recordDemoSyncState(state);
    expect(await repo.getSyncState()).toEqual(state);
    expect(store.seq).toBe(1);
  });

  it("finishes a signing run once: the signed copy, the request shown as signed and the run marked done", async () => {
    const result = { title: "Surat Perikatan Audit", folderId: null, pageCount: 2 };
    const [first, second] = await Promise.all([
      actions.finishSigning(signingRoute(), result),
      actions.finishSigning(signingRoute(), result),
    ]);
    expect([first.done, second.done]).toEqual([true, false]);
    expect((await actions.finishSigning(signingRoute(), result)).done).toBe(false);

    expect(store.addedFiles).toHaveLength(1);
    expect(store.addedFiles[0]).toMatchObject({ title: "Surat Perikatan Audit (Signed)", pdfKey: "doc-009", folderId: null });
    expect(await repo.listSignRequests("waiting")).toEqual([]);
    expect(await repo.listSignRequests("signed")).toMatchObject([{ id: REQUEST, status: "signed" }]);
    expect(ids(await repo.listFiles())[0]).toBe(store.addedFiles[0].id);
  });

  it("a title already ending in (Signed) is not extended; no title and no paper give Document on doc-006", async () => {
    await actions.finishSigning(signingRoute({ sessionId: "a" }), { title: "Kontrak (Signed)", folderId: F.legal, pageCount: 1 });
    await actions.finishSigning(signingRoute({ sessionId: "b", fileId: null, requestId: null, pdfKey: "", title: " " }), {
      title: "",
      folderId: null,
      pageCount: 1,
    });
    expect(store.addedFiles.map((file) => [file.title, file.pdfKey])).toEqual([
      ["Document (Signed)", "doc-006"],
      ["Kontrak (Signed)", "doc-009"],
    ]);
  });
});

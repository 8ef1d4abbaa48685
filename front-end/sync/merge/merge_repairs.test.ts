import { afterEach, describe, expect, it } from "vitest";

import { buildDeltaBatch } from "../capture/export_batch";
import { listOpenConflicts } from "./conflict_settlement";
import { importDeltaBatch } from "./merge_engine";
import { deterministicId } from "../crypto/sync_codecs";
import {
  ChangeMaker,
  DESKTOP,
  PHONE,
  batchOf,
  storeKeeper,
  put,
  putAll,
  rid,
  row,
  rows,
  suite,
  type TestStore,
} from "../testing/merge_stores";

const stores = storeKeeper();
const store = (deviceId = DESKTOP, peerId = PHONE) => stores.open(deviceId, peerId);

afterEach(() => stores.closeAll());

function importInto(target: TestStore, changes: ReturnType<ChangeMaker["insert"]>[]) {
  return importDeltaBatch(target.db, batchOf(PHONE, changes), { crypto: suite, now: target.nowFn });
}

describe("a document filed into a folder trashed on the other device", () => {
  it("brings the folder and its trashed ancestors back, marks their trash entries restored and lists one open C-5 each", async () => {
    const pc = await store();
    const [top, middle] = [rid("f", 1), rid("f", 2)];
    await putAll(pc.db, [
      ["folder", rows.folder(top, "Archive", 1000, "windows", { deleted_at: 1500, updated_at: 1500 })],
      ["folder", rows.folder(middle, "2025", 1000, "windows", { parent_id: top, deleted_at: 1500, updated_at: 1500 })],
      ["trash_entry", rows.trashEntry(rid("7e", 1), "folder", top, 1500, "windows")],
      ["trash_entry", rows.trashEntry(rid("7e", 2), "folder", middle, 1500, "windows")],
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(pc, [phone.insert("document", rows.document(rid("d", 1), middle, "Receipt", 2000, PHONE))]);

    for (const id of [top, middle]) expect((await row(pc.db, "folder", id))?.deleted_at).toBeNull();
    expect(await pc.db.all("SELECT restored_at FROM trash_entry ORDER BY id")).toEqual([{ restored_at: 2000 }, { restored_at: 2000 }]);
    const listed = await listOpenConflicts(pc.db);
    const described = listed.map((c) => [c.case_code, c.row_id, c.column_name, c.winner, c.local_updated_at, c.remote_updated_at]);
    expect(described.sort()).toEqual(
      [
        ["C-5", top, "deleted_at", "remote", 1500, 2000],
        ["C-5", middle, "deleted_at", "remote", 1500, 2000],
      ].sort(),
    );
    expect(result.conflicts[0].message).toBe(
      "A document was filed into a folder that was trashed on the other device; the folder was restored so the document stays visible.",
    );

    // The restore is this device's change: it goes to the phone with the restoring stamp.
    const batch = await buildDeltaBatch(pc.db, PHONE, { crypto: suite, now: pc.nowFn });
    const restore = batch.changes.find((change) => change.o === DESKTOP && change.t === "folder" && change.id === top && change.op === "U");
    expect(restore).toMatchObject({ op: "U", cols: { deleted_at: [1500, null] }, fc: [2000, PHONE] });

    pc.clock.now += 1000;
    const again = await importInto(pc, []);
    expect(again.conflicts).toEqual([]);
  });

  it("does not stall on folders whose parents form a loop", async () => {
    const pc = await store();
    const [a, b] = [rid("f", 1), rid("f", 2)];
    await putAll(pc.db, [
      ["folder", rows.folder(a, "A", 1000, "windows", { parent_id: b, deleted_at: 1500 })],
      ["folder", rows.folder(b, "B", 1000, "windows", { parent_id: a, deleted_at: 1500 })],
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(pc, [phone.insert("document", rows.document(rid("d", 1), a, "Receipt", 2000, PHONE))]);
    expect(result.conflicts.map((c) => [c.caseCode, c.rowId])).toEqual([
      ["C-5", a],
      ["C-5", b],
    ]);
  });
});

describe("records created twice", () => {
  it("merges two tags whose names differ only in case and spaces into the one with the smaller id", async () => {
    const pc = await store();
    const [kept, merged] = [rid("7", 1), rid("7", 2)];
    const [docA, docB] = [rid("d", 1), rid("d", 2)];
    await putAll(pc.db, [
      ["document", rows.document(docA, null, "Lease", 1000, "windows")],
      ["document", rows.document(docB, null, "Deed", 1000, "windows")],
      ["tag", rows.tag(merged, "Urgent", 1000, "windows")],
      ["tag_link", rows.tagLink(rid("71", 2), merged, docB, 1000, "windows")],
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(pc, [
      phone.insert("tag", rows.tag(kept, " urgent ", 2000, PHONE)),
      phone.insert("tag_link", rows.tagLink(rid("71", 1), kept, docA, 2000, PHONE)),
    ]);

    expect((await row(pc.db, "tag", kept))?.deleted_at).toBeNull();
    expect((await row(pc.db, "tag", merged))?.deleted_at).toBe(2000);
    expect(await pc.db.all("SELECT tag_id, target_id FROM tag_link ORDER BY id")).toEqual([
      { tag_id: kept, target_id: docA },
      { tag_id: kept, target_id: docB },
    ]);
    expect(result.conflicts.map((c) => [c.caseCode, c.tableName, c.rowId, c.columnName, c.settledBy, c.message])).toEqual([
      ["BS-01", "tag", merged, "name", "rule", 'Tag "urgent" was created on both devices and merged into a single tag.'],
    ]);
    expect(await pc.db.first("SELECT tags FROM search_fts WHERE document_id = ?", [docB])).toEqual({ tags: " urgent " });
  });

  it("merges duplicate starter-template folders into the smaller id with their documents and sub-folders", async () => {
    const pc = await store();
    const [kept, merged] = [rid("f", 1), rid("f", 2)];
    const template = { template_key: "business", template_node_id: "node-tax" };
    await putAll(pc.db, [
      ["folder", rows.folder(merged, "Tax", 1000, "windows", template)],
      ["folder", rows.folder(rid("f", 3), "2026", 1000, "windows", { parent_id: merged })],
      ["document", rows.document(rid("d", 1), merged, "Receipt", 1000, "windows")],
      ["favourite", rows.favourite(rid("fa", 1), "folder", merged, 1000, "windows")],
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(pc, [phone.insert("folder", rows.folder(kept, "Tax", 2000, PHONE, template))]);

    expect((await row(pc.db, "folder", merged))?.deleted_at).toBe(2000);
    expect((await row(pc.db, "folder", rid("f", 3)))?.parent_id).toBe(kept);
    expect((await row(pc.db, "document", rid("d", 1)))?.folder_id).toBe(kept);
    expect((await row(pc.db, "favourite", rid("fa", 1)))?.target_id).toBe(kept);
    expect(result.conflicts.map((c) => [c.caseCode, c.rowId, c.columnName, c.settledBy, c.message])).toEqual([
      ["BS-01", merged, "template_node_id", "rule", "Identical starter template folder created on both devices was merged."],
    ]);
  });

  it("keeps two same-named sibling folders and reports them once as an open BS-01", async () => {
    const pc = await store();
    const [first, second] = [rid("f", 1), rid("f", 2)];
    await put(pc.db, "folder", rows.folder(second, "Tax", 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(pc, [phone.insert("folder", rows.folder(first, "tax ", 2000, PHONE))]);
    expect(result.conflicts.map((c) => [c.caseCode, c.rowId, c.columnName, c.winner, c.settledBy, c.message])).toEqual([
      ["BS-01", `${first}|${second}`, "name", "both", "open", 'Two sibling folders named "tax" were created independently; both are kept.'],
    ]);
    for (const id of [first, second]) expect((await row(pc.db, "folder", id))?.deleted_at).toBeNull();

    pc.clock.now += 1000;
    expect((await importInto(pc, [])).conflicts).toEqual([]);
    expect(await listOpenConflicts(pc.db)).toHaveLength(1);
  });

  it("makes one document of the same file filed twice into one folder, removing the link between them with a tombstone", async () => {
    const pc = await store();
    const folder = rid("f", 1);
    const [kept, merged] = [rid("d", 1), rid("d", 2)];
    const sha = "e".repeat(64);
    const link = rid("71", 9);
    await putAll(pc.db, [
      ["folder", rows.folder(folder, "Tax", 500, "windows")],
      ["stored_file", rows.storedFile(rid("5f", 2), sha, 1000, "windows")],
      ["document", rows.document(merged, folder, "Scan", 1000, "windows", { current_version_id: rid("0e", 2) })],
      ["document_version", rows.version(rid("0e", 2), merged, rid("5f", 2), 1000, "windows")],
      ["tag", rows.tag(rid("7", 1), "tax", 1000, "windows")],
      ["tag_link", rows.tagLink(rid("71", 1), rid("7", 1), merged, 1000, "windows")],
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(pc, [
      phone.insert("stored_file", rows.storedFile(rid("5f", 1), sha, 2000, PHONE)),
      phone.insert("document", rows.document(kept, folder, "Scan", 2000, PHONE, { current_version_id: rid("0e", 1) })),
      phone.insert("document_version", rows.version(rid("0e", 1), kept, rid("5f", 1), 2000, PHONE)),
      phone.insert("record_link", rows.recordLink(link, kept, merged, 2000, PHONE)),
    ]);

    expect(await row(pc.db, "document", merged)).toMatchObject({ deleted_at: 2000, merged_into_id: kept });
    expect((await row(pc.db, "document", kept))?.deleted_at).toBeNull();
    expect((await row(pc.db, "tag_link", rid("71", 1)))?.target_id).toBe(kept);
    expect(await row(pc.db, "record_link", link)).toBeNull();
    expect(await pc.db.first("SELECT id FROM sync_tombstone WHERE table_name = 'record_link' AND row_id = ?", [link])).toEqual({
      id: deterministicId("tombstone", "record_link", link),
    });
    expect(result.conflicts.map((c) => [c.caseCode, c.rowId, c.columnName, c.winner, c.message])).toEqual([
      [
        "C-6",
        merged,
        null,
        "both",
        "Identical file bytes were filed into the same folder on both devices; merged into one document with combined tags and links.",
      ],
    ]);
    expect(result.reindexedDocumentIds).toEqual(expect.arrayContaining([kept, merged]));
    expect(await pc.db.first("SELECT tags FROM search_fts WHERE document_id = ?", [kept])).toEqual({ tags: "tax" });
  });

  it("removes a duplicate favourite with a tombstone whose id both devices derive alike", async () => {
    const pc = await store();
    const phoneStore = await store(PHONE, DESKTOP);
    const doc = rid("d", 1);
    const [kept, duplicate] = [rid("fa", 1), rid("fa", 2)];
    for (const side of [pc, phoneStore]) await put(side.db, "document", rows.document(doc, null, "Lease", 500, "windows"));
    await put(pc.db, "favourite", rows.favourite(duplicate, "document", doc, 1000, "windows"));
    await put(phoneStore.db, "favourite", rows.favourite(kept, "document", doc, 2000, PHONE));

    const fromPhone = await buildDeltaBatch(phoneStore.db, DESKTOP, { crypto: suite, now: phoneStore.nowFn });
    const onPc = await importDeltaBatch(pc.db, fromPhone, { crypto: suite, now: pc.nowFn });
    const bs02 = onPc.conflicts.filter((c) => c.caseCode === "BS-02");
    expect(bs02.map((c) => [c.tableName, c.rowId, c.message])).toEqual([
      ["favourite", duplicate, "Duplicate favourite row created on both devices was deduplicated."],
    ]);

    const fromPc = await buildDeltaBatch(pc.db, PHONE, { crypto: suite, now: pc.nowFn });
    await importDeltaBatch(phoneStore.db, fromPc, { crypto: suite, now: phoneStore.nowFn });
    const tombstoneId = deterministicId("tombstone", "favourite", duplicate);
    for (const side of [pc, phoneStore]) {
      expect(await side.db.all("SELECT id FROM favourite")).toEqual([{ id: kept }]);
      expect(await side.db.all("SELECT id FROM sync_tombstone WHERE row_id = ?", [duplicate])).toEqual([{ id: tombstoneId }]);
    }
  });
});

describe("a change undone by its savepoint", () => {
  it("leaves no clock behind in the shadow: a later edit is still judged against the old clock", async () => {
    const pc = await store();
    const doc = rid("d", 1);
    await put(pc.db, "document", rows.document(doc, null, "Lease", 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const refused = await importInto(pc, [phone.update("document", doc, { title: ["Lease", "   "] }, [3000, PHONE])]);
    expect(refused.pendingItems.map((item) => item.reason)).toEqual(["constraint"]);

    const later = await importInto(pc, [phone.update("document", doc, { title: ["Lease", "Lease 2"] }, [2000, PHONE])]);
    expect(later.conflicts.filter((c) => c.caseCode !== "C-11")).toEqual([]);
    expect((await row(pc.db, "document", doc))?.title).toBe("Lease 2");
  });
});

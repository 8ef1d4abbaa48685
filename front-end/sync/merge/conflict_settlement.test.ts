import { afterEach, describe, expect, it } from "vitest";

import { buildDeltaBatch } from "../capture/export_batch";
import { listOpenConflicts, settleConflict } from "./conflict_settlement";
import { importDeltaBatch } from "./merge_engine";
import { SyncError } from "../sync_error";
import { ChangeMaker, DESKTOP, PHONE, batchOf, storeKeeper, putAll, rid, row, rows, suite, type TestStore } from "../testing/merge_stores";

const stores = storeKeeper();
const desktop = () => stores.open();

afterEach(() => stores.closeAll());

const DOC = rid("d", 1);

async function conflictOf(store: TestStore, id: string) {
  return store.db.first("SELECT settled_by, settled_at, winner FROM sync_conflict WHERE id = ?", [id]);
}

describe("settling a column conflict", () => {
  const kinds = [
    { name: "a number stays a number", column: "page_count", local: 3, remote: 5 },
    { name: "bytes stay bytes", column: "description", local: new Uint8Array([1, 2, 3]), remote: new Uint8Array([9]) },
  ];

  it.each(kinds)("writes the stored local value back, and $name", async ({ column, local, remote }) => {
    const store = await desktop();
    await putAll(store.db, [["document", rows.document(DOC, null, "Lease", 1000, "windows", { [column]: local })]]);
    const phone = new ChangeMaker(PHONE);
    const merged = await importDeltaBatch(
      store.db,
      batchOf(PHONE, [phone.update("document", DOC, { [column]: [null, remote] }, [2000, PHONE])]),
      { crypto: suite, now: store.nowFn, openCases: ["C-2"] },
    );
    const [conflict] = merged.conflicts;
    expect(conflict).toMatchObject({ caseCode: "C-2", columnName: column, winner: "remote", settledBy: "open" });
    expect((await row(store.db, "document", DOC))?.[column]).toEqual(remote);

    store.clock.now = 5000;
    await settleConflict(store.db, conflict.id, "local", { crypto: suite, now: store.nowFn });
    const settled = await row(store.db, "document", DOC);
    expect(settled).toMatchObject({ [column]: local, updated_at: 5000, updated_by_device: DESKTOP });
    expect(await conflictOf(store, conflict.id)).toEqual({ settled_by: "person", settled_at: 5000, winner: "local" });
    expect(await listOpenConflicts(store.db)).toEqual([]);

    const batch = await buildDeltaBatch(store.db, PHONE, { crypto: suite, now: store.nowFn });
    const sent = batch.changes.filter((change) => change.o === DESKTOP && change.t === "document" && change.op === "U");
    expect(sent.map((change) => [change.cols?.[column], change.fc])).toEqual([
      [
        [remote, local],
        [5000, DESKTOP],
      ],
    ]);
  });

  it("rebuilds a document's search rows at once when the settled column is the title", async () => {
    const store = await desktop();
    await putAll(store.db, [["document", rows.document(DOC, null, "Lease", 1000, "windows")]]);
    const phone = new ChangeMaker(PHONE);
    const merged = await importDeltaBatch(
      store.db,
      batchOf(PHONE, [phone.update("document", DOC, { title: ["Old", "Sewa"] }, [2000, PHONE])]),
      { crypto: suite, now: store.nowFn, openCases: ["C-2"] },
    );
    await settleConflict(store.db, merged.conflicts[0].id, "local", { crypto: suite, now: store.nowFn });
    expect(await store.db.all("SELECT document_id, title FROM search_fts")).toEqual([{ document_id: DOC, title: "Lease" }]);
  });
});

describe("settling other conflicts", () => {
  it("marks a refused schema settled and changes nothing else, whatever the choice", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const newer = { ...phone.insert("folder", rows.folder(rid("f", 1), "Tax", 1500, PHONE)), sv: 6 };
    await importDeltaBatch(store.db, batchOf(PHONE, [newer]), { crypto: suite, now: store.nowFn }).catch(() => undefined);
    const [refusal] = await listOpenConflicts(store.db);
    expect(refusal.case_code).toBe("C-12");

    await settleConflict(store.db, String(refusal.id), "remote", { crypto: suite, now: store.nowFn });
    expect(await conflictOf(store, String(refusal.id))).toEqual({ settled_by: "person", settled_at: store.clock.now, winner: "remote" });
    expect(await store.db.first("SELECT version FROM schema_info")).toEqual({ version: 5 });
    expect(await store.db.first("SELECT COUNT(*) AS n FROM folder")).toEqual({ n: 0 });
  });

  it("fails on an unknown id and leaves the store as it was", async () => {
    const store = await desktop();
    await putAll(store.db, [["document", rows.document(DOC, null, "Lease", 1000, "windows")]]);
    const before = await store.db.all("SELECT seq FROM change_log");
    const missing = rid("c0", 404);
    const failure = await settleConflict(store.db, missing, "local", { crypto: suite, now: store.nowFn }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SyncError);
    expect(failure).toMatchObject({ code: "not_found", message: `Sync conflict not found: ${missing}` });
    expect(await store.db.all("SELECT seq FROM change_log")).toEqual(before);
  });

  it("trashes a restored folder with everything live below it, in one trash group, even when parents loop", async () => {
    const store = await desktop();
    const [top, sub, loop] = [rid("f", 1), rid("f", 2), rid("f", 3)];
    await putAll(store.db, [
      ["folder", rows.folder(top, "Archive", 1000, "windows", { deleted_at: 1500, updated_at: 1500 })],
      ["folder", rows.folder(sub, "2025", 1000, "windows", { parent_id: top })],
      ["folder", rows.folder(loop, "Loop", 1000, "windows", { parent_id: sub })],
      ["document", rows.document(rid("d", 2), sub, "Old", 1000, "windows")],
      ["document", rows.document(rid("d", 3), top, "Gone", 1000, "windows", { deleted_at: 1200 })],
    ]);
    // The sub-folder's parent link closes a loop through its own child.
    await store.db.run("UPDATE folder SET parent_id = ? WHERE id = ?", [loop, top]);
    const phone = new ChangeMaker(PHONE);
    await importDeltaBatch(store.db, batchOf(PHONE, [phone.insert("document", rows.document(DOC, top, "New", 2000, PHONE))]), {
      crypto: suite,
      now: store.nowFn,
    });
    const restored = (await listOpenConflicts(store.db)).find((c) => c.case_code === "C-5" && c.row_id === top)!;

    store.clock.now = 9000;
    await settleConflict(store.db, String(restored.id), "trash", { crypto: suite, now: store.nowFn });
    for (const [table, id] of [
      ["folder", top],
      ["folder", sub],
      ["folder", loop],
      ["document", DOC],
      ["document", rid("d", 2)],
    ]) {
      expect({ id, row: await row(store.db, table, id) }).toMatchObject({ id, row: { deleted_at: 9000, updated_by_device: DESKTOP } });
    }
    expect((await row(store.db, "document", rid("d", 3)))?.deleted_at).toBe(1200);
    const entries = await store.db.all(
      "SELECT record_type, record_id, trash_group_id FROM trash_entry WHERE restored_at IS NULL ORDER BY record_type, record_id",
    );
    expect(entries.map((entry) => [entry.record_type, entry.record_id])).toEqual([
      ["document", DOC],
      ["document", rid("d", 2)],
      ["folder", top],
      ["folder", sub],
      ["folder", loop],
    ]);
    expect(new Set(entries.map((entry) => entry.trash_group_id)).size).toBe(1);
    expect(await conflictOf(store, String(restored.id))).toEqual({ settled_by: "person", settled_at: 9000, winner: "local" });
  });

  it("keeps both for any other choice and lists open conflicts by detection time", async () => {
    const store = await desktop();
    await putAll(store.db, [["folder", rows.folder(rid("f", 2), "Tax", 1000, "windows")]]);
    const phone = new ChangeMaker(PHONE);
    await importDeltaBatch(store.db, batchOf(PHONE, [phone.insert("folder", rows.folder(rid("f", 1), "tax", 2000, PHONE))]), {
      crypto: suite,
      now: store.nowFn,
    });
    store.clock.now += 1;
    await putAll(store.db, [["folder", rows.folder(rid("f", 4), "Deeds", 1000, "windows")]]);
    await importDeltaBatch(store.db, batchOf(PHONE, [phone.insert("folder", rows.folder(rid("f", 3), "deeds", 2000, PHONE))]), {
      crypto: suite,
      now: store.nowFn,
    });
    const listed = await listOpenConflicts(store.db);
    expect(listed.map((c) => c.row_id)).toEqual([`${rid("f", 1)}|${rid("f", 2)}`, `${rid("f", 3)}|${rid("f", 4)}`]);

    await settleConflict(store.db, String(listed[0].id), "keep_both", { crypto: suite, now: store.nowFn });
    expect(await conflictOf(store, String(listed[0].id))).toMatchObject({ settled_by: "person", winner: "both" });
    expect(await store.db.first("SELECT COUNT(*) AS n FROM folder WHERE deleted_at IS NULL")).toEqual({ n: 4 });
    expect((await listOpenConflicts(store.db)).map((c) => c.id)).toEqual([listed[1].id]);
  });
});

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { DbHandle } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { FixtureRows, T0, rid } from "../../store/testing/record_rows";
import { parseChangeset, type SyncChange } from "./change_codec";
import { appendLocalChange, captureLocalChanges, nextChangeSeq } from "./change_capture";
import { ShadowStore, readShadowMeta } from "./shadow_store";
import { deterministicId, utf8Decode } from "../crypto/sync_codecs";

const DEVICE = "0190a1b2-c3d4-7e5f-8a6b-00000000de5c";
const SV = currentSchemaVersion;

let store: OpenStore;
let db: DbHandle;
let rows: FixtureRows;
let time: number;

beforeEach(async () => {
  store = await openStoreAtVersion(currentSchemaVersion);
  db = store.db;
  rows = new FixtureRows(db);
  time = T0 + 1_000_000;
  await db.run(
    "INSERT INTO this_device (device_id, device_name, platform, cert_fingerprint, created_at) VALUES (?, 'Desk', 'windows', NULL, ?)",
    [DEVICE, T0],
  );
});

afterEach(async () => {
  await store?.harness.close();
});

/** One capture as its callers run it: in a transaction with a shadow of its own. */
async function capture(): Promise<SyncChange[]> {
  const before = await db.first("SELECT COALESCE(MAX(seq), 0) AS seq FROM change_log");
  await db.tx(() => captureLocalChanges(db, new ShadowStore(db), DEVICE, SV, time));
  return loggedSince(Number(before!.seq));
}

async function loggedSince(seq: number): Promise<SyncChange[]> {
  const logged = await db.all("SELECT * FROM change_log WHERE seq > ? ORDER BY seq", [seq]);
  return logged.flatMap((row) =>
    parseChangeset(row.changeset as Uint8Array, row.origin_device_id as string, row.origin_seq as number, row.schema_version as number),
  );
}

async function smallRegister(): Promise<void> {
  await rows.location("loc-room", { level: 1, name: "Room A" });
  await rows.folder("fold-top", { name: "Tax", location: "loc-room" });
  await rows.folder("fold-sub", { name: "2026", parent: "fold-top", updated: T0 + 5, device: "windows" });
  await rows.document("doc-1", { title: "Receipt", folder: "fold-sub" });
}

describe("the first capture", () => {
  it("emits one insert per row in registry order, numbered on from the device's counter, then nothing", async () => {
    await smallRegister();
    await db.run("UPDATE this_device SET next_change_seq = 4");
    const changes = await capture();
    expect(changes.map((change) => [change.t, change.id, change.op, change.s])).toEqual([
      ["location", rid("loc-room"), "I", 4],
      ["folder", rid("fold-top"), "I", 5],
      ["folder", rid("fold-sub"), "I", 6],
      ["document", rid("doc-1"), "I", 7],
    ]);
    const sub = changes[2];
    expect(sub).toMatchObject({ o: DEVICE, sv: SV, at: T0 + 5, fc: [T0 + 5, "windows"] });
    expect(sub.row).toMatchObject({ id: rid("fold-sub"), name: "2026", parent_id: rid("fold-top"), updated_by_device: "windows" });

    const log = await db.all("SELECT * FROM change_log ORDER BY seq");
    for (const entry of log) {
      const text = utf8Decode(entry.changeset as Uint8Array);
      expect(JSON.parse(text)).toHaveLength(1);
      expect(entry.byte_size).toBe((entry.changeset as Uint8Array).length);
      expect(entry).toMatchObject({ origin_device_id: DEVICE, schema_version: SV, recorded_at: time, received_from_device_id: null });
    }
    expect(log.map((entry) => entry.tables_touched)).toEqual(["location", "folder", "folder", "document"]);
    expect(await db.first("SELECT next_change_seq FROM this_device")).toEqual({ next_change_seq: 8 });
    expect(await readShadowMeta(db)).toEqual({ lastProcessedLogSeq: 4 });

    expect(await capture()).toEqual([]);
  });

  it("gives an empty stamp the capture's time and this device", async () => {
    await rows.tag("tag-1", "Urgent", { device: "" });
    const [change] = await capture();
    expect(change.fc).toEqual([T0, DEVICE]);
  });
});

describe("later captures", () => {
  beforeEach(async () => {
    await smallRegister();
    await capture();
  });

  it("turns an edit of one column into an update of that column alone, clocked by the row's stamp", async () => {
    await db.run("UPDATE folder SET name = 'Taxes', updated_at = ?, updated_by_device = 'windows' WHERE id = ?", [
      T0 + 99,
      rid("fold-top"),
    ]);
    const changes = await capture();
    expect(changes).toHaveLength(1);
    expect(changes[0]).toMatchObject({ t: "folder", id: rid("fold-top"), op: "U", at: T0 + 99, fc: [T0 + 99, "windows"], s: 5 });
    expect(changes[0].cols).toEqual({ name: ["Tax", "Taxes"] });
  });

  it("turns a change of updated_at alone into an update with no columns", async () => {
    await db.run("UPDATE document SET updated_at = ? WHERE id = ?", [T0 + 7, rid("doc-1")]);
    const changes = await capture();
    expect(changes).toEqual([expect.objectContaining({ op: "U", cols: {}, at: T0 + 7, fc: [T0 + 7, "fixture"] })]);
  });

  it("treats a soft deletion as an update of deleted_at", async () => {
    await db.run("UPDATE document SET deleted_at = ?, updated_at = ? WHERE id = ?", [T0 + 8, T0 + 8, rid("doc-1")]);
    const changes = await capture();
    expect(changes.map((change) => [change.op, change.cols])).toEqual([["U", { deleted_at: [null, T0 + 8] }]]);
  });

  it("turns a row that vanished into a delete with its last snapshot and one tombstone, and a vanished tombstone into a delete alone", async () => {
    await db.run("DELETE FROM document WHERE id = ?", [rid("doc-1")]);
    const changes = await capture();
    const tombstoneId = deterministicId("tombstone", "document", rid("doc-1"));
    expect(changes.map((change) => [change.t, change.op, change.id])).toEqual([
      ["document", "D", rid("doc-1")],
      ["sync_tombstone", "I", tombstoneId],
    ]);
    expect(changes[0]).toMatchObject({ at: time, row: { title: "Receipt", folder_id: rid("fold-sub") } });
    expect(changes[0].fc).toBeUndefined();
    expect(changes[1]).toMatchObject({ at: time, fc: [time, DEVICE] });
    expect(await db.first("SELECT * FROM sync_tombstone")).toEqual({
      id: tombstoneId,
      table_name: "document",
      row_id: rid("doc-1"),
      purged_at: time,
      purged_on_device: DEVICE,
      created_at: time,
      updated_at: time,
      deleted_at: null,
      updated_by_device: DEVICE,
    });
    expect(await capture()).toEqual([]);

    await db.run("DELETE FROM sync_tombstone");
    const again = await capture();
    expect(again.map((change) => [change.t, change.op])).toEqual([["sync_tombstone", "D"]]);
    expect(await db.all("SELECT * FROM sync_tombstone")).toEqual([]);
  });

  it("leaves no second tombstone when one for the row exists already", async () => {
    await rows.tag("tag-2", "Old");
    await capture();
    await db.run("DELETE FROM tag WHERE id = ?", [rid("tag-2")]);
    await db.run("INSERT INTO sync_tombstone VALUES ('tomb-from-the-phone.................', 'tag', ?, 1, 'phone', 1, 1, NULL, 'phone')", [
      rid("tag-2"),
    ]);
    const changes = await capture();
    expect(changes.map((change) => [change.t, change.op, change.id])).toEqual([
      ["tag", "D", rid("tag-2")],
      ["sync_tombstone", "I", "tomb-from-the-phone................."],
    ]);
  });

  it("never reuses a number when the stored counter lags behind the log", async () => {
    await db.run("UPDATE this_device SET next_change_seq = 2");
    await rows.tag("tag-3", "New");
    const [change] = await capture();
    expect(change.s).toBe(5);
    expect(await nextChangeSeq(db, DEVICE)).toBe(6);
    expect(await db.first("SELECT next_change_seq FROM this_device")).toEqual({ next_change_seq: 7 });
  });

  it("folds this device's own logged changes into the shadow instead of capturing them again", async () => {
    await db.run("UPDATE folder SET name = 'Ruled', updated_at = ?, updated_by_device = ? WHERE id = ?", [
      T0 + 50,
      DEVICE,
      rid("fold-top"),
    ]);
    await appendLocalChange(db, DEVICE, SV, T0 + 50, {
      t: "folder",
      id: rid("fold-top"),
      op: "U",
      at: T0 + 50,
      cols: { name: ["Tax", "Ruled"] },
      fc: [T0 + 50, DEVICE],
    });
    expect(await capture()).toEqual([]);
    const shadow = new ShadowStore(db);
    expect(await shadow.getClock("folder", rid("fold-top"), "name")).toEqual([T0 + 50, DEVICE]);
    expect(await shadow.getClock("folder", rid("fold-top"), "parent_id")).toEqual([T0, "fixture"]);
  });

  it("leaves log, tombstones and shadow as they were when a logged changeset cannot be read", async () => {
    await db.run("DELETE FROM document WHERE id = ?", [rid("doc-1")]);
    await db.run(
      "INSERT INTO change_log (origin_device_id, origin_seq, changeset, tables_touched, byte_size, schema_version, recorded_at) VALUES (?, 99, 'not json', 'folder', 8, 5, 1)",
      [DEVICE],
    );
    const shadowBefore = await db.all("SELECT * FROM setting ORDER BY key");
    const logBefore = await db.all("SELECT seq FROM change_log");
    await expect(db.tx(() => captureLocalChanges(db, new ShadowStore(db), DEVICE, SV, time))).rejects.toThrow(SyntaxError);
    expect(await db.all("SELECT * FROM setting ORDER BY key")).toEqual(shadowBefore);
    expect(await db.all("SELECT seq FROM change_log")).toEqual(logBefore);
    expect(await db.all("SELECT * FROM sync_tombstone")).toEqual([]);
  });
});

describe("the shadow store", () => {
  it('answers a live row\'s own stamp for a row it has never seen, and [0, ""] without one', async () => {
    const shadow = new ShadowStore(db);
    expect(await shadow.getClock("folder", "x", "name", { id: "x", updated_at: 12, updated_by_device: "phone" })).toEqual([12, "phone"]);
    expect(await shadow.getClock("folder", "x", "name")).toEqual([0, ""]);
  });

  it("keeps existing clocks when a snapshot is stored, and writes only changed tables at flush", async () => {
    const shadow = new ShadowStore(db);
    await shadow.setClock("tag", "t1", "name", [5, "a"]);
    await shadow.setRowSnapshot("tag", { id: "t1", name: "N", deleted_at: null, updated_at: 9, updated_by_device: "b" });
    await shadow.setRowSnapshot("no_such_table", { id: "z" });
    await shadow.flush(77);
    const saved = await db.all("SELECT key, value, updated_at FROM setting WHERE key LIKE 'sync.shadow.%'");
    expect(saved.map((row) => row.key)).toEqual(["sync.shadow.table.tag"]);
    expect(JSON.parse(saved[0].value as string)).toEqual({
      t1: {
        row: { id: "t1", name: "N", deleted_at: null, updated_at: 9, updated_by_device: "b" },
        clocks: { name: [5, "a"], deleted_at: [9, "b"] },
      },
    });
    expect(saved[0].updated_at).toBe(77);

    const reread = new ShadowStore(db);
    await reread.removeRow("tag", "t1");
    await reread.removeRow("tag", "never-there");
    await reread.flush(78);
    expect(await reread.table("tag")).toEqual({});
    expect(await db.first("SELECT value FROM setting WHERE key = 'sync.shadow.table.tag'")).toEqual({ value: "{}" });
  });

  it("holds a row id that names an object member as a plain key", async () => {
    const shadow = new ShadowStore(db);
    await shadow.setRowSnapshot("tag", { id: "__proto__", name: "odd", updated_at: 1, updated_by_device: "x" });
    await shadow.setClock("tag", "constructor", "name", [2, "y"]);
    await shadow.flush(1);
    const table = await new ShadowStore(db).table("tag");
    expect(Object.keys(table).sort()).toEqual(["__proto__", "constructor"]);
    expect(table["__proto__"].row.name).toBe("odd");
    expect(({} as Record<string, unknown>).name).toBeUndefined();
  });
});

import { afterEach, describe, expect, it } from "vitest";

import type { Row } from "../../store/db_handle";
import { seededRandomBytes } from "../../foundation/random_bytes";
import { DocumentRepository } from "../../store/document_repository";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { ShellActions } from "../../session/shell_actions";
import { RecordedEffects, SHELL_CLOCK } from "../../session/testing/shell_fixture";
import { SchemaTooNewError } from "../../store/schema_migrator";
import { encodeChange, type SyncChange, type SyncRow } from "../capture/change_codec";
import { buildDeltaBatch } from "../capture/export_batch";
import { importDeltaBatch } from "./merge_engine";
import { readSettingJson } from "../sync_settings";
import { utf8Encode } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";
import {
  ChangeMaker,
  DESKTOP,
  PHONE,
  batchOf,
  storeKeeper,
  put,
  putAll,
  recordingDb,
  rid,
  row,
  rows,
  suite,
  syncedContent,
  type TestStore,
} from "../testing/merge_stores";

const stores = storeKeeper();
const desktop = () => stores.open();

afterEach(() => stores.closeAll());

function importInto(store: TestStore, changes: SyncChange[], options: { openCases?: string[] } = {}) {
  return importDeltaBatch(store.db, batchOf(PHONE, changes), { crypto: suite, now: store.nowFn, ...options });
}

async function searchFts(store: TestStore): Promise<Row[]> {
  return store.db.all("SELECT document_id FROM search_fts ORDER BY rowid");
}

async function conflictRows(store: TestStore): Promise<Row[]> {
  return store.db.all("SELECT * FROM sync_conflict ORDER BY detected_at, rowid");
}

async function shadowClock(store: TestStore, table: string, id: string, column: string): Promise<unknown> {
  const shadow = (await readSettingJson(store.db, `sync.shadow.table.${table}`)) as Record<string, { clocks: Record<string, unknown> }>;
  return shadow[id]?.clocks[column];
}

const DOC = rid("d", 1);
const FOLDER = rid("f", 1);

describe("the column merge of a title edited on the phone", () => {
  // The local row holds `local` stamped `localStamp`; the phone changes the title from `old` to `sent`.
  // prettier-ignore
  const cases: {
    name: string;
    local: string;
    localStamp: [number, string];
    old: string;
    sent: string;
    clock: [number, string];
    title: string;
    conflict: string | null;
  }[] = [
    { name: "a later concurrent edit wins and is recorded", local: "Local", localStamp: [1000, "windows"], old: "Base", sent: "Phone", clock: [2000, PHONE], title: "Phone", conflict: "remote" },
    { name: "an earlier concurrent edit loses and is recorded", local: "Local", localStamp: [3000, "windows"], old: "Base", sent: "Phone", clock: [2000, PHONE], title: "Local", conflict: "local" },
    { name: "on equal times the device id that sorts later wins", local: "Local", localStamp: [2000, DESKTOP], old: "Base", sent: "Phone", clock: [2000, PHONE], title: "Phone", conflict: "remote" },
    { name: "on equal clocks the greater value text wins (remote)", local: "Alpha", localStamp: [2000, PHONE], old: "Base", sent: "Zeta", clock: [2000, PHONE], title: "Zeta", conflict: "remote" },
    { name: "on equal clocks the greater value text wins (local)", local: "Zeta", localStamp: [2000, PHONE], old: "Base", sent: "Alpha", clock: [2000, PHONE], title: "Zeta", conflict: "local" },
    { name: "a one-sided edit with an equal clock applies without a conflict", local: "Base", localStamp: [2000, PHONE], old: "Base", sent: "New", clock: [2000, PHONE], title: "New", conflict: null },
    { name: "a one-sided edit with a later clock applies without a conflict", local: "Base", localStamp: [1000, "windows"], old: "Base", sent: "New", clock: [2000, PHONE], title: "New", conflict: null },
    { name: "a one-sided edit older than the column is ignored", local: "Base", localStamp: [3000, "windows"], old: "Base", sent: "New", clock: [2000, PHONE], title: "Base", conflict: null },
  ];

  it.each(cases)("$name", async (example) => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, example.local, example.localStamp[0], example.localStamp[1]));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.update("document", DOC, { title: [example.old, example.sent] }, example.clock)]);

    const stored = await row(store.db, "document", DOC);
    expect(stored?.title).toBe(example.title);
    const conflicts = await conflictRows(store);
    if (example.conflict === null) {
      expect(conflicts).toEqual([]);
      expect(result.conflicts).toEqual([]);
      return;
    }
    const winnerValue = example.conflict === "remote" ? example.sent : example.local;
    const loserValue = example.conflict === "remote" ? example.local : example.sent;
    expect(conflicts).toHaveLength(1);
    expect(conflicts[0]).toMatchObject({
      case_code: "C-2",
      table_name: "document",
      row_id: DOC,
      column_name: "title",
      winner: example.conflict,
      settled_by: "rule",
      local_value: `s:${example.local}`,
      remote_value: `s:${example.sent}`,
      local_updated_at: example.localStamp[0],
      remote_updated_at: example.clock[0],
      remote_device_id: PHONE,
    });
    expect(result.conflicts[0].message).toBe(
      'Column "title" changed concurrently on two devices; deterministic LWW selected the later value and recorded the displaced value.',
    );
    const lost = await store.db.first("SELECT * FROM activity_log WHERE action = 'sync_conflict_lost_value'");
    expect(lost?.summary).toBe('Column "title" concurrent edit resolved by LWW');
    expect(JSON.parse(String(lost?.detail_json))).toMatchObject({
      table: "document",
      column: "title",
      lost_value: `s:${loserValue}`,
      kept_value: `s:${winnerValue}`,
    });
    expect(result.runId).toBe((await store.db.first("SELECT id FROM sync_run WHERE outcome = 'conflicts'"))?.id);
  });

  it("merges a coupled group as one value: latitude alone moves longitude's clock too", async () => {
    const store = await desktop();
    const place = rid("1c", 1);
    await put(store.db, "location", rows.location(place, "Cabinet", 1000, "windows", { latitude: 1, longitude: 2 }));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.update("location", place, { latitude: [1, 5] }, [2000, PHONE])]);
    expect(result.conflicts).toEqual([]);
    expect(await row(store.db, "location", place)).toMatchObject({ latitude: 5, longitude: 2 });
    expect(await shadowClock(store, "location", place, "longitude")).toEqual([2000, PHONE]);
    expect(await shadowClock(store, "location", place, "latitude")).toEqual([2000, PHONE]);
  });

  it("records one conflict on a coupled group's first column when both sides moved it", async () => {
    const store = await desktop();
    const place = rid("1c", 1);
    await put(store.db, "location", rows.location(place, "Cabinet", 1000, "windows", { latitude: 3, longitude: 4 }));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.update("location", place, { latitude: [1, 5], longitude: [2, 6] }, [2000, PHONE])]);
    expect(result.conflicts.map((c) => [c.caseCode, c.columnName, c.winner])).toEqual([["C-2", "latitude", "remote"]]);
    expect(await row(store.db, "location", place)).toMatchObject({ latitude: 5, longitude: 6 });
  });

  it("keeps a vault entry's losing sealed value in its history and stores no values in the conflict", async () => {
    const store = await desktop();
    const entry = rid("7a", 1);
    const mine = { payload: new Uint8Array([1, 1, 1]), nonce: new Uint8Array(12).fill(9) };
    await put(store.db, "vault_entry", rows.vault(entry, "Bank", mine.payload, mine.nonce, 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [
      phone.update(
        "vault_entry",
        entry,
        { sealed_payload: [new Uint8Array([0]), new Uint8Array([2, 2])], seal_nonce: [new Uint8Array(12), new Uint8Array(12).fill(5)] },
        [2000, PHONE],
      ),
    ]);
    expect(result.conflicts).toHaveLength(1);
    expect(result.conflicts[0]).toMatchObject({
      caseCode: "C-9",
      columnName: "sealed_payload",
      winner: "remote",
      localValue: null,
      remoteValue: null,
    });
    expect(result.conflicts[0].message).toBe(
      'Vault entry "Bank" changed on both devices; the later sealed value wins and the earlier sealed value is preserved in vault_entry_history.',
    );
    expect((await row(store.db, "vault_entry", entry))?.sealed_payload).toEqual(new Uint8Array([2, 2]));
    const history = await store.db.all("SELECT * FROM vault_entry_history");
    expect(history).toHaveLength(1);
    expect(history[0]).toMatchObject({ vault_entry_id: entry, reason: "sync_conflict", replaced_device_id: "windows", key_version: 1 });
    expect(history[0].sealed_payload).toEqual(mine.payload);
    expect(history[0].seal_nonce).toEqual(mine.nonce);
    const stored = await store.db.first("SELECT local_value, remote_value FROM sync_conflict");
    expect(stored).toEqual({ local_value: null, remote_value: null });
  });

  it("records C-10 when both devices set a document's current version", async () => {
    const store = await desktop();
    const file = rid("5f", 1);
    const versions = [rid("0e", 0), rid("0e", 1), rid("0e", 2)];
    await putAll(store.db, [
      ["stored_file", rows.storedFile(file, "a".repeat(64), 500, "windows")],
      ["document", rows.document(DOC, null, "Lease", 1000, "windows", { current_version_id: versions[1] })],
      ...versions.map((id, n): [string, SyncRow] => [
        "document_version",
        rows.version(id, DOC, file, 500, "windows", { version_no: n + 1 }),
      ]),
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [
      phone.update("document", DOC, { current_version_id: [versions[0], versions[2]] }, [2000, PHONE]),
    ]);
    expect(result.conflicts.map((c) => [c.caseCode, c.winner, c.message])).toEqual([
      [
        "C-10",
        "remote",
        "Both devices created a new document version; both versions and paper files are preserved, and the later version is set as current.",
      ],
    ]);
    expect((await row(store.db, "document", DOC))?.current_version_id).toBe(versions[2]);
  });

  it("leaves a case named in openCases open for a person", async () => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, "Local", 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.update("document", DOC, { title: ["Base", "Phone"] }, [2000, PHONE])], {
      openCases: ["C-2"],
    });
    expect(result.conflicts[0]).toMatchObject({ caseCode: "C-2", settledBy: "open", needsPerson: true });
    expect(await store.db.first("SELECT settled_at FROM sync_conflict")).toEqual({ settled_at: null });
  });

  it("treats an insert of a row that exists here as concurrent edits of the columns that differ", async () => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, "Mine", 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.insert("document", rows.document(DOC, null, "Theirs", 2000, PHONE, { filed_at: 1000 }))]);
    expect(result.conflicts.map((c) => [c.caseCode, c.columnName, c.winner])).toEqual([["C-2", "title", "remote"]]);
    expect(await row(store.db, "document", DOC)).toMatchObject({ title: "Theirs", updated_at: 2000, updated_by_device: PHONE });
  });
});

describe("edits that meet a trash", () => {
  // prettier-ignore
  const trashedCases = [
    { name: "an edit of a trashed row is applied and reported as C-3", column: "title", from: "Lease", to: "Lease 2", code: "C-3", message: "Edited on one device while trashed on the other: edit is preserved and restoring brings back the edited record." },
    { name: "a move of a trashed row is applied and reported as C-4", column: "folder_id", from: rid("f", 1), to: rid("f", 2), code: "C-4", message: "Moved on one device while trashed on the other: stays in trash and restores into the moved folder." },
  ];

  it.each(trashedCases)("$name", async (example) => {
    const store = await desktop();
    await putAll(store.db, [
      ["folder", rows.folder(rid("f", 1), "One", 500, "windows")],
      ["folder", rows.folder(rid("f", 2), "Two", 500, "windows")],
      ["document", rows.document(DOC, rid("f", 1), "Lease", 1000, "windows", { deleted_at: 1000 })],
    ]);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [
      phone.update("document", DOC, { [example.column]: [example.from, example.to] }, [2000, PHONE]),
    ]);
    expect(result.conflicts.map((c) => [c.caseCode, c.columnName, c.winner, c.settledBy, c.message])).toEqual([
      [example.code, example.column, "both", "rule", example.message],
    ]);
    expect(await row(store.db, "document", DOC)).toMatchObject({ [example.column]: example.to, deleted_at: 1000 });
  });

  // prettier-ignore
  const trashCases = [
    { name: "a trash of a row edited here is applied and reported as C-3", table: "tag", code: "C-3", column: "name", message: "Trashed on one device while edited on the other: edit is preserved and restoring brings back the edited record." },
    { name: "a trash of a row moved here is applied and reported as C-4", table: "document", code: "C-4", column: "folder_id", message: "Trashed on one device while moved on the other: stays in trash and restores into the moved folder." },
  ];

  it.each(trashCases)("$name", async (example) => {
    const store = await desktop();
    const id = example.table === "tag" ? rid("7", 1) : DOC;
    // Written by this device's sync engine after the row was made, so every column counts as edited here.
    const edited = example.table === "tag" ? rows.tag(id, "urgent", 1000, DESKTOP) : rows.document(id, null, "Lease", 1000, DESKTOP);
    await put(store.db, example.table, { ...edited, created_at: 500 });
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.update(example.table, id, { deleted_at: [null, 3000] }, [3000, PHONE])]);
    expect(result.conflicts.map((c) => [c.caseCode, c.columnName, c.winner, c.message])).toEqual([
      [example.code, example.column, "both", example.message],
    ]);
    expect((await row(store.db, example.table, id))?.deleted_at).toBe(3000);
  });
});

describe("which changes are skipped, held and retried", () => {
  it("skips a batch it has already logged and a change that came from this device", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const changes = [phone.insert("folder", rows.folder(FOLDER, "Tax", 1500, PHONE))];
    const first = await importInto(store, changes);
    expect(first).toMatchObject({ received: 1, applied: 1, skipped: 0 });

    const mine = new ChangeMaker(DESKTOP).insert("folder", rows.folder(rid("f", 9), "Echo", 1500, DESKTOP));
    const second = await importInto(store, [...changes, mine]);
    expect(second).toMatchObject({ received: 2, applied: 0, skipped: 2, pending: 0 });
    expect(await row(store.db, "folder", rid("f", 9))).toBeNull();
    expect(await store.db.first("SELECT COUNT(*) AS n FROM change_log WHERE received_from_device_id IS NOT NULL")).toEqual({ n: 1 });
  });

  it("refuses to change an immutable column and holds the change", async () => {
    const store = await desktop();
    const file = rid("5f", 1);
    await put(store.db, "stored_file", rows.storedFile(file, "a".repeat(64), 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [
      phone.update("stored_file", file, { sha256: ["a".repeat(64), "b".repeat(64)] }, [2000, PHONE]),
    ]);
    expect(result.pendingItems).toEqual([
      { tableName: "stored_file", rowId: file, reason: "constraint", error: "Immutable column stored_file.sha256 cannot change" },
    ]);
    expect(result.applied).toBe(0);
    expect((await row(store.db, "stored_file", file))?.sha256).toBe("a".repeat(64));
    expect(result.conflicts.map((c) => [c.caseCode, c.message])).toEqual([
      ["C-11", `Held pending change on stored_file:${file} (constraint: Immutable column stored_file.sha256 cannot change).`],
    ]);
  });

  it("holds an update of a row not here yet and applies it in a later import once the row came", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const insert = phone.insert("folder", rows.folder(FOLDER, "Tax", 1500, PHONE));
    const update = phone.update("folder", FOLDER, { name: ["Tax", "Taxes"] }, [1600, PHONE]);

    const first = await importInto(store, [update]);
    expect(first.pendingItems).toEqual([{ tableName: "folder", rowId: FOLDER, reason: "not_found", error: null }]);
    expect(first.conflicts.map((c) => c.caseCode)).toEqual(["C-11"]);
    expect(await store.db.first("SELECT COUNT(*) AS n FROM activity_log WHERE action = 'sync_change_held'")).toEqual({ n: 1 });

    store.clock.now += 1000;
    const second = await importInto(store, [insert]);
    expect(second).toMatchObject({ pending: 0, applied: 2, conflicts: [] });
    expect((await row(store.db, "folder", FOLDER))?.name).toBe("Taxes");
    expect(await store.db.first("SELECT tries, settled_at FROM sync_pending")).toEqual({ tries: 3, settled_at: store.clock.now });
  });

  it("sets a reference to a version that arrives later in the same batch", async () => {
    const store = await desktop();
    const file = rid("5f", 1);
    const version = rid("0e", 1);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [
      phone.insert("document", rows.document(DOC, null, "Lease", 1500, PHONE, { current_version_id: version })),
      phone.insert("stored_file", rows.storedFile(file, "c".repeat(64), 1500, PHONE)),
      phone.insert("document_version", rows.version(version, DOC, file, 1500, PHONE)),
    ]);
    expect(result).toMatchObject({ applied: 3, pending: 0 });
    expect((await row(store.db, "document", DOC))?.current_version_id).toBe(version);
  });

  it("removes a document again and holds it when the version it names never comes", async () => {
    const store = await desktop();
    const version = rid("0e", 1);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [
      phone.insert("document", rows.document(DOC, null, "Lease", 1500, PHONE, { current_version_id: version })),
    ]);
    expect(result.applied).toBe(0);
    expect(result.pendingItems).toEqual([
      {
        tableName: "document",
        rowId: DOC,
        reason: "foreign_key",
        error: `Missing target document_version:${version} for current_version_id`,
      },
    ]);
    expect(await row(store.db, "document", DOC)).toBeNull();
    expect(await store.db.first("SELECT COUNT(*) AS n FROM search_fts WHERE document_id = ?", [DOC])).toEqual({ n: 0 });
  });
  it("holds a document once when both of its late references are missing", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const [version, other] = [rid("0e", 1), rid("d", 9)];
    const document = rows.document(DOC, null, "Lease", 1500, PHONE, { current_version_id: version, merged_into_id: other });
    const result = await importInto(store, [phone.insert("document", document)]);
    expect(result).toMatchObject({ applied: 0, pending: 1 });
    expect(result.pendingItems[0].error).toBe(`Missing target document_version:${version} for current_version_id`);
    expect(await store.db.first("SELECT COUNT(*) AS n FROM sync_pending")).toEqual({ n: 1 });
  });

  it("holds what hangs on a document removed again, so the batch commits and comes again without failing", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const [version, note, moved, tag] = [rid("0e", 1), rid("70", 1), rid("e", 1), rid("7a", 1)];
    await put(store.db, "event", rows.event(moved, null, "event", 1000, "windows"));
    const late = [
      phone.insert("document", rows.document(DOC, null, "Lease", 1500, PHONE, { current_version_id: version })),
      phone.insert("document_note", rows.note(note, DOC, "Call back", 1500, PHONE)),
      phone.update("event", moved, { document_id: [null, DOC] }, [1500, PHONE]),
      phone.insert("tag", rows.tag(tag, "Lease", 1500, PHONE)),
    ];

    for (const attempt of [1, 2]) {
      const result = await importInto(store, late);
      expect(result.applied, `attempt ${attempt}`).toBe(attempt === 1 ? 1 : 0);
      expect(result.pendingItems.map((item) => [item.tableName, item.rowId, item.reason])).toEqual([
        ["document", DOC, "foreign_key"],
        ["document_note", note, "foreign_key"],
        ["event", moved, "foreign_key"],
      ]);
      expect(result.pendingItems[0].error).toBe(`Missing target document_version:${version} for current_version_id`);
    }
    expect(await row(store.db, "document", DOC)).toBeNull();
    expect(await row(store.db, "document_note", note)).toBeNull();
    expect((await row(store.db, "event", moved))?.document_id).toBeNull();
    expect((await row(store.db, "tag", tag))?.name).toBe("Lease");
    expect(await store.db.first("SELECT COUNT(*) AS n FROM sync_pending")).toEqual({ n: 3 });
    expect(await store.db.first("SELECT COUNT(*) AS n FROM change_log WHERE origin_device_id = ?", [PHONE])).toEqual({ n: 4 });
  });
});

describe("a batch applied a few statements at a time", () => {
  it("writes the good rows of an insert that fails and holds the bad one with its own error", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const [bad, note] = [rid("d", 2), rid("70", 1)];
    const result = await importInto(store, [
      phone.insert("folder", rows.folder(FOLDER, "Tax", 1500, PHONE)),
      phone.insert("document", rows.document(DOC, FOLDER, "Lease", 1500, PHONE)),
      phone.insert("document", rows.document(bad, FOLDER, "   ", 1500, PHONE)),
      phone.insert("document", rows.document(rid("d", 3), FOLDER, "Invoice", 1500, PHONE)),
      phone.insert("document_note", rows.note(note, bad, "Call back", 1500, PHONE)),
    ]);
    expect(result.applied).toBe(3);
    expect(result.pendingItems).toEqual([
      { tableName: "document", rowId: bad, reason: "constraint", error: expect.stringContaining("CHECK constraint failed") as unknown },
      { tableName: "document_note", rowId: note, reason: "foreign_key", error: null },
    ]);
    expect((await store.db.all("SELECT id FROM document ORDER BY id")).map((r) => r.id)).toEqual([DOC, rid("d", 3)]);
    expect((await searchFts(store)).map((r) => r.document_id).sort()).toEqual([DOC, rid("d", 3)]);
  });

  it("crosses to the store a few times per batch, not per change", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const changes: SyncChange[] = [phone.insert("folder", rows.folder(FOLDER, "Tax", 1500, PHONE))];
    for (let n = 1; n <= 150; n += 1) {
      changes.push(phone.insert("document", rows.document(rid("d", n), FOLDER, `Paper ${n}`, 1500, PHONE)));
      changes.push(phone.insert("document_note", rows.note(rid("70", n), rid("d", n), `Note ${n}`, 1500, PHONE)));
    }
    for (let n = 1; n <= 20; n += 1)
      changes.push(phone.update("document", rid("d", n), { title: [`Paper ${n}`, `Deed ${n}`] }, [1600, PHONE]));
    const seen: string[] = [];
    const result = await importDeltaBatch(recordingDb(store.db, seen), batchOf(PHONE, changes), { crypto: suite, now: store.nowFn });
    expect(result).toMatchObject({ applied: changes.length, pending: 0 });
    expect((await row(store.db, "document", rid("d", 20)))?.title).toBe("Deed 20");
    // The store's fixed work of an import (capture, shadow, run) plus one statement per edit.
    expect(seen.length).toBeLessThan(changes.length / 2);
  });
});

describe("the change log", () => {
  it("keeps each group's changes as the UTF-8 bytes of their JSON, with their byte count", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const changes = [
      phone.insert("folder", rows.folder(FOLDER, 'Pajak № 5 🔑 \u0000 "kutip"', 1500, PHONE)),
      phone.insert("document", rows.document(DOC, FOLDER, "Sewa é", 1500, PHONE)),
    ];
    await importInto(store, changes);
    const logged = await store.db.all("SELECT typeof(changeset) AS kind, changeset, byte_size FROM change_log ORDER BY seq");
    expect(logged).toHaveLength(2);
    for (const [index, change] of changes.entries()) {
      const bytes = utf8Encode(JSON.stringify([encodeChange(change)]));
      expect(logged[index]).toEqual({ kind: "blob", changeset: bytes, byte_size: bytes.length });
    }
  });
});

describe("purges", () => {
  async function filedFolder(store: TestStore) {
    const ids = {
      folder: FOLDER,
      sub: rid("f", 2),
      doc: DOC,
      subDoc: rid("d", 2),
      file: rid("5f", 1),
      version: rid("0e", 1),
      text: rid("7e", 1),
      note: rid("70", 1),
      expiry: rid("e", 1),
      meeting: rid("e", 2),
    };
    await putAll(store.db, [
      ["folder", rows.folder(ids.folder, "Tax", 500, "windows")],
      ["folder", rows.folder(ids.sub, "2026", 500, "windows", { parent_id: ids.folder })],
      ["stored_file", rows.storedFile(ids.file, "d".repeat(64), 500, "windows")],
      ["document", rows.document(ids.doc, ids.folder, "Lease", 500, "windows", { current_version_id: ids.version })],
      ["document", rows.document(ids.subDoc, ids.sub, "Receipt", 500, "windows")],
      ["document_version", rows.version(ids.version, ids.doc, ids.file, 500, "windows")],
      ["document_text", rows.text(ids.text, ids.doc, ids.version, 1, "page", 500, "windows")],
      ["document_note", rows.note(ids.note, ids.doc, "note", 500, "windows")],
      ["event", rows.event(ids.expiry, ids.doc, "expiry", 500, "windows")],
      ["event", rows.event(ids.meeting, ids.doc, "event", 500, "windows")],
    ]);
    return ids;
  }

  it("purging a folder takes its documents, versions, texts, notes, sub-folders and expiry events along", async () => {
    const store = await desktop();
    const ids = await filedFolder(store);
    const snapshot = await row(store.db, "folder", ids.folder);
    const phone = new ChangeMaker(PHONE);
    const result = await importInto(store, [phone.purge("folder", ids.folder, 3000, snapshot as SyncRow)]);
    expect(result.conflicts).toEqual([]);
    for (const [table, id] of [
      ["folder", ids.folder],
      ["folder", ids.sub],
      ["document", ids.doc],
      ["document", ids.subDoc],
      ["document_version", ids.version],
      ["document_text", ids.text],
      ["document_note", ids.note],
      ["event", ids.expiry],
    ]) {
      expect({ table, found: await row(store.db, table, id) }).toEqual({ table, found: null });
    }
    expect(await row(store.db, "event", ids.meeting)).toMatchObject({ document_id: null });
    expect(await row(store.db, "stored_file", ids.file)).not.toBeNull();
    expect(result.reindexedDocumentIds.sort()).toEqual([ids.doc, ids.subDoc].sort());
  });

  it("a purge that meets an edit here wins and reports the dropped edit", async () => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, "Edited here", 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const lastKnown = rows.document(DOC, null, "Lease", 900, "windows");
    const result = await importInto(store, [phone.purge("document", DOC, 3000, lastKnown)]);
    expect(await row(store.db, "document", DOC)).toBeNull();
    expect(result.conflicts.map((c) => [c.caseCode, c.winner, c.columnName, c.message])).toEqual([
      ["C-8", "remote", null, "Record was permanently deleted on one device and edited on the other; permanent delete wins."],
    ]);
    const dropped = await store.db.first("SELECT summary, detail_json FROM activity_log WHERE action = 'sync_edit_dropped'");
    expect(dropped?.summary).toBe("Concurrent edit dropped because record was permanently deleted");
    expect(JSON.parse(String(dropped?.detail_json))).toEqual({ table: "document", row_id: DOC, purged_on_device: PHONE });
  });

  it("a tombstone purges its row, and a later edit of that row is dropped as C-8", async () => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, "Lease", 1000, "windows"));
    const phone = new ChangeMaker(PHONE);
    const tombstone = {
      id: rid("70b", 1),
      table_name: "document",
      row_id: DOC,
      purged_at: 3000,
      purged_on_device: PHONE,
      created_at: 3000,
      updated_at: 3000,
      deleted_at: null,
      updated_by_device: PHONE,
    };
    await importInto(store, [phone.insert("sync_tombstone", tombstone)]);
    expect(await row(store.db, "document", DOC)).toBeNull();

    const late = await importInto(store, [phone.update("document", DOC, { title: ["Lease", "Late"] }, [4000, PHONE])]);
    expect(late.conflicts.map((c) => [c.caseCode, c.remoteUpdatedAt, c.remoteDeviceId])).toEqual([["C-8", 3000, PHONE]]);
    expect(late.pending).toBe(0);
    expect(await row(store.db, "document", DOC)).toBeNull();
  });
});

describe("a peer's newer schema", () => {
  it("is refused with one refused run and one open C-12, and nothing of the batch is applied", async () => {
    const store = await desktop();
    const phone = new ChangeMaker(PHONE);
    const change = { ...phone.insert("folder", rows.folder(FOLDER, "Tax", 1500, PHONE)), sv: 6 };
    const failure = await importDeltaBatch(store.db, batchOf(PHONE, [change], 1900, 5), { crypto: suite, now: store.nowFn }).catch(
      (e: unknown) => e,
    );
    expect(failure).toBeInstanceOf(SchemaTooNewError);
    expect(failure).toMatchObject({ found: 6, known: 5, message: "database schema 6 is newer than this app (5)" });

    expect(await store.db.all("SELECT peer_device_id, outcome, message, started_at, ended_at FROM sync_run")).toEqual([
      {
        peer_device_id: PHONE,
        outcome: "refused_schema",
        message: "Peer schema version 6 is newer than local app schema version 5. Update this app before syncing.",
        started_at: store.clock.now,
        ended_at: store.clock.now,
      },
    ]);
    expect(await conflictRows(store)).toMatchObject([
      {
        case_code: "C-12",
        table_name: "schema_info",
        row_id: "version",
        column_name: "version",
        local_value: "5",
        remote_value: "6",
        local_device_id: DESKTOP,
        remote_device_id: PHONE,
        remote_updated_at: 1900,
        settled_by: "open",
        winner: null,
        settled_at: null,
      },
    ]);
    expect(await row(store.db, "folder", FOLDER)).toBeNull();
    expect(await store.db.first("SELECT COUNT(*) AS n FROM change_log")).toEqual({ n: 0 });
  });
});

describe("an import that fails part-way", () => {
  const failurePoints = [
    { name: "while rebuilding search rows", at: (sql: string) => sql.startsWith("INSERT INTO search_fts ") },
    { name: "while flushing the shadow", at: (sql: string) => sql.startsWith("INSERT OR REPLACE INTO setting") && seenApply },
    { name: "while finishing the run", at: (sql: string) => sql.startsWith("UPDATE sync_run SET ended_at") },
  ];
  let seenApply = false;

  it.each(failurePoints)("leaves the store as it was when it fails $name", async (point) => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, "Local", 1000, "windows"));
    const watched = ["document", "folder", "activity_log", "sync_tombstone"];
    // One import first, so the shadow and log hold something that the failed import must not move.
    await importInto(store, []);
    const before = {
      rows: await syncedContent(store.db, watched),
      local: await store.db.all("SELECT * FROM change_log ORDER BY seq"),
      runs: await store.db.all("SELECT * FROM sync_run ORDER BY id"),
      settings: await store.db.all("SELECT key, value FROM setting ORDER BY key"),
      search: await store.db.all("SELECT document_id, title FROM search_fts ORDER BY rowid"),
    };

    seenApply = false;
    const seen: string[] = [];
    const failing = recordingDb(store.db, seen, (sql) => {
      if (sql.startsWith("SAVEPOINT")) seenApply = true;
      return point.at(sql);
    });
    const phone = new ChangeMaker(PHONE);
    const changes = [
      phone.update("document", DOC, { title: ["Base", "Phone"] }, [2000, PHONE]),
      phone.insert("folder", rows.folder(FOLDER, "Tax", 2000, PHONE)),
      phone.insert("document", rows.document(rid("d", 2), FOLDER, "Receipt", 2000, PHONE)),
    ];
    await expect(importDeltaBatch(failing, batchOf(PHONE, changes), { crypto: suite, now: store.nowFn })).rejects.toThrow(
      /injected failure/,
    );

    expect({
      rows: await syncedContent(store.db, watched),
      local: await store.db.all("SELECT * FROM change_log ORDER BY seq"),
      runs: await store.db.all("SELECT * FROM sync_run ORDER BY id"),
      settings: await store.db.all("SELECT key, value FROM setting ORDER BY key"),
      search: await store.db.all("SELECT document_id, title FROM search_fts ORDER BY rowid"),
    }).toEqual(before);
    expect(await conflictRows(store)).toEqual([]);
  });
});

describe("hostile changes", () => {
  const evil = "folder; DROP TABLE document; --";
  // `retried`: what the held copy gives when it is read back for the retries.
  const hostile: { name: string; change: (phone: ChangeMaker) => SyncChange; error: string; retried?: string }[] = [
    {
      name: "an unknown table",
      change: (p) => p.insert(evil, rows.folder(FOLDER, "x", 1500, PHONE)),
      error: `Unknown synced table: ${evil}`,
    },
    {
      name: "an unknown column in an insert",
      change: (p) => p.insert("folder", { ...rows.folder(FOLDER, "x", 1500, PHONE), [evil]: 1 }),
      error: `Unknown column folder.${evil}`,
    },
    {
      name: "an unknown column in an update",
      change: (p) => p.update("document", DOC, { [evil]: [null, "x"] }, [2000, PHONE]),
      error: `Unknown column document.${evil}`,
    },
    {
      name: "a value that is an object",
      change: (p) => p.update("document", DOC, { title: ["Local", { $x: evil } as never] }, [2000, PHONE]),
      error: "Invalid value for document.title",
      retried: "Malformed sync change: a column value is neither null, a number, a text nor bytes",
    },
    {
      name: "a value that is a boolean",
      change: (p) => p.insert("folder", { ...rows.folder(FOLDER, "x", 1500, PHONE), sort_order: true as never }),
      error: "Invalid value for folder.sort_order",
      retried: "Malformed sync change: a column value is neither null, a number, a text nor bytes",
    },
    {
      name: "a clock that is not one",
      change: (p) => ({ ...p.update("document", DOC, { title: ["Local", "x"] }, [2000, PHONE]), fc: ["soon", evil] as never }),
      error: `Invalid field clock for document:${DOC}`,
      retried: "Malformed sync change: fc is not a [time, device] clock",
    },
  ];

  it.each(hostile)("$name is held as a failed change and never reaches SQL", async ({ change, error, retried }) => {
    const store = await desktop();
    await put(store.db, "document", rows.document(DOC, null, "Local", 1000, "windows"));
    const seen: string[] = [];
    const phone = new ChangeMaker(PHONE);
    const sent = change(phone);
    const result = await importDeltaBatch(recordingDb(store.db, seen), batchOf(PHONE, [sent]), { crypto: suite, now: store.nowFn });
    expect(result.pendingItems).toEqual([{ tableName: sent.t, rowId: sent.id, reason: "constraint", error: retried ?? error }]);
    expect(seen.filter((sql) => sql.includes("DROP") || sql.includes(evil))).toEqual([]);
    expect(await row(store.db, "document", DOC)).toMatchObject({ title: "Local" });
    expect(await row(store.db, "folder", FOLDER)).toBeNull();
  });

  // Right JSON kind, wrong meaning: stored as sent, such a value would make every listing throw.
  const unreadable: { name: string; change: (phone: ChangeMaker) => SyncChange; error: string }[] = [
    {
      name: "filed_at 9e15",
      change: (p) => p.insert("document", rows.document(rid("d", 7), FOLDER, "Far", 1500, PHONE, { filed_at: 9e15 })),
      error: "Not a time in milliseconds for document.filed_at",
    },
    {
      name: 'created_at "yesterday"',
      change: (p) => p.insert("document", rows.document(rid("d", 7), FOLDER, "Soon", 1500, PHONE, { created_at: "yesterday" })),
      error: "Not a time in milliseconds for document.created_at",
    },
    {
      name: "an edit to filed_at 1.5",
      change: (p) => p.update("document", DOC, { filed_at: [1000, 1.5] }, [2000, PHONE]),
      error: "Not a time in milliseconds for document.filed_at",
    },
    {
      name: "a page count in words",
      change: (p) => p.update("document", DOC, { page_count: [1, "many"] }, [2000, PHONE]),
      error: "Not an integer for document.page_count",
    },
    {
      name: "a latitude in words",
      change: (p) => p.insert("location", rows.location(rid("10", 1), "Room", 1500, PHONE, { latitude: "north", longitude: 1 })),
      error: "Not a number for location.latitude",
    },
    {
      name: "a clock past the Date range",
      change: (p) => p.update("document", DOC, { title: ["Local", "x"] }, [9e15, PHONE]),
      error: `Invalid change time for document:${DOC}`,
    },
    {
      name: "a field clock past the Date range",
      change: (p) => ({ ...p.update("document", DOC, { title: ["Local", "x"] }, [2000, PHONE]), fc: [-9e15, PHONE] }),
      error: `Invalid field clock for document:${DOC}`,
    },
  ];

  it.each(unreadable)("$name is held with the column named, and the listings still list", async ({ change, error }) => {
    const store = await desktop();
    await putAll(store.db, [
      ["folder", rows.folder(FOLDER, "Tax", 1000, "windows")],
      ["document", rows.document(DOC, FOLDER, "Local", 1000, "windows")],
    ]);
    const sent = change(new ChangeMaker(PHONE));
    const result = await importInto(store, [sent]);
    expect(result).toMatchObject({ applied: 0, pendingItems: [{ tableName: sent.t, rowId: sent.id, reason: "constraint", error }] });
    const repository = new DocumentRepository(store.db);
    expect((await repository.listFiles()).map((file) => [file.id, file.title])).toEqual([[DOC, "Local"]]);
    expect(await repository.getFile(DOC)).toMatchObject({ filedAt: new Date(1000).toISOString() });
  });

  it("a tombstone naming a table outside the registry purges nothing", async () => {
    const store = await desktop();
    const seen: string[] = [];
    const phone = new ChangeMaker(PHONE);
    const tombstone = {
      id: rid("70b", 1),
      table_name: "paired_device",
      row_id: PHONE,
      purged_at: 3000,
      purged_on_device: PHONE,
      created_at: 3000,
      updated_at: 3000,
      deleted_at: null,
      updated_by_device: PHONE,
    };
    const result = await importDeltaBatch(recordingDb(store.db, seen), batchOf(PHONE, [phone.insert("sync_tombstone", tombstone)]), {
      crypto: suite,
      now: store.nowFn,
    });
    expect(result.applied).toBe(1);
    expect(await store.db.first("SELECT COUNT(*) AS n FROM paired_device")).toEqual({ n: 1 });
    expect(seen.filter((sql) => sql.includes("paired_device") && !sql.startsWith("UPDATE paired_device SET last_seen_at"))).toEqual([
      expect.stringContaining("FROM paired_device WHERE device_id = ?"),
    ]);
  });

  it("a batch that is not one is refused before anything is written", async () => {
    const store = await desktop();
    const malformed = { ...batchOf(PHONE, []), changes: "all of them" as never };
    const failure = await importDeltaBatch(store.db, malformed, { crypto: suite, now: store.nowFn }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SyncError);
    expect(failure).toMatchObject({ code: "invalid_packet", message: "Invalid delta batch: changes is not a list" });
    expect(await store.db.first("SELECT COUNT(*) AS n FROM sync_run")).toEqual({ n: 0 });
  });

  it("a batch from a device that is not paired is refused", async () => {
    const store = await desktop();
    const stranger = rid("5", 99);
    const failure = await importDeltaBatch(store.db, batchOf(stranger, []), { crypto: suite, now: store.nowFn }).catch((e: unknown) => e);
    expect(failure).toMatchObject({ code: "unpaired_peer", message: `Peer device ${stranger} is not actively paired` });
    expect(await store.db.first("SELECT COUNT(*) AS n FROM sync_run")).toEqual({ n: 0 });
  });
});

describe("two stores syncing both ways", () => {
  const tables = ["location", "folder", "document", "tag", "tag_link", "favourite", "stored_file", "document_version", "sync_tombstone"];
  /** When the PC's window opened: the shell's counted stamps start here. */
  const opened = Date.parse(SHELL_CLOCK.now);
  const minutes = (n: number) => n * 60_000;

  async function exchange(from: TestStore, to: TestStore) {
    const batch = await buildDeltaBatch(from.db, to.deviceId, { crypto: suite, now: from.nowFn });
    return importDeltaBatch(to.db, batch, { crypto: suite, now: to.nowFn });
  }

  /** The shell's own write actions on the PC's store, with the real clock at `realNow`. */
  function shellOn(store: TestStore, realNow: () => number): ShellActions {
    const repo = new OverlayRepository(new DocumentRepository(store.db, "windows", seededRandomBytes(6)), createOverlayStore());
    return new ShellActions(repo, SHELL_CLOCK, new RecordedEffects(), seededRandomBytes(7), realNow);
  }

  it("keeps a PC move made twenty minutes after opening over an older phone move, on both sides", async () => {
    const pc = await desktop();
    const phone = await stores.open(PHONE, DESKTOP);
    const [other, third] = [rid("f", 2), rid("f", 3)];
    const before = opened - minutes(60 * 24);
    await putAll(pc.db, [
      ["folder", rows.folder(FOLDER, "Tax", before, "windows")],
      ["folder", rows.folder(other, "Rent", before, "windows")],
      ["folder", rows.folder(third, "Archive", before, "windows")],
      ["document", rows.document(DOC, FOLDER, "Lease", before, "windows")],
    ]);
    await exchange(pc, phone);

    // The phone moves the paper ten minutes after the PC's window opened; the PC, ten minutes later.
    await phone.db.run("UPDATE document SET folder_id = ?, updated_at = ?, updated_by_device = ? WHERE id = ?", [
      other,
      opened + minutes(10),
      PHONE,
      DOC,
    ]);
    expect((await shellOn(pc, () => opened + minutes(20)).moveDocuments([DOC], third)).done).toBe(true);
    pc.clock.now += 10_000;
    phone.clock.now += 10_000;

    const back = await exchange(phone, pc);
    expect(back.conflicts.map((c) => [c.caseCode, c.columnName, c.winner])).toEqual([["C-2", "folder_id", "local"]]);
    await exchange(pc, phone);
    expect(await row(pc.db, "document", DOC)).toMatchObject({ folder_id: third, updated_at: opened + minutes(20) });
    expect(await syncedContent(phone.db, tables)).toEqual(await syncedContent(pc.db, tables));
  });

  it("keeps the later of two openings of a paper, the PC's made on the screens, on both sides", async () => {
    const pc = await desktop();
    const phone = await stores.open(PHONE, DESKTOP);
    const before = opened - minutes(60 * 24);
    await putAll(pc.db, [
      ["folder", rows.folder(FOLDER, "Tax", before, "windows")],
      ["document", rows.document(DOC, FOLDER, "Lease", before, "windows")],
    ]);
    await exchange(pc, phone);

    // The phone opens the paper ten minutes after the PC's window opened; the PC, ten minutes later.
    const phoneOpen = opened + minutes(10);
    await phone.db.run("UPDATE document SET last_opened_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?", [
      phoneOpen,
      phoneOpen,
      PHONE,
      DOC,
    ]);
    await shellOn(pc, () => opened + minutes(20)).markOpened("file", DOC);
    pc.clock.now += 10_000;
    phone.clock.now += 10_000;

    const back = await exchange(phone, pc);
    expect(back.conflicts.map((c) => [c.caseCode, c.columnName, c.winner])).toEqual([["C-2", "last_opened_at", "local"]]);
    await exchange(pc, phone);
    expect(await row(pc.db, "document", DOC)).toMatchObject({ last_opened_at: opened + minutes(20) });
    expect(await syncedContent(phone.db, tables)).toEqual(await syncedContent(pc.db, tables));
  });

  // The phone purges the folder; what the PC's screens changed in it meanwhile is reported lost.
  // A paper or folder moved into it unseen by the phone stays where the phone holds it: the phone
  // drops the move for its purged target, and purging it here would part the two registers.
  const SUB = rid("f", 3);
  const PLACE = rid("c", 1);
  const purgedAfterEdit: {
    name: string;
    edit: (pc: TestStore, at: number) => Promise<unknown>;
    /** The phone had the PC's edit before it purged. */
    seenFirst?: boolean;
    phoneEdit?: (phone: TestStore, at: number) => Promise<unknown>;
    /** What the phone purges; the folder with its papers unless named. */
    phonePurge?: (phone: TestStore) => Promise<unknown>;
    lost: [string, string][];
    gone: [string, string][];
    kept: [string, string, Record<string, unknown>][];
  }[] = [
    {
      name: "a folder renamed on the screens",
      edit: (pc, at) =>
        pc.db.run("UPDATE folder SET name = 'Taxes 2026', updated_at = ?, updated_by_device = 'windows' WHERE id = ?", [at, FOLDER]),
      lost: [["folder", FOLDER]],
      gone: [["folder", FOLDER]],
      kept: [],
    },
    {
      name: "a paper the screens moved into the folder",
      edit: (pc, at) => shellOn(pc, () => at).moveDocuments([rid("d", 2)], FOLDER),
      lost: [["document", rid("d", 2)]],
      gone: [["folder", FOLDER]],
      kept: [["document", rid("d", 2), { folder_id: rid("f", 2) }]],
    },
    {
      name: "a paper moved into the folder, and earlier elsewhere on the phone",
      edit: (pc, at) => shellOn(pc, () => at).moveDocuments([rid("d", 2)], FOLDER),
      phoneEdit: (phone, at) =>
        phone.db.run("UPDATE document SET folder_id = ?, updated_at = ?, updated_by_device = ? WHERE id = ?", [
          SUB,
          at - minutes(3),
          PHONE,
          rid("d", 2),
        ]),
      lost: [["document", rid("d", 2)]],
      gone: [["folder", FOLDER]],
      kept: [["document", rid("d", 2), { folder_id: SUB }]],
    },
    {
      name: "a sub-folder with its paper moved into the folder",
      edit: (pc, at) =>
        pc.db.run("UPDATE folder SET parent_id = ?, updated_at = ?, updated_by_device = 'windows' WHERE id = ?", [FOLDER, at, SUB]),
      lost: [["folder", SUB]],
      gone: [["folder", FOLDER]],
      kept: [
        ["folder", SUB, { parent_id: null }],
        ["document", rid("d", 3), { folder_id: SUB }],
      ],
    },
    {
      name: "a paper placed on the screens at a place the phone purged",
      edit: (pc, at) =>
        pc.db.run("UPDATE document SET location_id = ?, updated_at = ?, updated_by_device = 'windows' WHERE id = ?", [
          PLACE,
          at,
          rid("d", 2),
        ]),
      phonePurge: (phone) => phone.db.run("DELETE FROM location WHERE id = ?", [PLACE]),
      lost: [["document", rid("d", 2)]],
      gone: [["location", PLACE]],
      kept: [
        ["document", rid("d", 2), { location_id: null }],
        ["folder", FOLDER, { name: "Tax" }],
      ],
    },
    {
      name: "a paper moved into the folder that the phone had before it purged",
      edit: (pc, at) => shellOn(pc, () => at).moveDocuments([rid("d", 2)], FOLDER),
      seenFirst: true,
      lost: [],
      gone: [
        ["folder", FOLDER],
        ["document", rid("d", 2)],
      ],
      kept: [],
    },
  ];

  it.each(purgedAfterEdit)(
    "a purge from the phone after $name ends alike on both",
    async ({ edit, seenFirst, phoneEdit, phonePurge, lost, gone, kept }) => {
      const pc = await desktop();
      const phone = await stores.open(PHONE, DESKTOP);
      const before = opened - minutes(60);
      await putAll(pc.db, [
        ["folder", rows.folder(FOLDER, "Tax", before, "windows")],
        ["folder", rows.folder(rid("f", 2), "Rent", before, "windows")],
        ["folder", rows.folder(SUB, "Receipts", before, "windows")],
        ["location", rows.location(PLACE, "Cabinet", before, "windows")],
        ["document", rows.document(DOC, FOLDER, "Lease", before, "windows")],
        ["document", rows.document(rid("d", 2), rid("f", 2), "Invoice", before, "windows")],
        ["document", rows.document(rid("d", 3), SUB, "Receipt", before, "windows")],
      ]);
      await exchange(pc, phone);

      await edit(pc, opened + minutes(5));
      if (seenFirst) await exchange(pc, phone);
      await phoneEdit?.(phone, opened + minutes(5));
      await phone.db.tx(async () => {
        if (phonePurge) return phonePurge(phone);
        await phone.db.run("DELETE FROM document WHERE folder_id = ?", [FOLDER]);
        await phone.db.run("DELETE FROM folder WHERE id = ?", [FOLDER]);
      });
      pc.clock.now += 10_000;
      phone.clock.now += 10_000;

      const back = await exchange(phone, pc);
      expect(back.conflicts.filter((c) => c.caseCode === "C-8").map((c) => [c.tableName, c.rowId, c.winner])).toEqual(
        lost.map(([table, id]) => [table, id, "remote"]),
      );
      expect(back.pending).toBe(0);
      const forth = await exchange(pc, phone);
      expect(forth.pending).toBe(0);

      const pcRows = await syncedContent(pc.db, tables);
      expect(await syncedContent(phone.db, tables)).toEqual(pcRows);
      for (const [table, id] of gone) expect(await row(pc.db, table, id)).toBeNull();
      for (const [table, id, values] of kept) expect(await row(pc.db, table, id)).toMatchObject(values);
      // What the PC logged about it is settled: the next round changes nothing on either side.
      const quiet = await exchange(phone, pc);
      expect(quiet.conflicts).toEqual([]);
      expect(await syncedContent(pc.db, tables)).toEqual(pcRows);
    },
  );

  it("converges after edits on both sides, including a concurrent edit and a purge", async () => {
    const pc = await desktop();
    const phone = await stores.open(PHONE, DESKTOP);
    const tag = rid("7", 1);
    await putAll(pc.db, [
      ["folder", rows.folder(FOLDER, "Tax", 1000, "windows")],
      ["document", rows.document(DOC, FOLDER, "Lease", 1000, "windows")],
      ["document", rows.document(rid("d", 2), FOLDER, "Invoice", 1000, "windows")],
      ["tag", rows.tag(tag, "urgent", 1000, "windows")],
      ["tag_link", rows.tagLink(rid("71", 1), tag, DOC, 1000, "windows")],
    ]);

    const first = await exchange(pc, phone);
    expect(first).toMatchObject({ applied: 5, pending: 0, conflicts: [] });
    expect(await syncedContent(phone.db, tables)).toEqual(await syncedContent(pc.db, tables));

    // The phone retitles the lease and files a new paper; the PC retitles it too, later, and
    // renames the folder; the phone purges the invoice.
    await phone.db.run("UPDATE document SET title = 'Lease (phone)', updated_at = 2000, updated_by_device = ? WHERE id = ?", [PHONE, DOC]);
    await put(phone.db, "document", rows.document(rid("d", 3), FOLDER, "Photo", 2000, PHONE));
    await phone.db.run("DELETE FROM document WHERE id = ?", [rid("d", 2)]);
    await pc.db.run("UPDATE document SET title = 'Lease (pc)', updated_at = 3000, updated_by_device = 'windows' WHERE id = ?", [DOC]);
    await pc.db.run("UPDATE folder SET name = 'Taxes', updated_at = 3000, updated_by_device = 'windows' WHERE id = ?", [FOLDER]);
    // And the PC's screens make a folder and file a paper into it through the shell's own actions.
    const shell = shellOn(pc, () => opened + minutes(20));
    expect((await shell.createFolder({ name: "Archive", folderType: "Ring Binder", place: null, parentId: null })).done).toBe(true);
    const archive = String((await pc.db.first("SELECT id FROM folder WHERE name = 'Archive'"))?.id);
    const { id: filed } = await shell.fileDocument({
      title: "Deed",
      folderId: archive,
      place: null,
      tags: [],
      markToSign: false,
      wantedBack: null,
      expiresOn: null,
      pageCount: 1,
      sourceKind: "desktop_upload",
    });
    pc.clock.now += 10_000;
    phone.clock.now += 10_000;

    const back = await exchange(phone, pc);
    expect(back.conflicts.map((c) => [c.caseCode, c.columnName, c.winner])).toEqual([["C-2", "title", "local"]]);
    // Each side meets the other's concurrent title once, and both keep the later one.
    const forth = await exchange(pc, phone);
    expect(forth.conflicts.map((c) => [c.caseCode, c.columnName, c.winner])).toEqual([["C-2", "title", "remote"]]);

    const pcRows = await syncedContent(pc.db, tables);
    expect(await syncedContent(phone.db, tables)).toEqual(pcRows);
    expect(pcRows.document.map((d) => [d.id, d.title])).toEqual([
      [filed, "Deed"],
      [DOC, "Lease (pc)"],
      [rid("d", 3), "Photo"],
    ]);
    expect(pcRows.folder.map((f) => [f.id, f.name])).toEqual([
      [archive, "Archive"],
      [FOLDER, "Taxes"],
    ]);
    expect(pcRows.document[0]).toMatchObject({ folder_id: archive, updated_at: opened + minutes(20), updated_by_device: "windows" });

    // Another round brings the phone's note of the same conflict, which both derived under one id.
    const quiet = await exchange(phone, pc);
    expect(quiet.conflicts).toEqual([]);
    expect(await syncedContent(pc.db, tables)).toEqual(pcRows);
    const notes = ["activity_log"];
    expect(await syncedContent(pc.db, notes)).toEqual(await syncedContent(phone.db, notes));
    expect((await syncedContent(pc.db, notes)).activity_log.map((entry) => entry.action)).toEqual(["sync_conflict_lost_value"]);
  });
});

describe("late references that arrive in a later batch", () => {
  const tables = ["document", "stored_file", "document_version", "document_note", "tag", "tag_link"];
  const [version, file, note, tag] = [rid("0e", 1), rid("5f", 1), rid("70", 1), rid("7a", 1)];

  // The phone files a paper with its version (and, for some cases, what hangs on the paper); its
  // changes reach the PC split in two batches, as two exchanges would carry them.
  const cases: { name: string; dependants: boolean; first: readonly string[] }[] = [
    { name: "document in batch 1, version in batch 2", dependants: false, first: ["document"] },
    { name: "version held for a missing file, file arrives later", dependants: false, first: ["document", "document_version"] },
    { name: "document with dependants, version later", dependants: true, first: ["document", "document_note", "tag", "tag_link"] },
    { name: "version and file first, document later", dependants: false, first: ["stored_file", "document_version"] },
  ];

  it.each(cases)("$name: every row arrives and nothing stays held", async ({ dependants, first }) => {
    const pc = await desktop();
    const phone = await stores.open(PHONE, DESKTOP);
    const filed: [string, SyncRow][] = [
      ["document", rows.document(DOC, null, "Lease", 1500, PHONE, { current_version_id: version })],
      ["stored_file", rows.storedFile(file, "c".repeat(64), 1500, PHONE)],
      ["document_version", rows.version(version, DOC, file, 1500, PHONE)],
    ];
    if (dependants) {
      filed.push(
        ["document_note", rows.note(note, DOC, "Call back", 1500, PHONE)],
        ["tag", rows.tag(tag, "lease", 1500, PHONE)],
        ["tag_link", rows.tagLink(rid("71", 1), tag, DOC, 1500, PHONE)],
      );
    }
    await putAll(phone.db, filed);
    const whole = await buildDeltaBatch(phone.db, pc.deviceId, { crypto: suite, now: phone.nowFn });
    const inFirst = (change: SyncChange) => first.includes(change.t);
    const send = (changes: SyncChange[]) => importDeltaBatch(pc.db, { ...whole, changes }, { crypto: suite, now: pc.nowFn });

    const early = await send(whole.changes.filter(inFirst));
    expect(early.pending).toBeGreaterThan(0);
    pc.clock.now += 1000;
    const late = await send(whole.changes.filter((change) => !inFirst(change)));
    expect(late).toMatchObject({ pending: 0, pendingItems: [] });
    expect(early.applied + late.applied).toBe(whole.changes.length);

    expect(await syncedContent(pc.db, tables)).toEqual(await syncedContent(phone.db, tables));
    expect((await row(pc.db, "document", DOC))?.current_version_id).toBe(version);
    expect(await pc.db.first("SELECT COUNT(*) AS n FROM sync_pending WHERE settled_at IS NULL")).toEqual({ n: 0 });
    expect(await pc.db.first("SELECT COUNT(*) AS n FROM search_fts WHERE document_id = ?", [DOC])).toEqual({ n: 1 });

    pc.clock.now += 1000;
    expect(await send([])).toMatchObject({ applied: 0, pending: 0 });
    expect(await send(whole.changes)).toMatchObject({ applied: 0, pending: 0, skipped: whole.changes.length });
  });
});

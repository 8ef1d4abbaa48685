// The engine writes the edits of a round together; this checks, on random batches against a store
// with local rows, that the stores come out row for row as when each edit is written in its own
// turn (the engine told there are no such tables), and as when the edits' statement fails and the
// round runs again.

import { afterEach, describe, expect, it } from "vitest";

import type { DbHandle, Row } from "../../store/db_handle";
import { toWireRow, type SyncChange, type SyncRow } from "../capture/change_codec";
import { syncTableRegistry, trackedColumns } from "../capture/synced_tables";
import { readSettingJson } from "../sync_settings";
import type { ImportResult } from "./import_types";
import { importDeltaBatch } from "./merge_engine";
import { ChangeMaker, PHONE, batchOf, putAll, recordingDb, rid, rows, storeKeeper, suite, type TestStore } from "../testing/merge_stores";

const stores = storeKeeper();
afterEach(() => stores.closeAll());

/** mulberry32: the same changes for the same seed. */
function randomOf(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, below: (n: number) => Math.floor(next() * n), pick: <T>(list: readonly T[]) => list[Math.floor(next() * list.length)] };
}

const LOCAL_FOLDERS = 4;
const LOCAL_DOCS = 30;

/** What both stores hold before the import: folders, papers, notes and a tag, edited here at various times. */
function localRows(): [string, SyncRow][] {
  const entries: [string, SyncRow][] = [];
  for (let n = 1; n <= LOCAL_FOLDERS; n += 1) entries.push(["folder", rows.folder(rid("f", n), `Local folder ${n}`, 1000 + n, "windows")]);
  for (let n = 1; n <= LOCAL_DOCS; n += 1) {
    const at = 1000 + (n % 7) * 500;
    entries.push(["document", rows.document(rid("d", n), rid("f", 1 + (n % LOCAL_FOLDERS)), `Local paper ${n}`, at, "windows")]);
    if (n % 3 === 0) entries.push(["document_note", rows.note(rid("70", n), rid("d", n), `Local note ${n}`, at, "windows")]);
  }
  entries.push(["tag", rows.tag(rid("7a", 1), "local-tag", 1000, "windows")]);
  return entries;
}

/**
 * A phone's batch: new folders, papers, notes, tags and links (some pointing at rows that come
 * later or never), and edits of titles, descriptions, moves, trashes and notes, old and new
 * clocks, concurrent or not, several to one row, some of rows that are not here.
 */
function randomBatch(seed: number, count: number, base: number): SyncChange[] {
  const random = randomOf(seed);
  const phone = new ChangeMaker(PHONE);
  const folders = Array.from({ length: LOCAL_FOLDERS }, (_, index) => rid("f", index + 1));
  const documents = Array.from({ length: LOCAL_DOCS }, (_, index) => rid("d", index + 1));
  const notes: string[] = [];
  const tags = [rid("7a", 1)];
  const titles = new Map<string, string>();
  const changes: SyncChange[] = [];
  let n = base;
  const clock = (): [number, string] => [random.pick([900, 1500, 2500, 4000, 9000]) + random.below(3), PHONE];
  while (changes.length < count) {
    n += 1;
    const at = 2000 + random.below(4000);
    const kind = random.below(16);
    if (kind === 0) {
      const id = rid("f", n);
      folders.push(id);
      changes.push(phone.insert("folder", rows.folder(id, `Phone folder ${n}`, at, PHONE)));
    } else if (kind <= 3) {
      const id = rid("d", n);
      documents.push(id);
      // Now and then into a folder that comes later in the batch or never.
      const folder = random.below(10) === 0 ? rid("f", n + 1 + random.below(3)) : random.pick(folders);
      titles.set(id, `Phone paper ${n}`);
      changes.push(phone.insert("document", rows.document(id, folder, `Phone paper ${n}`, at, PHONE)));
    } else if (kind === 4) {
      const id = rid("70", n);
      notes.push(id);
      changes.push(phone.insert("document_note", rows.note(id, random.pick(documents), `Phone note ${n}`, at, PHONE)));
    } else if (kind === 5) {
      const id = rid("7a", n);
      tags.push(id);
      changes.push(phone.insert("tag", rows.tag(id, `tag-${n}`, at, PHONE)));
    } else if (kind === 6) {
      changes.push(phone.insert("tag_link", rows.tagLink(rid("71", n), random.pick(tags), random.pick(documents), at, PHONE)));
    } else if (kind <= 10) {
      // A retitle: from the title the phone saw (so one-sided) or from another (concurrent).
      const id = random.pick(documents);
      const known = titles.get(id) ?? `Local paper ${Number.parseInt(id.slice(-12), 16)}`;
      const before = random.below(4) === 0 ? "Something else" : known;
      const title = `Title ${n}`;
      changes.push(phone.update("document", id, { title: [before, title] }, clock()));
      titles.set(id, title);
    } else if (kind === 11) {
      changes.push(phone.update("document", random.pick(documents), { description: [null, `About ${n}`] }, clock()));
    } else if (kind === 12) {
      const id = random.pick(documents);
      changes.push(phone.update("document", id, { folder_id: [null, random.pick(folders)] }, clock()));
    } else if (kind === 13) {
      changes.push(phone.update("document", random.pick(documents), { deleted_at: [null, at] }, clock()));
    } else if (kind === 14 && notes.length > 0) {
      changes.push(phone.update("document_note", random.pick(notes), { body: [null, `Body ${n}`] }, clock()));
    } else if (kind === 15) {
      // An edit of a row that is not here, and a folder's rename.
      if (random.below(2) === 0) changes.push(phone.update("document", rid("d", 900_000 + n), { title: ["x", "y"] }, clock()));
      else changes.push(phone.update("folder", random.pick(folders), { name: [null, `Renamed ${n}`] }, clock()));
    }
  }
  return changes;
}

/** Every table's rows in rowid order, with the run's and the conflicts' random ids named by their order. */
async function dump(db: DbHandle): Promise<string> {
  const tables = await db.all("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('this_device') ORDER BY name");
  const out: Record<string, Row[]> = {};
  for (const { name } of tables) {
    const quoted = `"${String(name).replaceAll('"', '""')}"`;
    try {
      out[String(name)] = await db.all(`SELECT rowid AS row_id, * FROM ${quoted} ORDER BY rowid`);
    } catch {
      out[String(name)] = await db.all(`SELECT * FROM ${quoted}`);
    }
  }
  out.setting = out.setting.filter((row) => row.key !== "sync.device_keypair.v1");
  let text = JSON.stringify(out);
  const ids = [
    ...(await db.all("SELECT id FROM sync_run ORDER BY started_at, rowid")),
    ...(await db.all("SELECT id FROM sync_conflict ORDER BY detected_at, rowid")),
  ];
  ids.forEach(({ id }, index) => (text = text.replaceAll(String(id), `random-id-${index}`)));
  return text;
}

function sameResult(result: ImportResult) {
  return {
    ...result,
    runId: null,
    conflicts: result.conflicts.map((conflict) => ({ ...conflict, id: null })),
  };
}

/** Answers the engine's question for tables whose edits may go together with none: each edit goes alone. */
function oneEditAtATime(db: DbHandle): DbHandle {
  return {
    ...db,
    exec: (sql) => db.exec(sql),
    run: (sql, params) => db.run(sql, params),
    first: (sql, params) => db.first(sql, params),
    all: async (sql, params) => (sql.includes("pragma_index_list") ? [] : db.all(sql, params)),
    tx: (work) => db.tx(work),
    exclusiveTx: (work) => db.exclusiveTx(work),
    whenIdle: () => db.whenIdle(),
  };
}

async function importBoth(seed: number): Promise<void> {
  const ways: { name: string; wrap: (store: TestStore, seen: string[]) => DbHandle }[] = [
    { name: "edits together", wrap: (store, seen) => recordingDb(store.db, seen) },
    { name: "each edit alone", wrap: (store) => oneEditAtATime(store.db) },
    {
      name: "edits' statement failing",
      wrap: (store, seen) => recordingDb(store.db, seen, (sql) => /^UPDATE \w+ SET .* FROM \(VALUES/.test(sql)),
    },
  ];
  const dumps: string[] = [];
  const results: unknown[] = [];
  let together = 0;
  for (const way of ways) {
    const store = await stores.open();
    await putAll(store.db, localRows());
    const seen: string[] = [];
    const db = way.wrap(store, seen);
    const outcome: unknown[] = [];
    // The second batch brings some of what the first one's held changes wait for.
    for (const [index, changes] of [randomBatch(seed, 260, 0), randomBatch(seed + 1, 140, 500)].entries()) {
      store.clock.now = 5_000_000 + index * 1000;
      outcome.push(sameResult(await importDeltaBatch(db, batchOf(PHONE, changes, 3_000_000 + index), { crypto: suite, now: store.nowFn })));
    }
    if (way.name === "edits together") together = seen.filter((sql) => sql.includes("FROM (VALUES")).length;
    results.push(outcome);
    dumps.push(await dump(store.db));
  }
  expect(together).toBeGreaterThan(0);
  expect(JSON.parse(dumps[1])).toEqual(JSON.parse(dumps[0]));
  expect(results[1]).toEqual(results[0]);
  expect(results[2]).toEqual(results[0]);
  expect(JSON.parse(dumps[1])).toEqual(JSON.parse(dumps[0]));
  expect(JSON.parse(dumps[2])).toEqual(JSON.parse(dumps[0]));
}

describe("edits written together", () => {
  it.each([1, 2, 3, 4])(
    "leave the store as each edit alone does (random batches, seed %i)",
    async (seed) => {
      await importBoth(seed);
    },
    60_000,
  );
});

describe("the shadow after an import", () => {
  it("holds every stored row as read, its columns in the table's order, with a clock for each tracked column", async () => {
    const store = await stores.open();
    await putAll(store.db, localRows());
    for (const [index, changes] of [randomBatch(7, 260, 0), randomBatch(8, 140, 500)].entries()) {
      store.clock.now = 5_000_000 + index * 1000;
      await importDeltaBatch(store.db, batchOf(PHONE, changes, 3_000_000 + index), { crypto: suite, now: store.nowFn });
    }
    let checked = 0;
    for (const table of ["folder", "document", "document_note", "tag", "tag_link"]) {
      const entry = syncTableRegistry.entry(table)!;
      const shadow = (await readSettingJson(store.db, `sync.shadow.table.${table}`)) as Record<string, { row: object; clocks: object }>;
      const stored = await store.db.all(`SELECT * FROM ${table} ORDER BY rowid`);
      expect(Object.keys(shadow).sort()).toEqual(stored.map((row) => String(row.id)).sort());
      for (const row of stored) {
        const kept = shadow[String(row.id)];
        expect(Object.keys(kept.row)).toEqual(Object.keys(row));
        expect(kept.row).toEqual(toWireRow(row));
        expect(Object.keys(kept.clocks)).toEqual(expect.arrayContaining(trackedColumns(entry)));
        checked += 1;
      }
    }
    expect(checked).toBeGreaterThan(100);
  }, 60_000);
});

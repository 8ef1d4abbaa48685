import { afterEach, describe, expect, it } from "vitest";

import { DEMO_CLOCK } from "../foundation/demo_clock";
import { generateDemoData } from "../foundation/demo_data";
import type { DbHandle } from "./db_handle";
import { openDocumentStore } from "./document_store";
import { openIpcDatabase } from "./ipc_database";
import { SchemaMigrator, schemaMigrations } from "./schema_migrator";
import { indexDocument, searchDocuments } from "./search_index";
import { tokenizeQuery } from "./search_query";
import { startHarness, type Harness, type HarnessOptions } from "./testing/harness_invoke";
import { CountingHandle, FixtureRows, rid, T0 } from "./testing/record_rows";

const DEMO_PAPERS = generateDemoData(DEMO_CLOCK).files.length;

const open: Harness[] = [];

async function newStore(options: HarnessOptions = {}): Promise<{ harness: Harness; db: DbHandle }> {
  const harness = startHarness(options);
  open.push(harness);
  const { db } = await openIpcDatabase(harness.invoke);
  return { harness, db };
}

afterEach(async () => {
  // Second processes share the first one's folder: close them first, remove the folder last.
  while (open.length > 0) await open.pop()?.close();
});

async function count(db: DbHandle, sql: string): Promise<number> {
  return Number((await db.first(sql))?.n);
}

const papers = (db: DbHandle) => count(db, "SELECT count(*) AS n FROM document");
const wordRows = (db: DbHandle) => count(db, "SELECT count(*) AS n FROM search_fts");
const REBUILD_BATCH = "DELETE FROM search_fts; DELETE FROM search_fts_tri;";
const WRITES = /^\s*(INSERT|UPDATE|DELETE|REPLACE|CREATE TABLE(?! IF NOT EXISTS schema_info)|DROP|ALTER)/i;

// Fails the statement the predicate picks, passing everything else on.
function failingOn(db: DbHandle, fails: (sql: string) => boolean): DbHandle {
  const check = <T>(sql: string, call: () => Promise<T>): Promise<T> => (fails(sql) ? Promise.reject("disk I/O error") : call());
  return {
    exec: (sql) => check(sql, () => db.exec(sql)),
    run: (sql, params) => check(sql, () => db.run(sql, params)),
    all: (sql, params) => check(sql, () => db.all(sql, params)),
    first: (sql, params) => check(sql, () => db.first(sql, params)),
    tx: (work) => db.tx(work),
    exclusiveTx: (work) => db.exclusiveTx(work),
    whenIdle: () => db.whenIdle(),
  };
}

// A store at an old version holding two filed papers and, for the older word table, their rows.
async function oldStoreWithPapers(db: DbHandle, version: number): Promise<void> {
  await new SchemaMigrator(db, schemaMigrations.slice(0, version)).run();
  const rows = new FixtureRows(db);
  await db.tx(async () => {
    await rows.folder("arsip", { name: "Arsip" });
    await rows.document("sewa", { title: "Perjanjian Sewa", description: "Biaya dibayarkan tiap bulan", folder: "arsip" });
    await rows.document("nota", { title: "Nota Bensin", folder: "arsip" });
  });
}

describe("openDocumentStore", () => {
  it("migrates a new store, seeds the demonstration papers and finds each by a word of its title", async () => {
    const { db } = await newStore();
    const opened = await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    expect(opened.migration).toEqual({ from: 0, to: 5, ran: 5 });
    expect(opened.seeded).toBe(true);
    expect(opened.repository.device).toBe("windows");
    expect(DEMO_PAPERS).toBe(415);
    expect(await papers(db)).toBe(415);
    expect(await wordRows(db)).toBe(415);
    expect(await count(db, "SELECT count(*) AS n FROM search_fts_tri")).toBe(415);
    expect(await db.first("SELECT version FROM schema_info")).toEqual({ version: 5 });
    expect(await opened.repository.getSyncState()).toEqual(generateDemoData(DEMO_CLOCK).sync);
    expect(await count(db, "SELECT count(*) AS n FROM document WHERE updated_by_device <> 'seed'")).toBe(0);
    expect(await count(db, "SELECT count(*) AS n FROM location WHERE updated_by_device <> 'seed'")).toBe(0);

    // The rarest word of each title, so common words do not crowd the paper out of its results.
    const titles = (await db.all("SELECT id, title FROM document")).map((row) => ({ id: row.id as string, title: row.title as string }));
    const wordsOf = (title: string) => [...new Set(tokenizeQuery(title, false).map((token) => token.word.toLowerCase()))];
    const frequency = new Map<string, number>();
    for (const { title } of titles) for (const word of wordsOf(title)) frequency.set(word, (frequency.get(word) ?? 0) + 1);
    const missed: string[] = [];
    for (const { id, title } of titles) {
      const word = wordsOf(title).sort((a, b) => (frequency.get(a) ?? 0) - (frequency.get(b) ?? 0))[0];
      const result = await searchDocuments(opened.repository, `${word} `, "en", DEMO_PAPERS);
      if (result.matchedBy !== "words" || !result.desktop.some((hit) => hit.id === id)) missed.push(`${title} (${word})`);
    }
    expect(missed).toEqual([]);
  }, 120_000);

  it("reopening changes nothing, and a second new store gets the same identifiers", async () => {
    const { db } = await newStore();
    await openDocumentStore(db, DEMO_CLOCK);
    const snapshot = () =>
      Promise.all([
        db.all("SELECT id, updated_at FROM location ORDER BY rowid"),
        db.all("SELECT id, target_id FROM favourite ORDER BY rowid"),
        db.all("SELECT id, updated_at FROM document ORDER BY rowid"),
        db.all("SELECT rowid, stems FROM search_fts ORDER BY rowid"),
      ]);
    const before = await snapshot();

    const counting = new CountingHandle(db);
    const again = await openDocumentStore(counting, DEMO_CLOCK);
    expect(again.migration).toEqual({ from: 5, to: 5, ran: 0 });
    expect(again.seeded).toBe(false);
    expect(counting.statements.filter((sql) => WRITES.test(sql))).toEqual([]);
    expect(await snapshot()).toEqual(before);

    const other = await newStore();
    await openDocumentStore(other.db, DEMO_CLOCK);
    const [locations, favourites] = before;
    expect(favourites.length).toBeGreaterThan(0);
    expect(await other.db.all("SELECT id, updated_at FROM location ORDER BY rowid")).toEqual(locations);
    expect(await other.db.all("SELECT id, target_id FROM favourite ORDER BY rowid")).toEqual(favourites);
  }, 60_000);

  it("does not seed a store whose only folder is deleted", async () => {
    const { db } = await newStore();
    await new SchemaMigrator(db, schemaMigrations).run();
    await new FixtureRows(db).folder("gone", { name: "Dihapus", deleted: T0 });
    const opened = await openDocumentStore(db, DEMO_CLOCK);
    expect(opened.seeded).toBe(false);
    expect(await papers(db)).toBe(0);
  });

  it("keeps an empty store empty when seeding is off", async () => {
    const { db } = await newStore();
    const opened = await openDocumentStore(db, DEMO_CLOCK, { seed: false });
    expect(opened).toMatchObject({ seeded: false, migration: { from: 0, to: 5, ran: 5 } });
    expect(await papers(db)).toBe(0);
    expect(await opened.repository.getSyncState()).toEqual({ pairedWith: null, status: "not-paired", lastSyncedAt: null });
    expect(opened.repository.device).toBe("this-device");
  });

  it("rebuilds both search tables after an upgrade from version 3", async () => {
    const { db } = await newStore();
    await oldStoreWithPapers(db, 3);
    const opened = await openDocumentStore(db, DEMO_CLOCK);
    expect(opened).toMatchObject({ seeded: false, migration: { from: 3, to: 5, ran: 2 } });
    expect(await wordRows(db)).toBe(2);
    const byStem = await searchDocuments(opened.repository, "pembayaran ", "en");
    expect(byStem).toMatchObject({ matchedBy: "words", desktop: [{ id: rid("sewa"), folderName: "Arsip" }] });
    expect((await searchDocuments(opened.repository, "ensi", "en")).matchedBy).toBe("partial");
  });

  it("does not rebuild a store at version 4 whose word index has rows", async () => {
    const { db } = await newStore();
    await oldStoreWithPapers(db, 4);
    await db.tx(() => indexDocument(db, rid("sewa")));
    const counting = new CountingHandle(db);
    await openDocumentStore(counting, DEMO_CLOCK);
    expect(counting.statements).not.toContain(REBUILD_BATCH);
    expect((await searchDocuments(db, "bensin ", "en")).matchedBy).toBe("none");
  });

  it("seeds an empty store at version 2 without a rebuild", async () => {
    const { db } = await newStore();
    await new SchemaMigrator(db, schemaMigrations.slice(0, 2)).run();
    const counting = new CountingHandle(db);
    const opened = await openDocumentStore(counting, DEMO_CLOCK);
    expect(opened).toMatchObject({ seeded: true, migration: { from: 2, to: 5, ran: 3 } });
    expect(counting.statements).not.toContain(REBUILD_BATCH);
    expect(await wordRows(db)).toBe(415);
  }, 60_000);

  it("rebuilds a store whose word index is empty while live papers exist", async () => {
    const { db } = await newStore();
    await openDocumentStore(db, DEMO_CLOCK);
    await db.exec("DELETE FROM search_fts");
    const opened = await openDocumentStore(db, DEMO_CLOCK);
    expect(opened.migration.ran).toBe(0);
    expect(await wordRows(db)).toBe(415);
    expect((await searchDocuments(opened.repository, "faktur ", "en")).matchedBy).toBe("words");
  }, 60_000);

  it("does not rebuild an empty word index when every paper is deleted", async () => {
    const { db } = await newStore();
    await oldStoreWithPapers(db, 5);
    await db.run("UPDATE document SET deleted_at = ?", [T0]);
    const counting = new CountingHandle(db);
    await openDocumentStore(counting, DEMO_CLOCK);
    expect(counting.statements).not.toContain(REBUILD_BATCH);
  });

  it("a rebuild that failed after the upgrade is made at the next start", async () => {
    const { db } = await newStore();
    await oldStoreWithPapers(db, 3);
    const broken = failingOn(db, (sql) => sql.startsWith("INSERT INTO search_fts "));
    await expect(openDocumentStore(broken, DEMO_CLOCK)).rejects.toBe("disk I/O error");
    expect(await db.first("SELECT version FROM schema_info")).toEqual({ version: 5 });
    expect(await wordRows(db)).toBe(0);

    const opened = await openDocumentStore(db, DEMO_CLOCK);
    expect(opened.migration.ran).toBe(0);
    expect((await searchDocuments(opened.repository, "perjanjian ", "en")).desktop.map((hit) => hit.id)).toEqual([rid("sewa")]);
  });

  it("a failing seed leaves the store empty, and the next start seeds it", async () => {
    const { db } = await newStore();
    // The search rows are written after the papers: the failure comes with papers already written.
    const broken = failingOn(db, (sql) => sql.startsWith("INSERT INTO search_fts "));
    await expect(openDocumentStore(broken, DEMO_CLOCK)).rejects.toBe("disk I/O error");
    expect(
      await count(db, "SELECT (SELECT count(*) FROM folder) + (SELECT count(*) FROM document) + (SELECT count(*) FROM location) AS n"),
    ).toBe(0);
    expect(await wordRows(db)).toBe(0);
    expect((await openDocumentStore(db, DEMO_CLOCK)).seeded).toBe(true);
    expect(await papers(db)).toBe(415);
  }, 60_000);

  it("counts again inside the seed's transaction, so a store seeded meanwhile is not seeded twice", async () => {
    const { db } = await newStore();
    await openDocumentStore(db, DEMO_CLOCK);
    // The first count of this copy saw an empty store; another copy has seeded it since.
    let counts = 0;
    const late: DbHandle = {
      ...failingOn(db, () => false),
      first: (sql, params) =>
        sql.includes("(SELECT count(*) FROM folder)") && ++counts === 1 ? Promise.resolve({ n: 0 } as never) : db.first(sql, params),
    };
    const opened = await openDocumentStore(late, DEMO_CLOCK);
    expect(counts).toBe(2);
    expect(opened.seeded).toBe(false);
    expect(await papers(db)).toBe(415);
  }, 60_000);

  it("two processes opening one new store at once both succeed, and it is seeded once", async () => {
    const first = startHarness();
    const second = startHarness({ dataDir: first.dataDir, configHome: first.configHome });
    open.push(first, second);
    const [a, b] = await Promise.all([openIpcDatabase(first.invoke), openIpcDatabase(second.invoke)]);
    const opened = await Promise.all([openDocumentStore(a.db, DEMO_CLOCK), openDocumentStore(b.db, DEMO_CLOCK)]);
    expect(opened.map((o) => o.seeded).sort()).toEqual([false, true]);
    expect(opened.map((o) => o.migration.to)).toEqual([5, 5]);
    expect(await papers(a.db)).toBe(415);
    expect(await papers(b.db)).toBe(415);
    expect(await wordRows(b.db)).toBe(415);
  }, 60_000);
});

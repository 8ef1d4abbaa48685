// The first start's seed writes a table at a time in multi-row statements: the store it leaves
// must be the one the row-by-row seed left, every row of every table (the search tables' own
// storage included), and it must take a handful of statements, not thousands.
import { afterEach, describe, expect, it } from "vitest";

import { DEMO_CLOCK } from "../foundation/demo_clock";
import { generateDemoData, type DemoDataset } from "../foundation/demo_data";
import { seededRandomBytes } from "../foundation/random_bytes";
import { uuid7 } from "../foundation/uuid7";
import type { DbHandle, Row } from "./db_handle";
import { DEMO_SEED_RANDOM, ensureWordIndexPrefixes, openDocumentStore, seedDemoWorkspace } from "./document_store";
import { openIpcDatabase } from "./ipc_database";
import { SchemaMigrator, schemaMigrations } from "./schema_migrator";
import { searchDocuments } from "./search_index";
import { startHarness, type Harness } from "./testing/harness_invoke";
import { CountingHandle } from "./testing/record_rows";
import { seedDemoWorkspaceByRow } from "./testing/reference_seed";

const harnesses: Harness[] = [];

afterEach(async () => {
  await Promise.all(harnesses.splice(0).map((harness) => harness.close()));
});

async function migratedStore(): Promise<DbHandle> {
  const harness = startHarness();
  harnesses.push(harness);
  const { db } = await openIpcDatabase(harness.invoke);
  await new SchemaMigrator(db, schemaMigrations).run();
  return db;
}

/** Every table's rows with their rowids, in rowid order (primary-key order where there is no rowid). */
async function dump(db: DbHandle): Promise<Record<string, Row[]>> {
  const tables = await db.all("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  const out: Record<string, Row[]> = {};
  for (const { name } of tables) {
    const quoted = `"${String(name).replaceAll('"', '""')}"`;
    try {
      out[name as string] = await db.all(`SELECT rowid AS row_id, * FROM ${quoted} ORDER BY rowid`);
    } catch {
      out[name as string] = await db.all(`SELECT * FROM ${quoted}`);
    }
  }
  return out;
}

// More papers over the seeded ones: copies in known and in new places, some favourite, one
// without a place, so the place chains both reuse and make locations.
function morePapers(base: DemoDataset): DemoDataset {
  const random = seededRandomBytes(11);
  const files = base.files.slice(0, 60).map((file, i) => ({
    ...file,
    id: uuid7(Date.parse(file.createdAt) + i, random),
    title: `${file.title} ${i}`,
    place: i % 3 === 0 ? { levels: ["Gedung B", `Lemari ${i % 4}`, "Laci 1"] } : i % 7 === 0 ? null : file.place,
    favourite: i % 5 === 0,
  }));
  return { folders: [], contacts: [], signRequests: [], files, sync: base.sync };
}

describe("the first start's seed", () => {
  it("leaves the store row for row as the row-by-row seed did, in a handful of statements", async () => {
    const byRow = await migratedStore();
    await ensureWordIndexPrefixes(byRow);
    await seedDemoWorkspaceByRow(byRow, generateDemoData(DEMO_CLOCK), seededRandomBytes(DEMO_SEED_RANDOM));

    const batched = await migratedStore();
    const counting = new CountingHandle(batched);
    const opened = await openDocumentStore(counting, DEMO_CLOCK, { device: "windows" });
    expect(opened.seeded).toBe(true);

    const expected = await dump(byRow);
    expect(expected.document.length).toBeGreaterThan(400);
    expect(expected.search_fts_data.length).toBeGreaterThan(0);
    expect(await dump(batched)).toEqual(expected);
    expect(counting.count).toBeLessThan(40);
  }, 120000);

  it("adds papers to a seeded store as the row-by-row seed did, reusing and making places", async () => {
    const extra = morePapers(generateDemoData(DEMO_CLOCK));
    const stores = [await migratedStore(), await migratedStore()];
    for (const db of stores) await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    await seedDemoWorkspaceByRow(stores[0], extra, seededRandomBytes(12));
    await seedDemoWorkspace(stores[1], extra, seededRandomBytes(12));
    const [expected, got] = [await dump(stores[0]), await dump(stores[1])];
    expect(got.location.length).toBeGreaterThan((await dump(await migratedStore())).location.length);
    expect(got).toEqual(expected);
  }, 120000);

  it("refuses a place of four levels as the row-by-row seed does, writing nothing", async () => {
    const extra = morePapers(generateDemoData(DEMO_CLOCK));
    extra.files[3] = { ...extra.files[3], place: { levels: ["A", "B", "C", "D"] } };
    const db = await migratedStore();
    await expect(seedDemoWorkspace(db, extra, seededRandomBytes(12))).rejects.toThrow("A place has at most three levels");
    expect(await db.first("SELECT count(*) AS n FROM document")).toEqual({ n: 0 });
  });
});

describe("the word index's prefix indexes", () => {
  const definition = async (db: DbHandle) => String((await db.first("SELECT sql FROM sqlite_schema WHERE name = 'search_fts'"))?.sql);
  const wordRows = (db: DbHandle) => db.all("SELECT rowid AS row_id, * FROM search_fts ORDER BY rowid");

  it("are given to a store made without them at its next start, its rows copied as they were", async () => {
    const db = await migratedStore();
    await seedDemoWorkspaceByRow(db, generateDemoData(DEMO_CLOCK), seededRandomBytes(DEMO_SEED_RANDOM));
    // A row only the search tables hold: a Word file's converted text on a paper.
    await db.run("UPDATE search_fts SET body = 'zwavelzuur kwitansi' WHERE rowid = (SELECT min(rowid) FROM search_fts)");
    const before = await wordRows(db);
    const found = await searchDocuments(db, "zw", "en");
    expect(await definition(db)).not.toContain("prefix");

    const opened = await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    expect(opened.seeded).toBe(false);
    expect(await definition(db)).toContain("prefix = '1 2'");
    expect(await wordRows(db)).toEqual(before);
    expect(found.desktop).toHaveLength(1);
    for (const query of ["zw", "k", "su", "surat pe", "laporan "]) {
      const [withPrefixes, reference] = [await searchDocuments(db, query, "en"), query === "zw" ? found : null];
      if (reference) expect(withPrefixes).toEqual(reference);
      expect(withPrefixes.matchedBy).toBe("words");
    }

    // A later start leaves them be.
    const sql = await definition(db);
    await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    expect(await definition(db)).toBe(sql);
  }, 120000);

  it("answer every query as the word index without them does", async () => {
    const [plain, prefixed] = [await migratedStore(), await migratedStore()];
    for (const db of [plain, prefixed]) await seedDemoWorkspaceByRow(db, generateDemoData(DEMO_CLOCK), seededRandomBytes(DEMO_SEED_RANDOM));
    await ensureWordIndexPrefixes(prefixed);
    const titles = (await plain.all("SELECT title FROM document")).map((row) => String(row.title).toLowerCase());
    const words = [...new Set(titles.flatMap((title) => title.split(/[^\p{L}\p{N}]+/u)))].filter((w) => w.length > 0);
    for (const word of words.slice(0, 150)) {
      for (const query of [word.slice(0, 1), word.slice(0, 2), `${word} `]) {
        expect(await searchDocuments(prefixed, query, "id")).toEqual(await searchDocuments(plain, query, "id"));
      }
    }
  }, 120000);
});

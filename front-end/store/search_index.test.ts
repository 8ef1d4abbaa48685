import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { DbHandle } from "./db_handle";
import { DocumentRepository } from "./document_repository";
import { openIpcDatabase } from "./ipc_database";
import { randomQueries } from "./random_queries";
import { SchemaMigrator, schemaMigrations } from "./schema_migrator";
import { indexDocument, rankedDocumentIds, rebuildSearchIndex, searchDocuments, type SearchResult } from "./search_index";
import { trigramMatchExpression, wordMatchExpression } from "./search_query";
import { startHarness, type Harness } from "./testing/harness_invoke";
import { CountingHandle, FixtureRows, HOUR, rid, T0 } from "./testing/record_rows";

async function openStore(): Promise<{ harness: Harness; db: DbHandle }> {
  const harness = startHarness();
  const { db } = await openIpcDatabase(harness.invoke);
  await new SchemaMigrator(db, schemaMigrations).run();
  return { harness, db };
}

const ids = (result: SearchResult) => result.desktop.map((hit) => hit.id.replace(/\.+$/, ""));

describe("search over a small corpus", () => {
  let harness: Harness;
  let db: DbHandle;

  beforeAll(async () => {
    ({ harness, db } = await openStore());
    const rows = new FixtureRows(db);
    await db.tx(async () => {
      await rows.location("gudang", { level: 1, name: "Gudang A" });
      await rows.location("rak", { level: 2, name: "Rak 2", parent: "gudang" });
      await rows.location("box", { level: 3, name: "Box 7", parent: "rak" });
      await rows.folder("keu", { name: "Keuangan" });
      await rows.folder("gone", { name: "Lama", deleted: T0 });
      await rows.document("tahunan", { title: "Laporan Pajak Tahunan 2025", folder: "keu", location: "box", filed: T0 + HOUR });
      await rows.document("masukan", { title: "Faktur Pajak Masukan", folder: "keu", filed: T0 + 2 * HOUR });
      await rows.document("sewa", {
        title: "Surat Perjanjian Sewa",
        description: "Biaya sewa dibayarkan setiap bulan",
        folder: "keu",
        filed: T0 + 3 * HOUR,
      });
      await rows.document("resume", { title: "Résumé Kegiatan", folder: "gone", filed: T0 + 4 * HOUR });
      await rows.document("kas", { title: "Laporan Kas Harian", folder: "keu", deleted: T0 + 9 * HOUR });
      await rows.document("duplikat", { title: "Laporan Pajak Duplikat", folder: "keu", merged: "tahunan" });
      await rows.document("bulanan", { title: "Laporan Pajak Bulanan", folder: null });
      // Four papers that score alike: newest filed first, unfiled last, equal times by rowid.
      await rows.document("kw-old", { title: "Kuitansi Gudang", folder: "keu", filed: T0 + 5 * HOUR });
      await rows.document("kw-new", { title: "Kuitansi Gudang", folder: "keu", filed: T0 + 6 * HOUR });
      await rows.document("kw-none", { title: "Kuitansi Gudang", folder: "keu", filed: null });
      await rows.document("kw-same", { title: "Kuitansi Gudang", folder: "keu", filed: T0 + 6 * HOUR });
      await rows.document("memo", { title: "Memo Internal", folder: "keu", version: "memo-v1" });
      await rows.version("memo-v1", { document: "memo", no: 1 });
      await rows.text("memo-p1", { document: "memo", version: "memo-v1", page: 1, body: "hasil audit gudang" });
      await rows.document("audit", { title: "Audit Persediaan", folder: "keu" });
      await rows.tag("urgent", "Mendesak");
      await rows.tagLink("urgent-masukan", { tag: "urgent", document: "masukan" });
    });
    expect(await rebuildSearchIndex(db)).toBe(13);
  });

  afterAll(async () => {
    await harness?.close();
  });

  const cases: { name: string; query: string; matchedBy: SearchResult["matchedBy"]; expected: string[]; ordered?: boolean }[] = [
    { name: "whole words, all required", query: "pajak tahunan ", matchedBy: "words", expected: ["tahunan"] },
    { name: "a word found in any column", query: "Kegiatan ", matchedBy: "words", expected: ["resume"] },
    { name: "a tag", query: "mendesak ", matchedBy: "words", expected: ["masukan"] },
    { name: "a hit only through its stem", query: "pembayaran ", matchedBy: "words", expected: ["sewa"] },
    { name: "a prefix while typing", query: "lapo", matchedBy: "words", expected: ["bulanan", "tahunan"] },
    { name: "an explicit prefix anywhere", query: "lap* pajak", matchedBy: "words", expected: ["bulanan", "tahunan"] },
    {
      name: "a trailing space ends the prefix, so only fragments match",
      query: "lapo ",
      matchedBy: "partial",
      expected: ["bulanan", "tahunan"],
    },
    { name: "a fragment inside a word", query: "poran", matchedBy: "partial", expected: ["bulanan", "tahunan"] },
    { name: "a miss in both tiers", query: "zzqxv", matchedBy: "none", expected: [] },
    { name: "accents are ignored by the word tier", query: "resume ", matchedBy: "words", expected: ["resume"] },
    { name: "accents count in the fragment tier", query: "ésumé ", matchedBy: "partial", expected: ["resume"] },
    { name: "a fragment without its accent finds nothing", query: "esume ", matchedBy: "none", expected: [] },
    { name: "deleted and merged papers are never listed", query: "laporan ", matchedBy: "words", expected: ["bulanan", "tahunan"] },
    {
      name: "ties go newest filed first, unfiled last, then by rowid",
      query: "kuitansi ",
      matchedBy: "words",
      expected: ["kw-new", "kw-same", "kw-old", "kw-none"],
      ordered: true,
    },
    { name: "a title hit ranks above a page-text hit", query: "audit ", matchedBy: "words", expected: ["audit", "memo"], ordered: true },
    { name: "operators typed by the user are plain words", query: 'pajak OR "kas', matchedBy: "none", expected: [] },
  ];

  it.each(cases)("$name: $query", async ({ query, matchedBy, expected, ordered }) => {
    const result = await searchDocuments(db, query, "en");
    expect(result.matchedBy).toBe(matchedBy);
    const found = ids(result);
    expect(ordered ? found : [...found].sort()).toEqual(ordered ? expected : [...expected].sort());
    expect(result.phone.map((hit) => hit.id)).toEqual(result.desktop.map((hit) => hit.id));
  });

  it.each(["", "   ", "***", "?!"])("the query %j runs no statement", async (query) => {
    const counting = new CountingHandle(db);
    expect(await searchDocuments(counting, query, "en")).toEqual({ matchedBy: "none", phone: [], desktop: [] });
    expect(counting.count).toBe(0);
  });

  it("words shorter than three letters that match nothing skip the fragment tier", async () => {
    const counting = new CountingHandle(db);
    expect((await searchDocuments(counting, "qz xy", "en")).matchedBy).toBe("none");
    expect(counting.statements).toHaveLength(1);
  });

  it("a hit's records cost one ranking, one record query, one place read and one folder-name query", async () => {
    const counting = new CountingHandle(db);
    await searchDocuments(counting, "kuitansi", "en");
    expect(counting.count).toBe(4);
  });

  it("describes the paper's place in both languages, and its folder", async () => {
    const placed = await searchDocuments(new DocumentRepository(db), "tahunan", "en");
    expect(placed.desktop).toEqual([
      {
        id: rid("tahunan"),
        title: "Laporan Pajak Tahunan 2025",
        pdfKey: null,
        pageCount: 1,
        folderName: "Keuangan",
        line: "Gudang A, Rak 2, Box 7",
        missing: false,
      },
    ]);
    expect(placed.phone).toEqual([
      {
        kind: "file",
        id: rid("tahunan"),
        name: "Laporan Pajak Tahunan 2025",
        pdfKey: null,
        line: "Paper in Gudang A, Rak 2, Box 7",
        missing: false,
      },
    ]);
    const indonesian = await searchDocuments(db, "tahunan", "id");
    expect(indonesian.phone[0].line).toBe("Kertas di Gudang A, Rak 2, Box 7");
    expect(indonesian.desktop[0].line).toBe("Gudang A, Rak 2, Box 7");

    const unplaced = await searchDocuments(db, "masukan", "id");
    expect(unplaced.desktop[0]).toMatchObject({ line: "Belum ada tempat untuk kertasnya", missing: true, folderName: "Keuangan" });
    expect(unplaced.phone[0]).toMatchObject({ line: "Belum ada tempat untuk kertasnya", missing: true });
    expect((await searchDocuments(db, "masukan", "en")).desktop[0].line).toBe("No place for the paper yet");
  });

  it("an unfiled paper and one in a deleted folder show no folder name", async () => {
    const unfiled = await searchDocuments(db, "pajak bulanan", "en");
    expect(unfiled.desktop.map((hit) => hit.folderName)).toEqual([""]);
    const inDeleted = await searchDocuments(db, "kegiatan", "en");
    expect(inDeleted.desktop.map((hit) => hit.folderName)).toEqual([""]);
  });

  it("answers at most the limit, 50 unless given", async () => {
    await db.tx(async () => {
      const rows = new FixtureRows(db);
      for (let n = 0; n < 55; n += 1) await rows.document(`nota-${n}`, { title: `Nota Bensin ${n}`, folder: "keu" });
      for (let n = 0; n < 55; n += 1) await indexDocument(db, rid(`nota-${n}`));
    });
    expect((await searchDocuments(db, "bensin", "en")).desktop).toHaveLength(50);
    expect((await searchDocuments(db, "bensin", "en", 3)).phone).toHaveLength(3);
    expect(await rankedDocumentIds(db, "search_fts_tri", '"ensi"', 7)).toHaveLength(7);
  });

  it("30,000 random queries of many scripts never make a full-text syntax error", async () => {
    // The ranking statements go straight to the command bodies, many in flight at once: the
    // queue's one-at-a-time order adds only waiting here.
    const pipelined = {
      all: (sql: string, params?: readonly unknown[]) => harness.invoke("db_all", { sql, params: params ?? [] }),
    } as unknown as DbHandle;
    const queries = randomQueries(30_000, 20261207, { loneSurrogates: false });
    let words = 0;
    let fragments = 0;
    const BATCH = 500;
    for (let start = 0; start < queries.length; start += BATCH) {
      const ranked: Promise<string[]>[] = [];
      for (const query of queries.slice(start, start + BATCH)) {
        const wordExpression = wordMatchExpression(query);
        if (wordExpression !== null) {
          ranked.push(rankedDocumentIds(pipelined, "search_fts", wordExpression, 5));
          words += 1;
        }
        const fragmentExpression = trigramMatchExpression(query);
        if (fragmentExpression !== null) {
          ranked.push(rankedDocumentIds(pipelined, "search_fts_tri", fragmentExpression, 5));
          fragments += 1;
        }
      }
      await Promise.all(ranked);
    }
    // The check can see such an error when there is one.
    await expect(rankedDocumentIds(pipelined, "search_fts", "pajak AND", 5)).rejects.toMatch(/fts5: syntax error/);
    // The generator must have reached both tiers often for the check to mean anything.
    expect(words).toBeGreaterThan(20_000);
    expect(fragments).toBeGreaterThan(10_000);
  }, 240_000);
});

describe("the search rows of a document", () => {
  let harness: Harness;
  let db: DbHandle;
  let rows: FixtureRows;

  const wordRow = (name: string) =>
    db.first(
      "SELECT document_id, title, description, tags, body, stems FROM search_fts WHERE rowid = (SELECT rowid FROM document WHERE id = ?)",
      [rid(name)],
    );
  const fragmentRow = (name: string) =>
    db.first("SELECT document_id, title, body FROM search_fts_tri WHERE rowid = (SELECT rowid FROM document WHERE id = ?)", [rid(name)]);

  beforeAll(async () => {
    ({ harness, db } = await openStore());
    rows = new FixtureRows(db);
    await db.tx(async () => {
      // Current version with pages out of order, tags in mixed case, one dead tag and one dead link.
      await rows.document("full", { title: "Kontrak Sewa", description: "Pembayaran bulanan", version: "full-v2" });
      await rows.version("full-v1", { document: "full", no: 1 });
      await rows.version("full-v2", { document: "full", no: 2 });
      await rows.text("full-v2-p2", { document: "full", version: "full-v2", page: 2, body: "halaman dua" });
      await rows.text("full-v2-p1", { document: "full", version: "full-v2", page: 1, body: "halaman satu" });
      await rows.text("full-v2-gone", { document: "full", version: "full-v2", page: 3, body: "dihapus", deleted: T0 });
      await rows.text("full-v1-p1", { document: "full", version: "full-v1", page: 1, body: "versi lama" });
      await rows.tag("tag-b", "beta");
      await rows.tag("tag-a", "Alpha");
      await rows.tag("tag-c", "Gamma");
      await rows.tag("tag-dead", "Mati", { deleted: T0 });
      await rows.tagLink("l1", { tag: "tag-b", document: "full" });
      await rows.tagLink("l2", { tag: "tag-a", document: "full" });
      await rows.tagLink("l3", { tag: "tag-c", document: "full", deleted: T0 });
      await rows.tagLink("l4", { tag: "tag-dead", document: "full" });
      // No current version: the version of the newest text, by version number.
      await rows.document("loose", { title: "Nota Lepas" });
      await rows.version("loose-v1", { document: "loose", no: 1 });
      await rows.version("loose-v3", { document: "loose", no: 3 });
      await rows.text("loose-v3-p1", { document: "loose", version: "loose-v3", page: 1, body: "tiga" });
      await rows.text("loose-v1-p1", { document: "loose", version: "loose-v1", page: 1, body: "satu" });
      // The current version's row is deleted: the two writers take different versions.
      await rows.document("dead-current", { title: "Versi Mati", version: "dc-v2" });
      await rows.version("dc-v1", { document: "dead-current", no: 1 });
      await rows.version("dc-v2", { document: "dead-current", no: 2, deleted: T0 });
      await rows.text("dc-v2-p1", { document: "dead-current", version: "dc-v2", page: 1, body: "dari versi mati" });
      await rows.text("dc-v1-p1", { document: "dead-current", version: "dc-v1", page: 1, body: "dari versi hidup" });
      // Two versions with one number: the newest text row against the first by page.
      await rows.document("twins", { title: "Kembar" });
      await rows.version("tw-a", { document: "twins", no: 1 });
      await rows.version("tw-b", { document: "twins", no: 1 });
      await rows.text("tw-a-p1", { document: "twins", version: "tw-a", page: 1, body: "alfa" });
      await rows.text("tw-b-p2", { document: "twins", version: "tw-b", page: 2, body: "bravo" });
      await rows.document("deleted", { title: "Sudah Dihapus", deleted: T0 });
    });
  });

  afterAll(async () => {
    await harness?.close();
  });

  it("indexDocument writes title, description, live tags by name, the current version's pages and the stems", async () => {
    await db.tx(() => indexDocument(db, rid("full")));
    expect(await wordRow("full")).toEqual({
      document_id: rid("full"),
      title: "Kontrak Sewa",
      description: "Pembayaran bulanan",
      tags: "Alpha beta",
      body: "halaman satu\nhalaman dua",
      stems: "kontrak sewa bayar bulan alpha beta halaman satu dua",
    });
    expect(await fragmentRow("full")).toEqual({ document_id: rid("full"), title: "Kontrak Sewa", body: "halaman satu\nhalaman dua" });
  });

  it("indexDocument takes the newest text's version when there is no current one, and rewrites old rows", async () => {
    await db.tx(() => indexDocument(db, rid("loose")));
    await db.tx(() => indexDocument(db, rid("loose")));
    expect(await wordRow("loose")).toMatchObject({ description: "", tags: "", body: "tiga" });
    expect((await db.first("SELECT count(*) AS n FROM search_fts WHERE document_id = ?", [rid("loose")]))?.n).toBe(1);
  });

  it("indexDocument of an unknown id reads once and writes nothing", async () => {
    const counting = new CountingHandle(db);
    const before = await db.first("SELECT count(*) AS n FROM search_fts");
    await indexDocument(counting, rid("nobody"));
    expect(counting.count).toBe(1);
    expect(await db.first("SELECT count(*) AS n FROM search_fts")).toEqual(before);
  });

  it("the two writers differ on a deleted current version and on equal version numbers", async () => {
    await db.tx(async () => {
      await indexDocument(db, rid("dead-current"));
      await indexDocument(db, rid("twins"));
    });
    expect((await fragmentRow("dead-current"))?.body).toBe("dari versi mati");
    expect((await fragmentRow("twins"))?.body).toBe("bravo");
    await rebuildSearchIndex(db);
    expect((await fragmentRow("dead-current"))?.body).toBe("dari versi hidup");
    expect((await fragmentRow("twins"))?.body).toBe("alfa");
  });

  it("rebuildSearchIndex writes one pair per document, deleted ones too, with four reads and two inserts each", async () => {
    await db.run("INSERT INTO search_fts (rowid, document_id, title) VALUES (9999, 'stale', 'stale')");
    const counting = new CountingHandle(db);
    expect(await rebuildSearchIndex(counting)).toBe(5);
    expect(counting.count).toBe(4 + 2 * 5);
    expect(counting.statements.slice(0, 4).every((sql) => !sql.startsWith("INSERT"))).toBe(true);
    expect((await db.first("SELECT count(*) AS n FROM search_fts"))?.n).toBe(5);
    expect((await db.first("SELECT count(*) AS n FROM search_fts_tri"))?.n).toBe(5);
    expect(await wordRow("deleted")).toMatchObject({ title: "Sudah Dihapus" });
    expect(await wordRow("full")).toMatchObject({ tags: "Alpha beta", body: "halaman satu\nhalaman dua" });
  });

  it("a failing rebuild leaves the previous rows in place", async () => {
    const before = await db.all("SELECT rowid, * FROM search_fts ORDER BY rowid");
    let inserts = 0;
    const failing: DbHandle = {
      ...db,
      exec: (sql) => db.exec(sql),
      all: (sql, params) => db.all(sql, params),
      first: (sql, params) => db.first(sql, params),
      tx: (work) => db.tx(work),
      exclusiveTx: (work) => db.exclusiveTx(work),
      whenIdle: () => db.whenIdle(),
      run: (sql, params) => {
        if (sql.startsWith("INSERT") && ++inserts === 5) return Promise.reject("disk I/O error");
        return db.run(sql, params);
      },
    };
    await expect(rebuildSearchIndex(failing)).rejects.toBe("disk I/O error");
    expect(await db.all("SELECT rowid, * FROM search_fts ORDER BY rowid")).toEqual(before);
  });
});

describe("the search rows of an empty store", () => {
  it("a rebuild answers 0 and leaves both tables empty", async () => {
    const { harness, db } = await openStore();
    try {
      await db.run("INSERT INTO search_fts_tri (rowid, document_id, title, body) VALUES (1, 'x', 'stale', '')");
      expect(await rebuildSearchIndex(db)).toBe(0);
      expect(await db.first("SELECT (SELECT count(*) FROM search_fts) + (SELECT count(*) FROM search_fts_tri) AS n")).toEqual({ n: 0 });
    } finally {
      await harness.close();
    }
  });
});

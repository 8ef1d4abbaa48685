import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { searchDocuments } from "../store/search_index";
import { stemText } from "../store/stemmer";
import { importDeltaBatch } from "./merge_engine";
import { reindexDocument } from "./search_refresh";
import { ChangeMaker, DESKTOP, PHONE, batchOf, openSyncStore, putAll, rid, rows, suite, type TestStore } from "./testing/merge_stores";

const DOC = rid("d", 1);
const FILE = rid("5f", 1);
const [OLD_VERSION, CURRENT] = [rid("0e", 1), rid("0e", 2)];

let store: TestStore;

beforeAll(async () => {
  store = await openSyncStore(DESKTOP, PHONE);
});

afterAll(async () => {
  await store?.close();
});

beforeEach(async () => {
  await store.db.tx(async () => {
    await store.db.exec("DELETE FROM search_fts; DELETE FROM search_fts_tri;");
    for (const table of ["tag_link", "tag", "document_text", "document", "document_version", "stored_file"]) {
      await store.db.run(`DELETE FROM ${table}`);
    }
  });
  await putAll(store.db, [
    ["stored_file", rows.storedFile(FILE, "a".repeat(64), 500, "windows")],
    ["document", rows.document(DOC, null, "Surat perjanjian", 500, "windows", { description: "Kontrak sewa", current_version_id: CURRENT })],
    ["document_version", rows.version(OLD_VERSION, DOC, FILE, 500, "windows")],
    ["document_version", rows.version(CURRENT, DOC, FILE, 500, "windows", { version_no: 2 })],
  ]);
});

async function searchRow() {
  return store.db.first("SELECT rowid AS rid, document_id, title, description, tags, body, stems FROM search_fts WHERE document_id = ?", [DOC]);
}

describe("the engine's re-indexer", () => {
  it("writes the current version's live pages in page order, the live tags by name, and the stems of all four", async () => {
    await putAll(store.db, [
      ["document_text", rows.text(rid("7e", 1), DOC, CURRENT, 2, "halaman kedua", 500, "windows")],
      ["document_text", rows.text(rid("7e", 2), DOC, CURRENT, 1, "halaman pertama", 500, "windows")],
      ["document_text", { ...rows.text(rid("7e", 3), DOC, CURRENT, 3, "dihapus", 500, "windows"), deleted_at: 600 }],
      ["document_text", rows.text(rid("7e", 4), DOC, OLD_VERSION, 1, "versi lama", 500, "windows")],
      ["tag", rows.tag(rid("7", 2), "pajak", 500, "windows")],
      ["tag", rows.tag(rid("7", 1), "Pajak", 500, "windows")],
      ["tag", rows.tag(rid("7", 3), "arsip", 500, "windows")],
      ["tag", { ...rows.tag(rid("7", 4), "buang", 500, "windows"), deleted_at: 600 }],
      ...[1, 2, 3, 4].map((n): [string, ReturnType<typeof rows.tagLink>] => ["tag_link", rows.tagLink(rid("71", n), rid("7", n), DOC, 500, "windows")]),
    ]);
    await reindexDocument(store.db, DOC);
    const written = await searchRow();
    expect(written).toMatchObject({
      title: "Surat perjanjian",
      description: "Kontrak sewa",
      tags: "arsip Pajak pajak",
      body: "halaman pertama\nhalaman kedua",
      stems: stemText("Surat perjanjian Kontrak sewa arsip Pajak pajak halaman pertama\nhalaman kedua"),
    });
    expect(await store.db.first("SELECT title, body FROM search_fts_tri WHERE rowid = ?", [written?.rid ?? null])).toEqual({
      title: "Surat perjanjian",
      body: "halaman pertama\nhalaman kedua",
    });
  });

  it("falls back to every live page of the document when the current version has none", async () => {
    const third = rid("0e", 3);
    await putAll(store.db, [
      ["document_version", rows.version(third, DOC, FILE, 500, "windows", { version_no: 3 })],
      ["document_text", rows.text(rid("7e", 1), DOC, OLD_VERSION, 2, "dua", 500, "windows")],
      ["document_text", rows.text(rid("7e", 2), DOC, third, 1, "satu", 500, "windows")],
    ]);
    await reindexDocument(store.db, DOC);
    expect((await searchRow())?.body).toBe("satu\ndua");
  });

  it("drops the rows of a document that is gone, also those written under its id alone", async () => {
    await reindexDocument(store.db, DOC);
    await store.db.run("INSERT INTO search_fts (rowid, document_id, title, description, tags, body, stems) VALUES (999, ?, 'stale', '', '', '', '')", [DOC]);
    await store.db.tx(async () => {
      await store.db.run("DELETE FROM document_version");
      await store.db.run("DELETE FROM document WHERE id = ?", [DOC]);
    });
    await reindexDocument(store.db, DOC);
    expect(await store.db.all("SELECT document_id FROM search_fts UNION ALL SELECT document_id FROM search_fts_tri")).toEqual([]);
  });

  it("makes a document that came from the phone findable by its words after the import", async () => {
    const phone = new ChangeMaker(PHONE);
    const result = await importDeltaBatch(
      store.db,
      batchOf(PHONE, [
        phone.insert("document", rows.document(rid("d", 7), null, "Akta kelahiran", 2000, PHONE)),
        phone.update("document", DOC, { title: ["Surat perjanjian", "Surat kuasa"] }, [2000, PHONE]),
      ]),
      { crypto: suite, now: store.nowFn },
    );
    expect(result.reindexedDocumentIds.sort()).toEqual([DOC, rid("d", 7)].sort());
    expect((await searchDocuments(store.db, "kelahiran", "id")).desktop.map((hit) => hit.id)).toEqual([rid("d", 7)]);
    expect((await searchDocuments(store.db, "kuasa", "id")).desktop.map((hit) => hit.id)).toEqual([DOC]);
  });
});

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { seededRandomBytes } from "../../foundation/random_bytes";
import { DocumentRepository } from "../../store/document_repository";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { indexDocument, searchDocuments } from "../../store/search_index";
import { ShellActions } from "../../session/shell_actions";
import { RecordedEffects, SHELL_CLOCK } from "../../session/testing/shell_fixture";
import { stemText } from "../../store/stemmer";
import { importDeltaBatch } from "./merge_engine";
import { reindexDocument, reindexDocuments } from "./search_refresh";
import { ChangeMaker, DESKTOP, PHONE, batchOf, openSyncStore, putAll, rid, rows, suite, type TestStore } from "../testing/merge_stores";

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
    [
      "document",
      rows.document(DOC, null, "Surat perjanjian", 500, "windows", { description: "Kontrak sewa", current_version_id: CURRENT }),
    ],
    ["document_version", rows.version(OLD_VERSION, DOC, FILE, 500, "windows")],
    ["document_version", rows.version(CURRENT, DOC, FILE, 500, "windows", { version_no: 2 })],
  ]);
});

async function searchRow() {
  return store.db.first("SELECT rowid AS rid, document_id, title, description, tags, body, stems FROM search_fts WHERE document_id = ?", [
    DOC,
  ]);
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
      ...[1, 2, 3, 4].map((n): [string, ReturnType<typeof rows.tagLink>] => [
        "tag_link",
        rows.tagLink(rid("71", n), rid("7", n), DOC, 500, "windows"),
      ]),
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
    await store.db.run(
      "INSERT INTO search_fts (rowid, document_id, title, description, tags, body, stems) VALUES (999, ?, 'stale', '', '', '', '')",
      [DOC],
    );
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

describe("the re-indexer for many documents at once", () => {
  it("writes exactly the rows that re-indexing each document in turn writes", async () => {
    const [other, shellFiled, linked, gone] = [rid("d", 2), rid("d", 3), rid("d", 4), rid("d", 5)];
    await putAll(store.db, [
      ["document", rows.document(other, null, "Faktur pajak", 500, "windows", { description: null })],
      ["document", rows.document(shellFiled, null, "Perjanjian", 500, "windows")],
      ["document", rows.document(linked, null, "Akta", 500, "windows")],
      ["document_text", rows.text(rid("7e", 1), DOC, CURRENT, 2, "halaman kedua", 500, "windows")],
      ["document_text", rows.text(rid("7e", 2), DOC, CURRENT, 1, "halaman pertama", 500, "windows")],
      ["document_text", rows.text(rid("7e", 3), other, OLD_VERSION, 1, "tanpa versi", 500, "windows")],
      ["document_text", { ...rows.text(rid("7e", 4), other, OLD_VERSION, 2, "dihapus", 500, "windows"), deleted_at: 600 }],
      ["tag", rows.tag(rid("7", 1), "Pajak", 500, "windows")],
      ["tag", rows.tag(rid("7", 2), "arsip", 500, "windows")],
      ["tag_link", rows.tagLink(rid("71", 1), rid("7", 1), DOC, 500, "windows")],
      ["tag_link", rows.tagLink(rid("71", 2), rid("7", 2), DOC, 500, "windows")],
      ["tag_link", rows.tagLink(rid("71", 3), rid("7", 1), other, 500, "windows")],
      ["tag_link", { ...rows.tagLink(rid("71", 4), rid("7", 2), linked, 500, "windows"), deleted_at: 600 }],
    ]);
    // Rows as the screens and earlier re-indexing left them: words kept only here, a stale row of
    // a document that is gone, and one sitting at another document's rowid.
    const rowidOf = async (id: string) => Number((await store.db.first("SELECT rowid AS rid FROM document WHERE id = ?", [id]))?.rid);
    const words = "INSERT INTO search_fts (rowid, document_id, title, description, tags, body, stems) VALUES (?, ?, ?, '', ?, ?, '')";
    await store.db.run(words, [await rowidOf(shellFiled), shellFiled, "Perjanjian", "gudang", "teks word"]);
    await store.db.run(words, [await rowidOf(linked), linked, "Akta", "lama", "isi"]);
    await store.db.run(words, [await rowidOf(other), gone, "stale", "x", "y"]);
    await store.db.run(words, [9999, gone, "stale", "x", "y"]);
    await store.db.run("INSERT INTO search_fts_tri (rowid, document_id, title, body) VALUES (9998, ?, 'stale', 'y')", [gone]);

    const ids = [DOC, other, shellFiled, linked, gone, DOC];
    const dump = async () => ({
      words: await store.db.all("SELECT rowid AS rid, * FROM search_fts ORDER BY rowid"),
      fragments: await store.db.all("SELECT rowid AS rid, * FROM search_fts_tri ORDER BY rowid"),
    });
    const before = await dump();
    const restore = async () => {
      await store.db.exec("DELETE FROM search_fts; DELETE FROM search_fts_tri;");
      for (const row of before.words)
        await store.db.run(words.replace("'', ?, ?, ''", "?, ?, ?, ?"), [
          row.rid,
          row.document_id,
          row.title,
          row.description,
          row.tags,
          row.body,
          row.stems,
        ]);
      for (const row of before.fragments)
        await store.db.run("INSERT INTO search_fts_tri (rowid, document_id, title, body) VALUES (?, ?, ?, ?)", [
          row.rid,
          row.document_id,
          row.title,
          row.body,
        ]);
    };

    for (const id of ids) await reindexDocument(store.db, id);
    const oneByOne = await dump();
    await restore();
    expect(await dump()).toEqual(before);
    await reindexDocuments(store.db, ids);
    expect(await dump()).toEqual(oneByOne);
    expect(oneByOne.words.map((row) => [row.document_id, row.tags, row.body])).toEqual(
      expect.arrayContaining([
        [shellFiled, "gudang", "teks word"],
        [linked, "", "isi"],
        [other, "Pajak", "tanpa versi"],
      ]),
    );
  });
});

describe("a paper filed on the screens and then changed on the phone", () => {
  it("keeps its tags and converted text in search after the phone's title change", async () => {
    const pc = await openSyncStore(DESKTOP, PHONE);
    try {
      await putAll(pc.db, [["folder", rows.folder(rid("f", 1), "Sewa", 500, "windows")]]);
      const repo = new OverlayRepository(new DocumentRepository(pc.db, "windows", seededRandomBytes(6)), createOverlayStore());
      const shell = new ShellActions(repo, SHELL_CLOCK, new RecordedEffects(), seededRandomBytes(7));
      const { id: filed } = await shell.fileDocument({
        title: "Perjanjian sewa",
        folderId: rid("f", 1),
        place: null,
        tags: ["gudangtimur"],
        markToSign: false,
        wantedBack: null,
        expiresOn: null,
        pageCount: 1,
        sourceKind: "converted",
        plainText: "Pasal tiga mengatur pembayaran kwartalan",
      });
      expect(filed).not.toBeNull();
      const found = async (query: string) => (await searchDocuments(pc.db, query, "id")).desktop.map((hit) => hit.id);
      for (const query of ["gudangtimur", "kwartalan", "bayar"]) expect(await found(query), query).toEqual([filed]);

      const phone = new ChangeMaker(PHONE);
      const at = Date.parse(SHELL_CLOCK.now) + 3_600_000;
      const result = await importDeltaBatch(
        pc.db,
        batchOf(PHONE, [phone.update("document", filed!, { title: ["Perjanjian sewa", "Perjanjian sewa gudang"] }, [at, PHONE])]),
        {
          crypto: suite,
          now: pc.nowFn,
        },
      );
      expect(result).toMatchObject({ applied: 1, reindexedDocumentIds: [filed] });

      for (const query of ["gudangtimur", "kwartalan", "bayar", "gudang"]) expect(await found(query), query).toEqual([filed]);
      expect(await pc.db.first("SELECT title, tags, body FROM search_fts WHERE document_id = ?", [filed])).toEqual({
        title: "Perjanjian sewa gudang",
        tags: "gudangtimur",
        body: "Pasal tiga mengatur pembayaran kwartalan",
      });
      expect(await pc.db.first("SELECT title, body FROM search_fts_tri WHERE document_id = ?", [filed])).toEqual({
        title: "Perjanjian sewa gudang",
        body: "Pasal tiga mengatur pembayaran kwartalan",
      });
    } finally {
      await pc.close();
    }
  });
});

describe("the three writers of one document's search rows", () => {
  // One paper filed on the screens with tags and converted text, then given a description the way
  // a phone edit would, and left with a stray row under its id at another rowid.
  const filing = {
    title: "Perjanjian sewa",
    folderId: rid("f", 1),
    place: null,
    tags: ["gudang", "arsip"],
    markToSign: false,
    wantedBack: null,
    expiresOn: null,
    pageCount: 1,
    sourceKind: "converted" as const,
    plainText: "Pasal tiga",
  };
  const STRAY = 9999;
  const kept = { tags: "gudang arsip", body: "Pasal tiga" };
  const dropped = { tags: "", body: "" };
  const cases: {
    writer: string;
    write: ((db: TestStore["db"], id: string) => Promise<void>) | null;
    description: string;
    words: typeof kept;
    stems: string;
    stray: boolean;
  }[] = [
    {
      writer: "the shell's filing",
      write: null,
      description: "",
      words: kept,
      stems: "Perjanjian sewa gudang arsip Pasal tiga",
      stray: true,
    },
    {
      writer: "the store's indexer",
      write: indexDocument,
      description: "Kontrak",
      words: dropped,
      stems: "Perjanjian sewa Kontrak",
      stray: true,
    },
    {
      writer: "the engine's re-indexer",
      write: reindexDocument,
      description: "Kontrak",
      words: kept,
      stems: "Perjanjian sewa Kontrak gudang arsip Pasal tiga",
      stray: false,
    },
    {
      writer: "the engine's re-indexer for many",
      write: (db, id) => reindexDocuments(db, [id]),
      description: "Kontrak",
      words: kept,
      stems: "Perjanjian sewa Kontrak gudang arsip Pasal tiga",
      stray: false,
    },
  ];

  it.each(cases.map((c) => [c.writer, c] as const))(
    "%s writes its own text under the document's rowid",
    async (_, { write, description, words, stems, stray }) => {
      const pc = await openSyncStore(DESKTOP, PHONE);
      try {
        await putAll(pc.db, [["folder", rows.folder(rid("f", 1), "Sewa", 500, "windows")]]);
        const repo = new OverlayRepository(new DocumentRepository(pc.db, "windows", seededRandomBytes(6)), createOverlayStore());
        const shell = new ShellActions(repo, SHELL_CLOCK, new RecordedEffects(), seededRandomBytes(7));
        const id = (await shell.fileDocument(filing)).id!;
        expect(id).not.toBeNull();
        const rowid = Number((await pc.db.first("SELECT rowid AS rid FROM document WHERE id = ?", [id]))?.rid);
        await pc.db.run("UPDATE document SET description = 'Kontrak' WHERE id = ?", [id]);
        await pc.db.run(
          "INSERT INTO search_fts (rowid, document_id, title, description, tags, body, stems) VALUES (?, ?, 'stale', '', '', '', '')",
          [STRAY, id],
        );
        await pc.db.run("INSERT INTO search_fts_tri (rowid, document_id, title, body) VALUES (?, ?, 'stale', '')", [STRAY, id]);

        if (write) await pc.db.tx(() => write(pc.db, id));
        const title = "Perjanjian sewa";
        const strayRow = (row: object) => (stray ? [{ rid: STRAY, ...row }] : []);
        expect(
          await pc.db.all(
            "SELECT rowid AS rid, title, description, tags, body, stems FROM search_fts WHERE document_id = ? ORDER BY rowid",
            [id],
          ),
        ).toEqual([
          { rid: rowid, title, description, ...words, stems: stemText(stems) },
          ...strayRow({ title: "stale", description: "", tags: "", body: "", stems: "" }),
        ]);
        expect(await pc.db.all("SELECT rowid AS rid, title, body FROM search_fts_tri WHERE document_id = ? ORDER BY rowid", [id])).toEqual([
          { rid: rowid, title, body: words.body },
          ...strayRow({ title: "stale", body: "" }),
        ]);
      } finally {
        await pc.close();
      }
    },
  );
});

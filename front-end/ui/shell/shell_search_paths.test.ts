// The desktop search as the shell runs it now (the hits' records read with the ranking, the own
// papers matched among the rows of the data load) against the earlier path (ids, each hit read
// again, a full listing per keystroke), over random query tables on the seeded store and on one
// of 5,000 papers, with session patches of every kind laid over the register.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { DEMO_CLOCK } from "../../foundation/demo_clock";
import { seededRandomBytes } from "../../foundation/random_bytes";
import type { FileRecord } from "../../foundation/records";
import { uuid7 } from "../../foundation/uuid7";
import { DocumentRepository } from "../../store/document_repository";
import { DEMO_SEED_RANDOM, openDocumentStore, seedDemoWorkspace } from "../../store/document_store";
import { openIpcDatabase, type IpcDatabase } from "../../store/ipc_database";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { createRng, randomQuery, type Rng } from "../../store/random_queries";
import { searchDocuments, searchFiles } from "../../store/search_index";
import { ShellActions } from "../../session/shell_actions";
import { startHarness, type Harness } from "../../store/testing/harness_invoke";
import { CountingHandle } from "../../store/testing/record_rows";
import { RecordedEffects } from "../../session/testing/shell_fixture";
import { loadShellData } from "./shell_data";
import { runShellSearch } from "./shell_search";
import { runReferenceSearch } from "./testing/reference_search";

const QUERIES = 2000;

// Copies of the seeded papers under fresh ids, same titles but for a number: many equal scores,
// so the order of ties is tried as much as the ranking.
async function growTo(db: IpcDatabase, size: number): Promise<void> {
  const repository = new DocumentRepository(db, "windows");
  const originals = await repository.listFiles();
  const random = seededRandomBytes(size);
  const files: FileRecord[] = [];
  for (let i = 0; originals.length + i < size; i++) {
    const original = originals[i % originals.length];
    const at = Date.parse(original.createdAt) + i;
    files.push({
      ...original,
      id: uuid7(at, random),
      title: `${original.title} ${Math.floor(i / originals.length) + 2}`,
      favourite: false,
    });
  }
  await seedDemoWorkspace(db, { folders: [], contacts: [], signRequests: [], files, sync: await repository.getSyncState() }, random);
}

const pick = <T>(rng: Rng, items: readonly T[]): T => items[Math.floor(rng() * items.length)];

// As people type: word starts of one to four letters, whole words, two words, inner fragments,
// words only the page knows, and hostile text with the full-text engine's own syntax.
function queryTable(seed: number, words: readonly string[], ownWords: readonly string[]): string[] {
  const rng = createRng(seed);
  const queries: string[] = [];
  while (queries.length < QUERIES) {
    const word = pick(rng, words);
    const r = rng();
    if (r < 0.25) queries.push(word.slice(0, 1 + Math.floor(rng() * 4)));
    else if (r < 0.4) queries.push(`${word} `);
    else if (r < 0.55) queries.push(`${word} ${pick(rng, words).slice(0, 1 + Math.floor(rng() * 5))}`);
    else if (r < 0.65) queries.push(word.slice(1, 4 + Math.floor(rng() * 3)));
    else if (r < 0.75) queries.push(pick(rng, ownWords).slice(0, 2 + Math.floor(rng() * 5)));
    else queries.push(randomQuery(rng, { loneSurrogates: false }));
  }
  return queries;
}

describe.each([
  ["the seeded store", 0],
  ["a store of 5,000 papers", 5000],
])("the shell's desktop search on %s", (_name, size) => {
  let harness: Harness;
  let second: Harness;
  let db: IpcDatabase;
  let repository: DocumentRepository;
  let repo: OverlayRepository;
  let reference: { repository: DocumentRepository; repo: OverlayRepository };
  let queries: string[];

  beforeAll(async () => {
    harness = startHarness();
    ({ db } = await openIpcDatabase(harness.invoke));
    await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    if (size > 0) await growTo(db, size);
    repository = new DocumentRepository(db, "windows", seededRandomBytes(DEMO_SEED_RANDOM));
    repo = new OverlayRepository(repository, createOverlayStore());
    const actions = new ShellActions(repo, DEMO_CLOCK, new RecordedEffects(), seededRandomBytes(3));
    const listed = await repository.listFiles();
    const folders = [...new Set(listed.map((file) => file.folderId))];
    // Session patches of every kind over papers a search finds: trashed, favourite, moved, placed,
    // and the user's own new papers with tags and converted text the register has no column for.
    const common = (word: string) => listed.filter((file) => file.title.toLowerCase().includes(word)).map((file) => file.id);
    for (const intake of [
      { title: "Catatan Rapat Anggaran", tags: ["fakturan", "pajak"], plainText: "" },
      { title: "Memo Gudang", tags: [], plainText: "laporan stok kuartal ketiga dan surat jalan" },
    ]) {
      await actions.fileDocument({
        ...intake,
        folderId: null,
        place: null,
        markToSign: false,
        wantedBack: null,
        expiresOn: null,
        pageCount: 1,
        sourceKind: "desktop_upload",
      });
    }
    await actions.trashDocuments(common("faktur").slice(0, 3));
    await actions.toggleFavourites(common("laporan").slice(0, 4));
    await actions.moveDocuments(common("surat").slice(0, 2), folders[1]);
    await actions.setDocumentsPlace(common("pajak").slice(0, 2), { levels: ["Rak Z", "Laci 9"] });
    expect(repo.store.trashedFileIds.size).toBeGreaterThan(0);
    expect(repo.store.topLevelUserFileIds.size).toBe(2);

    const words = [...new Set(listed.flatMap((file) => file.title.toLowerCase().split(/[^\p{L}\p{N}]+/u)))].filter((w) => w.length >= 2);
    queries = queryTable(size + 1, words, ["fakturan", "anggaran", "laporan", "kuartal", "gudang", "catatan"]);

    // The earlier path runs beside the new one on a second process over the same store, with the
    // same session overlay.
    second = startHarness({ dataDir: harness.dataDir, configHome: harness.configHome });
    const { db: otherDb } = await openIpcDatabase(second.invoke);
    const otherRepository = new DocumentRepository(otherDb, "windows");
    reference = { repository: otherRepository, repo: new OverlayRepository(otherRepository, repo.store) };
  }, 300000);

  afterAll(async () => {
    await second?.close();
    await harness.close();
  });

  it("gives the same rows in the same order as the earlier path, in both languages", async () => {
    const differing: string[] = [];
    let found = 0;
    let mostStatements = 0;
    const counting = new CountingHandle(db);
    const counted = new DocumentRepository(counting, "windows");
    // The register does not change between the queries: one data load per language, and the
    // earlier path's full listing read once (each hit is still read again, as it was).
    const listing = await repo.listFiles();
    const listedOnce = Object.assign(Object.create(reference.repo) as OverlayRepository, {
      listFiles: async (filter?: unknown) => (filter === undefined ? structuredClone(listing) : reference.repo.listFiles(filter as never)),
    });
    const loaded = {
      en: await loadShellData({ repo, lang: "en", clock: DEMO_CLOCK, tab: "all" }),
      id: await loadShellData({ repo, lang: "id", clock: DEMO_CLOCK, tab: "all" }),
    };
    for (const [index, query] of queries.entries()) {
      const lang = index % 2 === 0 ? "en" : "id";
      const data = loaded[lang];
      const [before, now] = await Promise.all([
        runReferenceSearch({
          query,
          lang,
          repo: listedOnce,
          folders: data.folders,
          search: async (q) => (await searchDocuments(reference.repository, q, "en")).desktop.map((hit) => hit.id),
        }),
        runShellSearch({
          query,
          lang,
          repo,
          folders: data.folders,
          searchFiles: async (q) => (await searchFiles(counted, q)).files,
          papers: data.rows,
        }),
      ]);
      if (before.length > 0) found += 1;
      mostStatements = Math.max(mostStatements, counting.count);
      counting.reset();
      if (JSON.stringify(now) !== JSON.stringify(before)) differing.push(JSON.stringify([lang, query]));
    }
    expect(differing.slice(0, 5)).toEqual([]);
    // The table finds something most of the time, so the rows are compared, not empty lists.
    expect(found).toBeGreaterThan(QUERIES / 2);
    // The ranking with its records, the fragments' ranking when no word matched, and the places.
    expect(mostStatements).toBeLessThanOrEqual(3);
  }, 600000);
});

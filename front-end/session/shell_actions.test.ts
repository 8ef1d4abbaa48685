import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { seededRandomBytes } from "../foundation/random_bytes";
import type { Row } from "../store/db_handle";
import { DocumentRepository } from "../store/document_repository";
import { seedDemoWorkspace } from "../store/document_store";
import { openIpcDatabase, type IpcDatabase } from "../store/ipc_database";
import { OverlayRepository, readOwnTopLevel } from "./overlay_repository";
import { createOverlayStore, type SessionOverlayStore } from "./overlay_store";
import { SchemaMigrator, schemaMigrations } from "../store/schema_migrator";
import { rebuildSearchIndex, searchDocuments } from "../store/search_index";
import { FALLBACK_CONTACT_ID, SQL, ShellActions, type ActionOutcome } from "./shell_actions";
import { DEFAULT_SIGN_FIELD, type FileIntake } from "./shell_records";
import { startHarness, type Harness } from "../store/testing/harness_invoke";
import {
  CONTACT,
  DRY_RUN,
  F,
  INJECTED,
  P,
  RecordedEffects,
  registerRows,
  REQUEST,
  ScriptedHandle,
  SHELL_CLOCK,
  shownState,
  signingRoute,
  smallWorkspace,
  START_MS,
  uuidTime,
  type Statement,
} from "./testing/shell_fixture";

const STAMP1 = START_MS + 1000;
const STAMP2 = START_MS + 2000;

interface Shell {
  harness: Harness;
  db: IpcDatabase;
  handle: ScriptedHandle;
  store: SessionOverlayStore;
  repo: OverlayRepository;
  effects: RecordedEffects;
  actions: ShellActions;
}

async function openShell(): Promise<Shell> {
  const harness = startHarness();
  const { db } = await openIpcDatabase(harness.invoke);
  await new SchemaMigrator(db, schemaMigrations).run();
  await seedDemoWorkspace(db, smallWorkspace(), seededRandomBytes(5));
  const handle = new ScriptedHandle(db);
  const store = createOverlayStore();
  const repo = new OverlayRepository(new DocumentRepository(handle, "windows", seededRandomBytes(6)), store);
  const effects = new RecordedEffects();
  const actions = new ShellActions(repo, SHELL_CLOCK, effects, seededRandomBytes(7));
  return { harness, db, handle, store, repo, effects, actions };
}

const row = (shell: Shell, table: string, id: string) => shell.db.first(`SELECT * FROM ${table} WHERE id = ?`, [id]);

function writesTo(statements: Statement[], table: string): Statement[] {
  return statements.filter((statement) => new RegExp(`^(INSERT( OR \\w+)? INTO|UPDATE|DELETE FROM) ${table}\\b`).test(statement.sql));
}

async function placeNames(shell: Shell, locationId: unknown): Promise<string[]> {
  const names: string[] = [];
  let id = locationId as string | null;
  while (id) {
    const location: Row | null = await row(shell, "location", id);
    if (!location) break;
    names.unshift(location.name as string);
    id = location.parent_id as string | null;
  }
  return names;
}

const INTAKE: FileIntake = {
  title: " Perjanjian\u200b Baru ",
  folderId: null,
  place: { levels: ["Meja Depan"] },
  tags: ["hibah", "notaris"],
  markToSign: true,
  wantedBack: null,
  expiresOn: "2026-03-01",
  pageCount: 1,
  sourceKind: "desktop_upload",
  plainText: "isi perjanjian tertulis",
};

const FIELDS_JSON = JSON.stringify([
  { page: 1, x: DEFAULT_SIGN_FIELD.x, y: DEFAULT_SIGN_FIELD.y, w: DEFAULT_SIGN_FIELD.w, h: DEFAULT_SIGN_FIELD.h },
]);

describe("the write actions over the store", () => {
  let shell: Shell;

  beforeEach(async () => {
    shell = await openShell();
  });
  afterEach(async () => {
    await shell.harness.close();
  });

  it("createFolder writes the place chain, then the folder after its highest sibling", async () => {
    shell.handle.arm(null);
    await shell.actions.createFolder({
      name: "Arsip\u200b  2026",
      folderType: "Suspension File",
      place: { levels: ["Lemari A", "Rak Baru"] },
      parentId: F.finance,
    });
    const [folderInsert] = writesTo(shell.handle.writes(), "folder");
    const [id, parent, name, type, locationId, position, ...rest] = folderInsert.params;
    expect(folderInsert.sql).toBe(SQL.insertFolder);
    expect([parent, name, type, position, ...rest]).toEqual([
      F.finance,
      "Arsip 2026",
      "suspension_file",
      2,
      STAMP1,
      STAMP1,
      STAMP1,
      "windows",
    ]);
    expect(uuidTime(id as string)).toBe(STAMP1);
    // "Lemari A" exists from the seed; only the second level is new.
    expect(writesTo(shell.handle.writes(), "location")).toHaveLength(1);
    expect(await placeNames(shell, locationId)).toEqual(["Lemari A", "Rak Baru"]);
    expect(await row(shell, "folder", id as string)).toMatchObject({ sort_order: 2, deleted_at: null, updated_by_device: "windows" });
    expect((await shell.repo.listFolders(F.finance)).map((folder) => folder.name)).toEqual(["Pajak", "Arsip 2026"]);
  });

  it("fileDocument writes the paper, its request to the first live contact and search rows holding tags and text", async () => {
    shell.handle.arm(null);
    const id = (await shell.actions.fileDocument(INTAKE)).id as string;
    const writes = shell.handle.writes();

    expect(writesTo(writes, "document")).toEqual([
      {
        sql: SQL.insertFiled,
        params: [
          id,
          null,
          "Perjanjian Baru",
          "desktop_upload",
          expect.any(String),
          "2026-03-01",
          "to_sign",
          "2026-01-01",
          STAMP1,
          STAMP1,
          "doc-030",
          1,
          STAMP1,
          STAMP1,
          "windows",
        ],
      },
    ]);
    const [request] = writesTo(writes, "sign_request");
    expect(request.params).toEqual([expect.any(String), id, CONTACT, STAMP1, "2026-01-01", FIELDS_JSON, STAMP1, STAMP1, "windows"]);
    expect(uuidTime(request.params[0] as string)).toBe(STAMP1 + 1);
    expect(writesTo(writes, "contact")).toEqual([]);
    // indexDocument's rows first, then the same rows again with the tags and the text.
    expect(writesTo(writes, "search_fts").map((statement) => statement.sql.split(" (")[0])).toEqual([
      "DELETE FROM search_fts WHERE rowid = ?",
      "INSERT INTO search_fts",
      "DELETE FROM search_fts WHERE rowid = ?",
      "INSERT INTO search_fts",
    ]);

    const words = await shell.db.first("SELECT title, description, tags, body FROM search_fts WHERE document_id = ?", [id]);
    expect(words).toEqual({ title: "Perjanjian Baru", description: "", tags: "hibah notaris", body: "isi perjanjian tertulis" });
    expect(await shell.db.first("SELECT count(*) AS n FROM tag_link")).toEqual({ n: 0 });
    expect(await shell.db.first("SELECT count(*) AS n FROM document_text")).toEqual({ n: 0 });
    expect((await searchDocuments(shell.db, "notaris", "en")).desktop.map((hit) => hit.id)).toEqual([id]);
    expect((await searchDocuments(shell.db, "perjanjian", "en")).desktop.map((hit) => hit.id)).toEqual([id]);

    await rebuildSearchIndex(shell.db);
    expect((await searchDocuments(shell.db, "notaris", "en")).desktop.map((hit) => hit.id)).not.toContain(id);
    expect((await searchDocuments(shell.db, "perjanjian", "en")).desktop.map((hit) => hit.id)).toEqual([id]);
  });

  it("with no live contact the request names the fallback contact, whose existing row stays as it was", async () => {
    await shell.db.run("UPDATE contact SET deleted_at = 1");
    shell.handle.arm(null);
    const first = (await shell.actions.fileDocument({ ...INTAKE, tags: [], plainText: undefined })).id as string;
    expect(writesTo(shell.handle.writes(), "contact")).toEqual([
      { sql: SQL.insertFallbackContact, params: [FALLBACK_CONTACT_ID, "Windows Office Desk", STAMP1, STAMP1, "windows"] },
    ]);
    expect(await row(shell, "contact", FALLBACK_CONTACT_ID)).toMatchObject({
      kind: "organisation",
      given_name: null,
      organisation_name: "Windows Office Desk",
      created_at: STAMP1,
    });
    await shell.db.run("UPDATE contact SET organisation_name = 'Meja Lama', deleted_at = 9 WHERE id = ?", [FALLBACK_CONTACT_ID]);
    const second = (await shell.actions.fileDocument({ ...INTAKE, tags: [], plainText: undefined })).id as string;
    expect(await row(shell, "contact", FALLBACK_CONTACT_ID)).toMatchObject({ organisation_name: "Meja Lama", deleted_at: 9 });
    const requests = await shell.db.all("SELECT document_id, from_contact_id FROM sign_request WHERE document_id IN (?, ?)", [
      first,
      second,
    ]);
    expect(requests.map((request) => request.from_contact_id)).toEqual([FALLBACK_CONTACT_ID, FALLBACK_CONTACT_ID]);
  });

  it("trashes three papers, each its own group with ids from the stamp plus 1 to 3 ms, and Undo restores all three", async () => {
    shell.handle.arm(null);
    const trashing = await shell.actions.trashDocuments([P.contract, P.invoice, P.taxReturn]);
    const entries = writesTo(shell.handle.writes(), "trash_entry");
    expect(writesTo(shell.handle.writes(), "document")).toEqual(
      [P.contract, P.invoice, P.taxReturn].map((id) => ({ sql: SQL.trashDocument, params: [STAMP1, STAMP1, "windows", id] })),
    );
    expect(entries.map((entry) => entry.params.slice(1))).toEqual([
      [P.contract, entries[0].params[0], "Dokumen Legal", STAMP1, STAMP1],
      [P.invoice, entries[1].params[0], "Finance", STAMP1, STAMP1],
      [P.taxReturn, entries[2].params[0], "Pajak", STAMP1, STAMP1],
    ]);
    const trashIds = entries.map((entry) => entry.params[0] as string);
    expect(trashIds.map(uuidTime)).toEqual([STAMP1 + 1, STAMP1 + 2, STAMP1 + 3]);
    expect(await row(shell, "trash_entry", trashIds[0])).toMatchObject({
      record_type: "document",
      trash_group_id: trashIds[0],
      deleted_on_device: "windows",
      updated_by_device: "windows",
      restored_at: null,
    });
    expect(await row(shell, "document", P.invoice)).toMatchObject({ deleted_at: STAMP1, updated_by_device: "windows" });
    expect(trashing.trashed).toEqual({ label: "3 files", trashIds, fileIds: [P.contract, P.invoice, P.taxReturn] });
    expect(await shell.repo.listFiles()).toEqual([]);

    shell.handle.arm(null);
    await shell.actions.restoreTrashEntries(trashIds);
    expect(writesTo(shell.handle.writes(), "document")[0]).toEqual({
      sql: SQL.restoreDocument,
      params: [F.legal, STAMP2, "windows", P.contract],
    });
    expect(writesTo(shell.handle.writes(), "trash_entry")[0]).toEqual({
      sql: SQL.restoreTrashEntry,
      params: [STAMP2, STAMP2, "windows", trashIds[0]],
    });
    expect(await row(shell, "document", P.taxReturn)).toMatchObject({ deleted_at: null, folder_id: F.tax });
    expect(await row(shell, "trash_entry", trashIds[2])).toMatchObject({ restored_at: STAMP2 });
    expect((await shell.repo.listFiles()).map((file) => file.id)).toEqual([P.invoice, P.taxReturn, P.contract]);
  });

  it("restores to the top level when the folder was deleted meanwhile, and lists the paper there", async () => {
    await shell.actions.trashDocuments([P.taxReturn]);
    await shell.db.run("UPDATE folder SET deleted_at = 5 WHERE id = ?", [F.tax]);
    await shell.actions.restoreTrashEntries([shell.store.trashEntries[0].trashId]);
    expect(await row(shell, "document", P.taxReturn)).toMatchObject({ deleted_at: null, folder_id: null });
    expect((await shell.repo.listFiles()).map((file) => file.id)).toContain(P.taxReturn);
  });

  it("a purge marks the entry deleted in one statement and the paper stays hidden", async () => {
    await shell.actions.trashDocuments([P.contract]);
    const trashId = shell.store.trashEntries[0].trashId;
    shell.handle.arm(null);
    await shell.actions.purgeTrashEntry(trashId);
    expect(shell.handle.writes()).toEqual([{ sql: SQL.purgeTrashEntry, params: [STAMP2, STAMP2, "windows", trashId] }]);
    expect(await row(shell, "trash_entry", trashId)).toMatchObject({ deleted_at: STAMP2 });
    expect(shell.store.trashEntries).toEqual([]);
    expect(await shell.repo.getFile(P.contract)).toBeNull();
  });

  it("favourites are cleared on two favourites and set on a mixed pair, through the store's own write", async () => {
    const live = () =>
      shell.db
        .all("SELECT target_id FROM favourite WHERE deleted_at IS NULL ORDER BY target_id")
        .then((rows) => rows.map((r) => r.target_id));
    await shell.actions.toggleFavourites([P.contract, P.taxReturn]);
    expect(await live()).toEqual([]);
    await shell.actions.toggleFavourites([P.contract, P.invoice]);
    expect(await live()).toEqual([P.contract, P.invoice].sort());
    expect(await row(shell, "document", P.invoice)).toMatchObject({ updated_at: STAMP2, updated_by_device: "windows" });
    expect(await shell.repo.countFiles({ favouriteOnly: true })).toBe(2);
  });

  it.each([
    { clock: "the counted stamps", realNow: null, at: STAMP1 },
    { clock: "the real clock, twenty minutes on", realNow: START_MS + 20 * 60_000, at: START_MS + 20 * 60_000 },
  ])("an opening of a paper and a folder stamps the row with $clock", async ({ realNow, at }) => {
    const actions = new ShellActions(shell.repo, SHELL_CLOCK, shell.effects, seededRandomBytes(7), realNow === null ? null : () => realNow);
    await actions.markOpened("file", P.contract);
    await actions.markOpened("folder", F.tax);
    const next = realNow === null ? STAMP2 : at;
    expect(await row(shell, "document", P.contract)).toMatchObject({ last_opened_at: at, updated_at: at, updated_by_device: "windows" });
    expect(await row(shell, "folder", F.tax)).toMatchObject({ last_opened_at: next, updated_at: next, updated_by_device: "windows" });
    expect(await shell.repo.getFile(P.contract)).toMatchObject({ lastOpenedAt: new Date(at).toISOString() });
  });

  it("moves papers, sets their place and saves the viewer's details", async () => {
    shell.handle.arm(null);
    expect((await shell.actions.moveDocuments([P.contract, P.invoice], F.tax)).done).toBe(true);
    expect(shell.handle.writes()).toEqual(
      [P.contract, P.invoice].map((id) => ({ sql: SQL.moveDocument, params: [F.tax, STAMP1, "windows", id] })),
    );
    expect(shell.effects.kinds()).toEqual(["refresh"]);
    expect(await shell.repo.countFiles({ folderId: F.tax })).toBe(3);

    shell.handle.arm(null);
    await shell.actions.setDocumentsPlace([P.contract], { levels: ["Gudang", "Rak 1", "Box 3"] });
    const [placed] = writesTo(shell.handle.writes(), "document");
    expect(placed.sql).toBe(SQL.placeDocument);
    expect(placed.params.slice(1)).toEqual([STAMP2, "windows", P.contract]);
    expect(await placeNames(shell, placed.params[0])).toEqual(["Gudang", "Rak 1", "Box 3"]);
    expect((await shell.repo.getFile(P.contract))?.place).toEqual({ levels: ["Gudang", "Rak 1", "Box 3"] });

    shell.handle.arm(null);
    await shell.actions.saveViewerDetails({
      documentId: P.invoice,
      place: null,
      folderId: null,
      expiresOn: "2026-01-09",
      wantedBackOn: "2026-01-04",
      links: { events: [{ id: "e1", label: "Rapat" }] },
    });
    expect(shell.handle.writes()).toEqual([
      { sql: SQL.viewerDetails, params: [null, null, "2026-01-09", "2026-01-04", START_MS + 3000, "windows", P.invoice] },
    ]);
    expect(await row(shell, "document", P.invoice)).toMatchObject({ folder_id: null, location_id: null, wanted_back_on: "2026-01-04" });
    expect((await shell.repo.listFiles()).map((file) => file.id)).toContain(P.invoice);
    expect((await shell.repo.listExpiring("2026-01-01", "2026-01-31")).map((file) => file.id)).toEqual([P.invoice]);
  });

  it("records the demonstration sync state as the setting", async () => {
    const state = { pairedWith: "phone", status: "in-sync" as const, lastSyncedAt: "2026-01-01T00:00:05.000Z" };
    shell.handle.arm(null);
    await shell.actions.recordDemoSyncState(state);
    expect(shell.handle.writes()).toEqual([{ sql: SQL.writeSetting, params: ["sync.state", JSON.stringify(state), START_MS + 5000] }]);
    expect(await shell.db.first("SELECT value FROM setting WHERE key = 'sync.state'")).toEqual({ value: JSON.stringify(state) });
    expect(shell.store.seq).toBe(0);
  });

  it("finishSigning marks the requests and the paper signed and files one signed copy per run", async () => {
    shell.handle.arm(null);
    const result = { title: "Surat Perikatan Audit", folderId: null, pageCount: 2 };
    await shell.actions.finishSigning(signingRoute(), result);
    await shell.actions.finishSigning(signingRoute(), result);
    const writes = shell.handle.writes();
    expect(writesTo(writes, "sign_request")).toEqual([{ sql: SQL.finishRequest, params: [STAMP1, "windows", REQUEST] }]);
    const documents = writesTo(writes, "document");
    expect(documents[0]).toEqual({ sql: SQL.markSigned, params: [STAMP1, "windows", P.audit] });
    const [copyId, ...copy] = documents[1].params;
    expect(documents[1].sql).toBe(SQL.insertSignedCopy);
    expect(copy).toEqual([
      null,
      "Surat Perikatan Audit (Signed)",
      expect.any(String),
      STAMP1,
      STAMP1,
      "doc-009",
      2,
      STAMP1,
      STAMP1,
      "windows",
    ]);
    expect(writesTo(writes, "location")).toEqual([]);
    expect(await row(shell, "document", copyId as string)).toMatchObject({ source: "signed_copy", sign_status: "signed", expiry_on: null });
    expect(await row(shell, "sign_request", REQUEST)).toMatchObject({ status: "signed", updated_at: STAMP1 });
    expect(await shell.db.first("SELECT count(*) AS n FROM document WHERE source = 'signed_copy'")).toEqual({ n: 1 });
    expect((await shell.repo.listFiles()).map((file) => file.id)[0]).toBe(copyId);
  });

  it("the own top-level read lists the user's own papers without a folder, not received or seeded ones", async () => {
    const own = (await shell.actions.fileDocument({ ...INTAKE, markToSign: false, tags: [] })).id as string;
    const fresh = new OverlayRepository(shell.repo.base, createOverlayStore());
    expect((await fresh.listFiles()).map((file) => file.id)).not.toContain(own);
    await readOwnTopLevel(fresh);
    expect([...fresh.store.topLevelUserFileIds]).toEqual([own]);
    expect((await fresh.listFiles()).map((file) => file.id)).toContain(own);
  });
});

interface FailureCase {
  name: string;
  setup?(shell: Shell): Promise<void>;
  act(shell: Shell): Promise<unknown>;
}

const FAILURE_CASES: FailureCase[] = [
  { name: "finishSigning", act: (s) => s.actions.finishSigning(signingRoute(), { title: "Audit", folderId: null, pageCount: 2 }) },
  {
    name: "createFolder",
    act: (s) => s.actions.createFolder({ name: "Baru", folderType: "LAF", place: { levels: ["Gudang", "Rak"] }, parentId: null }),
  },
  { name: "fileDocument", act: (s) => s.actions.fileDocument(INTAKE) },
  { name: "trashDocuments", act: (s) => s.actions.trashDocuments([P.contract, P.invoice]) },
  {
    name: "restoreTrashEntries",
    setup: (s) => s.actions.trashDocuments([P.contract, P.invoice]).then(() => undefined),
    act: (s) => s.actions.restoreTrashEntries(s.store.trashEntries.map((entry) => entry.trashId)),
  },
  {
    name: "purgeTrashEntry",
    setup: (s) => s.actions.trashDocuments([P.contract]).then(() => undefined),
    act: (s) => s.actions.purgeTrashEntry(s.store.trashEntries[0].trashId),
  },
  { name: "toggleFavourites", act: (s) => s.actions.toggleFavourites([P.contract, P.invoice]) },
  { name: "moveDocuments", act: (s) => s.actions.moveDocuments([P.contract, P.invoice], F.tax) },
  { name: "setDocumentsPlace", act: (s) => s.actions.setDocumentsPlace([P.contract, P.invoice], { levels: ["Gudang", "Rak 9"] }) },
  {
    name: "saveViewerDetails",
    act: (s) =>
      s.actions.saveViewerDetails({
        documentId: P.invoice,
        place: { levels: ["Gudang"] },
        folderId: null,
        expiresOn: "2026-02-02",
        wantedBackOn: null,
        links: {},
      }),
  },
  {
    name: "recordDemoSyncState",
    act: (s) => s.actions.recordDemoSyncState({ pairedWith: "phone", status: "in-sync", lastSyncedAt: null }),
  },
];

describe("a failed write changes nothing and says so", () => {
  it.each(FAILURE_CASES.map((failure) => [failure.name, failure] as const))(
    "%s: a failure at any of its statements, or at its commit, leaves the register and the screen as they were",
    async (_name, failure) => {
      const shell = await openShell();
      try {
        await failure.setup?.(shell);
        const rowsBefore = await registerRows(shell.db);
        const shownBefore = shownState(shell.store);

        const attempt = async (failAt: number | null, rollBack: boolean, expected: string) => {
          shell.effects.calls = [];
          shell.handle.arm(failAt, rollBack);
          const outcome = (await failure.act(shell)) as ActionOutcome;
          expect(outcome.done).toBe(false);
          expect(String(outcome.failure)).toContain(expected);
          expect(shell.effects.kinds()).toEqual([]);
          expect(shownState(shell.store)).toEqual(shownBefore);
          expect(await registerRows(shell.db)).toEqual(rowsBefore);
        };

        await attempt(null, true, DRY_RUN);
        const statementCount = shell.handle.statements.length;
        expect(statementCount).toBeGreaterThan(0);
        for (let failAt = 1; failAt <= statementCount; failAt += 1) await attempt(failAt, false, INJECTED);

        // And the same action, asked again, goes through.
        shell.effects.calls = [];
        shell.handle.arm(null);
        const outcome = (await failure.act(shell)) as ActionOutcome;
        expect(shell.effects.kinds()).toContain("refresh");
        expect(outcome).not.toHaveProperty("failure");
        expect(await registerRows(shell.db)).not.toEqual(rowsBefore);
      } finally {
        await shell.harness.close();
      }
    },
    120_000,
  );
});

describe("write actions and other transactions", () => {
  let shell: Shell;

  beforeEach(async () => {
    shell = await openShell();
  });
  afterEach(async () => {
    await shell.harness.close();
  });

  it("two actions started together run one after the other", async () => {
    shell.handle.arm(null);
    await Promise.all([
      shell.actions.moveDocuments([P.contract], F.tax),
      shell.actions.setDocumentsPlace([P.invoice], { levels: ["Gudang"] }),
    ]);
    const log = shell.handle.log;
    const begins = log.flatMap((entry, index) => (entry === "BEGIN" ? [index] : []));
    const commits = log.flatMap((entry, index) => (entry === "COMMIT" ? [index] : []));
    expect(begins).toHaveLength(2);
    expect(commits[0]).toBeLessThan(begins[1]);
    expect(log.slice(begins[0], commits[0]).some((sql) => sql.startsWith("UPDATE document SET folder_id"))).toBe(true);
    expect(log.slice(begins[1]).some((sql) => sql.startsWith("UPDATE document SET location_id"))).toBe(true);
  });

  it("an action started while an import's transaction is open waits for it and survives its rollback", async () => {
    let release!: () => void;
    const released = new Promise<void>((resolve) => {
      release = resolve;
    });
    let opened!: () => void;
    const importOpen = new Promise<void>((resolve) => {
      opened = resolve;
    });
    const importRun = shell.db.tx(async () => {
      await shell.db.run("UPDATE document SET title = 'imported' WHERE id = ?", [P.taxReturn]);
      opened();
      await released;
      throw new Error("import failed");
    });
    await importOpen;

    shell.handle.arm(null);
    const move = shell.actions.moveDocuments([P.contract], F.tax);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(shell.handle.log).toEqual([]);
    expect(shell.effects.calls).toEqual([]);

    release();
    await expect(importRun).rejects.toThrow("import failed");
    expect((await move).done).toBe(true);
    expect(await row(shell, "document", P.contract)).toMatchObject({ folder_id: F.tax });
    expect(await row(shell, "document", P.taxReturn)).toMatchObject({ title: "SPT Masa PPN" });
  });
});

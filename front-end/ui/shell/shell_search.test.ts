import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { seededRandomBytes } from "../../foundation/random_bytes";
import { DocumentRepository } from "../../store/document_repository";
import { seedDemoWorkspace } from "../../store/document_store";
import { openIpcDatabase, type IpcDatabase } from "../../store/ipc_database";
import { folderWalk, OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { SchemaMigrator, schemaMigrations } from "../../store/schema_migrator";
import { ShellActions } from "../../session/shell_actions";
import { startHarness, type Harness } from "../../store/testing/harness_invoke";
import { P, RecordedEffects, SHELL_CLOCK, smallWorkspace } from "../../session/testing/shell_fixture";
import { runShellSearch } from "./shell_search";
import { shellStrings } from "./shell_strings";

describe("the shell's search over the store", () => {
  let harness: Harness;
  let db: IpcDatabase;
  let repo: OverlayRepository;
  let actions: ShellActions;
  let ownId: string;

  beforeAll(async () => {
    harness = startHarness();
    ({ db } = await openIpcDatabase(harness.invoke));
    await new SchemaMigrator(db, schemaMigrations).run();
    await seedDemoWorkspace(db, smallWorkspace(), seededRandomBytes(5));
    repo = new OverlayRepository(new DocumentRepository(db, "windows"), createOverlayStore());
    actions = new ShellActions(repo, SHELL_CLOCK, new RecordedEffects(), seededRandomBytes(8));
    ownId = (
      await actions.fileDocument({
        title: "Catatan Rapat",
        folderId: null,
        place: null,
        tags: ["fakturan"],
        markToSign: false,
        wantedBack: null,
        expiresOn: null,
        pageCount: 1,
        sourceKind: "desktop_upload",
      })
    ).id as string;
    await actions.trashDocuments([P.taxReturn]);
  });
  afterAll(async () => {
    await harness.close();
  });

  const search = async (query: string, desktop?: (query: string) => Promise<string[]>) =>
    runShellSearch({ query, lang: "en", repo, folders: await folderWalk(repo), search: desktop });

  it("with the shell's handle: the store's hits the overlay still shows, with their favourite flags", async () => {
    const rows = await search("pajak");
    expect(rows.map((row) => [row.id, row.favourite, row.folderName])).toEqual([[P.invoice, false, "Finance"]]);
  });

  it("with the desktop search: its ids in order, each once, then the user's own papers the page matches", async () => {
    const rows = await search("faktur", async () => [P.invoice, P.taxReturn, P.invoice, "missing"]);
    expect(rows.map((row) => row.id)).toEqual([P.invoice, ownId]);
    expect(rows[1]).toMatchObject({ title: "Catatan Rapat", missing: true, line: "No place for the paper yet" });
  });
});

describe("the shell's texts", () => {
  it.each([
    ["en", 'Moved "3 files" to Trash.', "The change was not saved: disk I/O error"],
    ["id", 'Memindahkan "3 files" ke Sampah.', "Perubahan tidak tersimpan: disk I/O error"],
  ])("in %s, the trash toast and a refused write", (lang, trashed, failed) => {
    const s = shellStrings(lang);
    expect(s.movedToTrashToast("3 files")).toBe(trashed);
    expect(s.writeFailedToast("disk I/O error")).toBe(failed);
  });
});

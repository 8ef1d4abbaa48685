// The refresh's folder walk and data load read the register in a few statements: they must give
// exactly what asking the repository folder by folder gives, under every kind of session overlay.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { DEMO_CLOCK } from "../../foundation/demo_clock";
import { buildHomeModel } from "../../foundation/home_model";
import { seededRandomBytes } from "../../foundation/random_bytes";
import { DocumentRepository } from "../../store/document_repository";
import { openDocumentStore } from "../../store/document_store";
import { openIpcDatabase, type IpcDatabase } from "../../store/ipc_database";
import { folderWalk, folderWalkByFolder, OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore, patchFile, patchFolder } from "../../session/overlay_store";
import { ShellActions } from "../../session/shell_actions";
import { startHarness, type Harness } from "../../store/testing/harness_invoke";
import { CountingHandle } from "../../store/testing/record_rows";
import { RecordedEffects } from "../../session/testing/shell_fixture";
import { loadShellData } from "./shell_data";

describe("the refresh's folder walk and data load over the store", () => {
  let harness: Harness;
  let db: IpcDatabase;
  let counting: CountingHandle;
  let repo: OverlayRepository;
  let actions: ShellActions;

  beforeAll(async () => {
    harness = startHarness();
    ({ db } = await openIpcDatabase(harness.invoke));
    await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    counting = new CountingHandle(db);
    repo = new OverlayRepository(new DocumentRepository(counting, "windows"), createOverlayStore());
    actions = new ShellActions(repo, DEMO_CLOCK, new RecordedEffects(), seededRandomBytes(4));
  }, 60000);
  afterAll(async () => {
    await harness.close();
  });

  const folderIds = async () => (await folderWalkByFolder(repo)).map((folder) => folder.id);
  const filed = async () => (await repo.base.listFiles()).map((file) => file.id);

  // Each step adds to the overlay of the steps before it.
  const steps: [string, () => Promise<unknown>][] = [
    ["no overlay", async () => undefined],
    ["papers trashed", async () => actions.trashDocuments((await filed()).slice(0, 5))],
    ["a paper hidden by a patch alone", async () => patchFile(repo.store, (await filed())[7], { deletedAt: "2026-01-02T00:00:00.000Z" })],
    [
      "papers moved and given a place",
      async () => {
        const [to] = (await folderIds()).slice(-1);
        await actions.moveDocuments((await filed()).slice(10, 14), to);
        await actions.setDocumentsPlace((await filed()).slice(20, 22), { levels: ["Rak Z"] });
      },
    ],
    [
      "a folder opened (patched)",
      async () => patchFolder(repo.store, (await folderIds())[2], { lastOpenedAt: "2026-01-03T00:00:00.000Z" }),
    ],
    ["a folder hidden with its sub-folders", async () => repo.store.trashedFolderIds.add((await folderIds())[1])],
    [
      "an own paper without a folder",
      async () =>
        actions.fileDocument({
          title: "Catatan Rapat",
          folderId: null,
          place: null,
          tags: ["rapat"],
          markToSign: false,
          wantedBack: null,
          expiresOn: null,
          pageCount: 1,
          sourceKind: "desktop_upload",
        }),
    ],
  ];

  it.each(steps)("with %s: the same folders, order and counts, in a few statements", async (_name, step) => {
    await step();
    const expected = await folderWalkByFolder(repo);
    counting.reset();
    expect(await folderWalk(repo)).toEqual(expected);
    expect(counting.count).toBeLessThanOrEqual(4);
    expect(expected.length).toBeGreaterThan(3);
  });

  it("the data load gives what the home model, the walk and the listing give when read one by one", async () => {
    for (const tab of ["all", "favourites"] as const) {
      for (const lang of ["en", "id"]) {
        const loaded = await loadShellData({ repo, lang, clock: DEMO_CLOCK, tab });
        expect(loaded.model).toEqual(await buildHomeModel(repo, lang, DEMO_CLOCK, tab));
        expect(loaded.folders).toEqual(await folderWalkByFolder(repo));
        expect(loaded.rows.map((row) => row.id)).toEqual((await repo.listFiles()).map((file) => file.id));
      }
    }
  });
});

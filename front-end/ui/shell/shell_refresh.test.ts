// A refresh after the shell's own writes reads only the papers they touched: after every write of
// a random sequence, over the real store, its data must equal a load that reads everything again.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { DEMO_CLOCK } from "../../foundation/demo_clock";
import type { HomeTab } from "../../foundation/home_model";
import { seededRandomBytes } from "../../foundation/random_bytes";
import type { RecordsRepository } from "../../foundation/records";
import { DocumentRepository } from "../../store/document_repository";
import { openDocumentStore } from "../../store/document_store";
import { openIpcDatabase, type IpcDatabase } from "../../store/ipc_database";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore, noteDocumentsChanged, patchFile } from "../../session/overlay_store";
import { ShellActions } from "../../session/shell_actions";
import { startHarness, type Harness } from "../../store/testing/harness_invoke";
import { CountingHandle } from "../../store/testing/record_rows";
import { RecordedEffects } from "../../session/testing/shell_fixture";
import { forgetListing, loadShellData, type ShellData } from "./shell_data";

/** What the shell does on a refresh: note the papers the write names, or that anything may have changed. */
class NotingEffects extends RecordedEffects {
  constructor(private readonly note: (changed: readonly string[] | null) => void) {
    super();
  }

  override refresh(changed?: readonly string[]): void {
    this.note(changed ?? null);
    super.refresh();
  }
}

// A small deterministic generator, so a failing sequence can be replayed.
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n: number) => Math.floor(next() * n);
  const pick = <T>(items: readonly T[]): T => items[below(items.length)];
  const some = <T>(items: readonly T[], most: number): T[] => {
    const count = 1 + below(most);
    return Array.from({ length: count }, () => pick(items));
  };
  return { next, below, pick, some };
}

const PLACES = [null, { levels: ["Lemari A"] }, { levels: ["Lemari A", "Rak 2"] }, { levels: ["Gudang", "Rak 9", "Map 3"] }];
const EXPIRIES = [null, "2026-01-10", "2026-01-20", "2026-03-01", "2025-12-01"];

describe("the refresh after a write", () => {
  let harness: Harness;
  let db: IpcDatabase;
  let counting: CountingHandle;
  let documents: DocumentRepository;
  let repo: OverlayRepository;
  let reference: OverlayRepository;
  let actions: ShellActions;

  beforeAll(async () => {
    harness = startHarness();
    ({ db } = await openIpcDatabase(harness.invoke));
    await openDocumentStore(db, DEMO_CLOCK, { device: "windows" });
    counting = new CountingHandle(db);
    documents = new DocumentRepository(counting, "windows");
    const store = createOverlayStore();
    repo = new OverlayRepository(documents, store);
    // The same repository and overlay without the record reader: its load reads the whole listing.
    const plain = Object.create(documents) as RecordsRepository & { fileOf?: unknown };
    plain.fileOf = undefined;
    reference = new OverlayRepository(plain, store);
    const effects = new NotingEffects((changed) => noteDocumentsChanged(store, changed));
    actions = new ShellActions(repo, DEMO_CLOCK, effects, seededRandomBytes(18));
  }, 60000);
  afterAll(async () => {
    await harness.close();
  });

  const store = () => repo.store;
  const listed = async () => (await repo.listFiles()).map((file) => file.id);
  const folderIds = async () => (await documents.listFolders(null)).map((folder) => folder.id);
  const liveIds = async () => (await db.all("SELECT id FROM document WHERE deleted_at IS NULL")).map((row) => row.id as string);

  type Random = ReturnType<typeof generator>;
  // Each write, with the overlay's session patches among them; `wide` ones are not told which papers changed.
  const writes: Array<[string, (r: Random) => Promise<unknown>]> = [
    ["trash", async (r) => actions.trashDocuments(r.some(await listed(), 3))],
    [
      "undo the last trash",
      async () =>
        actions.restoreTrashEntries(
          store()
            .trashEntries.slice(0, 1)
            .map((entry) => entry.trashId),
        ),
    ],
    [
      "restore an older trash entry",
      async (r) => {
        const entries = store().trashEntries;
        if (entries.length > 0) await actions.restoreTrashEntries([r.pick(entries).trashId]);
      },
    ],
    [
      "purge",
      async (r) => {
        const entries = store().trashEntries;
        if (entries.length > 0) await actions.purgeTrashEntry(r.pick(entries).trashId);
      },
    ],
    ["move", async (r) => actions.moveDocuments(r.some(await listed(), 4), r.next() < 0.2 ? null : r.pick(await folderIds()))],
    ["favourite", async (r) => actions.toggleFavourites(r.some(await listed(), 3))],
    ["place", async (r) => actions.setDocumentsPlace(r.some(await listed(), 3), r.pick(PLACES))],
    [
      "viewer details",
      async (r) =>
        actions.saveViewerDetails({
          documentId: r.pick(await liveIds()),
          place: r.pick(PLACES),
          folderId: r.next() < 0.3 ? null : r.pick(await folderIds()),
          expiresOn: r.pick(EXPIRIES),
          wantedBackOn: null,
          links: {},
        }),
    ],
    [
      "upload",
      async (r) =>
        actions.fileDocument({
          title: `Kiriman ${r.below(1000)}`,
          folderId: r.next() < 0.4 ? null : r.pick(await folderIds()),
          place: r.pick(PLACES),
          tags: r.next() < 0.5 ? ["masuk"] : [],
          markToSign: r.next() < 0.3,
          wantedBack: null,
          expiresOn: r.pick(EXPIRIES),
          pageCount: 1 + r.below(3),
          sourceKind: "desktop_upload",
        }),
    ],
    ["open a paper", async (r) => actions.markOpened("file", r.pick(await listed()))],
    ["new folder", async (r) => actions.createFolder({ name: `Map ${r.below(100)}`, folderType: "Folder", place: null, parentId: null })],
    [
      "a session patch hiding a paper",
      async (r) => {
        const id = r.pick(await listed());
        patchFile(store(), id, { deletedAt: "2026-01-02T00:00:00.000Z" });
        noteDocumentsChanged(store(), [id]);
      },
    ],
    [
      "a load that answers after a later write",
      async (r) => {
        const early = loadShellData({ repo, lang: "en", clock: DEMO_CLOCK, tab: "all" });
        await actions.trashDocuments([r.pick(await listed())]);
        await early;
      },
    ],
    [
      "wide: another device renames and re-files papers",
      async (r) => {
        for (const id of r.some(await liveIds(), 5)) {
          await db.run("UPDATE document SET title = title || ' (HP)', filed_at = filed_at + 1, updated_at = updated_at + 1 WHERE id = ?", [
            id,
          ]);
        }
        await db.run("UPDATE location SET name = name || '*' WHERE rowid = (SELECT min(rowid) FROM location WHERE deleted_at IS NULL)");
        noteDocumentsChanged(store(), null);
      },
    ],
  ];

  it("gives after each write of a random sequence what a full load gives, reading only the touched papers", async () => {
    const r = generator(0x5eed18);
    const steps = 120;
    let narrow = 0;
    for (let step = 0; step < steps; step += 1) {
      const [name, write] = r.pick(writes);
      await write(r);
      const lang = r.pick(["en", "id"]);
      const tab: HomeTab = r.next() < 0.25 ? "favourites" : "all";
      counting.reset();
      const incremental: ShellData = await loadShellData({ repo, lang, clock: DEMO_CLOCK, tab });
      const statements = [...counting.statements];
      const full = await loadShellData({ repo: reference, lang, clock: DEMO_CLOCK, tab });
      expect(incremental, `step ${step}: ${name}`).toEqual(full);
      if (!name.startsWith("wide") && step > 0) {
        narrow += 1;
        // No statement reads the whole listing again, and only a handful cross.
        expect(
          statements.filter((sql) => sql.includes("ORDER BY d.filed_at DESC")),
          `step ${step}: ${name}`,
        ).toEqual([]);
        expect(statements.length, `step ${step}: ${name}`).toBeLessThanOrEqual(20);
      }
    }
    expect(narrow).toBeGreaterThan(steps / 2);
    expect(store().trashEntries.length + store().trashedFileIds.size).toBeGreaterThan(0);
  }, 300000);

  it("reads the whole listing again once forgotten, and answers the same", async () => {
    const before = await loadShellData({ repo, lang: "en", clock: DEMO_CLOCK, tab: "all" });
    forgetListing(store());
    counting.reset();
    const again = await loadShellData({ repo, lang: "en", clock: DEMO_CLOCK, tab: "all" });
    expect(again).toEqual(before);
    expect(counting.statements.filter((sql) => sql.includes("ORDER BY d.filed_at DESC"))).toHaveLength(1);
  });
});

import { describe, expect, it } from "vitest";

import { MemoryRepository } from "../../foundation/memory_repository";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { P, SHELL_CLOCK, smallWorkspace } from "../../session/testing/shell_fixture";
import { LatestLoads, loadShellData, type ShellData } from "./shell_data";
import { flattenLineBreaks, ownPaperMatcher, queryTokens, searchIsOn } from "./shell_search";

/** A MemoryRepository whose sync state answers only once the gate taken at the call opens. */
class GatedRepository extends MemoryRepository {
  gate: Promise<void> = Promise.resolve();

  override async getSyncState() {
    const gate = this.gate;
    await gate;
    return super.getSyncState();
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the data load", () => {
  it("applies only the latest load when an earlier one answers after it", async () => {
    const base = new GatedRepository(smallWorkspace(), "windows");
    const repo = new OverlayRepository(base, createOverlayStore());
    const applied: ShellData[] = [];
    const loads = new LatestLoads(loadShellData);

    let releaseFirst!: () => void;
    base.gate = new Promise((resolve) => {
      releaseFirst = resolve;
    });
    loads.start({ repo, lang: "en", clock: SHELL_CLOCK, tab: "all" }, (data) => applied.push(data));
    base.gate = Promise.resolve();
    loads.start({ repo, lang: "id", clock: SHELL_CLOCK, tab: "favourites" }, (data) => applied.push(data));

    for (let round = 0; round < 50 && applied.length === 0; round += 1) await settle();
    expect(applied).toHaveLength(1);
    releaseFirst();
    for (let round = 0; round < 20; round += 1) await settle();

    expect(applied).toHaveLength(1);
    expect(applied[0].model.lang).toBe("id");
    expect(applied[0].model.tabs.find((tab) => tab.selected)?.tab).toBe("favourites");
  });

  it("drops a load that answers after the shell stopped listening, and a load that fails", async () => {
    const repo = new OverlayRepository(new MemoryRepository(smallWorkspace(), "windows"), createOverlayStore());
    const applied: ShellData[] = [];
    const loads = new LatestLoads(loadShellData);
    loads.start({ repo, lang: "en", clock: SHELL_CLOCK, tab: "all" }, (data) => applied.push(data));
    loads.stop();
    const failing = new LatestLoads(async () => {
      throw new Error("store gone");
    });
    failing.start(undefined, () => applied.push({} as ShellData));
    for (let round = 0; round < 10; round += 1) await settle();
    expect(applied).toEqual([]);
  });

  it("builds paper rows with folder names from the walk, places and the in-memory tags", async () => {
    const store = createOverlayStore();
    store.fileTags.set(P.invoice, ["pajak"]);
    const repo = new OverlayRepository(new MemoryRepository(smallWorkspace(), "windows"), store);
    const data = await loadShellData({ repo, lang: "en", clock: SHELL_CLOCK, tab: "all" });
    expect(data.folders.map((folder) => folder.name)).toEqual(["Dokumen Legal", "Finance", "Pajak"]);
    expect(data.rows.find((row) => row.id === P.taxReturn)).toMatchObject({
      folderName: "Pajak",
      line: "Lemari A, Ordner 1",
      missing: false,
      favourite: true,
    });
    expect(data.rows.find((row) => row.id === P.invoice)?.tags).toEqual(["pajak"]);
  });
});

describe("the search box's rules", () => {
  it.each([
    ["kontrak\r\nsewa", "kontrak sewa"],
    ["a\rb\nc", "a b c"],
    ["two\n\nbreaks", "two  breaks"],
  ])("%j becomes %j", (typed, query) => {
    expect(flattenLineBreaks(typed)).toBe(query);
  });

  it.each([
    ["   ", false],
    ["--", false],
    ["f", true],
    ["٣", true],
  ])("searching is on for %j: %s", (query, on) => {
    expect(searchIsOn(query)).toBe(on);
  });

  it("matches own papers by word, word start, stem or a fragment of three or more letters", () => {
    const paper = {
      title: "Perjanjian Sewa Gudang",
      folderName: "Legal",
      placeLevels: ["Rak B"],
      tags: ["notaris"],
      plainText: "dibayarkan",
    };
    const accepts = (query: string) => ownPaperMatcher(queryTokens(query))(paper);
    expect(accepts("gud")).toBe(true);
    expect(accepts("sewa legal")).toBe(true);
    expect(accepts("notaris")).toBe(true);
    expect(accepts("bayar ")).toBe(true);
    expect(accepts("anjia ")).toBe(true);
    expect(accepts("ud ")).toBe(false);
    expect(accepts("sewa kontrak")).toBe(false);
  });
});

import { describe, expect, it } from "vitest";
import { countdownText, isSyncFileName, patternCells, patternSeed, progressCount, progressFill, progressPhase } from "./sync_dialog_rules";
import { SYNC_DIALOG_STRINGS, syncDialogStrings } from "./sync_strings";

const darkCount = (cells: boolean[][]) => cells.flat().filter(Boolean).length;

/** The finders and the timing cells, which do not depend on the text. */
function fixedCells(cells: boolean[][]): boolean[][] {
  return cells.map((row, r) =>
    row.map((dark, c) => {
      const corner = (c < 8 && r < 8) || (c >= 13 && r < 8) || (c < 8 && r >= 13);
      return (corner || c === 6 || r === 6) && dark;
    }),
  );
}

describe("the pairing pattern", () => {
  it("starts its cell state from 32-bit FNV-1a over the text's code units", () => {
    expect(patternSeed("abc").toString(16).toUpperCase()).toBe("1A47E90B");
    expect(patternSeed("")).toBe(0x811c9dc5);
  });

  it.each([
    ["abc", 204],
    ["", 199],
  ])("draws %j with %i dark cells", (text, dark) => {
    const cells = patternCells(text);
    expect(cells).toHaveLength(21);
    expect(cells.every((row) => row.length === 21)).toBe(true);
    expect(darkCount(cells)).toBe(dark);
  });

  it("keeps the same 105 finder and timing cells for every text, and changes the rest with the text", () => {
    const texts = ["", "abc", '{"v":1,"token":"ab"}', "zeltor://pair?host=192.168.1.24&port=5331&fp=ZLT-7F3A&r=1", "é😀"];
    const fixed = texts.map((text) => fixedCells(patternCells(text)));
    for (const cells of fixed) expect([darkCount(cells), cells]).toEqual([105, fixed[0]]);
    expect(patternCells("abc")).not.toEqual(patternCells("abd"));
  });

  it("gives each finder a ring, a 3 × 3 centre and a light border towards the rest", () => {
    const cells = patternCells("abc");
    const finder = cells.slice(0, 8).map((row) =>
      row
        .slice(0, 8)
        .map((dark) => (dark ? "#" : "."))
        .join(""),
    );
    expect(finder).toEqual(["#######.", "#.....#.", "#.###.#.", "#.###.#.", "#.###.#.", "#.....#.", "#######.", "........"]);
  });
});

describe("the countdown", () => {
  it.each([
    [180, "03:00"],
    [179.6, "02:59"],
    [61, "01:01"],
    [9, "00:09"],
    [0, "00:00"],
    [-5, "00:00"],
    [6000, "100:00"],
  ])("shows %d seconds as %s", (seconds, text) => {
    expect(countdownText(seconds)).toBe(text);
  });
});

describe("the sync progress", () => {
  it.each([
    ["3 of 4 items", { completedItems: 3, totalItems: 4 }, 75, { done: 3, total: 4 }],
    ["no totals", {}, 60, null],
    ["a total of 0", { completedItems: 0, totalItems: 0 }, 60, { done: 0, total: 0 }],
    ["more done than the total", { completedItems: 9, totalItems: 4 }, 100, { done: 9, total: 4 }],
    ["a total without a done count", { totalItems: 8 }, 0, null],
    ["a third", { completedItems: 1, totalItems: 3 }, 33, { done: 1, total: 3 }],
  ])("%s", (_, progress, fill, count) => {
    expect(progressFill(progress)).toBe(fill);
    expect(progressCount(progress)).toEqual(count);
  });

  it.each([
    ["receiving", "receiving"],
    ["applying", "applying"],
    ["sending", "sending"],
    [undefined, "sending"],
    ["handshake", "sending"],
  ])("names the phase %s as %s", (phase, named) => {
    expect(progressPhase({ phase })).toBe(named);
  });
});

describe("the sync file's name", () => {
  it.each([
    ["Zeltor_Sync_2026-11-30.zltsync", true],
    ["BACKUP.ZLTSYNC", true],
    ["Zeltor_Sync.zip", false],
    ["zltsync", false],
  ])("%s is a sync file: %s", (name, accepted) => {
    expect(isSyncFileName(name)).toBe(accepted);
  });
});

describe("the sync dialog's texts", () => {
  it("hold the same keys in both languages, each filled in, with the kit's close and cancel", () => {
    const { en, id } = SYNC_DIALOG_STRINGS;
    expect(Object.keys(id)).toEqual(Object.keys(en));
    expect(Object.keys(en)).toHaveLength(52);
    for (const table of [en, id]) {
      for (const [key, value] of Object.entries(table)) {
        if (typeof value === "string") expect(value, key).not.toBe("");
      }
    }
    expect([en.closeDialog, id.cancel]).toEqual(["Close dialog", "Batal"]);
  });

  it("fill their values in each language", () => {
    const en = syncDialogStrings("en");
    const id = syncDialogStrings("id");
    expect(en.progressCount(3, 4)).toBe("3 of 4 items");
    expect(id.progressCount(3, 4)).toBe("3 dari 4 item");
    expect(en.unpairConfirmPrompt("Galaxy A55")).toBe("Unpair Galaxy A55 from this PC? Local files remain on both devices.");
    expect(id.sasExpectedHint("604 213")).toBe("Kode di PC ini: 604 213");
    expect(en.conflictsHeading(2)).toBe("Conflicts waiting (2)");
    expect(syncDialogStrings("fr").resolvedBadge("Keep PC")).toBe("Resolved: Keep PC");
    expect(en.lastSyncedLabel("{time}")).toBe("Last synced: {time}");
  });
});

import { describe, expect, it } from "vitest";
import { clampFieldBox, clampFieldToPage } from "./field_box_clamp";
import { keptSelection, pruneSelection } from "./selection_prune";
import { cleanText } from "./text_cleaner";

describe("pruneSelection", () => {
  it.each([
    [
      "skips repeats and empty ids, keeps the visible",
      ["a", "a", "", "b"],
      [{ id: "a" }],
      { keptIds: ["a"], prunedIds: ["b"], prunedCount: 1, hadHiddenSelection: true },
    ],
    [
      "keeps selection order and takes id texts as visible items",
      ["c", "a", "b"],
      ["a", { id: "b" }, { id: "c" }],
      { keptIds: ["c", "a", "b"], prunedIds: [], prunedCount: 0, hadHiddenSelection: false },
    ],
    [
      "ignores visible items without an id text and selected values that are not texts",
      [1, null, "x", { id: "x" }],
      [{ id: 5 }, { id: "" }, null, 7, "", { name: "x" }],
      { keptIds: [], prunedIds: ["x"], prunedCount: 1, hadHiddenSelection: true },
    ],
  ])("%s", (_name, selected, visible, expected) => {
    expect(pruneSelection(selected, visible)).toEqual(expected);
  });

  it("answers empty lists for arguments that are not lists", () => {
    expect(pruneSelection(undefined as never, null as never)).toEqual({
      keptIds: [],
      prunedIds: [],
      prunedCount: 0,
      hadHiddenSelection: false,
    });
  });

  it("gives the kept ids alone through keptSelection", () => {
    expect(keptSelection(["b", "a", "z"], ["a", "b"])).toEqual(["b", "a"]);
  });
});

describe("clampFieldBox", () => {
  it.each([
    ["pulls a box that runs off the right edge back in", { x: 0.98, y: 0.5, w: 0.4, h: 0.01 }, {}, { x: 0.6, y: 0.5, w: 0.4, h: 0.03 }],
    ["gives a zero width the minimum", { x: 0.1, y: 0.1, w: 0, h: 0.1 }, {}, { x: 0.1, y: 0.1, w: 0.05, h: 0.1 }],
    ["puts coordinates that are not numbers at 0", { x: Number.NaN, y: Number.NaN, w: 0.2, h: 0.2 }, {}, { x: 0, y: 0, w: 0.2, h: 0.2 }],
    [
      "takes infinite sizes as the maximum, infinite positions as the limit",
      { x: Infinity, y: -Infinity, w: Infinity, h: 0.5 },
      {},
      { x: 0, y: 0, w: 1, h: 0.5 },
    ],
    ["places an infinite x at the far edge", { x: Infinity, y: 0.2, w: 0.25, h: 0.1 }, {}, { x: 0.75, y: 0.2, w: 0.25, h: 0.1 }],
    ["clamps negative positions to 0", { x: -0.3, y: -1, w: 0.2, h: 0.2 }, {}, { x: 0, y: 0, w: 0.2, h: 0.2 }],
    ["bounds sizes by the options", { x: 0.9, y: 0.9, w: 0.9, h: 0.001 }, { maxW: 0.5, minH: 0.2 }, { x: 0.5, y: 0.8, w: 0.5, h: 0.2 }],
    [
      "keeps the options within their ranges",
      { x: 0, y: 0, w: 0.0001, h: 5 },
      { maxW: 0, minW: 0, maxH: 7 },
      { x: 0, y: 0, w: 0.005, h: 1 },
    ],
    [
      "lowers the default minimum to a small maximum",
      { x: 0, y: 0, w: 0, h: 0 },
      { maxW: 0.02, maxH: 0.02 },
      { x: 0, y: 0, w: 0.02, h: 0.02 },
    ],
    ["treats a missing box as empty", undefined, {}, { x: 0, y: 0, w: 0.05, h: 0.03 }],
    [
      "treats sizes that are not numbers as absent",
      { x: "0.5", y: 0.5, w: "0.2", h: null },
      { maxW: Number.NaN },
      { x: 0, y: 0.5, w: 0.05, h: 0.03 },
    ],
  ])("%s", (_name, box, options, expected) => {
    expect(clampFieldBox(box, options)).toEqual(expected);
  });

  it("always leaves the far edges on the page", () => {
    for (const w of [0.1, 0.3, 0.7, 0.9, 0.33333333333, 0.1 + 0.2]) {
      for (const x of [0, 0.5, 0.7, 0.9, 0.6666666667, 1, 2]) {
        const box = clampFieldBox({ x, y: x, w, h: w });
        expect(box.x + box.w).toBeLessThanOrEqual(1);
        expect(box.y + box.h).toBeLessThanOrEqual(1);
        expect(box.x).toBeGreaterThanOrEqual(0);
      }
    }
  });
});

describe("clampFieldToPage", () => {
  const box = { x: 0.5, y: 0.5, w: 0.2, h: 0.1 };
  it.each([
    [5, 2, 2],
    [0, 2, 1],
    [Number.NaN, 2, 1],
    ["2", 3, 1],
    [2.9, 3, 2],
    [-4, 3, 1],
    [3, Number.NaN, 1],
    [3, 0, 1],
    [4, 4.7, 4],
  ])("page %s of a %s-page paper is page %d", (page, pageCount, expected) => {
    expect(clampFieldToPage({ ...box, page }, pageCount)).toEqual({ page: expected, ...box });
  });

  it("gives page 1 and the default field for nothing at all", () => {
    expect(clampFieldToPage(null, 3)).toEqual({ page: 1, x: 0, y: 0, w: 0.05, h: 0.03 });
  });
});

describe("cleanText", () => {
  it.each([
    ["joins words by single spaces", "Laporan\u200B Audit\tTahun  Lalu", "Laporan Audit Tahun Lalu"],
    ["trims both ends and line breaks", "  \n Surat Kuasa \r\n", "Surat Kuasa"],
    ["removes bidirectional controls without a space", "Ra\u202Etna\u2066\u2069\uFEFF", "Ratna"],
    ["turns a run of controls into one space", "a\u0000\u0001\u0085b", "a b"],
    ["joins decomposed letters (NFC)", "Cafe\u0301", "Caf\u00e9"],
    ["turns other spaces into one blank", "a\u00a0\u2003\u3000b", "a b"],
    ["leaves only nothing of invisible marks", "\u200B\u200D\u2060", ""],
  ])("%s", (_name, input, expected) => {
    expect(cleanText(input)).toBe(expected);
  });

  it.each([[42], [null], [undefined], [{ toString: () => "x" }], [["a"]]])("gives the empty text for %j", (value) => {
    expect(cleanText(value)).toBe("");
  });
});

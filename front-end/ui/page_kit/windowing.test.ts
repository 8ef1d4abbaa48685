import { describe, expect, it } from "vitest";
import { planWindow, trackCount, type WindowPart } from "./windowing";

/** The height the parts take laid out with `gap` between neighbours, as a grid or a flex column would. */
function laidOut(parts: WindowPart[], rowHeights: number[], gap: number): number {
  const heights: number[] = [];
  for (const part of parts) {
    if (part.kind === "space") heights.push(part.height);
    else for (let row = part.from; row < part.to; row++) heights.push(rowHeights[row]);
  }
  return heights.reduce((sum, h) => sum + h, 0) + gap * Math.max(0, heights.length - 1);
}

const full = (rowHeights: number[], gap: number) => rowHeights.reduce((sum, h) => sum + h, 0) + gap * (rowHeights.length - 1);

describe("planWindow", () => {
  const even = Array.from({ length: 100 }, () => 100);

  it.each([
    {
      name: "the top of the list",
      viewTop: -50,
      viewBottom: 250,
      keep: [],
      want: [
        { kind: "rows", from: 0, to: 3 },
        { kind: "space", height: 97 * 110 - 10 },
      ],
    },
    {
      name: "the middle",
      viewTop: 1100,
      viewBottom: 1400,
      keep: [],
      want: [
        { kind: "space", height: 10 * 110 - 10 },
        { kind: "rows", from: 10, to: 13 },
        { kind: "space", height: 87 * 110 - 10 },
      ],
    },
    {
      name: "the end",
      viewTop: 10800,
      viewBottom: 11500,
      keep: [],
      want: [
        { kind: "space", height: 98 * 110 - 10 },
        { kind: "rows", from: 98, to: 100 },
      ],
    },
    {
      name: "a kept row far away",
      viewTop: 0,
      viewBottom: 100,
      keep: [50],
      want: [
        { kind: "rows", from: 0, to: 1 },
        { kind: "space", height: 49 * 110 - 10 },
        { kind: "rows", from: 50, to: 51 },
        { kind: "space", height: 49 * 110 - 10 },
      ],
    },
    {
      name: "a kept row next to the view joins its run",
      viewTop: 0,
      viewBottom: 100,
      keep: [1, 500, -1],
      want: [
        { kind: "rows", from: 0, to: 2 },
        { kind: "space", height: 98 * 110 - 10 },
      ],
    },
  ])("$name", ({ viewTop, viewBottom, keep, want }) => {
    const parts = planWindow({ rowHeights: even, gap: 10, viewTop, viewBottom, keep });
    expect(parts).toEqual(want);
    expect(laidOut(parts, even, 10)).toBe(full(even, 10));
  });

  it("keeps the laid-out height and each row's place with uneven rows, wherever the view is", () => {
    const heights = Array.from({ length: 503 }, (_, row) => 200 + ((row * 37) % 23));
    const tops: number[] = [];
    let top = 0;
    for (const h of heights) {
      tops.push(top);
      top += h + 24;
    }
    for (const viewTop of [-400, 0, 5000, 51234, top - 300, top + 1000]) {
      const parts = planWindow({ rowHeights: heights, gap: 24, viewTop, viewBottom: viewTop + 900, keep: [7, 400] });
      expect(laidOut(parts, heights, 24)).toBe(full(heights, 24));
      // The first shown row of each run starts where it would with every row there.
      let at = 0;
      for (const part of parts) {
        if (part.kind === "rows") {
          expect(at).toBe(tops[part.from]);
          for (let row = part.from; row < part.to; row++) at += heights[row] + 24;
        } else {
          at += part.height + 24;
        }
      }
      const shown = parts.flatMap((p) => (p.kind === "rows" ? Array.from({ length: p.to - p.from }, (_, i) => p.from + i) : []));
      expect(shown).toEqual(expect.arrayContaining([7, 400]));
      expect(shown.length).toBeLessThan(12);
    }
  });

  it("plans nothing for no rows and everything for a view over all of them", () => {
    expect(planWindow({ rowHeights: [], gap: 5, viewTop: 0, viewBottom: 100 })).toEqual([]);
    expect(planWindow({ rowHeights: [10, 10, 10], gap: 5, viewTop: -100, viewBottom: 1000 })).toEqual([{ kind: "rows", from: 0, to: 3 }]);
  });
});

describe("trackCount", () => {
  it.each([
    ["252px 252px 252px 252px", 4],
    ["  300.5px 300.5px ", 2],
    ["[a] 100px [b] 100px [c]", 2],
    ["none", 1],
    ["", 1],
  ])("%j has %i tracks", (template, want) => {
    expect(trackCount(template)).toBe(want);
  });
});

import { describe, expect, it } from "vitest";
import { DEFAULT_SIGN_FIELD } from "../../session/shell_records";
import {
  boxRule,
  DEMO_SPECIMEN,
  fitStrokes,
  keyedBox,
  markFontSize,
  nextPadPoint,
  normOf,
  padPosition,
  signedFileName,
  signingSheet,
  stampPicture,
  startMarkBox,
  toolBox,
  type MarkBox,
} from "./signing_geometry";

const sheet = { w: 486, h: 688 };

describe("the sheet", () => {
  it("is 688 px high and as wide as the page's shape gives", () => {
    expect(signingSheet("doc-006")).toEqual(sheet);
    expect(signingSheet(null)).toEqual(sheet);
    expect(signingSheet("doc-999")).toEqual(sheet);
  });
});

describe("the box rule", () => {
  it.each<[string, MarkBox, MarkBox]>([
    ["a resize far to the left stops at width 36", { x: 100, y: 100, width: -400, height: 50 }, { x: 100, y: 100, width: 36, height: 50 }],
    ["a resize far up stops at height 20", { x: 100, y: 100, width: 80, height: -90 }, { x: 100, y: 100, width: 80, height: 20 }],
    ["a move past the right edge stops at W - width", { x: 900, y: 10, width: 84, height: 44 }, { x: 402, y: 10, width: 84, height: 44 }],
    ["a move past the top-left stops at 0, 0", { x: -30, y: -5, width: 84, height: 44 }, { x: 0, y: 0, width: 84, height: 44 }],
    ["a box larger than the sheet shrinks to it", { x: 5, y: 5, width: 900, height: 900 }, { x: 0, y: 0, width: 486, height: 688 }],
    ["fractions are rounded", { x: 10.4, y: 10.6, width: 40.5, height: 20.4 }, { x: 10, y: 11, width: 41, height: 20 }],
  ])("%s", (_case, box, ruled) => {
    expect(boxRule(box, sheet)).toEqual(ruled);
  });

  it("keeps the box as fractions of the sheet beside it", () => {
    const norm = normOf({ x: 243, y: 344, width: 97.2, height: 68.8 }, sheet);
    expect(norm.x).toBe(0.5);
    expect(norm.y).toBe(0.5);
    expect(norm.w).toBeCloseTo(0.2, 12);
    expect(norm.h).toBeCloseTo(0.1, 12);
  });
});

describe("keys on a mark", () => {
  const step = (box: MarkBox, key: string, shift = false) => boxRule(keyedBox(box, key, shift) as MarkBox, sheet);

  it.each<[string, MarkBox, string, boolean, MarkBox]>([
    ["- on 40 x 24 gives 36 x 20", { x: 50, y: 50, width: 40, height: 24 }, "-", false, { x: 50, y: 50, width: 36, height: 20 }],
    ["_ shrinks like -", { x: 50, y: 50, width: 200, height: 100 }, "_", false, { x: 50, y: 50, width: 185, height: 93 }],
    ["+ on 36 x 20 gives 42 x 24", { x: 50, y: 50, width: 36, height: 20 }, "+", false, { x: 50, y: 50, width: 42, height: 24 }],
    ["= on a large mark grows by 8 %", { x: 50, y: 50, width: 200, height: 100 }, "=", false, { x: 50, y: 50, width: 216, height: 108 }],
    ["an arrow moves 2 px", { x: 50, y: 50, width: 84, height: 44 }, "ArrowRight", false, { x: 52, y: 50, width: 84, height: 44 }],
    ["Shift and an arrow move 10 px", { x: 50, y: 50, width: 84, height: 44 }, "ArrowUp", true, { x: 50, y: 40, width: 84, height: 44 }],
    [
      "at the edge the move stops there",
      { x: 4, y: 640, width: 84, height: 44 },
      "ArrowLeft",
      true,
      { x: 0, y: 640, width: 84, height: 44 },
    ],
    [
      "down past the bottom stops at H - height",
      { x: 4, y: 640, width: 84, height: 44 },
      "ArrowDown",
      true,
      { x: 4, y: 644, width: 84, height: 44 },
    ],
  ])("%s", (_case, box, key, shift, next) => {
    expect(step(box, key, shift)).toEqual(next);
  });

  it("other keys move nothing", () => {
    expect(keyedBox({ x: 0, y: 0, width: 40, height: 20 }, "a", false)).toBeNull();
  });
});

describe("where marks are placed", () => {
  it("the start mark lies on the demonstration field at (254, 513), 195 x 91", () => {
    expect(startMarkBox({ ...DEFAULT_SIGN_FIELD, page: 2 }, sheet)).toEqual({ x: 254, y: 513, width: 195, height: 91 });
  });

  it("a start field past the sheet's edge is kept inside it", () => {
    expect(startMarkBox({ page: 1, x: 0.99, y: 0.99, w: 0.01, h: 0.01 }, sheet)).toEqual({ x: 450, y: 668, width: 36, height: 20 });
  });

  it("Add to Page staggers by 14 px up and left, the x offset wrapping at 60 and y at 50", () => {
    const placed = [0, 1, 2, 3, 4].map((onPage) => {
      const box = boxRule(toolBox("addToPage", sheet, onPage), sheet);
      return [box.x, box.y, box.width, box.height];
    });
    expect(placed).toEqual([
      [253, 495, 195, 91],
      [239, 481, 195, 91],
      [225, 467, 195, 91],
      [211, 453, 195, 91],
      [197, 489, 195, 91],
    ]);
  });

  it.each([
    ["paraf", { x: 360, y: 578, width: 84, height: 44 }],
    ["stamp", { x: 136, y: 482, width: 92, height: 92 }],
    ["date", { x: 253, y: 592, width: 128, height: 28 }],
    ["label", { x: 107, y: 592, width: 144, height: 30 }],
  ] as const)("the %s tool", (tool, box) => {
    expect(boxRule(toolBox(tool, sheet, 3), sheet)).toEqual(box);
  });
});

describe("the signature pad", () => {
  it("scales the pointer into 220 x 80 units, clamped to the box", () => {
    const box = { left: 10, top: 20, width: 330, height: 144 };
    expect(padPosition(175, 92, box)).toEqual({ x: 110, y: 40 });
    expect(padPosition(-50, 500, box)).toEqual({ x: 0, y: 80 });
    expect(padPosition(124, 43, { left: 0, top: 0, width: 0, height: 0 })).toEqual({ x: 110, y: 40 });
  });

  it("a move shorter than 1.1 units adds no point", () => {
    expect(nextPadPoint({ x: 10, y: 10, w: 2.6, t: 0 }, 10.7, 10.8, 50)).toBeNull();
    expect(nextPadPoint({ x: 10, y: 10, w: 2.6, t: 0 }, 11.2, 10, 50)).not.toBeNull();
  });

  it("each new width moves 35 % of the way to the speed's target", () => {
    // 10 units in 1 ms is fast: the target is the thinnest, 1.3.
    const fast = nextPadPoint({ x: 0, y: 0, w: 2.6, t: 100 }, 10, 0, 101);
    expect(fast?.w).toBeCloseTo(2.6 + (1.3 - 2.6) * 0.35, 10);
    // 2 units in 1000 ms is slow: the target is the thickest, 3.4.
    const slow = nextPadPoint({ x: 0, y: 0, w: 2.6, t: 0 }, 2, 0, 1000);
    expect(slow?.w).toBeCloseTo(2.6 + (3.4 - 2.6) * 0.35, 10);
    // 1 unit per millisecond: 3.6 - 1.1 = 2.5.
    const middle = nextPadPoint({ x: 0, y: 0, w: 3, t: 0 }, 0, 5, 5);
    expect(middle?.w).toBeCloseTo(3 + (2.5 - 3) * 0.35, 10);
    expect(middle?.t).toBe(5);
  });

  it("a last point without time counts as 1 ms ago and without width as 2.6", () => {
    const next = nextPadPoint({ x: 0, y: 0 }, 3, 0, 999999);
    expect(next?.w).toBeCloseTo(2.6 + (Math.max(1.3, 3.6 - 1.1 * 3) - 2.6) * 0.35, 10);
  });

  it("a fast stroke thins towards 1.3 and a slow one thickens towards 3.4", () => {
    let fast = { x: 0, y: 0, w: 2.6, t: 0 };
    let slow = { x: 0, y: 0, w: 2.6, t: 0 };
    for (let i = 1; i <= 30; i += 1) {
      fast = nextPadPoint(fast, fast.x + 20, 0, i) as typeof fast;
      slow = nextPadPoint(slow, slow.x + 2, 0, i * 1000) as typeof slow;
    }
    expect(fast.w).toBeGreaterThan(1.3);
    expect(fast.w).toBeCloseTo(1.3, 3);
    expect(slow.w).toBeLessThan(3.4);
    expect(slow.w).toBeCloseTo(3.4, 3);
  });
});

describe("stroke fitting", () => {
  it("draws nothing for no points", () => {
    expect(fitStrokes([], 100, 50)).toEqual([]);
    expect(fitStrokes([[]], 100, 50)).toEqual([]);
  });

  it("a one-point stroke is a dot of its drawn width, never thinner than 1.2", () => {
    const [dot] = fitStrokes([[{ x: 5, y: 5, w: 0.1 }], [{ x: 100, y: 50, w: 0.1 }]], 100, 50);
    expect(dot.kind).toBe("line");
    expect(dot.from).toEqual(dot.to);
    expect(dot.width).toBe(1.2);
  });

  it("n points give n - 1 curves and a closing line, all inside the box's padding", () => {
    const segments = fitStrokes(DEMO_SPECIMEN, 195, 91);
    expect(segments.map((segment) => segment.kind)).toEqual([
      ...Array<string>(8).fill("quad"),
      "line",
      ...Array<string>(2).fill("quad"),
      "line",
    ]);
    const padX = Math.max(4, 0.06 * 195);
    const padY = Math.max(3, 0.08 * 91);
    for (const segment of segments) {
      for (const point of [segment.from, segment.to]) {
        expect(point.x).toBeGreaterThanOrEqual(padX - 1e-9);
        expect(point.x).toBeLessThanOrEqual(195 - padX + 1e-9);
        expect(point.y).toBeGreaterThanOrEqual(padY - 1e-9);
        expect(point.y).toBeLessThanOrEqual(91 - padY + 1e-9);
      }
    }
  });

  it("curves run midpoint to midpoint with the middle point as control", () => {
    const segments = fitStrokes(
      [
        [
          { x: 0, y: 0, w: 2 },
          { x: 10, y: 0, w: 4 },
          { x: 20, y: 0, w: 2 },
        ],
      ],
      1000,
      1000,
    );
    // Bounds -1..21 by -2..2 scale by 40 into the 880 x 840 room: the points land at x 100, 500, 900.
    expect(segments).toEqual([
      { kind: "quad", from: { x: 100, y: 500, width: 80 }, control: { x: 100, y: 500, width: 80 }, to: { x: 300, y: 500 }, width: 120 },
      { kind: "quad", from: { x: 300, y: 500 }, control: { x: 500, y: 500, width: 160 }, to: { x: 700, y: 500 }, width: 120 },
      { kind: "line", from: { x: 700, y: 500 }, to: { x: 900, y: 500, width: 80 }, width: 80 },
    ]);
  });
});

describe("the signed copy's file name", () => {
  it.each([
    ["a plain title", "Kontrak Sewa", "Kontrak Sewa-signed.pdf"],
    ["a title ending in .PDF in capitals", "Laporan.PDF", "Laporan-signed.pdf"],
    ["a slash between two words", "Faktur/Pajak", "Faktur Pajak-signed.pdf"],
    ["a run of such characters", 'A<>"|B', "A B-signed.pdf"],
    ["a blank after a colon stays", "Kontrak: Sewa", "Kontrak  Sewa-signed.pdf"],
    ["an empty title", "", "document-signed.pdf"],
    ["only such characters", '\\/:*?"<>|', "document-signed.pdf"],
    ["only .pdf", ".pdf", "document-signed.pdf"],
  ])("%s", (_case, title, name) => {
    expect(signedFileName(title)).toBe(name);
  });
});

describe("the STAMP picture and mark text", () => {
  it("is an SVG data address in the ink with nothing filled", () => {
    const picture = stampPicture("#1F45B5");
    expect(picture.startsWith("data:image/svg+xml;utf8,")).toBe(true);
    const svg = decodeURIComponent(picture.slice("data:image/svg+xml;utf8,".length));
    expect(svg).toContain('viewBox="0 0 120 120"');
    expect(svg).toContain('r="52"');
    expect(svg).toContain('stroke-dasharray="4 3"');
    expect(svg).toContain(">STAMP</text>");
    expect(svg.match(/stroke="#1F45B5"/g)).toHaveLength(3);
    expect(svg).not.toMatch(/fill="(?!none)/);
  });

  it.each([
    [10, 11],
    [28, 15],
    [91, 20],
  ])("a mark %i px high writes at %i px", (height, size) => {
    expect(markFontSize(height)).toBe(size);
  });
});

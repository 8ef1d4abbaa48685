import { describe, expect, it } from "vitest";
import {
  changeKinds,
  cropFramePx,
  doodlePoint,
  FIRST_CROP,
  movedCrop,
  nextRotation,
  placeFromLevels,
  resizedCrop,
  sheetSize,
  versionBytes,
  viewerPageCount,
  zoomIn,
  zoomOut,
  zoomText,
  type DoodleStroke,
  type FitMode,
  type ZoomState,
} from "./viewer_geometry";

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe("the sheet's size", () => {
  it.each<[string, string | null, FitMode, number, { w: number; h: number }]>([
    ["a built-in paper fitted to the page", "doc-006", "page", 100, { w: 452, h: 640 }],
    ["a built-in paper fitted to the width", "doc-030", "width", 100, { w: 580, h: 820 }],
    ["a built-in paper at 150 %", "doc-006", "custom", 150, { w: 678, h: 960 }],
    ["a built-in paper at 50 %", "doc-006", "custom", 50, { w: 226, h: 320 }],
    ["a key the paper table lacks, fitted to the page", "doc-999", "page", 100, { w: 452, h: 640 }],
    ["a key the paper table lacks, fitted to the width", "doc-999", "width", 100, { w: 580, h: 820 }],
    ["no paper fitted to the page", null, "page", 100, { w: 452, h: 640 }],
    ["no paper fitted to the width keeps the blank sheet", null, "width", 100, { w: 452, h: 640 }],
    ["no paper at 120 %", null, "custom", 120, { w: 542, h: 768 }],
  ])("%s", (_case, key, mode, zoom, size) => {
    expect(sheetSize(key, mode, zoom)).toEqual(size);
  });

  it.each<[string, number | null, string | null, number]>([
    ["the record's count when at least 1", 5, "doc-006", 5],
    ["the paper table's count otherwise", 0, "doc-004", 4],
    ["two pages when neither knows", null, "doc-999", 2],
    ["two pages without a paper", undefined as unknown as null, null, 2],
  ])("page count: %s", (_case, pages, key, count) => {
    expect(viewerPageCount(pages, key)).toBe(count);
  });
});

describe("zoom and fit", () => {
  const run = (start: ZoomState, step: (state: ZoomState) => ZoomState, times: number): string[] => {
    const shown: string[] = [];
    let state = start;
    for (let i = 0; i < times; i += 1) {
      state = step(state);
      shown.push(zoomText(state));
    }
    return shown;
  };

  it("zooms in from 100 by 20 up to 200 and out down to 50", () => {
    const fit: ZoomState = { mode: "page", zoom: 100 };
    expect(run(fit, zoomIn, 6)).toEqual(["120%", "140%", "160%", "180%", "200%", "200%"]);
    expect(run(fit, zoomOut, 4)).toEqual(["80%", "60%", "50%", "50%"]);
    expect(run({ mode: "custom", zoom: 50 }, zoomIn, 9)).toEqual(["70%", "90%", "110%", "130%", "150%", "170%", "190%", "200%", "200%"]);
  });

  it("the fit modes read 100 % whatever the zoom was", () => {
    expect(zoomText({ mode: "page", zoom: 100 })).toBe("100%");
    expect(zoomText({ mode: "width", zoom: 100 })).toBe("100%");
  });
});

describe("rotation", () => {
  it("turns by a quarter and comes back to 0 after four", () => {
    const seen = [0];
    for (let i = 0; i < 4; i += 1) seen.push(nextRotation(seen[seen.length - 1]));
    expect(seen).toEqual([0, 90, 180, 270, 0]);
  });
});

describe("the crop box", () => {
  const sheet = { w: 452, h: 640 };

  it("starts 8 % in from the left and top, 84 % wide and high", () => {
    expect(cropFramePx(FIRST_CROP, sheet)).toEqual({ left: 36, top: 51, width: 380, height: 538 });
  });

  it.each([
    ["far right and down", 5000, 5000, { x: 0.16, y: 0.16 }],
    ["far left and up", -5000, -5000, { x: 0, y: 0 }],
    ["a little", 4.52, -32, { x: 0.09, y: 0.03 }],
  ])("a move %s stays on the sheet", (_case, dx, dy, at) => {
    const moved = movedCrop(FIRST_CROP, dx, dy, sheet);
    expect(moved.width).toBe(0.84);
    expect(moved.height).toBe(0.84);
    expect(moved.x).toBeCloseTo(Math.max(0, at.x), 10);
    expect(moved.y).toBeCloseTo(Math.max(0, at.y), 10);
  });

  it("a resize stops at 15 % and at the sheet's right and bottom edges, the corner fixed", () => {
    expect(resizedCrop(FIRST_CROP, -5000, -5000, sheet)).toEqual({ x: 0.08, y: 0.08, width: 0.15, height: 0.15 });
    const grown = resizedCrop(FIRST_CROP, 5000, 5000, sheet);
    expect(grown.x).toBe(0.08);
    expect(grown.width).toBeCloseTo(0.92, 10);
    expect(grown.height).toBeCloseTo(0.92, 10);
  });

  it("a sheet without size counts as one pixel, not a division by zero", () => {
    expect(movedCrop(FIRST_CROP, 0.01, 0, { w: 0, h: 0 }).x).toBeCloseTo(0.09, 10);
  });
});

describe("doodle points", () => {
  const sheet = { w: 452, h: 640 };

  it("unturned, a point is the position in the layer's box, clamped to it", () => {
    const box = { left: 100, top: 50, width: 452, height: 640 };
    expect(doodlePoint(110, 70, box, 0, sheet)).toEqual({ x: 10, y: 20 });
    expect(doodlePoint(0, 900, box, 0, sheet)).toEqual({ x: 0, y: 640 });
  });

  it("a box without size counts as the sheet", () => {
    expect(doodlePoint(3000, 3000, { left: 0, top: 0, width: 0, height: 0 }, 0, sheet)).toEqual({ x: 452, y: 640 });
  });

  it.each([
    // Turned a quarter clockwise, the layer's top-left corner lies at the box's top-right.
    [90, { x: 640, y: 0 }],
    [180, { x: 452, y: 640 }],
    [270, { x: 0, y: 452 }],
  ])("turned %i degrees, the pointer over the layer's top-left corner gives (0, 0)", (rotation, corner) => {
    const sideways = rotation !== 180;
    const box = { left: 0, top: 0, width: sideways ? 640 : 452, height: sideways ? 452 : 640 };
    const point = doodlePoint(corner.x, corner.y, box, rotation, sheet);
    expect(point.x).toBeCloseTo(0, 10);
    expect(point.y).toBeCloseTo(0, 10);
  });
});

describe("saving a version", () => {
  const stroke: DoodleStroke = { page: 1, color: "#0C1844", width: 4, points: [{ x: 1, y: 2 }] };

  it("lists the change kinds in the order rotate, crop, annotate", () => {
    expect(changeKinds(0, null, [])).toEqual([]);
    expect(changeKinds(0, null, [stroke])).toEqual(["annotate"]);
    expect(changeKinds(90, { ...FIRST_CROP }, [stroke])).toEqual(["rotate", "crop", "annotate"]);
    expect(changeKinds(270, { ...FIRST_CROP }, [])).toEqual(["rotate", "crop"]);
  });

  it("appends the marker line to the stand-in bytes", () => {
    expect(text(versionBytes(undefined, 2, ["annotate"]))).toBe("%PDF-\n%ZLT-V2-annotate\n");
    expect(text(versionBytes(null, 2, ["rotate", "crop"]))).toBe("%PDF-\n%ZLT-V2-rotate+crop\n");
  });

  it("keeps a document's own bytes untouched ahead of the marker", () => {
    const original = Uint8Array.from([0x25, 0x50, 0x44, 0x46, 0x00, 0xff, 0x0a]);
    const saved = versionBytes(original, 3, ["rotate", "crop", "annotate"]);
    expect([...saved.slice(0, original.length)]).toEqual([...original]);
    expect(text(saved.slice(original.length))).toBe("\n%ZLT-V3-rotate+crop+annotate\n");
    expect([...original]).toEqual([0x25, 0x50, 0x44, 0x46, 0x00, 0xff, 0x0a]);
  });
});

describe("the place editor's levels", () => {
  it.each([
    ["three levels", ["Lemari A", "Rak 1", "Ordner"], { levels: ["Lemari A", "Rak 1", "Ordner"] }],
    ["only the third level", ["", "  ", " Box 4 "], { levels: ["Box 4"] }],
    ["a gap in the middle", ["Room 2", "", "Box"], { levels: ["Room 2", "Box"] }],
    ["three empty fields", ["", " ", ""], null],
  ])("%s", (_case, levels, place) => {
    expect(placeFromLevels(levels)).toEqual(place);
  });
});

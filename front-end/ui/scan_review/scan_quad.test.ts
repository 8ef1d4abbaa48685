import { describe, expect, it } from "vitest";
import { clampQuadCorner, DEFAULT_QUAD, quadAfterDrag, quadAfterKey, type CornerKey } from "./scan_quad";

const STAGE = { left: 100, top: 50, width: 280, height: 380 };
const SIZE = { width: 280, height: 380 };

describe("clampQuadCorner", () => {
  it.each<[CornerKey, { x: number; y: number }, { x: number; y: number }]>([
    // Each corner stays at least 0.08 from the corners across from it.
    ["topLeft", { x: 1, y: 1 }, { x: 0.84, y: 0.84 }],
    ["topRight", { x: 0, y: 1 }, { x: 0.16, y: 0.84 }],
    ["bottomRight", { x: 0, y: 0 }, { x: 0.16, y: 0.16 }],
    ["bottomLeft", { x: 1, y: 0 }, { x: 0.84, y: 0.16 }],
    // Outside the page it is pinned to the edge.
    ["topLeft", { x: -3, y: -0.5 }, { x: 0, y: 0 }],
    ["bottomRight", { x: 7, y: 1.2 }, { x: 1, y: 1 }],
    // Values come back rounded to three decimals.
    ["topLeft", { x: 0.123456, y: 0.2004 }, { x: 0.123, y: 0.2 }],
  ])("%s towards %o rests at %o", (corner, point, expected) => {
    const quad = clampQuadCorner(DEFAULT_QUAD, corner, point);
    expect(quad[corner]).toEqual(expected);
    for (const other of ["topLeft", "topRight", "bottomRight", "bottomLeft"] as CornerKey[]) {
      if (other !== corner) expect(quad[other]).toEqual(DEFAULT_QUAD[other]);
    }
  });

  it("keeps the current value of a coordinate that is not a finite number", () => {
    expect(clampQuadCorner(DEFAULT_QUAD, "topLeft", { x: Number.NaN, y: 0.3 }).topLeft).toEqual({ x: 0.08, y: 0.3 });
    expect(clampQuadCorner(DEFAULT_QUAD, "topLeft", { x: 0.2, y: Infinity }).topLeft).toEqual({ x: 0.2, y: 0.08 });
    expect(clampQuadCorner(DEFAULT_QUAD, "topLeft", {}).topLeft).toEqual({ x: 0.08, y: 0.08 });
  });

  it("holds the gap between 0.02 and 0.25", () => {
    expect(clampQuadCorner(DEFAULT_QUAD, "topLeft", { x: 1, y: 1 }, 0).topLeft).toEqual({ x: 0.9, y: 0.9 });
    expect(clampQuadCorner(DEFAULT_QUAD, "topLeft", { x: 1, y: 1 }, 0.9).topLeft).toEqual({ x: 0.67, y: 0.67 });
  });

  it("takes the nearer of the two corners across as its limit", () => {
    const skewed = { ...DEFAULT_QUAD, topRight: { x: 0.5, y: 0.08 } };
    expect(clampQuadCorner(skewed, "topLeft", { x: 0.9, y: 0.1 }).topLeft).toEqual({ x: 0.42, y: 0.1 });
  });
});

describe("moving a corner by keys", () => {
  it("steps 0.03, or 0.1 with Shift, along the key's axis", () => {
    expect(quadAfterKey(DEFAULT_QUAD, "topLeft", "ArrowRight", false)?.topLeft).toEqual({ x: 0.11, y: 0.08 });
    expect(quadAfterKey(DEFAULT_QUAD, "topLeft", "ArrowRight", true)?.topLeft).toEqual({ x: 0.18, y: 0.08 });
    expect(quadAfterKey(DEFAULT_QUAD, "bottomLeft", "ArrowUp", false)?.bottomLeft).toEqual({ x: 0.08, y: 0.89 });
    expect(quadAfterKey(DEFAULT_QUAD, "topRight", "ArrowDown", true)?.topRight).toEqual({ x: 0.92, y: 0.18 });
    expect(quadAfterKey(DEFAULT_QUAD, "topLeft", "ArrowLeft", true)?.topLeft).toEqual({ x: 0, y: 0.08 });
  });

  it("rests exactly on the limit after repeated steps", () => {
    let quad = DEFAULT_QUAD;
    for (let press = 0; press < 40; press += 1) quad = quadAfterKey(quad, "topLeft", "ArrowRight", false) ?? quad;
    expect(quad.topLeft.x).toBe(0.84);
  });

  it("ignores any other key", () => {
    expect(quadAfterKey(DEFAULT_QUAD, "topLeft", "Enter", false)).toBeNull();
    expect(quadAfterKey(DEFAULT_QUAD, "topLeft", "a", true)).toBeNull();
  });
});

describe("dragging a corner", () => {
  it("maps the pointer over the stage to page fractions", () => {
    const quad = quadAfterDrag(DEFAULT_QUAD, "topLeft", { x: 100 + 56, y: 50 + 76 }, STAGE, SIZE);
    expect(quad.topLeft).toEqual({ x: 0.2, y: 0.2 });
  });

  it("pins a pointer that leaves the stage at the page edge or the corner's limit", () => {
    expect(quadAfterDrag(DEFAULT_QUAD, "topLeft", { x: 0, y: 0 }, STAGE, SIZE).topLeft).toEqual({ x: 0, y: 0 });
    expect(quadAfterDrag(DEFAULT_QUAD, "bottomRight", { x: 2000, y: 2000 }, STAGE, SIZE).bottomRight).toEqual({ x: 1, y: 1 });
    expect(quadAfterDrag(DEFAULT_QUAD, "topLeft", { x: 2000, y: 2000 }, STAGE, SIZE).topLeft).toEqual({ x: 0.84, y: 0.84 });
  });

  it("measures against 280 by 380 when the stage has no size", () => {
    const flat = { left: 0, top: 0, width: 0, height: 0 };
    expect(quadAfterDrag(DEFAULT_QUAD, "topLeft", { x: 28, y: 38 }, flat, SIZE).topLeft).toEqual({ x: 0.1, y: 0.1 });
  });
});

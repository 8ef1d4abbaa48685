// The four corners of a scanned page, as fractions of the page, and the rules that keep them a
// usable crop: inside the page, and never closer than a gap to the corners across from them.
import type { CornerKey } from "../dialog_kit/dialog_strings";

export type { CornerKey };

export interface QuadPoint {
  x: number;
  y: number;
}

export interface ScanQuad {
  topLeft: QuadPoint;
  topRight: QuadPoint;
  bottomRight: QuadPoint;
  bottomLeft: QuadPoint;
}

/** The order of the corners, which is also the order of their handles. */
export const CORNERS: readonly CornerKey[] = ["topLeft", "topRight", "bottomRight", "bottomLeft"];

export const DEFAULT_QUAD: ScanQuad = Object.freeze({
  topLeft: Object.freeze({ x: 0.08, y: 0.08 }),
  topRight: Object.freeze({ x: 0.92, y: 0.08 }),
  bottomRight: Object.freeze({ x: 0.92, y: 0.92 }),
  bottomLeft: Object.freeze({ x: 0.08, y: 0.92 }),
});

export const CORNER_GAP = 0.08;
export const KEY_STEP = 0.03;
export const KEY_STEP_SHIFT = 0.1;

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
const round3 = (value: number) => Math.round(value * 1000) / 1000;

/** Moves one corner towards a point; the other three stay where they are. */
export function clampQuadCorner(quad: ScanQuad, corner: CornerKey, point: Partial<QuadPoint>, gap = CORNER_GAP): ScanQuad {
  const g = Math.min(0.25, Math.max(0.02, gap));
  const current = quad[corner];
  let x = typeof point.x === "number" && Number.isFinite(point.x) ? clamp01(point.x) : current.x;
  let y = typeof point.y === "number" && Number.isFinite(point.y) ? clamp01(point.y) : current.y;
  const { topLeft, topRight, bottomRight, bottomLeft } = quad;
  const leftEdge = Math.max(0, Math.min(topRight.x, bottomRight.x) - g);
  const rightEdge = Math.min(1, Math.max(topLeft.x, bottomLeft.x) + g);
  const topEdge = Math.max(0, Math.min(bottomLeft.y, bottomRight.y) - g);
  const bottomEdge = Math.min(1, Math.max(topLeft.y, topRight.y) + g);
  if (corner === "topLeft" || corner === "bottomLeft") x = Math.min(x, leftEdge);
  else x = Math.max(x, rightEdge);
  if (corner === "topLeft" || corner === "topRight") y = Math.min(y, topEdge);
  else y = Math.max(y, bottomEdge);
  return { ...quad, [corner]: { x: round3(clamp01(x)), y: round3(clamp01(y)) } };
}

const ARROWS: Readonly<Record<string, QuadPoint>> = {
  ArrowLeft: { x: -1, y: 0 },
  ArrowRight: { x: 1, y: 0 },
  ArrowUp: { x: 0, y: -1 },
  ArrowDown: { x: 0, y: 1 },
};

/** The quad after an arrow key on a corner's handle, or null for any other key. */
export function quadAfterKey(quad: ScanQuad, corner: CornerKey, key: string, shift: boolean): ScanQuad | null {
  if (!Object.hasOwn(ARROWS, key)) return null;
  const step = shift ? KEY_STEP_SHIFT : KEY_STEP;
  const direction = ARROWS[key];
  const at = quad[corner];
  return clampQuadCorner(quad, corner, { x: at.x + direction.x * step, y: at.y + direction.y * step });
}

/** The quad after a drag to a pointer at (left, top) inside a stage of the given size. */
export function quadAfterDrag(
  quad: ScanQuad,
  corner: CornerKey,
  pointer: { x: number; y: number },
  stage: { left: number; top: number; width: number; height: number },
  fallbackSize: { width: number; height: number },
): ScanQuad {
  const width = stage.width > 0 ? stage.width : fallbackSize.width;
  const height = stage.height > 0 ? stage.height : fallbackSize.height;
  return clampQuadCorner(quad, corner, { x: (pointer.x - stage.left) / width, y: (pointer.y - stage.top) / height });
}

export function copyQuad(quad: ScanQuad): ScanQuad {
  return {
    topLeft: { ...quad.topLeft },
    topRight: { ...quad.topRight },
    bottomRight: { ...quad.bottomRight },
    bottomLeft: { ...quad.bottomLeft },
  };
}

export function sameQuad(a: ScanQuad, b: ScanQuad): boolean {
  return CORNERS.every((corner) => a[corner].x === b[corner].x && a[corner].y === b[corner].y);
}

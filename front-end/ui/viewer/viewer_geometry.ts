// The viewer's arithmetic: page counts, sheet sizes, zoom steps, rotation, the crop box, doodle
// points, the saved version's change kinds and marker bytes, and the place editor's levels.
import { paperPageCount } from "../../foundation/paper_metrics";
import type { PhysicalPlace } from "../../foundation/records";
import { pageRatio } from "../page_kit/page_box";

export type FitMode = "page" | "width" | "custom";
export type ViewerTool = "read" | "crop" | "doodle";
export type ChangeKind = "rotate" | "crop" | "annotate";

export interface CropBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface DoodlePoint {
  x: number;
  y: number;
}

export interface DoodleStroke {
  page: number;
  color: string;
  width: number;
  points: DoodlePoint[];
}

export interface SheetSize {
  w: number;
  h: number;
}

export const DOODLE_INKS = ["#0C1844", "#1A1A1A", "#0061D4", "#C92A2A"] as const;
export const STROKE_WIDTHS = [
  { key: "thin", px: 2 },
  { key: "medium", px: 4 },
  { key: "thick", px: 7 },
] as const;

export const MIN_ZOOM = 50;
export const MAX_ZOOM = 200;
export const ZOOM_STEP = 20;
export const FIT_PAGE_HEIGHT = 640;
export const FIT_WIDTH_WIDTH = 580;
export const BLANK_SHEET: SheetSize = Object.freeze({ w: 452, h: 640 });
export const FIRST_CROP: CropBox = Object.freeze({ x: 0.08, y: 0.08, width: 0.84, height: 0.84 });
export const MIN_CROP_SIDE = 0.15;
export const BASE_BYTES_STAND_IN = "%PDF-";

export function viewerPageCount(recordPages: number | null | undefined, pdfKey: string | null): number {
  if (typeof recordPages === "number" && recordPages >= 1) return Math.floor(recordPages);
  return paperPageCount(pdfKey) ?? 2;
}

/** The page box of the sheet; without a paper every mode starts from the blank sheet. */
export function sheetSize(pdfKey: string | null, mode: FitMode, zoom: number): SheetSize {
  const ratio = pageRatio(pdfKey);
  const fitPage: SheetSize = pdfKey === null ? BLANK_SHEET : { w: Math.round(FIT_PAGE_HEIGHT / ratio), h: FIT_PAGE_HEIGHT };
  if (mode === "custom") return { w: Math.round((fitPage.w * zoom) / 100), h: Math.round((fitPage.h * zoom) / 100) };
  if (mode === "width" && pdfKey !== null) return { w: FIT_WIDTH_WIDTH, h: Math.round(FIT_WIDTH_WIDTH * ratio) };
  return fitPage;
}

export interface ZoomState {
  mode: FitMode;
  zoom: number;
}

export function zoomIn(state: ZoomState): ZoomState {
  return { mode: "custom", zoom: Math.min(MAX_ZOOM, state.zoom + ZOOM_STEP) };
}

export function zoomOut(state: ZoomState): ZoomState {
  return { mode: "custom", zoom: Math.max(MIN_ZOOM, state.zoom - ZOOM_STEP) };
}

export function zoomText(state: ZoomState): string {
  return state.mode === "custom" ? `${state.zoom}%` : "100%";
}

export function nextRotation(rotation: number): number {
  return (rotation + 90) % 360;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/**
 * Pointer travel on screen turned back into the sheet's own unturned axes, so a drag on a turned
 * sheet follows the pointer.
 */
export function unturnedDelta(dx: number, dy: number, rotation: number): { dx: number; dy: number } {
  switch (((rotation % 360) + 360) % 360) {
    case 90:
      return { dx: dy, dy: -dx };
    case 180:
      return { dx: -dx, dy: -dy };
    case 270:
      return { dx: -dy, dy: dx };
    default:
      return { dx, dy };
  }
}

/** The box moved by a pointer travel given in sheet pixels; it never leaves the sheet. */
export function movedCrop(start: CropBox, dxPx: number, dyPx: number, sheet: SheetSize): CropBox {
  const dx = dxPx / Math.max(1, sheet.w);
  const dy = dyPx / Math.max(1, sheet.h);
  return {
    x: clamp(start.x + dx, 0, 1 - start.width),
    y: clamp(start.y + dy, 0, 1 - start.height),
    width: start.width,
    height: start.height,
  };
}

/** The box resized from its fixed top-left corner; at least 15 % a side, never past the sheet. */
export function resizedCrop(start: CropBox, dxPx: number, dyPx: number, sheet: SheetSize): CropBox {
  const dx = dxPx / Math.max(1, sheet.w);
  const dy = dyPx / Math.max(1, sheet.h);
  return {
    x: start.x,
    y: start.y,
    width: Math.max(MIN_CROP_SIDE, Math.min(1 - start.x, start.width + dx)),
    height: Math.max(MIN_CROP_SIDE, Math.min(1 - start.y, start.height + dy)),
  };
}

export function cropFramePx(box: CropBox, sheet: SheetSize): { left: number; top: number; width: number; height: number } {
  return {
    left: Math.round(box.x * sheet.w),
    top: Math.round(box.y * sheet.h),
    width: Math.round(box.width * sheet.w),
    height: Math.round(box.height * sheet.h),
  };
}

export interface ScreenBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * A pointer position on the drawing layer in the layer's own pixels. The layer's on-screen box is
 * the turned sheet's, so the point is turned back about the box's centre first; unturned this is
 * the position relative to the box, each axis clamped to the layer.
 */
export function doodlePoint(clientX: number, clientY: number, box: ScreenBox, rotation: number, sheet: SheetSize): DoodlePoint {
  const turned = ((rotation % 360) + 360) % 360;
  const sideways = turned === 90 || turned === 270;
  const layerW = box.width > 0 ? (sideways ? box.height : box.width) : sheet.w;
  const layerH = box.height > 0 ? (sideways ? box.width : box.height) : sheet.h;
  const fromCentre = unturnedDelta(clientX - (box.left + box.width / 2), clientY - (box.top + box.height / 2), turned);
  return {
    x: clamp(layerW / 2 + fromCentre.dx, 0, layerW),
    y: clamp(layerH / 2 + fromCentre.dy, 0, layerH),
  };
}

export function changeKinds(rotation: number, crop: CropBox | null, doodles: readonly DoodleStroke[]): ChangeKind[] {
  const kinds: ChangeKind[] = [];
  if (rotation !== 0) kinds.push("rotate");
  if (crop) kinds.push("crop");
  if (doodles.length > 0) kinds.push("annotate");
  return kinds;
}

/** The saved version's bytes: the document's bytes untouched, then one marker line. */
export function versionBytes(originalBytes: Uint8Array | null | undefined, versionNo: number, kinds: readonly ChangeKind[]): Uint8Array {
  const base = originalBytes ?? new TextEncoder().encode(BASE_BYTES_STAND_IN);
  const marker = new TextEncoder().encode(`\n%ZLT-V${versionNo}-${kinds.join("+")}\n`);
  const bytes = new Uint8Array(base.length + marker.length);
  bytes.set(base, 0);
  bytes.set(marker, base.length);
  return bytes;
}

/** The place editor's three texts as a place: trimmed, empty ones dropped, order kept. */
export function placeFromLevels(levels: readonly string[]): PhysicalPlace | null {
  const kept = levels.map((level) => level.trim()).filter((level) => level !== "");
  return kept.length === 0 ? null : { levels: kept };
}

export function levelsOfPlace(place: PhysicalPlace | null): [string, string, string] {
  const levels = place?.levels ?? [];
  return [levels[0] ?? "", levels[1] ?? "", levels[2] ?? ""];
}

/** A path through the stroke's points in drawing order. */
export function doodlePath(points: readonly DoodlePoint[]): string {
  if (points.length === 0) return "";
  const [first, ...rest] = points;
  const moves = rest.map((point) => `L${point.x} ${point.y}`).join(" ");
  // A single press still leaves a dot under round caps.
  return rest.length === 0 ? `M${first.x} ${first.y} L${first.x} ${first.y}` : `M${first.x} ${first.y} ${moves}`;
}

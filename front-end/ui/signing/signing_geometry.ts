// The signing screen's arithmetic: the sheet, the box rule every mark obeys, where each tool
// places its mark, the key steps, the signature pad's points and widths, stroke fitting, the
// signed copy's file name and the STAMP picture.
import { pageRatio } from "../page_kit/page_box";

export type MarkKind = "signature" | "paraf" | "stamp" | "date" | "label";

export interface PadPoint {
  x: number;
  y: number;
  /** Stroke width at the point, in pad units; absent counts as the start width. */
  w?: number;
  /** Milliseconds; absent counts as one millisecond before the next point. */
  t?: number;
}

export type PadStroke = PadPoint[];

export interface MarkBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface NormBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface SheetSize {
  w: number;
  h: number;
}

export interface FieldFractions {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export const SHEET_HEIGHT = 688;
export const MIN_MARK_WIDTH = 36;
export const MIN_MARK_HEIGHT = 20;
export const PAD_UNITS = Object.freeze({ w: 220, h: 80 });
export const PAD_DRAWN = Object.freeze({ w: 248, h: 86 });
export const START_STROKE_WIDTH = 2.6;
export const MIN_POINT_DISTANCE = 1.1;
export const INKS = [
  { key: "navy", colour: "#0C1844" },
  { key: "black", colour: "#1A1A1A" },
  { key: "blue", colour: "#1F45B5" },
] as const;
export const START_INK = INKS[0].colour;

export const DEMO_SPECIMEN: readonly PadStroke[] = Object.freeze([
  [
    { x: 16, y: 58, w: 2.8 },
    { x: 30, y: 22, w: 2.5 },
    { x: 46, y: 48, w: 2.9 },
    { x: 66, y: 30, w: 2.4 },
    { x: 88, y: 48, w: 2.7 },
    { x: 118, y: 28, w: 2.5 },
    { x: 142, y: 50, w: 2.8 },
    { x: 174, y: 38, w: 2.4 },
    { x: 206, y: 36, w: 2.2 },
  ],
  [
    { x: 34, y: 64, w: 1.9 },
    { x: 112, y: 57, w: 1.8 },
    { x: 196, y: 56, w: 1.7 },
  ],
]);

export const DEMO_INITIALS: readonly PadStroke[] = Object.freeze([
  [
    { x: 14, y: 46, w: 2.7 },
    { x: 28, y: 16, w: 2.4 },
    { x: 44, y: 42, w: 2.8 },
    { x: 62, y: 22, w: 2.3 },
    { x: 76, y: 38, w: 2.1 },
  ],
]);

export function copyStrokes(strokes: readonly PadStroke[]): PadStroke[] {
  return strokes.map((stroke) => stroke.map((point) => ({ ...point })));
}

export function signingSheet(pdfKey: string | null): SheetSize {
  return { w: Math.round(SHEET_HEIGHT / pageRatio(pdfKey)), h: SHEET_HEIGHT };
}

/** A mark is at least 36 x 20 px and lies wholly inside the sheet. */
export function boxRule(box: MarkBox, sheet: SheetSize): MarkBox {
  const width = Math.max(MIN_MARK_WIDTH, Math.min(Math.round(box.width), sheet.w));
  const height = Math.max(MIN_MARK_HEIGHT, Math.min(Math.round(box.height), sheet.h));
  return {
    x: Math.max(0, Math.min(Math.round(box.x), sheet.w - width)),
    y: Math.max(0, Math.min(Math.round(box.y), sheet.h - height)),
    width,
    height,
  };
}

export function normOf(box: MarkBox, sheet: SheetSize): NormBox {
  return { x: box.x / sheet.w, y: box.y / sheet.h, w: box.width / sheet.w, h: box.height / sheet.h };
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export function clampPage(page: number, pageCount: number): number {
  return clamp(Math.floor(page), 1, pageCount);
}

/** The box of the mark that lies on the sign-here field when the screen opens. */
export function startMarkBox(field: FieldFractions, sheet: SheetSize): MarkBox {
  const width = Math.max(MIN_MARK_WIDTH, Math.round(field.w * sheet.w));
  const height = Math.max(MIN_MARK_HEIGHT, Math.round(field.h * sheet.h));
  return {
    x: clamp(Math.round(field.x * sheet.w), 0, sheet.w - width),
    y: clamp(Math.round(field.y * sheet.h), 0, sheet.h - height),
    width,
    height,
  };
}

export type ToolKind = "addToPage" | "paraf" | "stamp" | "date" | "label";

/** Where a tool puts its new mark, before the box rule; `onPage` counts the page's marks so far. */
export function toolBox(tool: ToolKind, sheet: SheetSize, onPage: number): MarkBox {
  const { w: W, h: H } = sheet;
  switch (tool) {
    case "addToPage": {
      const offset = 14 * onPage;
      return {
        x: Math.round(0.52 * W) - (offset % 60),
        y: Math.round(0.72 * H) - (offset % 50),
        width: Math.round((86 / 214) * W),
        height: Math.round((40 / 303) * H),
      };
    }
    case "paraf":
      return { x: Math.round(0.74 * W), y: Math.round(0.84 * H), width: 84, height: 44 };
    case "stamp":
      return { x: Math.round(0.28 * W), y: Math.round(0.7 * H), width: 92, height: 92 };
    case "date":
      return { x: Math.round(0.52 * W), y: Math.round(0.86 * H), width: 128, height: 28 };
    case "label":
      return { x: Math.round(0.22 * W), y: Math.round(0.86 * H), width: 144, height: 30 };
  }
}

/** The box a handled key gives, before the box rule; null for a key that moves nothing. */
export function keyedBox(box: MarkBox, key: string, shift: boolean): MarkBox | null {
  const step = shift ? 10 : 2;
  switch (key) {
    case "ArrowLeft":
      return { ...box, x: box.x - step };
    case "ArrowRight":
      return { ...box, x: box.x + step };
    case "ArrowUp":
      return { ...box, y: box.y - step };
    case "ArrowDown":
      return { ...box, y: box.y + step };
    case "+":
    case "=":
      return {
        ...box,
        width: Math.max(box.width + 6, Math.round(box.width * 1.08)),
        height: Math.max(box.height + 4, Math.round(box.height * 1.08)),
      };
    case "-":
    case "_":
      return {
        ...box,
        width: Math.min(box.width - 6, Math.round(box.width / 1.08)),
        height: Math.min(box.height - 4, Math.round(box.height / 1.08)),
      };
    default:
      return null;
  }
}

export interface PadBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** A pointer position on the pad in pad units; a box without size counts as the drawn size. */
export function padPosition(clientX: number, clientY: number, box: PadBox): { x: number; y: number } {
  const width = box.width > 0 ? box.width : PAD_DRAWN.w;
  const height = box.height > 0 ? box.height : PAD_DRAWN.h;
  const x = clamp(clientX - box.left, 0, width);
  const y = clamp(clientY - box.top, 0, height);
  return { x: (x * PAD_UNITS.w) / width, y: (y * PAD_UNITS.h) / height };
}

/**
 * The point a pointer move adds to an open stroke, or null when it lies too near the last one.
 * Fast strokes thin towards 1.3 units and slow ones thicken towards 3.4, each point moving 35 %
 * of the way from the last width.
 */
export function nextPadPoint(last: PadPoint, x: number, y: number, t: number): PadPoint | null {
  const distance = Math.hypot(x - last.x, y - last.y);
  if (distance < MIN_POINT_DISTANCE) return null;
  const elapsed = last.t === undefined ? 1 : t - last.t;
  const speed = distance / Math.max(1, elapsed);
  const target = Math.max(1.3, Math.min(3.4, 3.6 - 1.1 * speed));
  const lastWidth = last.w ?? START_STROKE_WIDTH;
  return { x, y, w: lastWidth + (target - lastWidth) * 0.35, t };
}

export interface XY {
  x: number;
  y: number;
}

export type FittedSegment =
  { kind: "quad"; from: XY; control: XY; to: XY; width: number } | { kind: "line"; from: XY; to: XY; width: number };

function midpoint(a: XY, b: XY): XY {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

/** The strokes scaled into a box of bw x bh and turned into smooth segments. */
export function fitStrokes(strokes: readonly PadStroke[], bw: number, bh: number): FittedSegment[] {
  const drawn = strokes.filter((stroke) => stroke.length > 0);
  if (drawn.length === 0) return [];
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const stroke of drawn) {
    for (const point of stroke) {
      const half = (point.w ?? START_STROKE_WIDTH) / 2;
      minX = Math.min(minX, point.x - half);
      minY = Math.min(minY, point.y - half);
      maxX = Math.max(maxX, point.x + half);
      maxY = Math.max(maxY, point.y + half);
    }
  }
  const padX = Math.max(4, 0.06 * bw);
  const padY = Math.max(3, 0.08 * bh);
  const roomW = Math.max(8, bw - 2 * padX);
  const roomH = Math.max(8, bh - 2 * padY);
  const spanX = Math.max(maxX - minX, 0.000001);
  const spanY = Math.max(maxY - minY, 0.000001);
  const scale = Math.min(roomW / spanX, roomH / spanY);
  const offsetX = padX + (roomW - spanX * scale) / 2;
  const offsetY = padY + (roomH - spanY * scale) / 2;

  const segments: FittedSegment[] = [];
  for (const stroke of drawn) {
    const points = stroke.map((point) => ({
      x: offsetX + (point.x - minX) * scale,
      y: offsetY + (point.y - minY) * scale,
      width: Math.max(1.2, (point.w ?? START_STROKE_WIDTH) * scale),
    }));
    const n = points.length;
    if (n === 1) {
      segments.push({ kind: "line", from: points[0], to: points[0], width: points[0].width });
      continue;
    }
    for (let i = 1; i < n; i += 1) {
      segments.push({
        kind: "quad",
        from: i === 1 ? points[0] : midpoint(points[i - 2], points[i - 1]),
        control: points[i - 1],
        to: midpoint(points[i - 1], points[i]),
        width: (points[i - 1].width + points[i].width) / 2,
      });
    }
    segments.push({ kind: "line", from: midpoint(points[n - 2], points[n - 1]), to: points[n - 1], width: points[n - 1].width });
  }
  return segments;
}

function xy(point: XY): string {
  return `${round3(point.x)} ${round3(point.y)}`;
}

function round3(value: number): number {
  return Math.round(value * 1000) / 1000;
}

export function segmentPath(segment: FittedSegment): string {
  return segment.kind === "quad"
    ? `M${xy(segment.from)} Q${xy(segment.control)} ${xy(segment.to)}`
    : `M${xy(segment.from)} L${xy(segment.to)}`;
}

const FORBIDDEN_RUNS = /[\\/:*?"<>|]+/g;

/** The signed copy's file name from the document's title. */
export function signedFileName(title: string): string {
  const base = (title === "" ? "document" : title).replace(/\.pdf$/i, "");
  const cleaned = base.replace(FORBIDDEN_RUNS, " ").trim();
  return `${cleaned === "" ? "document" : cleaned}-signed.pdf`;
}

/** The STAMP picture in an ink, as a data address. */
export function stampPicture(ink: string): string {
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">` +
    `<circle cx="60" cy="60" r="52" fill="none" stroke="${ink}" stroke-width="4"/>` +
    `<circle cx="60" cy="60" r="44" fill="none" stroke="${ink}" stroke-width="1.5" stroke-dasharray="4 3"/>` +
    `<text x="60" y="65" text-anchor="middle" font-family="Arial, sans-serif" font-size="14" font-weight="bold" ` +
    `fill="none" stroke="${ink}">STAMP</text></svg>`;
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg)}`;
}

/** The font size of a mark's text: about half its height, between 11 and 20 px. */
export function markFontSize(height: number): number {
  return Math.max(11, Math.min(20, Math.round(0.52 * height)));
}

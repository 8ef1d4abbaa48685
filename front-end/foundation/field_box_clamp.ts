// Keeps a signature field inside its page, in fractions of the page's width and height.

export const MIN_FIELD_WIDTH = 0.05;
export const MIN_FIELD_HEIGHT = 0.03;

const LOWEST_MAX_SIZE = 0.01;
const LOWEST_MIN_SIZE = 0.005;

export interface FieldBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PageFieldBox extends FieldBox {
  page: number;
}

export interface FieldClampOptions {
  maxW?: number;
  maxH?: number;
  minW?: number;
  minH?: number;
}

type LooseBox = { readonly [key in keyof PageFieldBox]?: unknown };

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function size(value: unknown, min: number, max: number): number {
  if (value === Number.POSITIVE_INFINITY) return max;
  if (!finite(value) || value <= 0) return min;
  return clamp(value, min, max);
}

function position(value: unknown, extent: number): number {
  const limit = Math.max(0, 1 - extent);
  let placed: number;
  if (value === Number.POSITIVE_INFINITY) placed = limit;
  else if (!finite(value)) placed = 0;
  else placed = clamp(value, 0, limit);
  // Rounding can still leave the far edge past the page.
  if (placed + extent > 1) placed = Math.max(0, 1 - extent - 2 ** -52);
  return placed;
}

export function clampFieldBox(box: LooseBox | null | undefined, options: FieldClampOptions = {}): FieldBox {
  const source: LooseBox = box ?? {};
  const maxW = finite(options.maxW) ? clamp(options.maxW, LOWEST_MAX_SIZE, 1) : 1;
  const maxH = finite(options.maxH) ? clamp(options.maxH, LOWEST_MAX_SIZE, 1) : 1;
  const minW = clamp(finite(options.minW) ? options.minW : Math.min(MIN_FIELD_WIDTH, maxW), LOWEST_MIN_SIZE, maxW);
  const minH = clamp(finite(options.minH) ? options.minH : Math.min(MIN_FIELD_HEIGHT, maxH), LOWEST_MIN_SIZE, maxH);
  const w = size(source.w, minW, maxW);
  const h = size(source.h, minH, maxH);
  return { x: position(source.x, w), y: position(source.y, h), w, h };
}

export function clampFieldToPage(box: LooseBox | null | undefined, pageCount: unknown, options: FieldClampOptions = {}): PageFieldBox {
  const pages = finite(pageCount) && pageCount >= 1 ? Math.floor(pageCount) : 1;
  const wanted = box?.page;
  const page = clamp(finite(wanted) ? Math.floor(wanted) : 1, 1, pages);
  return { page, ...clampFieldBox(box, options) };
}

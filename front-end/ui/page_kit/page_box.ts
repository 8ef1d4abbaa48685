// The CSS size of a paper's page box from one wanted side and the paper's page shape.
import { PAPER_PAGE_HEIGHT, PAPER_PAGE_WIDTH, paperPageCount } from "../../foundation/paper_metrics";

export interface PageSize {
  w: number;
  h: number;
}

export type WantedSide = { w: number; h?: undefined } | { h?: number; w?: undefined };

// A paper the program does not know is taken as A4 at the usual rounded size.
const UNKNOWN_RATIO = 842.9 / 595.9;
const DEFAULT_HEIGHT = 188;

export function pageRatio(key: string | null | undefined): number {
  return paperPageCount(key) === undefined ? UNKNOWN_RATIO : PAPER_PAGE_HEIGHT / PAPER_PAGE_WIDTH;
}

export function pageBox(key: string | null | undefined, wanted: WantedSide = {}): PageSize {
  const ratio = pageRatio(key);
  if (wanted.w !== undefined) return { w: wanted.w, h: Math.round(wanted.w * ratio) };
  const h = wanted.h ?? DEFAULT_HEIGHT;
  return { w: Math.round(h / ratio), h };
}

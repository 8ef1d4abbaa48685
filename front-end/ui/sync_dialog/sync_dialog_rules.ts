// The sync dialog's plain rules: the square pattern drawn from the pairing text, the countdown's
// time, the progress bar and the sync file's name. The pattern only looks like a QR code: it is
// drawn from the text but does not encode it; the comparison code is what the user checks.

export const PATTERN_CELLS = 21;
const FINDER = 7;
/** The corner zones: each finder with a light border one cell wide towards the rest. */
const ZONE = 8;

const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 16777619;

/** 32-bit FNV-1a over the text's UTF-16 code units: the state the cells are drawn from. */
export function patternSeed(text: string): number {
  let h = FNV_OFFSET;
  for (let i = 0; i < text.length; i++) {
    h = Math.imul(h ^ text.charCodeAt(i), FNV_PRIME) >>> 0;
  }
  return h;
}

function inFinder(column: number, row: number): boolean {
  for (const [left, top] of [
    [0, 0],
    [PATTERN_CELLS - FINDER, 0],
    [0, PATTERN_CELLS - FINDER],
  ]) {
    const x = column - left;
    const y = row - top;
    if (x < 0 || y < 0 || x >= FINDER || y >= FINDER) continue;
    const ring = x === 0 || y === 0 || x === FINDER - 1 || y === FINDER - 1;
    const centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
    return ring || centre;
  }
  return false;
}

function inCornerZone(column: number, row: number): boolean {
  const far = PATTERN_CELLS - ZONE;
  return (column < ZONE && row < ZONE) || (column >= far && row < ZONE) || (column < ZONE && row >= far);
}

/** The dark cells, row by row from the top left. */
export function patternCells(text: string): boolean[][] {
  const cells = Array.from({ length: PATTERN_CELLS }, (_, row) =>
    Array.from({ length: PATTERN_CELLS }, (_, column) => inFinder(column, row)),
  );
  let h = patternSeed(text);
  for (let row = 0; row < PATTERN_CELLS; row++) {
    for (let column = 0; column < PATTERN_CELLS; column++) {
      if (inCornerZone(column, row)) continue;
      if (column === 6 || row === 6) {
        cells[row][column] = (column + row) % 2 === 0;
        continue;
      }
      h = (h ^ (37 * column + 101 * row + text.length)) >>> 0;
      h = (Math.imul(h, 1103515245) + 12345) >>> 0;
      cells[row][column] = (h & 2) !== 0;
    }
  }
  return cells;
}

/** Seconds as two-digit minutes and seconds; never negative. */
export function countdownText(secondsLeft: number): string {
  const s = Math.max(0, Math.floor(secondsLeft));
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

export interface SyncProgressView {
  active?: boolean;
  phase?: string;
  completedItems?: number;
  totalItems?: number;
}

export type ProgressPhase = "receiving" | "applying" | "sending";

export function progressPhase(progress: SyncProgressView): ProgressPhase {
  return progress.phase === "receiving" || progress.phase === "applying" ? progress.phase : "sending";
}

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The count "{done} of {total}" shows only when both are numbers. */
export function progressCount(progress: SyncProgressView): { done: number; total: number } | null {
  return isNumber(progress.completedItems) && isNumber(progress.totalItems)
    ? { done: progress.completedItems, total: progress.totalItems }
    : null;
}

/** The bar's fill in percent; without a total the bar shows an indefinite 60 %. */
export function progressFill(progress: SyncProgressView): number {
  const total = progress.totalItems;
  if (!isNumber(total) || total <= 0) return 60;
  const done = isNumber(progress.completedItems) ? progress.completedItems : 0;
  return Math.min(100, Math.round((done / total) * 100));
}

export const SYNC_FILE_ENDING = ".zltsync";

export function isSyncFileName(name: string): boolean {
  return name.toLowerCase().endsWith(SYNC_FILE_ENDING);
}

/** The comparison code as shown: three digits, a blank, the rest. */
export function spacedCode(code: string): string {
  const digits = code.replace(/\D/g, "").slice(0, 6);
  return digits.length <= 3 ? digits : `${digits.slice(0, 3)} ${digits.slice(3)}`;
}

/** The entered code's digits; blanks and letters are dropped. */
export function codeDigits(text: string): string {
  return text.replace(/\D/g, "");
}

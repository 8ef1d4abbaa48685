// Which rows of a long list or grid are put in the page: those in view, a margin beyond, and a few
// kept on purpose (the focused or chosen item). The rows left out are stood in for by spacers of
// their height, so the scroll height and every kept row's place stay as if all were there.

export type WindowPart = { kind: "rows"; from: number; to: number } | { kind: "space"; height: number };

export interface WindowInput {
  /** Height of each row; rows not yet measured carry an estimate. */
  rowHeights: ArrayLike<number>;
  /** Space between two rows. */
  gap: number;
  /** The part of the rows' box to show, from the top of the first row, margins included. */
  viewTop: number;
  viewBottom: number;
  /** Rows kept in the page wherever they are. */
  keep?: readonly number[];
}

/**
 * The rows to put in the page as runs [from, to), in order, with a spacer for each stretch left
 * out. A spacer standing for k rows takes their heights and the k - 1 gaps between them: with the
 * gap on either side of it the layout is the same as with the rows themselves.
 */
export function planWindow({ rowHeights, gap, viewTop, viewBottom, keep = [] }: WindowInput): WindowPart[] {
  const rows = rowHeights.length;
  if (rows === 0) return [];
  const shown = new Uint8Array(rows);
  let top = 0;
  for (let row = 0; row < rows; row++) {
    const bottom = top + rowHeights[row];
    if (bottom >= viewTop && top <= viewBottom) shown[row] = 1;
    top = bottom + gap;
  }
  for (const row of keep) if (row >= 0 && row < rows) shown[row] = 1;

  const parts: WindowPart[] = [];
  let row = 0;
  while (row < rows) {
    const from = row;
    if (shown[row]) {
      while (row < rows && shown[row]) row++;
      parts.push({ kind: "rows", from, to: row });
    } else {
      let height = -gap;
      while (row < rows && !shown[row]) height += rowHeights[row++] + gap;
      parts.push({ kind: "space", height });
    }
  }
  return parts;
}

/** The number of tracks of a grid's computed `grid-template-columns` ("none" or empty: one). */
export function trackCount(template: string): number {
  const text = template.trim();
  if (text === "" || text === "none") return 1;
  // Computed templates are resolved lengths ("252px 252px ..."), possibly with [line names].
  return Math.max(
    1,
    text
      .replace(/\[[^\]]*\]/g, " ")
      .trim()
      .split(/\s+/).length,
  );
}

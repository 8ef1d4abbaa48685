import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode, type RefObject } from "react";
import { planWindow, trackCount } from "./windowing";

export interface WindowedItemsProps<T> {
  items: readonly T[];
  /** The box's class: a CSS grid (its columns follow its width) or a column of rows. */
  className: string;
  keyOf(item: T): string;
  /** One element per item carrying `data-index={index}`, so that it can be measured and followed. */
  renderItem(item: T, index: number): ReactNode;
  /** The element that scrolls the box. */
  scrollRef: RefObject<HTMLElement | null>;
  /** Keys of items kept in the page wherever they are (the chosen one). */
  keep?: readonly (string | null)[];
  /** A row's height until one is measured. */
  estimate: number;
  /** Put in the box ahead of the items (a list's column heads). */
  head?: ReactNode;
}

interface Layout {
  columns: number;
  gap: number;
  viewTop: number;
  viewBottom: number;
}

// Before the first measure: enough rows for a tall screen.
const FIRST_VIEW = 1600;

/** How far beyond the view rows are kept in the page: a screen's height each way, at least 400 px. */
function margin(viewHeight: number): number {
  return Math.max(400, viewHeight);
}

const near = (a: number, b: number) => Math.abs(a - b) < 1;

/**
 * A long list or grid that puts in the page only the rows in view and a screen beyond (plus the
 * focused and the kept items), spacers standing in for the rest. Rows are measured as they show;
 * the ones never shown are taken to be as high as the average measured row.
 */
export function WindowedItems<T>({ items, className, keyOf, renderItem, scrollRef, keep = [], estimate, head }: WindowedItemsProps<T>) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [layout, setLayout] = useState<Layout>({ columns: 1, gap: 0, viewTop: 0, viewBottom: FIRST_VIEW });
  const [focusedKey, setFocusedKey] = useState<string | null>(null);
  // Measured row heights at this column count. A new list (a refresh, a search) keeps them: its
  // rows mostly look alike, and each row is measured again as it shows.
  const measured = useRef({ columns: layout.columns, heights: new Map<number, number>() });
  const [, setMeasures] = useState(0);
  if (measured.current.columns !== layout.columns) measured.current = { columns: layout.columns, heights: new Map() };

  const { columns, gap } = layout;
  const rows = Math.ceil(items.length / columns);
  const heights = measured.current.heights;
  let guess = estimate;
  if (heights.size > 0) {
    let sum = 0;
    for (const height of heights.values()) sum += height;
    guess = sum / heights.size;
  }
  const rowHeights = new Float64Array(rows);
  for (let row = 0; row < rows; row++) rowHeights[row] = heights.get(row) ?? guess;

  const keepRows: number[] = [];
  for (const key of [...keep, focusedKey]) {
    if (key === null) continue;
    const index = items.findIndex((item) => keyOf(item) === key);
    if (index >= 0) keepRows.push(Math.floor(index / columns));
  }
  const parts = planWindow({ rowHeights, gap, viewTop: layout.viewTop, viewBottom: layout.viewBottom, keep: keepRows });

  // Reads the columns, the gap, the view and the heights of the rows in the page; renders again
  // only when one of them moved.
  const measure = useCallback(() => {
    const box = boxRef.current;
    const scroller = scrollRef.current;
    if (!box || !scroller) return;
    const style = getComputedStyle(box);
    const nextColumns = style.display.includes("grid") ? trackCount(style.gridTemplateColumns) : 1;
    const nextGap = parseFloat(style.rowGap) || 0;
    // The rows start at the first item or spacer, below any head.
    const start = box.querySelector(":scope > [data-index], :scope > .space") ?? box;
    const boxTop = start.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    const view = scroller.clientHeight;
    const next: Layout = {
      columns: nextColumns,
      gap: nextGap,
      viewTop: scroller.scrollTop - boxTop - margin(view),
      viewBottom: scroller.scrollTop + view - boxTop + margin(view),
    };
    setLayout((current) =>
      current.columns === next.columns &&
      near(current.gap, next.gap) &&
      near(current.viewTop, next.viewTop) &&
      near(current.viewBottom, next.viewBottom)
        ? current
        : next,
    );
    if (nextColumns !== measured.current.columns) return;
    const known = measured.current.heights;
    let moved = false;
    for (const element of box.querySelectorAll<HTMLElement>(":scope > [data-index]")) {
      const index = Number(element.dataset.index);
      if (index % nextColumns !== 0) continue;
      const row = index / nextColumns;
      const height = element.getBoundingClientRect().height;
      const before = known.get(row);
      if (before === undefined || !near(before, height)) {
        known.set(row, height);
        moved = true;
      }
    }
    if (moved) setMeasures((n) => n + 1);
  }, [scrollRef]);

  useLayoutEffect(measure);

  useEffect(() => {
    const box = boxRef.current;
    const scroller = scrollRef.current;
    if (!box || !scroller) return;
    let frame = 0;
    const soon = () => {
      if (frame === 0) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          measure();
        });
      }
    };
    scroller.addEventListener("scroll", soon, { passive: true });
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(soon);
    resized?.observe(scroller);
    resized?.observe(box);
    return () => {
      scroller.removeEventListener("scroll", soon);
      resized?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [measure, scrollRef]);

  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const element = (event.target as HTMLElement).closest<HTMLElement>("[data-index]");
    const item = element ? items[Number(element.dataset.index)] : undefined;
    setFocusedKey(item === undefined ? null : keyOf(item));
  };
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    if (!boxRef.current?.contains(event.relatedTarget)) setFocusedKey(null);
  };

  const content: ReactNode[] = [];
  for (const part of parts) {
    if (part.kind === "space") {
      content.push(
        <div key={`space-${content.length}`} className="space" aria-hidden style={{ gridColumn: "1 / -1", height: part.height }} />,
      );
      continue;
    }
    const end = Math.min(items.length, part.to * columns);
    for (let index = part.from * columns; index < end; index++) content.push(renderItem(items[index], index));
  }
  return (
    <div ref={boxRef} className={className} onFocus={onFocus} onBlur={onBlur}>
      {head}
      {content}
    </div>
  );
}

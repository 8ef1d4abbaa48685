// The marks placed on the pages: which one is selected, moving and resizing them by pointer or
// keyboard within the box rule, and the focus that follows a new or dropped mark.
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type PointerEvent as ReactPointerEvent } from "react";
import {
  boxRule,
  copyStrokes,
  keyedBox,
  normOf,
  type MarkBox,
  type MarkKind,
  type NormBox,
  type PadStroke,
  type SheetSize,
} from "./signing_geometry";
import { useLatest } from "./use_latest";

export interface PlacedMark {
  id: string;
  kind: MarkKind;
  page: number;
  x: number;
  y: number;
  width: number;
  height: number;
  norm: NormBox;
  inkColor: string;
  strokes?: PadStroke[];
  text?: string;
  imageUrl?: string;
  imageBytes?: Uint8Array;
}

/** The marks on screen when it opens, and the one of them selected. */
export interface StartMarks {
  marks: () => PlacedMark[];
  selectedId: string | null;
}

interface MarkDrag {
  id: string;
  kind: "move" | "resize";
  pointerId: number;
  startX: number;
  startY: number;
  box: MarkBox;
}

export function usePlacedMarks(sheet: SheetSize, start: StartMarks) {
  const [marks, getMarks, setMarks] = useLatest<PlacedMark[]>(start.marks);
  const [selectedId, setSelectedId] = useState<string | null>(start.selectedId);
  const drag = useRef<MarkDrag | null>(null);
  const markElements = useRef(new Map<string, HTMLDivElement>());
  const [focusWanted, setFocusWanted] = useState<string | null>(null);

  useEffect(() => {
    if (focusWanted === null) return;
    markElements.current.get(focusWanted)?.focus({ preventScroll: true });
    setFocusWanted(null);
  }, [focusWanted]);

  const selected = marks.find((mark) => mark.id === selectedId) ?? null;

  const update = (id: string, change: (mark: PlacedMark) => PlacedMark) =>
    setMarks(getMarks().map((mark) => (mark.id === id ? change(mark) : mark)));

  const placeBox = (mark: PlacedMark, box: MarkBox): PlacedMark => {
    const ruled = boxRule(box, sheet);
    return { ...mark, ...ruled, norm: normOf(ruled, sheet) };
  };

  /** A new mark joins the others, selected and focused. */
  const add = (mark: PlacedMark) => {
    setMarks([...getMarks(), mark]);
    setSelectedId(mark.id);
    setFocusWanted(mark.id);
  };

  const remove = (id: string) => {
    setMarks(getMarks().filter((mark) => mark.id !== id));
    if (selectedId === id) setSelectedId(null);
  };

  const clear = () => {
    setMarks([]);
    setSelectedId(null);
  };

  /** A new ink colours the selected mark and every signature. */
  const recolour = (colour: string) =>
    setMarks(getMarks().map((mark) => (mark.id === selectedId || mark.kind === "signature" ? { ...mark, inkColor: colour } : mark)));

  const signaturesTake = (strokes: readonly PadStroke[]) =>
    setMarks(getMarks().map((mark) => (mark.kind === "signature" ? { ...mark, strokes: copyStrokes(strokes) } : mark)));

  const register = (id: string) => (element: HTMLDivElement | null) => {
    if (element) markElements.current.set(id, element);
    else markElements.current.delete(id);
  };

  const startDrag = (mark: PlacedMark, kind: MarkDrag["kind"]) => (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    setSelectedId(mark.id);
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = {
      id: mark.id,
      kind,
      pointerId: event.pointerId,
      startX: event.clientX,
      startY: event.clientY,
      box: { x: mark.x, y: mark.y, width: mark.width, height: mark.height },
    };
  };

  const onMarkMove = (event: ReactPointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const dx = event.clientX - current.startX;
    const dy = event.clientY - current.startY;
    const { box } = current;
    const next =
      current.kind === "move" ? { ...box, x: box.x + dx, y: box.y + dy } : { ...box, width: box.width + dx, height: box.height + dy };
    update(current.id, (mark) => placeBox(mark, next));
  };

  const onMarkUp = (event: ReactPointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    markElements.current.get(current.id)?.focus({ preventScroll: true });
  };

  const onMarkKey = (mark: PlacedMark) => (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Delete" || event.key === "Backspace") {
      event.preventDefault();
      remove(mark.id);
      return;
    }
    const next = keyedBox(mark, event.key, event.shiftKey);
    if (!next) return;
    event.preventDefault();
    update(mark.id, (current) => placeBox(current, next));
  };

  /** A press on the sheet outside every mark drops the selection. */
  const onStagePress = (event: ReactPointerEvent<HTMLElement>) => {
    if ((event.target as Element).closest(".zlt-placed")) return;
    setSelectedId(null);
  };

  return {
    marks,
    getMarks,
    selectedId,
    selected,
    add,
    update,
    remove,
    clear,
    recolour,
    signaturesTake,
    register,
    startDrag,
    onMarkMove,
    onMarkUp,
    onMarkKey,
    onStagePress,
  };
}

export type PlacedMarksState = ReturnType<typeof usePlacedMarks>;

// Placing marks on the document: the page shown, the start mark on the sign-here field, adding
// the pad's signature and the mark tools to the page, and the result Apply hands to the shell.
import { useRef, useState, type ChangeEvent } from "react";
import {
  boxRule,
  clampPage,
  copyStrokes,
  DEMO_INITIALS,
  DEMO_SPECIMEN,
  normOf,
  signedFileName,
  stampPicture,
  START_INK,
  startMarkBox,
  toolBox,
  type FieldFractions,
  type MarkKind,
  type SheetSize,
  type ToolKind,
} from "./signing_geometry";
import type { SigningStrings } from "./signing_strings";
import { usePictureFiles } from "./use_picture_files";
import type { PlacedMark, PlacedMarksState, StartMarks } from "./use_placed_marks";
import type { SignaturePadState } from "./use_signature_pad";

export const START_LABEL_TEXT = "Approved";
export const START_MARK_ID = "mark-initial-sig";

export type SigningScreenResult = {
  sourceFileId: string | null;
  title: string;
  signedFileName: string;
  folderId: string | null;
  folderName: string;
  pageCount: number;
  marks: PlacedMark[];
  signedAt: string;
};

export type MarkTool = Exclude<ToolKind, "addToPage">;

export interface PlacementSetup {
  sheet: SheetSize;
  pageCount: number;
  initialPage?: number;
  field: FieldFractions | null;
  dateText: string;
  sourceFileId: string | null;
  title: string;
  folderId: string | null;
  folderName: string;
  onSign?: (result: SigningScreenResult) => unknown;
}

/** The screen opens with the specimen signature on the sign-here field, selected. */
export function startMarks(field: FieldFractions | null, sheet: SheetSize, pageCount: number): StartMarks {
  return {
    marks: () => {
      if (!field) return [];
      const box = startMarkBox(field, sheet);
      return [
        {
          id: START_MARK_ID,
          kind: "signature",
          page: clampPage(field.page, pageCount),
          ...box,
          norm: normOf(box, sheet),
          inkColor: START_INK,
          strokes: copyStrokes(DEMO_SPECIMEN),
        },
      ];
    },
    selectedId: field ? START_MARK_ID : null,
  };
}

function copyMark(mark: PlacedMark): PlacedMark {
  return {
    ...mark,
    norm: { ...mark.norm },
    ...(mark.strokes ? { strokes: copyStrokes(mark.strokes) } : {}),
    ...(mark.imageBytes ? { imageBytes: mark.imageBytes.slice() } : {}),
  };
}

export function usePlacement(setup: PlacementSetup, marks: PlacedMarksState, pad: SignaturePadState) {
  const { sheet, pageCount } = setup;
  const counter = useRef(1);
  const [page, setPage] = useState(() => clampPage(setup.initialPage ?? setup.field?.page ?? 1, pageCount));
  const [labelText, setLabelText] = useState(START_LABEL_TEXT);
  const [notice, setNotice] = useState(false);
  const [done, setDone] = useState<SigningScreenResult | null>(null);
  const stampInput = useRef<HTMLInputElement>(null);
  const pictureFrom = usePictureFiles();

  const place = (kind: MarkKind, tool: ToolKind, content: Partial<PlacedMark>): PlacedMark | null => {
    if (done) return null;
    setNotice(false);
    const onPage = marks.getMarks().filter((mark) => mark.page === page).length;
    const box = boxRule(toolBox(tool, sheet, onPage), sheet);
    const mark: PlacedMark = {
      id: `mark-${counter.current++}`,
      kind,
      page,
      ...box,
      norm: normOf(box, sheet),
      inkColor: pad.ink,
      ...content,
    };
    marks.add(mark);
    return mark;
  };

  const addToPage = () => {
    place("signature", "addToPage", pad.specimen());
  };

  const applyTool = (tool: MarkTool) => {
    if (tool === "paraf") place("paraf", tool, { strokes: copyStrokes(DEMO_INITIALS) });
    else if (tool === "date") place("date", tool, { text: setup.dateText });
    else if (tool === "label") place("label", tool, { text: labelText.trim() || START_LABEL_TEXT });
    else if (place("stamp", tool, { imageUrl: stampPicture(pad.ink) })) stampInput.current?.click();
  };

  const onStampChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = "";
    if (!file || done) return;
    const { url, bytes } = await pictureFrom(file);
    const stamps = marks.getMarks().filter((mark) => mark.kind === "stamp" && mark.page === page);
    const last = stamps[stamps.length - 1];
    if (last) marks.update(last.id, (mark) => ({ ...mark, imageUrl: url, imageBytes: bytes }));
    else place("stamp", "stamp", { imageUrl: url, imageBytes: bytes });
  };

  // The label field shows the selected label's text, or the text the next label gets.
  const { selected } = marks;
  const labelShown = selected?.kind === "label" || marks.marks.some((mark) => mark.kind === "label");
  const labelValue = selected?.kind === "label" ? (selected.text ?? "") : labelText;
  const editLabel = (text: string) => {
    setLabelText(text);
    if (selected?.kind === "label") marks.update(selected.id, (mark) => ({ ...mark, text }));
  };

  const hint = (t: SigningStrings) =>
    notice ? t.emptySignNotice : marks.marks.length === 0 ? t.hintNone : t.hintCount(marks.marks.length, page);

  const reset = () => {
    marks.clear();
    setDone(null);
    setNotice(false);
    pad.reset();
  };

  const apply = async () => {
    const all = marks.getMarks();
    if (all.length === 0) {
      setNotice(true);
      return;
    }
    setNotice(false);
    const result: SigningScreenResult = {
      sourceFileId: setup.sourceFileId,
      title: setup.title,
      signedFileName: signedFileName(setup.title),
      folderId: setup.folderId,
      folderName: setup.folderName,
      pageCount,
      marks: all.map(copyMark),
      signedAt: new Date().toISOString(),
    };
    try {
      await setup.onSign?.(result);
    } catch {
      // The shell has its own word on a failed write; the marks stay for another try.
      return;
    }
    setDone(result);
  };

  return {
    page,
    setPage,
    done,
    stampInput,
    addToPage,
    applyTool,
    onStampChosen,
    labelShown,
    labelValue,
    editLabel,
    hint,
    reset,
    apply,
  };
}

export type PlacementState = ReturnType<typeof usePlacement>;

// The signature specimen: the drawing pad's strokes under the pointer, the typed name, the
// uploaded picture, the chosen tab and the ink. What the pad holds becomes a signature mark.
import { useRef, useState, type ChangeEvent, type PointerEvent as ReactPointerEvent } from "react";
import { copyStrokes, DEMO_SPECIMEN, nextPadPoint, padPosition, START_INK, START_STROKE_WIDTH, type PadStroke } from "./signing_geometry";
import { useLatest } from "./use_latest";
import { usePictureFiles } from "./use_picture_files";

export const START_TYPED_TEXT = "Tanda Tangan";

export type PadTab = "draw" | "type" | "upload";

/** What a new signature mark is drawn from: typed text, a picture or strokes. */
export interface SpecimenContent {
  text?: string;
  imageUrl?: string;
  strokes?: PadStroke[];
}

export interface SignaturePadEvents {
  /** A stroke ended or was undone: signatures already placed take the pad's strokes. */
  onStrokes(strokes: readonly PadStroke[]): void;
  /** A new ink was chosen. */
  onInk(colour: string): void;
}

function padIsEmpty(strokes: readonly PadStroke[]): boolean {
  return strokes.every((stroke) => stroke.length === 0);
}

export function useSignaturePad(events: SignaturePadEvents) {
  const [tab, setTab] = useState<PadTab>("draw");
  const [ink, setInk] = useState<string>(START_INK);
  const [strokes, getStrokes, setStrokes] = useLatest<PadStroke[]>(() => copyStrokes(DEMO_SPECIMEN));
  const [typedText, setTypedText] = useState(START_TYPED_TEXT);
  const [uploaded, setUploaded] = useState<string | null>(null);
  const padOpen = useRef(false);
  const specimenInput = useRef<HTMLInputElement>(null);
  const pictureFrom = usePictureFiles();

  const padPoint = (event: ReactPointerEvent<HTMLElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    return { ...padPosition(event.clientX, event.clientY, rect), t: event.timeStamp || Date.now() };
  };

  const onPadDown = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    const { x, y, t: time } = padPoint(event);
    padOpen.current = true;
    setStrokes([...getStrokes(), [{ x, y, w: START_STROKE_WIDTH, t: time }]]);
  };

  const onPadMove = (event: ReactPointerEvent<HTMLElement>) => {
    if (!padOpen.current) return;
    const all = getStrokes();
    const stroke = all[all.length - 1];
    const last = stroke?.[stroke.length - 1];
    if (!last) return;
    const { x, y, t: time } = padPoint(event);
    const point = nextPadPoint(last, x, y, time);
    if (!point) return;
    setStrokes([...all.slice(0, -1), [...stroke, point]]);
  };

  const onPadUp = () => {
    if (!padOpen.current) return;
    padOpen.current = false;
    events.onStrokes(getStrokes());
  };

  const onSpecimenChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setUploaded((await pictureFrom(file)).url);
  };

  /** The content of a signature added now; an empty pad gives the specimen back and draws it. */
  const specimen = (): SpecimenContent => {
    if (tab === "type") return { text: typedText.trim() || START_TYPED_TEXT };
    if (tab === "upload" && uploaded) return { imageUrl: uploaded };
    let drawn = getStrokes();
    if (padIsEmpty(drawn)) {
      drawn = copyStrokes(DEMO_SPECIMEN);
      if (tab === "draw") setStrokes(copyStrokes(DEMO_SPECIMEN));
    }
    return { strokes: copyStrokes(drawn) };
  };

  const chooseInk = (colour: string) => {
    setInk(colour);
    events.onInk(colour);
  };

  const clear = () => {
    if (tab === "draw") setStrokes([]);
    else if (tab === "type") setTypedText("");
    else setUploaded(null);
  };

  const undo = () => {
    const rest = getStrokes().slice(0, -1);
    setStrokes(rest);
    events.onStrokes(rest);
  };

  const reset = () => setStrokes(copyStrokes(DEMO_SPECIMEN));

  return {
    tab,
    setTab,
    ink,
    chooseInk,
    strokes,
    typedText,
    setTypedText,
    uploaded,
    specimenInput,
    onPadDown,
    onPadMove,
    onPadUp,
    onSpecimenChosen,
    specimen,
    clear,
    undo,
    reset,
  };
}

export type SignaturePadState = ReturnType<typeof useSignaturePad>;

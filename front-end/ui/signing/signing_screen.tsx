// The full-screen signing screen: marks placed on the pages of a document to be signed, each a
// box that moves and resizes by pointer or keyboard. Apply hands the marks and the signed copy's
// name to the shell, which files the copy; nothing of a mark is kept once the screen closes.
import {
  useEffect,
  useRef,
  useState,
  type ChangeEvent,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { paperPageCount } from "../../foundation/paper_metrics";
import type { SyncStatusRecord } from "../../foundation/records";
import { DEFAULT_SIGN_FIELD } from "../../store/shell_records";
import { BlankPage } from "../page_kit/blank_page";
import { PaperThumb } from "../page_kit/paper_thumb";
import {
  BackButton,
  LineIcon,
  PageRail,
  ScreenBrand,
  screenLang,
  SyncIndicator,
  type LineIconName,
} from "../viewer/screen_parts";
import { ScreenStyle } from "../viewer/screen_style_sheet";
import { StrokeDrawing } from "./mark_drawing";
import {
  boxRule,
  clampPage,
  copyStrokes,
  DEMO_INITIALS,
  DEMO_SPECIMEN,
  INKS,
  keyedBox,
  markFontSize,
  nextPadPoint,
  normOf,
  PAD_DRAWN,
  PAD_UNITS,
  padPosition,
  signedFileName,
  signingSheet,
  stampPicture,
  START_INK,
  START_STROKE_WIDTH,
  startMarkBox,
  toolBox,
  type FieldFractions,
  type MarkBox,
  type MarkKind,
  type NormBox,
  type PadStroke,
  type ToolKind,
} from "./signing_geometry";
import { signingStrings, type SigningStrings } from "./signing_strings";
import { keepClear } from "../page_kit/keep_clear";

export const DEFAULT_SIGNING_PAPER = "doc-006";
export const DEFAULT_DATE_TEXT = "30 Nov 2026";
export const START_TYPED_TEXT = "Tanda Tangan";
export const START_LABEL_TEXT = "Approved";
export const START_MARK_ID = "mark-initial-sig";
/** The sign-here field of the demonstration requests: page 2 of the default paper. */
export const DEMO_FIELD: FieldFractions = Object.freeze({ ...DEFAULT_SIGN_FIELD, page: 2 });

const PICTURE_TYPES = "image/png,image/jpeg";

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

export interface SigningScreenProps {
  fileId?: string | null;
  pdfKey?: string | null;
  title?: string;
  senderLine?: string;
  folderId?: string | null;
  folderName?: string;
  pageCount?: number;
  initialPage?: number;
  initialField?: FieldFractions | null;
  defaultDateText?: string;
  lang?: string;
  syncStatus?: SyncStatusRecord["status"];
  syncSpoken?: string;
  onBack?: () => void;
  onOpenWithoutSigning?: () => void;
  onSign?: (result: SigningScreenResult) => unknown;
  onDownload?: (result: SigningScreenResult) => void;
  onDone?: (result: SigningScreenResult) => void;
}

type Tab = "draw" | "type" | "upload";

interface MarkDrag {
  id: string;
  kind: "move" | "resize";
  pointerId: number;
  startX: number;
  startY: number;
  box: MarkBox;
}

function copyMark(mark: PlacedMark): PlacedMark {
  return {
    ...mark,
    norm: { ...mark.norm },
    ...(mark.strokes ? { strokes: copyStrokes(mark.strokes) } : {}),
    ...(mark.imageBytes ? { imageBytes: mark.imageBytes.slice() } : {}),
  };
}

function padIsEmpty(strokes: readonly PadStroke[]): boolean {
  return strokes.every((stroke) => stroke.length === 0);
}

/** A state value mirrored in a ref, so quick pointer events always build on the latest one. */
function useLatest<T>(start: () => T): [T, () => T, (next: T) => void] {
  const [value, setValue] = useState(start);
  const ref = useRef(value);
  return [
    value,
    () => ref.current,
    (next: T) => {
      ref.current = next;
      setValue(next);
    },
  ];
}

const TOOLS: ReadonlyArray<{ tool: Exclude<ToolKind, "addToPage">; icon: LineIconName; text: (t: SigningStrings) => string }> = [
  { tool: "paraf", icon: "initials", text: (t) => t.paraf },
  { tool: "stamp", icon: "stamp", text: (t) => t.stampImage },
  { tool: "date", icon: "date", text: (t) => t.date },
  { tool: "label", icon: "label", text: (t) => t.addCustomLabel },
];

export function SigningScreen(props: SigningScreenProps) {
  const t = signingStrings(screenLang(props.lang));
  const pdfKey = props.pdfKey === undefined ? DEFAULT_SIGNING_PAPER : props.pdfKey;
  const title = props.title ?? "Surat Perikatan Audit 2026";
  const senderLine = props.senderLine ?? "From KAP Ratna Wulandari & Rekan, received by e-mail";
  const folderName = props.folderName ?? "Finance & Accounting";
  const pageCount =
    typeof props.pageCount === "number" && props.pageCount >= 1 ? Math.floor(props.pageCount) : (paperPageCount(pdfKey) ?? 2);
  const field = props.initialField === undefined ? DEMO_FIELD : props.initialField;
  const dateText = props.defaultDateText ?? DEFAULT_DATE_TEXT;
  const sheet = signingSheet(pdfKey);

  const counter = useRef(1);
  const objectUrls = useRef<string[]>([]);
  const [page, setPage] = useState(() => clampPage(props.initialPage ?? field?.page ?? 1, pageCount));
  const [tab, setTab] = useState<Tab>("draw");
  const [ink, setInk] = useState<string>(START_INK);
  const [pad, getPad, setPad] = useLatest<PadStroke[]>(() => copyStrokes(DEMO_SPECIMEN));
  const [typedText, setTypedText] = useState(START_TYPED_TEXT);
  const [uploaded, setUploaded] = useState<string | null>(null);
  const [labelText, setLabelText] = useState(START_LABEL_TEXT);
  const [notice, setNotice] = useState(false);
  const [marks, getMarks, setMarks] = useLatest<PlacedMark[]>(() => {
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
  });
  const [selectedId, setSelectedId] = useState<string | null>(() => (field ? START_MARK_ID : null));
  const [done, setDone] = useState<SigningScreenResult | null>(null);

  const padOpen = useRef(false);
  const drag = useRef<MarkDrag | null>(null);
  const markElements = useRef(new Map<string, HTMLDivElement>());
  const [focusWanted, setFocusWanted] = useState<string | null>(null);
  const stampInput = useRef<HTMLInputElement>(null);
  const specimenInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (focusWanted === null) return;
    markElements.current.get(focusWanted)?.focus({ preventScroll: true });
    setFocusWanted(null);
  }, [focusWanted]);

  useEffect(() => {
    const urls = objectUrls.current;
    return () => urls.forEach((url) => URL.revokeObjectURL(url));
  }, []);

  const selected = marks.find((mark) => mark.id === selectedId) ?? null;
  const pageMarks = marks.filter((mark) => mark.page === page);

  const updateMark = (id: string, change: (mark: PlacedMark) => PlacedMark) =>
    setMarks(getMarks().map((mark) => (mark.id === id ? change(mark) : mark)));

  const placeBox = (mark: PlacedMark, box: MarkBox): PlacedMark => {
    const ruled = boxRule(box, sheet);
    return { ...mark, ...ruled, norm: normOf(ruled, sheet) };
  };

  const signaturesTake = (strokes: readonly PadStroke[]) =>
    setMarks(getMarks().map((mark) => (mark.kind === "signature" ? { ...mark, strokes: copyStrokes(strokes) } : mark)));

  const pictureFrom = async (file: File): Promise<{ url: string; bytes: Uint8Array }> => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const url = URL.createObjectURL(new Blob([bytes], { type: file.type || "image/png" }));
    objectUrls.current.push(url);
    return { url, bytes };
  };

  // ---- Placing marks -------------------------------------------------------------------------

  const place = (kind: MarkKind, tool: ToolKind, content: Partial<PlacedMark>): PlacedMark | null => {
    if (done) return null;
    setNotice(false);
    const onPage = getMarks().filter((mark) => mark.page === page).length;
    const box = boxRule(toolBox(tool, sheet, onPage), sheet);
    const mark: PlacedMark = {
      id: `mark-${counter.current++}`,
      kind,
      page,
      ...box,
      norm: normOf(box, sheet),
      inkColor: ink,
      ...content,
    };
    setMarks([...getMarks(), mark]);
    setSelectedId(mark.id);
    setFocusWanted(mark.id);
    return mark;
  };

  const addToPage = () => {
    if (tab === "type") {
      place("signature", "addToPage", { text: typedText.trim() || START_TYPED_TEXT });
    } else if (tab === "upload" && uploaded) {
      place("signature", "addToPage", { imageUrl: uploaded });
    } else {
      let strokes = getPad();
      if (padIsEmpty(strokes)) {
        strokes = copyStrokes(DEMO_SPECIMEN);
        if (tab === "draw") setPad(copyStrokes(DEMO_SPECIMEN));
      }
      place("signature", "addToPage", { strokes: copyStrokes(strokes) });
    }
  };

  const applyTool = (tool: Exclude<ToolKind, "addToPage">) => {
    if (tool === "paraf") place("paraf", tool, { strokes: copyStrokes(DEMO_INITIALS) });
    else if (tool === "date") place("date", tool, { text: dateText });
    else if (tool === "label") place("label", tool, { text: labelText.trim() || START_LABEL_TEXT });
    else if (place("stamp", tool, { imageUrl: stampPicture(ink) })) stampInput.current?.click();
  };

  const onStampChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = "";
    if (!file || done) return;
    const { url, bytes } = await pictureFrom(file);
    const stamps = getMarks().filter((mark) => mark.kind === "stamp" && mark.page === page);
    const last = stamps[stamps.length - 1];
    if (last) updateMark(last.id, (mark) => ({ ...mark, imageUrl: url, imageBytes: bytes }));
    else place("stamp", "stamp", { imageUrl: url, imageBytes: bytes });
  };

  const onSpecimenChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setUploaded((await pictureFrom(file)).url);
  };

  const removeMark = (id: string) => {
    setMarks(getMarks().filter((mark) => mark.id !== id));
    if (selectedId === id) setSelectedId(null);
  };

  const chooseInk = (colour: string) => {
    setInk(colour);
    setMarks(
      getMarks().map((mark) =>
        mark.id === selectedId || mark.kind === "signature" ? { ...mark, inkColor: colour } : mark,
      ),
    );
  };

  const clearPad = () => {
    if (tab === "draw") setPad([]);
    else if (tab === "type") setTypedText("");
    else setUploaded(null);
  };

  const undoPad = () => {
    const rest = getPad().slice(0, -1);
    setPad(rest);
    signaturesTake(rest);
  };

  const reset = () => {
    setMarks([]);
    setSelectedId(null);
    setDone(null);
    setNotice(false);
    setPad(copyStrokes(DEMO_SPECIMEN));
  };

  const apply = async () => {
    const all = getMarks();
    if (all.length === 0) {
      setNotice(true);
      return;
    }
    setNotice(false);
    const result: SigningScreenResult = {
      sourceFileId: props.fileId ?? null,
      title,
      signedFileName: signedFileName(title),
      folderId: props.folderId ?? null,
      folderName,
      pageCount,
      marks: all.map(copyMark),
      signedAt: new Date().toISOString(),
    };
    try {
      await props.onSign?.(result);
    } catch {
      // The shell has its own word on a failed write; the marks stay for another try.
      return;
    }
    setDone(result);
  };

  // ---- The signature pad ---------------------------------------------------------------------

  const padPoint = (event: ReactPointerEvent<HTMLElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    return { ...padPosition(event.clientX, event.clientY, rect), t: event.timeStamp || Date.now() };
  };

  const onPadDown = (event: ReactPointerEvent<HTMLElement>) => {
    if (done || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    const { x, y, t: time } = padPoint(event);
    padOpen.current = true;
    setPad([...getPad(), [{ x, y, w: START_STROKE_WIDTH, t: time }]]);
  };

  const onPadMove = (event: ReactPointerEvent<HTMLElement>) => {
    if (!padOpen.current) return;
    const strokes = getPad();
    const stroke = strokes[strokes.length - 1];
    const last = stroke?.[stroke.length - 1];
    if (!last) return;
    const { x, y, t: time } = padPoint(event);
    const point = nextPadPoint(last, x, y, time);
    if (!point) return;
    setPad([...strokes.slice(0, -1), [...stroke, point]]);
  };

  const onPadUp = () => {
    if (!padOpen.current) return;
    padOpen.current = false;
    signaturesTake(getPad());
  };

  // ---- Marks by pointer and keyboard ---------------------------------------------------------

  const startDrag = (mark: PlacedMark, kind: MarkDrag["kind"]) => (event: ReactPointerEvent<HTMLElement>) => {
    if (done || event.button !== 0) return;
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
      current.kind === "move"
        ? { ...box, x: box.x + dx, y: box.y + dy }
        : { ...box, width: box.width + dx, height: box.height + dy };
    updateMark(current.id, (mark) => placeBox(mark, next));
  };

  const onMarkUp = (event: ReactPointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    markElements.current.get(current.id)?.focus({ preventScroll: true });
  };

  const onMarkKey = (mark: PlacedMark) => (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (done || event.target !== event.currentTarget) return;
    if (event.key === "Delete" || event.key === "Backspace") {
      event.preventDefault();
      removeMark(mark.id);
      return;
    }
    const next = keyedBox(mark, event.key, event.shiftKey);
    if (!next) return;
    event.preventDefault();
    updateMark(mark.id, (current) => placeBox(current, next));
  };

  const onStagePress = (event: ReactPointerEvent<HTMLElement>) => {
    if ((event.target as Element).closest(".zlt-placed")) return;
    setSelectedId(null);
  };

  // ---- Rendering -----------------------------------------------------------------------------

  const labelShown = selected?.kind === "label" || marks.some((mark) => mark.kind === "label");
  const hint = notice ? t.emptySignNotice : marks.length === 0 ? t.hintNone : t.hintCount(marks.length, page);
  const inkNames: Record<(typeof INKS)[number]["key"], string> = { navy: t.navy, black: t.black, blue: t.blue };
  const tabs: Array<[Tab, string]> = [
    ["draw", t.draw],
    ["type", t.type],
    ["upload", t.upload],
  ];

  return (
    <div className="zlt-sign-root" data-testid="desktop-signing-screen">
      <ScreenStyle />
      <header className="zlt-topbar">
        <BackButton label={t.back} onBack={props.onBack} />
        <ScreenBrand markSpoken={t.markSpoken} />
        <div className="zlt-docmeta">
          <span className="t">{done ? done.signedFileName : title}</span>
          <span className="s">{senderLine}</span>
        </div>
        <span className="zlt-sp" />
        {!done && (
          <button type="button" className="zlt-quiet-top" onClick={() => props.onOpenWithoutSigning?.()}>
            {t.openWithoutSigning}
          </button>
        )}
        <SyncIndicator status={props.syncStatus ?? "in-sync"} spoken={props.syncSpoken ?? t.syncSpoken} />
      </header>

      <div className="zlt-three-pane" data-testid="signing-three-pane">
        <PageRail
          pdfKey={pdfKey}
          pageCount={pageCount}
          current={page}
          label={t.pages}
          pageWord={t.pageWord}
          onPage={setPage}
          beside={(n) =>
            !done &&
            marks.some((mark) => mark.page === n) && (
              <span className="dot" role="img" aria-label={t.hasMarks} data-testid={`page-dot-${n}`} />
            )
          }
        />

        <section className="zlt-stage" aria-label={t.pageChip(page, pageCount)} onPointerDown={onStagePress}>
          <div className="zlt-sheet" data-testid="signing-stage-sheet" style={{ width: sheet.w, height: sheet.h }}>
            {pdfKey === null ? (
              <BlankPage w={sheet.w} h={sheet.h} />
            ) : (
              <PaperThumb pdfKey={pdfKey} page={page} h={sheet.h} label={`${title}, ${t.pageChip(page, pageCount)}`} />
            )}
            {pageMarks.map((mark) => (
              <MarkView
                key={mark.id}
                mark={mark}
                t={t}
                baked={done !== null}
                selected={mark.id === selectedId}
                register={(element) => {
                  if (element) markElements.current.set(mark.id, element);
                  else markElements.current.delete(mark.id);
                }}
                onPointerDown={startDrag(mark, "move")}
                onGripDown={startDrag(mark, "resize")}
                onPointerMove={onMarkMove}
                onPointerUp={onMarkUp}
                onKeyDown={onMarkKey(mark)}
                onDelete={() => removeMark(mark.id)}
              />
            ))}
            <span className="zlt-pgchip" data-testid="page-chip">
              {t.pageChip(page, pageCount)}
            </span>
          </div>
        </section>

        <aside className="zlt-panel" data-testid="signing-inspector" {...keepClear}>
          {done ? (
            <div className="zlt-done" data-testid="signing-done-state">
              <h2>{t.doneHeading}</h2>
              <div className="card">
                <div className="name">{done.signedFileName}</div>
                <div>{t.filedInFolder(done.folderName)}</div>
                <div>{t.originalKept}</div>
              </div>
              <div className="zlt-acts">
                <button type="button" className="zlt-btn-pri" onClick={() => props.onDone?.(done)}>
                  {t.done}
                </button>
                <button type="button" className="zlt-btn-sec" onClick={() => props.onDownload?.(done)}>
                  {t.download}
                </button>
              </div>
            </div>
          ) : (
            <>
              <div className="zlt-sec-head">
                <h2>{t.specimenHeading}</h2>
              </div>
              <div className="zlt-bar-row">
                <div className="zlt-seg" role="tablist" aria-label={t.specimenHeading}>
                  {tabs.map(([key, text]) => (
                    <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
                      {text}
                    </button>
                  ))}
                </div>
                <div className="zlt-inks" role="group" aria-label={t.inkGroup}>
                  {INKS.map((choice) => (
                    <button
                      key={choice.key}
                      type="button"
                      className={ink === choice.colour ? "zlt-inkdot on" : "zlt-inkdot"}
                      aria-label={inkNames[choice.key]}
                      aria-pressed={ink === choice.colour}
                      title={inkNames[choice.key]}
                      onClick={() => chooseInk(choice.colour)}
                    >
                      <span className="c" style={{ background: choice.colour }} />
                    </button>
                  ))}
                </div>
              </div>

              <div className="zlt-padbox">
                {tab === "draw" && (
                  <>
                    <StrokeDrawing
                      strokes={pad}
                      fitW={PAD_UNITS.w}
                      fitH={PAD_UNITS.h}
                      width={PAD_DRAWN.w}
                      height={PAD_DRAWN.h}
                      ink={ink}
                      label="Signature specimen"
                    />
                    <div
                      className="zlt-pad-canvas"
                      data-testid="signature-pad-canvas"
                      role="img"
                      aria-label="Signature drawing pad"
                      onPointerDown={onPadDown}
                      onPointerMove={onPadMove}
                      onPointerUp={onPadUp}
                      onPointerCancel={onPadUp}
                    />
                  </>
                )}
                {tab === "type" && (
                  <input
                    type="text"
                    aria-label={t.typePlaceholder}
                    placeholder={t.typePlaceholder}
                    value={typedText}
                    style={{ color: ink }}
                    onChange={(event) => setTypedText(event.target.value)}
                  />
                )}
                {tab === "upload" && (
                  <>
                    {uploaded && <img src={uploaded} alt="Uploaded signature" />}
                    <button type="button" className="up" onClick={() => specimenInput.current?.click()}>
                      {t.uploadSpecimenPrompt}
                    </button>
                    <input
                      ref={specimenInput}
                      type="file"
                      accept={PICTURE_TYPES}
                      hidden
                      onChange={(event) => void onSpecimenChosen(event)}
                    />
                  </>
                )}
              </div>
              <div className="zlt-pad-actions">
                <button type="button" className="primary-link" onClick={addToPage}>
                  {t.addToPage}
                </button>
                <button type="button" onClick={undoPad}>
                  {t.undo}
                </button>
                <button type="button" onClick={clearPad}>
                  {t.clear}
                </button>
              </div>

              <div className="zlt-tools-grid">
                {TOOLS.map((entry) => (
                  <button key={entry.tool} type="button" className="zlt-tool-btn" onClick={() => applyTool(entry.tool)}>
                    <LineIcon name={entry.icon} />
                    <span>{entry.text(t)}</span>
                  </button>
                ))}
              </div>
              <input
                ref={stampInput}
                type="file"
                accept={PICTURE_TYPES}
                hidden
                data-testid="stamp-file-input"
                onChange={(event) => void onStampChosen(event)}
              />

              {labelShown && (
                <label className="zlt-hint">
                  {t.customLabelPrompt}
                  <input
                    className="zlt-field-input"
                    type="text"
                    value={selected?.kind === "label" ? (selected.text ?? "") : labelText}
                    onChange={(event) => {
                      const text = event.target.value;
                      setLabelText(text);
                      if (selected?.kind === "label") updateMark(selected.id, (mark) => ({ ...mark, text }));
                    }}
                  />
                </label>
              )}
              <p className="zlt-hint" aria-live="polite">
                {hint}
              </p>

              <div className="zlt-foot">
                <p>{t.readyQuestion}</p>
                <div className="zlt-acts">
                  <button type="button" className="zlt-btn-sec" onClick={reset}>
                    {t.reset}
                  </button>
                  <button type="button" className="zlt-btn-pri" onClick={() => void apply()}>
                    {t.applySign}
                  </button>
                </div>
              </div>
            </>
          )}
        </aside>
      </div>
    </div>
  );
}

interface MarkViewProps {
  mark: PlacedMark;
  t: SigningStrings;
  baked: boolean;
  selected: boolean;
  register(element: HTMLDivElement | null): void;
  onPointerDown(event: ReactPointerEvent<HTMLElement>): void;
  onGripDown(event: ReactPointerEvent<HTMLElement>): void;
  onPointerMove(event: ReactPointerEvent<HTMLElement>): void;
  onPointerUp(event: ReactPointerEvent<HTMLElement>): void;
  onKeyDown(event: ReactKeyboardEvent<HTMLDivElement>): void;
  onDelete(): void;
}

function MarkView({ mark, t, baked, selected, register, ...on }: MarkViewProps) {
  const label = t.kindTag[mark.kind];
  const classes = ["zlt-placed", selected && !baked ? "is-selected" : "", baked ? "baked" : ""].filter(Boolean).join(" ");
  return (
    <div
      ref={register}
      className={classes}
      role="group"
      aria-label={label}
      tabIndex={baked ? undefined : 0}
      data-testid={`placed-mark-${mark.kind}`}
      data-mark-id={mark.id}
      data-mark-kind={mark.kind}
      style={{ left: mark.x, top: mark.y, width: mark.width, height: mark.height }}
      onPointerDown={baked ? undefined : on.onPointerDown}
      onPointerMove={baked ? undefined : on.onPointerMove}
      onPointerUp={baked ? undefined : on.onPointerUp}
      onPointerCancel={baked ? undefined : on.onPointerUp}
      onKeyDown={baked ? undefined : on.onKeyDown}
    >
      {!baked && <span className="tag">{label}</span>}
      {!baked && (
        <button
          type="button"
          className="del"
          aria-label={`${t.delete} ${label}`}
          onPointerDown={(event) => event.stopPropagation()}
          onClick={on.onDelete}
        >
          {t.delete}
        </button>
      )}
      <div className="body" style={{ inset: baked ? 0 : -2 }}>
        <MarkContent mark={mark} label={label} />
      </div>
      {!baked && <span className="grip" data-testid={`resize-grip-${mark.kind}`} onPointerDown={on.onGripDown} />}
    </div>
  );
}

function MarkContent({ mark, label }: { mark: PlacedMark; label: string }) {
  if (mark.imageUrl) return <img src={mark.imageUrl} alt={label} draggable={false} />;
  if (mark.strokes && mark.strokes.some((stroke) => stroke.length > 0)) {
    return <StrokeDrawing strokes={mark.strokes} fitW={mark.width} fitH={mark.height} ink={mark.inkColor} />;
  }
  const signature = mark.kind === "signature";
  return (
    <span
      className="txt"
      style={{
        lineHeight: `${mark.height}px`,
        fontSize: markFontSize(mark.height),
        fontStyle: signature ? "italic" : undefined,
        fontWeight: signature ? 700 : 600,
        textAlign: signature ? "center" : "left",
        color: mark.inkColor,
      }}
    >
      {mark.text || label}
    </span>
  );
}

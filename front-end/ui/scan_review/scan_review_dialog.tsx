// The review of a scanned page before it is filed: its quality, a four-corner crop, the text read
// from it, suggestions the person applies or not, a near-duplicate choice and the filing form.
// Closing with edits asks first; saving hands the result to the shell, which files and closes.
import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from "react";
import { Icon } from "../page_kit/icon";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { DIALOG_WIDTHS, ErrorBanner, FIELD_CLASS, KitButton, KitCard, KitDialog, TickIcon, WarningIcon } from "../dialog_kit/dialog_kit";
import { dialogStrings, type DialogStrings } from "../dialog_kit/dialog_strings";
import { CORNERS, DEFAULT_QUAD, copyQuad, quadAfterDrag, quadAfterKey, type CornerKey, type ScanQuad } from "./scan_quad";
import {
  applyAll,
  applyDates,
  applyFolder,
  applyTitle,
  fieldsFrom,
  hasEdits,
  reviewResult,
  suggestedDatesText,
  suggestedFolderName,
  suggestedTags,
  suggestsDates,
  suggestsTitle,
  withTag,
  type DuplicateMode,
  type ScanFields,
  type ScanFolder,
  type ScanInitial,
  type ScanReviewResult,
  type ScanSuggestions,
} from "./scan_review_model";
import "./scan_review.css";

export const STAGE_WIDTH = 280;
export const STAGE_HEIGHT = 380;
const STAGE_SIZE = { width: STAGE_WIDTH, height: STAGE_HEIGHT };
const DUE = "#9A4A00";

export interface ScanReviewDialogProps {
  open?: boolean;
  lang?: string;
  /** The stage's spoken name. */
  scanLabel?: string;
  quality?: string;
  ocrLines?: readonly string[];
  folders?: readonly ScanFolder[];
  initialTitle?: string;
  initialFolderId?: string | null;
  initialTags?: readonly string[];
  initialWantedBackDate?: string | null;
  initialExpiryDate?: string | null;
  initialQuad?: ScanQuad;
  suggestions?: ScanSuggestions;
  /** Its button shows only when given. */
  onRetake?: () => void;
  onCancel(): void;
  /** Awaited; a second save is refused until it settles. */
  onSave(result: ScanReviewResult): unknown;
}

export function ScanReviewDialog(props: ScanReviewDialogProps) {
  // Mounted afresh on each opening, so every field starts from its initial value again.
  if (props.open === false) return null;
  return <ScanReview {...props} />;
}

function qualityBadge(quality: string, s: DialogStrings): { good: boolean; text: string } {
  if (quality === "sharp") return { good: true, text: s.qualitySharp };
  if (quality === "blurred") return { good: false, text: s.qualityBlurred };
  if (quality === "too-dark") return { good: false, text: s.qualityTooDark };
  return { good: false, text: s.qualityNoPage };
}

function ScanReview(props: ScanReviewDialogProps) {
  const s = dialogStrings(props.lang ?? "en");
  const folders = props.folders ?? [];
  const suggestions = props.suggestions;
  const nearDuplicate = suggestions?.nearDuplicate ?? null;
  const [initial] = useState<ScanInitial>(() => ({
    quad: copyQuad(props.initialQuad ?? DEFAULT_QUAD),
    title: props.initialTitle ?? "",
    folderId: props.initialFolderId ?? null,
    tags: [...(props.initialTags ?? [])],
    wantedBackDate: props.initialWantedBackDate ?? null,
    expiryDate: props.initialExpiryDate ?? null,
  }));
  const [fields, setFields] = useState<ScanFields>(() => fieldsFrom(initial));
  const [tagDraft, setTagDraft] = useState("");
  const [duplicateMode, setDuplicateMode] = useState<DuplicateMode>("separate");
  const [duplicateTouched, setDuplicateTouched] = useState(false);
  const [warningShown, setWarningShown] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const dragging = useRef<CornerKey | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  const duplicateHeadingId = useId();
  const tagFieldId = useId();

  const edited = hasEdits(fields, initial, duplicateTouched);
  const closeRule = () => {
    if (edited) setWarningShown(true);
    else props.onCancel();
  };

  // Dragging listens on the whole page, only while the review is open.
  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      const corner = dragging.current;
      if (corner === null) return;
      const rect = stage.current?.getBoundingClientRect() ?? { left: 0, top: 0, width: 0, height: 0 };
      const pointer = { x: event.clientX, y: event.clientY };
      setFields((current) => ({ ...current, quad: quadAfterDrag(current.quad, corner, pointer, rect, STAGE_SIZE) }));
    };
    const onUp = () => {
      dragging.current = null;
    };
    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", onUp);
    return () => {
      document.removeEventListener("mousemove", onMove);
      document.removeEventListener("mouseup", onUp);
    };
  }, []);

  const update = (change: (current: ScanFields) => ScanFields, clearsError = false) => {
    setFields(change);
    if (clearsError) setError(null);
  };

  const addTag = (raw: string) => update((current) => ({ ...current, tags: withTag(current.tags, raw) }));

  const onHandleKey = (corner: CornerKey) => (event: KeyboardEvent<HTMLButtonElement>) => {
    const { key, shiftKey } = event;
    if (quadAfterKey(fields.quad, corner, key, shiftKey) === null) return;
    event.preventDefault();
    update((current) => ({ ...current, quad: quadAfterKey(current.quad, corner, key, shiftKey) ?? current.quad }));
  };

  const chooseDuplicate = (mode: DuplicateMode) => {
    setDuplicateMode(mode);
    setDuplicateTouched(true);
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    if (savingRef.current) return;
    if (fields.title.trim() === "") {
      setError(s.errScanTitleRequired);
      return;
    }
    setError(null);
    savingRef.current = true;
    setSaving(true);
    try {
      await props.onSave(reviewResult(fields, nearDuplicate ? duplicateMode : null));
    } catch {
      // The shell reports a failed filing; the review keeps its fields.
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const badge = qualityBadge(props.quality ?? "sharp", s);
  const quad = fields.quad;
  const px = (corner: CornerKey) => ({
    x: Math.round(quad[corner].x * STAGE_WIDTH),
    y: Math.round(quad[corner].y * STAGE_HEIGHT),
  });
  const ocrLines = props.ocrLines ?? [];
  const folderName = suggestions ? suggestedFolderName(suggestions, folders) : null;
  const tagsSuggested = suggestions ? suggestedTags(suggestions) : [];

  const suggestionRow = (label: string, value: string | null, onApply?: () => void, extra?: ReactNode) => (
    <div className="srsugrow">
      <span className="srsuglabel">
        [{s.suggestionChip}] {label}:
      </span>
      {extra}
      {value !== null && <b className="srsugvalue">{value}</b>}
      {onApply && (
        <KitButton kind="secondary" className="srapply" aria-label={`${s.applySuggestionBtn}: ${label}`} onClick={onApply}>
          {s.applySuggestionBtn}
        </KitButton>
      )}
    </div>
  );

  return (
    <KitDialog
      width={DIALOG_WIDTHS.scanReview}
      icon="camera"
      heading={s.scanReviewTitle}
      headingExtra={
        <span className={badge.good ? "srbadge good" : "srbadge bad"} data-testid="scan-quality-badge">
          {badge.good ? <TickIcon size={14} /> : <WarningIcon size={14} />}
          <span>{badge.text}</span>
        </span>
      }
      closeLabel={s.closeDialog}
      onClose={closeRule}
      testId="scan-review-dialog"
    >
      {warningShown && (
        <div className="srwarning" role="alert" data-testid="unsaved-scan-warning">
          <WarningIcon />
          <span className="srwarntext">{s.unsavedScanWarning}</span>
          <KitButton kind="secondary" onClick={() => setWarningShown(false)}>
            {s.keepEditingBtn}
          </KitButton>
          <KitButton
            kind="danger"
            onClick={() => {
              setWarningShown(false);
              props.onCancel();
            }}
          >
            {s.discardChangesBtn}
          </KitButton>
        </div>
      )}
      <form className="srform" onSubmit={(event) => void onSubmit(event)} noValidate>
        <div className="srleft">
          <KitCard className="srcrop">
            <div className="srcardhead">
              <h3>{s.perspectiveHeading}</h3>
              <KitButton kind="secondary" onClick={() => update((current) => ({ ...current, quad: copyQuad(DEFAULT_QUAD) }))}>
                {s.resetCornersBtn}
              </KitButton>
            </div>
            <p>{s.perspectiveHint}</p>
            <div
              ref={stage}
              className="srstage"
              role="group"
              aria-label={props.scanLabel ?? "Scanned page 1"}
              data-testid="scan-perspective-stage"
            >
              <svg width={STAGE_WIDTH} height={STAGE_HEIGHT} aria-hidden="true" focusable="false">
                <rect x={16} y={16} width={248} height={348} fill="#F8F9FC" stroke="#E1E4EB" />
                <polygon
                  points={CORNERS.map((corner) => `${quad[corner].x * STAGE_WIDTH},${quad[corner].y * STAGE_HEIGHT}`).join(" ")}
                  fill="#0061D4"
                  fillOpacity={0.1}
                  stroke="#0061D4"
                  strokeWidth={2}
                  strokeDasharray="5 3"
                />
              </svg>
              {CORNERS.map((corner) => (
                <button
                  key={corner}
                  type="button"
                  className="srhandle"
                  style={{ left: px(corner).x - 16, top: px(corner).y - 16 }}
                  aria-label={s.cornerLabels[corner]}
                  data-testid={`corner-handle-${corner}`}
                  data-x={quad[corner].x}
                  data-y={quad[corner].y}
                  onMouseDown={(event) => {
                    event.preventDefault();
                    dragging.current = corner;
                  }}
                  onKeyDown={onHandleKey(corner)}
                >
                  <span />
                </button>
              ))}
            </div>
            {props.onRetake && (
              <KitButton kind="secondary" onClick={props.onRetake}>
                <Icon name="camera" size={16} />
                <span>{s.retakeScanBtn}</span>
              </KitButton>
            )}
          </KitCard>
          <KitCard>
            <h3>{s.ocrHeading}</h3>
            {ocrLines.length === 0 ? (
              <p>{s.ocrEmpty}</p>
            ) : (
              <div className="srocr" data-testid="ocr-lines-preview">
                {ocrLines.map((line, index) => (
                  <div key={index}>{line}</div>
                ))}
              </div>
            )}
          </KitCard>
        </div>
        <div className="srright">
          {suggestions && (
            <section className="srsuggest" aria-label={s.dr09BannerTitle} data-testid="dr09-suggestions-panel">
              <div className="srsughead">
                <h3>{s.dr09BannerTitle}</h3>
                <KitButton kind="secondary" onClick={() => update((current) => applyAll(current, suggestions), true)}>
                  {s.applyAllSuggestionsBtn}
                </KitButton>
              </div>
              <p className="srnote">{s.dr09BannerNote}</p>
              {suggestsTitle(suggestions) &&
                suggestionRow(s.suggestedTitleLabel, suggestions.title, () => update((current) => applyTitle(current, suggestions), true))}
              {folderName !== null &&
                suggestionRow(
                  s.suggestedFolderLabel,
                  folderName,
                  () => update((current) => applyFolder(current, suggestions)),
                  <FolderGlyph w={16} h={14} />,
                )}
              {tagsSuggested.length > 0 &&
                suggestionRow(
                  s.suggestedTagsLabel,
                  null,
                  undefined,
                  <span className="srsugtags">
                    {tagsSuggested.map((tag, index) => (
                      <button key={`${index}-${tag}`} type="button" className="srsugtag" onClick={() => addTag(tag)}>
                        + #{tag}
                      </button>
                    ))}
                  </span>,
                )}
              {suggestsDates(suggestions) &&
                suggestionRow(s.suggestedDatesLabel, suggestedDatesText(suggestions), () =>
                  update((current) => applyDates(current, suggestions)),
                )}
            </section>
          )}
          {nearDuplicate && (
            <section className="srdup" role="region" aria-labelledby={duplicateHeadingId} data-testid="near-duplicate-warning">
              <div className="srduphead">
                <WarningIcon colour={DUE} />
                <h3 id={duplicateHeadingId}>{s.nearDuplicateHeading}</h3>
              </div>
              <p>{s.nearDuplicateBody(nearDuplicate.existingTitle, nearDuplicate.folderName)}</p>
              <div className="srdupchoice" role="radiogroup" aria-labelledby={duplicateHeadingId}>
                {(
                  [
                    ["new-version", s.saveAsNewVersionRadio],
                    ["separate", s.saveSeparatelyRadio],
                  ] as const
                ).map(([mode, label]) => (
                  <button
                    key={mode}
                    type="button"
                    role="radio"
                    aria-checked={duplicateMode === mode}
                    className={duplicateMode === mode ? "srdupopt on" : "srdupopt"}
                    onClick={() => chooseDuplicate(mode)}
                  >
                    {label}
                  </button>
                ))}
              </div>
            </section>
          )}
          {error !== null && <ErrorBanner message={error} />}
          <label className="dklabel">
            {s.docTitleLabel}
            <input
              className={FIELD_CLASS}
              value={fields.title}
              placeholder={s.docTitlePlaceholder}
              onChange={(event) => {
                const title = event.target.value;
                update((current) => ({ ...current, title }), true);
              }}
            />
          </label>
          <label className="dklabel">
            {s.targetFolderLabel}
            <select
              className={FIELD_CLASS}
              value={fields.folderId ?? ""}
              onChange={(event) => {
                const folderId = event.target.value === "" ? null : event.target.value;
                update((current) => ({ ...current, folderId }));
              }}
            >
              <option value="">{s.unfiledOption}</option>
              {folders.map((folder) => (
                <option key={folder.id} value={folder.id}>
                  {folder.name}
                </option>
              ))}
            </select>
          </label>
          <div className="dklabel srtags">
            <label htmlFor={tagFieldId}>{s.tagsFieldLabel}</label>
            <div className="srtagentry">
              <input
                id={tagFieldId}
                className={FIELD_CLASS}
                value={tagDraft}
                placeholder={s.tagsFieldPlaceholder}
                onChange={(event) => setTagDraft(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key !== "Enter") return;
                  event.preventDefault();
                  addTag(tagDraft);
                  setTagDraft("");
                }}
              />
              <KitButton
                kind="secondary"
                onClick={() => {
                  addTag(tagDraft);
                  setTagDraft("");
                }}
              >
                {s.addTagBtn}
              </KitButton>
            </div>
            {fields.tags.length > 0 && (
              <div className="srtaglist">
                {fields.tags.map((tag) => (
                  <button
                    key={tag}
                    type="button"
                    className="srtag"
                    aria-label={s.removeTagSpoken(tag)}
                    onClick={() => update((current) => ({ ...current, tags: current.tags.filter((t) => t !== tag) }))}
                  >
                    #{tag}
                    <Icon name="close" size={12} />
                  </button>
                ))}
              </div>
            )}
          </div>
          <div className="srdates">
            <label className="dklabel">
              {s.wantedBackFieldLabel}
              <input
                type="date"
                className={FIELD_CLASS}
                value={fields.wantedBackDate}
                onChange={(event) => {
                  const wantedBackDate = event.target.value;
                  update((current) => ({ ...current, wantedBackDate }));
                }}
              />
            </label>
            <label className="dklabel">
              {s.expiryDateFieldLabel}
              <input
                type="date"
                className={FIELD_CLASS}
                value={fields.expiryDate}
                onChange={(event) => {
                  const expiryDate = event.target.value;
                  update((current) => ({ ...current, expiryDate }));
                }}
              />
            </label>
          </div>
          <div className="dkfoot">
            <KitButton kind="secondary" onClick={closeRule}>
              {s.cancel}
            </KitButton>
            <KitButton kind="primary" type="submit" aria-busy={saving || undefined}>
              {s.saveScanCta}
            </KitButton>
          </div>
        </div>
      </form>
    </KitDialog>
  );
}

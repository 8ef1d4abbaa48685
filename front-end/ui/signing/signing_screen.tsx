// The full-screen signing screen: marks placed on the pages of a document to be signed, each a
// box that moves and resizes by pointer or keyboard. Apply hands the marks and the signed copy's
// name to the shell, which files the copy; nothing of a mark is kept once the screen closes.
// The screen composes the pad, the placed marks and their placement, each in its own file.
import { paperPageCount } from "../../foundation/paper_metrics";
import type { SyncStatusRecord } from "../../foundation/records";
import { DEFAULT_SIGN_FIELD } from "../../session/shell_records";
import { keepClear } from "../page_kit/keep_clear";
import { BackButton, PageRail, ScreenBrand, screenLang, SyncIndicator } from "../page_kit/screen_parts";
import { ScreenStyle } from "../page_kit/screen_style_sheet";
import { MarkTools } from "./mark_tools";
import { SignaturePad } from "./signature_pad";
import { signingSheet, type FieldFractions } from "./signing_geometry";
import { SigningDone, SigningFoot } from "./signing_result";
import { SigningStage } from "./signing_stage";
import { signingStrings } from "./signing_strings";
import { usePlacedMarks } from "./use_placed_marks";
import { startMarks, usePlacement, type SigningScreenResult } from "./use_placement";
import { useSignaturePad } from "./use_signature_pad";

export const DEFAULT_SIGNING_PAPER = "doc-006";
export const DEFAULT_DATE_TEXT = "30 Nov 2026";
/** The sign-here field of the demonstration requests: page 2 of the default paper. */
export const DEMO_FIELD: FieldFractions = Object.freeze({ ...DEFAULT_SIGN_FIELD, page: 2 });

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

export function SigningScreen(props: SigningScreenProps) {
  const t = signingStrings(screenLang(props.lang));
  const pdfKey = props.pdfKey === undefined ? DEFAULT_SIGNING_PAPER : props.pdfKey;
  const title = props.title ?? "Surat Perikatan Audit 2026";
  const senderLine = props.senderLine ?? "From KAP Ratna Wulandari & Rekan, received by e-mail";
  const folderName = props.folderName ?? "Finance & Accounting";
  const pageCount =
    typeof props.pageCount === "number" && props.pageCount >= 1 ? Math.floor(props.pageCount) : (paperPageCount(pdfKey) ?? 2);
  const field = props.initialField === undefined ? DEMO_FIELD : props.initialField;
  const sheet = signingSheet(pdfKey);

  const marks = usePlacedMarks(sheet, startMarks(field, sheet, pageCount));
  const pad = useSignaturePad({ onStrokes: marks.signaturesTake, onInk: marks.recolour });
  const placement = usePlacement(
    {
      sheet,
      pageCount,
      initialPage: props.initialPage,
      field,
      dateText: props.defaultDateText ?? DEFAULT_DATE_TEXT,
      sourceFileId: props.fileId ?? null,
      title,
      folderId: props.folderId ?? null,
      folderName,
      onSign: props.onSign,
    },
    marks,
    pad,
  );
  const { page, done } = placement;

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
          onPage={placement.setPage}
          beside={(n) =>
            !done &&
            marks.marks.some((mark) => mark.page === n) && (
              <span className="dot" role="img" aria-label={t.hasMarks} data-testid={`page-dot-${n}`} />
            )
          }
        />

        <SigningStage
          pdfKey={pdfKey}
          title={title}
          page={page}
          pageCount={pageCount}
          sheet={sheet}
          marks={marks}
          baked={done !== null}
          t={t}
        />

        <aside className="zlt-panel" data-testid="signing-inspector" {...keepClear}>
          {done ? (
            <SigningDone done={done} t={t} onDone={props.onDone} onDownload={props.onDownload} />
          ) : (
            <>
              <SignaturePad pad={pad} t={t} onAddToPage={placement.addToPage} />
              <MarkTools placement={placement} t={t} />
              <SigningFoot placement={placement} t={t} />
            </>
          )}
        </aside>
      </div>
    </div>
  );
}

// The page being signed, on its sheet, with the marks placed on it and the page chip.
import { BlankPage } from "../page_kit/blank_page";
import { PaperThumb } from "../page_kit/paper_thumb";
import { MarkView } from "./mark_view";
import type { SheetSize } from "./signing_geometry";
import type { SigningStrings } from "./signing_strings";
import type { PlacedMarksState } from "./use_placed_marks";

export interface SigningStageProps {
  pdfKey: string | null;
  title: string;
  page: number;
  pageCount: number;
  sheet: SheetSize;
  marks: PlacedMarksState;
  /** The copy is signed: the marks are drawn into the page and hold still. */
  baked: boolean;
  t: SigningStrings;
}

export function SigningStage({ pdfKey, title, page, pageCount, sheet, marks, baked, t }: SigningStageProps) {
  const pageMarks = marks.marks.filter((mark) => mark.page === page);
  return (
    <section className="zlt-stage" aria-label={t.pageChip(page, pageCount)} onPointerDown={marks.onStagePress}>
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
            baked={baked}
            selected={mark.id === marks.selectedId}
            register={marks.register(mark.id)}
            onPointerDown={marks.startDrag(mark, "move")}
            onGripDown={marks.startDrag(mark, "resize")}
            onPointerMove={marks.onMarkMove}
            onPointerUp={marks.onMarkUp}
            onKeyDown={marks.onMarkKey(mark)}
            onDelete={() => marks.remove(mark.id)}
          />
        ))}
        <span className="zlt-pgchip" data-testid="page-chip">
          {t.pageChip(page, pageCount)}
        </span>
      </div>
    </section>
  );
}

import { useId } from "react";
import type { HomeModel } from "../../foundation/home_model";
import { Icon } from "../page_kit/icon";
import { pageBox } from "../page_kit/page_box";
import { SignHereLabel } from "../page_kit/sign_here_label";
import { PaperThumb } from "../page_kit/paper_thumb";
import { TextParts } from "./text_parts";
import "./home.css";

export interface TodayCardProps {
  m: HomeModel;
  onSignPrimary(): void;
  onOpenWithoutSigningPrimary(): void;
  onSeeAllQueue(): void;
  onOpenQueueItem(fileId: string): void;
  onOpenExpiring(fileId: string): void;
}

const SHEET_WIDTH = 214;
const QUEUE_THUMB_WIDTH = 42;

const EMPTY_TODAY: Readonly<Record<string, string>> = {
  en: "Nothing to sign today",
  id: "Tidak ada dokumen menunggu tanda tangan",
};

function ToSign({ card, onSign, onOpenWithout }: { card: NonNullable<HomeModel["toSign"]>; onSign(): void; onOpenWithout(): void }) {
  const box = pageBox(card.pdfKey, { w: SHEET_WIDTH });
  const { field } = card;
  return (
    <div className="do">
      <div className="sheetpage" style={{ height: box.h }}>
        <PaperThumb pdfKey={card.pdfKey} page={field.page} w={SHEET_WIDTH} label={`${card.title}, ${card.pageChip}`} first />
        <div
          className="here"
          aria-hidden="true"
          style={{
            left: Math.round(field.x * SHEET_WIDTH),
            top: Math.round(field.y * box.h),
            width: Math.round(field.w * SHEET_WIDTH),
            height: Math.round(field.h * box.h),
          }}
        >
          <SignHereLabel text={card.signHere} />
        </div>
        <span className="pg">{card.pageChip}</span>
      </div>
      <div className="facts">
        {card.due && <p className="due">{card.due}</p>}
        <h2 className="title">{card.title}</h2>
        <p className="from">
          <TextParts parts={card.fromParts} />
        </p>
        <p className="sigs">{card.signatures}</p>
        <button type="button" className="sign" onClick={onSign}>
          {card.sign}
        </button>
        <button type="button" className="later" onClick={onOpenWithout}>
          {card.openWithout}
        </button>
      </div>
    </div>
  );
}

/** The day's work: the next paper to sign, the queue behind it and the first paper expiring soon. */
export function TodayCard(props: TodayCardProps) {
  const { m } = props;
  const headingId = useId();
  return (
    <section className="today" aria-labelledby={headingId}>
      <h1 id={headingId}>
        {m.todayTitle} <span className="date">{m.todayDate}</span>
      </h1>
      {m.toSign ? (
        <ToSign card={m.toSign} onSign={props.onSignPrimary} onOpenWithout={props.onOpenWithoutSigningPrimary} />
      ) : (
        <p className="empty-today">{m.emptyToday || EMPTY_TODAY[m.lang] || EMPTY_TODAY.en}</p>
      )}
      {(m.queue || m.expiry) && (
        <div className="then">
          {m.queue && (
            <>
              <div className="qhead">
                <h3>{m.queue.heading}</h3>
                <button type="button" className="all" onClick={props.onSeeAllQueue}>
                  {m.queue.seeAll}
                </button>
              </div>
              {m.queue.rows.map((row) => (
                <button key={row.id} type="button" className="q" onClick={() => props.onOpenQueueItem(row.id)}>
                  <PaperThumb pdfKey={row.pdfKey} w={QUEUE_THUMB_WIDTH} />
                  <span className="qt">
                    <span className="t">{row.title}</span>
                    <span className="l">{row.line}</span>
                  </span>
                  <span className="d">{row.due}</span>
                </button>
              ))}
            </>
          )}
          {m.expiry && (
            <button type="button" className="expiry" onClick={() => props.onOpenExpiring(m.expiry!.id)}>
              <Icon name="clock" size={19} />
              <span className="et">
                <TextParts parts={m.expiry.titleParts} />
              </span>
              <span className="days">{m.expiry.inDays}</span>
            </button>
          )}
        </div>
      )}
    </section>
  );
}

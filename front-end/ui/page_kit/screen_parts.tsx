// The pieces the viewer and the signing screen share: the top bar's back button, brand and sync
// indicator, and the small line icons of their tool buttons.
import type { ReactNode } from "react";
import { inLanguage } from "../../foundation/language_pick";
import type { SyncStatusRecord } from "../../foundation/records";
import { StrokeSvg } from "./stroke_pictures";
import { BlankPage } from "./blank_page";
import { BrandMark } from "./brand_mark";
import { Icon } from "./icon";
import { PaperThumb } from "./paper_thumb";

export type ScreenLang = "en" | "id";

export function screenLang(lang: string | undefined, fallback?: string): ScreenLang {
  const wanted = lang ?? fallback;
  return inLanguage<ScreenLang>(wanted ?? "", { en: "en", id: "id" });
}

const LINE_ICONS = {
  back: ["M19 12H5", "M11 6l-6 6 6 6"],
  download: ["M12 4v11", "M7 10.5l5 4.7 5-4.7", "M4.5 19.5h15"],
  pen: ["M4 20l4.2-1 10.3-10.3a2.1 2.1 0 0 0-3-3L5.2 16 4 20z", "M13.5 7.5l3 3"],
  initials: ["M4 17c2-6 3.5-9 5-9s0 9 2 9 3-6 4.5-6 1 4 4.5 4"],
  stamp: ["M9.5 4.5h5l-1 6h-3z", "M5 14.5h14v3H5z", "M7 20h10"],
  date: ["M4.5 6.5h15v13h-15z", "M4.5 10.5h15", "M8.5 4v4", "M15.5 4v4"],
  label: ["M4 5h9l7 7-7 7H4z", "M8 9.5h.01"],
} as const;

export type LineIconName = keyof typeof LINE_ICONS;

export function LineIcon({ name, size = 16 }: { name: LineIconName; size?: number }) {
  return <StrokeSvg paths={LINE_ICONS[name]} size={size} />;
}

export function BackButton({ label, onBack }: { label: string; onBack?: () => void }) {
  return (
    <button type="button" className="zlt-back" onClick={() => onBack?.()}>
      <LineIcon name="back" size={16} />
      <span>{label}</span>
    </button>
  );
}

export function ScreenBrand({ markSpoken }: { markSpoken: string }) {
  return (
    <div className="zlt-brand">
      <BrandMark label={markSpoken} />
      <span>Zeltor</span>
    </div>
  );
}

/** Shows the phone-sync state; pressing it does nothing on these screens. */
export function SyncIndicator({ status, spoken }: { status: SyncStatusRecord["status"]; spoken: string }) {
  return (
    <button type="button" className="zlt-syncbtn" aria-label={spoken} title={spoken}>
      <Icon name="sync" size={18} />
      {status === "in-sync" && <span className="dot" aria-hidden="true" />}
    </button>
  );
}

export interface PageRailProps {
  /** Null draws blank pages. */
  pdfKey: string | null;
  pageCount: number;
  current: number;
  label: string;
  pageWord: string;
  onPage(page: number): void;
  /** Shown beside a page's number. */
  beside?: (page: number) => ReactNode;
}

/** One button per page, its picture 76 px wide, the current one marked. */
export function PageRail({ pdfKey, pageCount, current, label, pageWord, onPage, beside }: PageRailProps) {
  return (
    <nav className="zlt-rail" aria-label={label}>
      {Array.from({ length: pageCount }, (_, index) => index + 1).map((n) => (
        <button
          key={n}
          type="button"
          className="zlt-thumb"
          aria-label={`${pageWord} ${n}`}
          aria-current={n === current ? "true" : undefined}
          onClick={() => onPage(n)}
        >
          {pdfKey === null ? <BlankPage w={76} h={107} /> : <PaperThumb pdfKey={pdfKey} page={n} w={76} />}
          <span className="num">
            {n}
            {beside?.(n)}
          </span>
        </button>
      ))}
    </nav>
  );
}

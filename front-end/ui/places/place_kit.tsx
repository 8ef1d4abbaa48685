// What every place screen is built from: the repository and clock it falls back on, the two-pane
// page, cards, buttons, fields, tabs, list rows, notices and the confirm overlay.
import { useMemo, type ButtonHTMLAttributes, type ReactNode } from "react";
import type { AppClock } from "../../foundation/app_clock";
import { DEMO_CLOCK } from "../../foundation/demo_clock";
import { generateDemoData } from "../../foundation/demo_data";
import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import { MemoryRepository } from "../../foundation/memory_repository";
import type { RecordsRepository } from "../../foundation/records";
import { BlankPage } from "../page_kit/blank_page";
import { PaperThumb } from "../page_kit/paper_thumb";
import "./place_kit.css";

export interface PlaceData {
  repo: RecordsRepository;
  clock: AppClock;
}

/** The given repository and clock, or the demonstration ones, made once per screen and inputs. */
export function usePlaceData(repo: RecordsRepository | undefined, clock: AppClock | undefined): PlaceData {
  const now = clock?.now ?? DEMO_CLOCK.now;
  const offsetMinutes = clock?.offsetMinutes ?? DEMO_CLOCK.offsetMinutes;
  const shownClock = useMemo<AppClock>(() => ({ now, offsetMinutes }), [now, offsetMinutes]);
  const fallback = useMemo(() => (repo ? null : new MemoryRepository(generateDemoData(shownClock), DESKTOP_DEVICE)), [repo, shownClock]);
  return { repo: repo ?? (fallback as MemoryRepository), clock: shownClock };
}

export function PlacePage({ screen, children }: { screen: string; children: ReactNode }) {
  return (
    <div className="pk-page" data-screen={screen}>
      {children}
    </div>
  );
}

export function ListPane({ label, children }: { label: string; children: ReactNode }) {
  return (
    <section className="pk-list" aria-label={label}>
      {children}
    </section>
  );
}

export function InspectorPane({ label, children }: { label: string; children: ReactNode }) {
  return (
    <section className="pk-inspector" aria-label={label}>
      {children}
    </section>
  );
}

export function Card({ children, label, className }: { children: ReactNode; label?: string; className?: string }) {
  return (
    <div className={className ? `pk-card ${className}` : "pk-card"} aria-label={label} role={label ? "group" : undefined}>
      {children}
    </div>
  );
}

export function HeaderRow({ children }: { children: ReactNode }) {
  return <div className="pk-header">{children}</div>;
}

export function PageTitle({ children }: { children: ReactNode }) {
  return <h1 className="pk-title">{children}</h1>;
}

export function SectionTitle({ children }: { children: ReactNode }) {
  return <h2 className="pk-section">{children}</h2>;
}

export function BodyText({ children }: { children: ReactNode }) {
  return <p className="pk-body">{children}</p>;
}

export function SmallLabel({ children }: { children: ReactNode }) {
  return <span className="pk-small">{children}</span>;
}

export function DueLabel({ children }: { children: ReactNode }) {
  return <span className="pk-due">{children}</span>;
}

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement>;

export function PrimaryButton({ type = "button", className, ...rest }: ButtonProps) {
  return <button type={type} className={className ? `pk-primary ${className}` : "pk-primary"} data-primary-action="true" {...rest} />;
}

export function SecondaryButton({ type = "button", className, ...rest }: ButtonProps) {
  return <button type={type} className={className ? `pk-secondary ${className}` : "pk-secondary"} {...rest} />;
}

/** Primary, or secondary while something else holds the screen (a form or an overlay). */
export function ActionButton({ quiet, ...rest }: ButtonProps & { quiet: boolean }) {
  return quiet ? <SecondaryButton {...rest} /> : <PrimaryButton {...rest} />;
}

export function LinkButton({ type = "button", className, ...rest }: ButtonProps) {
  return <button type={type} className={className ? `pk-link ${className}` : "pk-link"} {...rest} />;
}

/** A field label: the text above its control. */
export function FieldLabel({ text, children }: { text: string; children: ReactNode }) {
  return (
    <label className="pk-fieldlabel">
      <span>{text}</span>
      {children}
    </label>
  );
}

export interface TabChoice<K extends string> {
  key: K;
  label: string;
}

export function TabRow<K extends string>({
  label,
  tabs,
  selected,
  onSelect,
}: {
  label: string;
  tabs: ReadonlyArray<TabChoice<K>>;
  selected: NoInfer<K>;
  onSelect(key: NoInfer<K>): void;
}) {
  return (
    <div className="pk-tabs" role="tablist" aria-label={label}>
      {tabs.map((tab) => (
        <button
          key={tab.key}
          type="button"
          role="tab"
          className="pk-tab"
          aria-selected={tab.key === selected}
          onClick={() => onSelect(tab.key)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}

export function ListRow({
  selected,
  onSelect,
  children,
  className,
}: {
  selected: boolean;
  onSelect(): void;
  children: ReactNode;
  className?: string;
}) {
  return (
    <button type="button" className={className ? `pk-row ${className}` : "pk-row"} aria-pressed={selected} onClick={onSelect}>
      {children}
    </button>
  );
}

/** The text beside a list row's picture: the title, one line under it, then its label or badge. */
export function RowText({ title, line, wide, children }: { title: ReactNode; line: ReactNode; wide?: boolean; children?: ReactNode }) {
  return (
    <span className="pk-rowtext">
      <span className={wide ? "pk-rowtitle wide" : "pk-rowtitle"}>{title}</span>
      <span className="pk-rowline">{line}</span>
      {children}
    </span>
  );
}

export function Notice({ children, role }: { children: ReactNode; role?: "status" | "alert" }) {
  return (
    <div className="pk-notice" role={role}>
      {children}
    </div>
  );
}

/** A modal that only its own buttons close: no Escape, no press on the backdrop. */
export function ConfirmOverlay({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="pk-overlay">
      <div className="pk-confirm" role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </div>
    </div>
  );
}

/** A built-in paper's page, or a blank page of the stated size for a record without a paper. */
export function PaperPicture({
  pdfKey,
  w,
  blank,
  page,
}: {
  pdfKey: string | null | undefined;
  w: number;
  blank: { w: number; h: number };
  page?: number;
}) {
  if (!pdfKey) return <BlankPage w={blank.w} h={blank.h} />;
  return <PaperThumb pdfKey={pdfKey} w={w} page={page} className="pk-paper" />;
}

/** The thumb of a list row: 42 wide, or a blank page of 42 × 59. */
export function RowThumb({ pdfKey }: { pdfKey: string | null | undefined }) {
  return <PaperPicture pdfKey={pdfKey} w={42} blank={{ w: 42, h: 59 }} />;
}

/** A two-column list of terms and values. */
export function FactList({ rows, termWidth }: { rows: ReadonlyArray<[string, ReactNode]>; termWidth: number }) {
  return (
    <dl className="pk-facts" style={{ gridTemplateColumns: `${termWidth}px 1fr` }}>
      {rows.map(([term, value]) => (
        <div key={term} className="pk-fact">
          <dt>{term}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

// The look and behaviour the sync, scan-review and backup dialogs share: a modal box over a
// dimming overlay, its header with the close button, buttons, fields, cards, banners and icons.
// Opening a dialog leaves the keyboard focus where it was, and focus is not held inside.
import { useEffect, useId, useRef, type ButtonHTMLAttributes, type HTMLAttributes, type ReactNode } from "react";
import { Icon } from "../page_kit/icon";
import type { IconName } from "../theme/icon_geometry";
import "./dialog_kit.css";

export const DIALOG_WIDTHS = Object.freeze({ sync: 680, scanReview: 820, backup: 660 });

export const ERROR_RED = "#C62828";
export const SUCCESS_GREEN = "#1B5E20";

export interface KitDialogProps {
  /** The box's width in CSS pixels; the window's width less 32 px caps it. */
  width: number;
  icon: IconName;
  heading: string;
  /** Drawn beside the heading, such as a badge. */
  headingExtra?: ReactNode;
  closeLabel: string;
  /** The dialog's close rule: the close button, Escape and a press on the overlay all run it. */
  onClose(): void;
  testId?: string;
  children: ReactNode;
}

/** Escape anywhere on the page runs the close rule, with the browser's own action prevented. */
export function useEscapeToClose(onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      latest.current();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
}

export function KitDialog({ width, icon, heading, headingExtra, closeLabel, onClose, testId, children }: KitDialogProps) {
  const headingId = useId();
  useEscapeToClose(onClose);
  return (
    <div
      className="dkoverlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className="dkbox"
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        data-testid={testId}
        style={{ width: `min(${width}px, calc(100vw - 32px))` }}
      >
        <div className="dkhead">
          <div className="dktitle">
            <span className="dkicon">
              <Icon name={icon} size={20} />
            </span>
            <h2 id={headingId}>{heading}</h2>
            {headingExtra}
          </div>
          <button type="button" className="dkclose" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
            <Icon name="close" size={17} />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

export type KitButtonKind = "primary" | "secondary" | "danger";

export function KitButton({
  kind,
  className,
  type = "button",
  ...rest
}: { kind: KitButtonKind } & ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type={type} className={`dkbtn ${kind}${className ? ` ${className}` : ""}`} {...rest} />;
}

export function KitCard({ className, children, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div className={`dkcard${className ? ` ${className}` : ""}`} {...rest}>
      {children}
    </div>
  );
}

/** The class a text field, a choice list or a date field takes. */
export const FIELD_CLASS = "dkfield";

function LineIcon({
  colour,
  size,
  className,
  strokeWidth,
  paths,
}: {
  colour: string;
  size: number;
  className: string;
  strokeWidth: number;
  paths: readonly string[];
}) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke={colour}
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}

const WARNING_PATHS = ["M10.3 4.2L2.6 17.5a2 2 0 0 0 1.7 3h15.4a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z", "M12 9.5v4.5", "M12 17.3h.01"];
const TICK_PATHS = ["M4.5 12.5l5 5 10-11"];

export function WarningIcon({ colour = ERROR_RED, size = 18 }: { colour?: string; size?: number }) {
  return <LineIcon colour={colour} size={size} className="dkwarnicon" strokeWidth={2} paths={WARNING_PATHS} />;
}

export function TickIcon({ colour = SUCCESS_GREEN, size = 17 }: { colour?: string; size?: number }) {
  return <LineIcon colour={colour} size={size} className="dktickicon" strokeWidth={2.4} paths={TICK_PATHS} />;
}

export function ErrorBanner({ message, testId }: { message: string; testId?: string }) {
  return (
    <div className="dkbanner error" role="alert" data-testid={testId}>
      <WarningIcon />
      <span>{message}</span>
    </div>
  );
}

export function SuccessBanner({ message, testId }: { message: string; testId?: string }) {
  return (
    <div className="dkbanner success" role="status" data-testid={testId}>
      <TickIcon />
      <span>{message}</span>
    </div>
  );
}

// The frame of the filing dialogs: a box over a dimming overlay that cancels on Escape anywhere
// and on a press on the overlay outside the box; the header holds the title and a close button.
import { useEffect, useId, type ReactNode } from "react";
import { Icon } from "../page_kit/icon";
import { StrokePicture } from "../page_kit/stroke_pictures";
import "./dialogs.css";

export interface DialogFrameProps {
  title: string;
  closeLabel: string;
  onCancel(): void;
  /** `form`: the new-folder and upload dialogs; `small`: the move and place dialogs, above them. */
  layer: "form" | "small";
  className?: string;
  children: ReactNode;
}

export function DialogFrame({ title, closeLabel, onCancel, layer, className, children }: DialogFrameProps) {
  const titleId = useId();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      onCancel();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onCancel]);
  return (
    <div
      className={`fdscrim ${layer}`}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
    >
      <div className={`fdbox ${layer} ${className ?? ""}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="fdhead">
          <h2 id={titleId}>{title}</h2>
          <button type="button" className="x" aria-label={closeLabel} title={closeLabel} onClick={onCancel}>
            <Icon name="close" size={18} />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

export function InlineAlert({ message }: { message: string }) {
  return (
    <div className="inlinealert" role="alert">
      <StrokePicture name="warning" size={18} />
      <span>{message}</span>
    </div>
  );
}

export function DialogFooter({ cancel, save, onCancel }: { cancel: string; save: string; onCancel(): void }) {
  return (
    <div className="fdfoot">
      <button type="button" className="cancel" onClick={onCancel}>
        {cancel}
      </button>
      <button type="submit" className="save">
        {save}
      </button>
    </div>
  );
}

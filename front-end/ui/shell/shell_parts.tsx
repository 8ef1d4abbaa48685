// The shell's small pieces: the toast, the trash list of this window, the modal frame of the
// dialog host, and the plain stand-ins for the screens and dialogs still to come.
import { useEffect, useRef, type ReactNode } from "react";
import type { ShellTrashEntry } from "../../session/shell_records";
import { KitButton } from "../dialog_kit/dialog_kit";
import { Icon } from "../page_kit/icon";
import { useKeepClear } from "../page_kit/keep_clear";
import type { ShellStrings } from "./shell_strings";

export interface ShownToast {
  message: string;
  trashIds: string[] | null;
}

// The toast's distance from the window's right edge, or from an open panel's left edge.
const TOAST_MARGIN = 24;

export function ShellToast({
  toast,
  s,
  onUndo,
  onDismiss,
}: {
  toast: ShownToast;
  s: ShellStrings;
  onUndo(trashIds: string[]): void;
  onDismiss(): void;
}) {
  const note = useRef<HTMLDivElement>(null);
  useKeepClear(note, TOAST_MARGIN);
  return (
    <div ref={note} className="shelltoast" role="status" aria-live="polite" data-testid="shell-toast">
      <span className="msg">{toast.message}</span>
      {toast.trashIds && (
        <button type="button" className="undo" onClick={() => onUndo(toast.trashIds as string[])}>
          {s.undoBtn}
        </button>
      )}
      <button type="button" className="x" aria-label={s.dismissToastLabel} title={s.dismissToastLabel} onClick={onDismiss}>
        <Icon name="close" size={16} />
      </button>
    </div>
  );
}

export function LiveTrash({
  entries,
  s,
  onRestore,
  onPurge,
}: {
  entries: readonly ShellTrashEntry[];
  s: ShellStrings;
  onRestore(trashId: string): void;
  onPurge(trashId: string): void;
}) {
  if (entries.length === 0) return null;
  const heading = s.liveTrashHeading(entries.length);
  return (
    <section className="livetrash" aria-label={heading}>
      <h2>{heading}</h2>
      <ul>
        {entries.map((entry) => (
          <li key={entry.trashId} className="chip">
            <span className="t">{entry.title}</span>
            <span className="op">({entry.oldPath})</span>
            <KitButton kind="secondary" onClick={() => onRestore(entry.trashId)}>
              {s.restoreItemBtn}
            </KitButton>
            <KitButton kind="danger" className="purge" onClick={() => onPurge(entry.trashId)}>
              {s.purgeItemBtn}
            </KitButton>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Modal over a dimming overlay: closes on Escape and on a press on the overlay. */
export function ModalFrame({
  title,
  closeLabel,
  onClose,
  children,
}: {
  title: string;
  closeLabel: string;
  onClose(): void;
  children?: ReactNode;
}) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div
      className="scrim"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="dialog" role="dialog" aria-modal="true" aria-label={title}>
        <div className="head">
          <h2>{title}</h2>
          <button type="button" className="x" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
            <Icon name="close" size={18} />
          </button>
        </div>
        <div className="body">{children}</div>
      </div>
    </div>
  );
}

/** The stand-in for a screen another part of the program draws. */
export function ScreenPlaceholder({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="placeholder" data-testid="screen-placeholder">
      <h1>{title}</h1>
      {children}
    </div>
  );
}

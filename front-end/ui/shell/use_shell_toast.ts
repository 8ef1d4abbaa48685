// The shell's one toast and what the actions' answers show in it: a write that did not happen, or
// the papers just moved to the trash with Undo for exactly their entries.
import { useCallback, useState } from "react";
import { errorText } from "../../foundation/invoke";
import type { ActionOutcome, ShellActions } from "../../session/shell_actions";
import type { ShellStrings } from "./shell_strings";

export interface Toast {
  message: (s: ShellStrings) => string;
  trashIds: string[] | null;
}

export interface ShellToastState {
  toast: Toast | null;
  showToast(message: (s: ShellStrings) => string): void;
  dismissToast(): void;
  showFailure(error: unknown): void;
  /** Shows what an action did and hands its outcome on. */
  show<T extends ActionOutcome>(outcome: T): T;
  /** Restores trash entries; one that went through takes the trash toast away. */
  restoreFromTrash(trashIds: string[]): Promise<void>;
}

/** `forget`: drops trashed papers from the previews and the selection. */
export function useShellToast(actions: ShellActions, forget: (ids: readonly string[]) => void): ShellToastState {
  const [toast, setToast] = useState<Toast | null>(null);
  const showToast = useCallback((message: (s: ShellStrings) => string) => setToast({ message, trashIds: null }), []);
  const dismissToast = useCallback(() => setToast(null), []);
  const showFailure = useCallback(
    (error: unknown) => setToast({ message: (texts) => texts.writeFailedToast(errorText(error)), trashIds: null }),
    [],
  );
  const show = useCallback(
    <T extends ActionOutcome>(outcome: T): T => {
      if ("failure" in outcome) showFailure(outcome.failure);
      const trashed = outcome.trashed;
      if (trashed) {
        forget(trashed.fileIds);
        setToast({ message: (texts) => texts.movedToTrashToast(trashed.label), trashIds: trashed.trashIds });
      }
      return outcome;
    },
    [showFailure, forget],
  );
  const restoreFromTrash = useCallback(
    async (trashIds: string[]) => {
      if (show(await actions.restoreTrashEntries(trashIds)).done) setToast(null);
    },
    [actions, show],
  );
  return { toast, showToast, dismissToast, showFailure, show, restoreFromTrash };
}

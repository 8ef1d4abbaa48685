// A save whose write is still running is not sent again: a second press of Save (or Enter) would
// otherwise create the folder or file the paper twice before the dialog closes.
import { useCallback, useRef } from "react";

export function useSaveOnce(): (save: () => unknown) => void {
  const running = useRef(false);
  return useCallback((save: () => unknown) => {
    if (running.current) return;
    const answer = save();
    if (!answer || typeof (answer as PromiseLike<unknown>).then !== "function") return;
    running.current = true;
    const done = () => {
      running.current = false;
    };
    (answer as PromiseLike<unknown>).then(done, done);
  }, []);
}

// Floating notes (the toast) keep clear of panels the user is working in: a panel marked with
// KEEP_CLEAR is never covered, and the note moves to the left of it while it shows.
import { useLayoutEffect, type RefObject } from "react";

/** The attribute that marks an open panel as one a floating note must not cover. */
export const KEEP_CLEAR = "data-keep-clear";
export const keepClear = { [KEEP_CLEAR]: "" } as const;

/** How far from the window's right edge a note must stay to leave every marked panel usable. */
export function clearRight(): number {
  let right = 0;
  for (const panel of document.querySelectorAll(`[${KEEP_CLEAR}]`)) {
    const box = panel.getBoundingClientRect();
    // Only side panels at the right edge: a note cannot make way for one filling the window.
    if (box.width === 0 || box.height === 0 || box.right < window.innerWidth - 2 || box.width > window.innerWidth / 2) continue;
    right = Math.max(right, window.innerWidth - box.left);
  }
  return right;
}

/** Sets the note's right offset to `gap` past the marked panels, again whenever the page changes. */
export function useKeepClear(note: RefObject<HTMLElement | null>, gap: number): void {
  useLayoutEffect(() => {
    const element = note.current;
    if (!element) return;
    const place = () => {
      const right = clearRight() + gap;
      element.style.right = `${right}px`;
      element.style.maxWidth = `min(560px, calc(100vw - ${right + gap}px))`;
    };
    place();
    const observer = new MutationObserver(place);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["class", KEEP_CLEAR] });
    window.addEventListener("resize", place);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [note, gap]);
}

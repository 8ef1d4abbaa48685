import { useLayoutEffect, useRef } from "react";

/**
 * The text over a sign-here box, above its top-left corner; moved left as far as needed to stay
 * on the sheet (the box's parent) when the text is wider than the room right of the corner.
 */
export function SignHereLabel({ text }: { text: string }) {
  const label = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const element = label.current;
    const sheet = element?.parentElement?.parentElement;
    if (!element || !sheet) return;
    let live = true;
    const fit = () => {
      if (!live) return;
      element.style.transform = "";
      const over = element.getBoundingClientRect().right - sheet.getBoundingClientRect().right;
      if (over > 0) element.style.transform = `translateX(${-Math.ceil(over)}px)`;
    };
    fit();
    // The text's width changes once the page's fonts have loaded.
    void document.fonts?.ready.then(fit);
    return () => {
      live = false;
    };
  }, [text]);
  return <span ref={label}>{text}</span>;
}

import { useEffect, useRef, useState } from "react";
import { BlankPage } from "./blank_page";
import { pageBox } from "./page_box";
import { cancelDraw, drawPage } from "./page_renderer";
import "./page_kit.css";

export interface PaperThumbProps {
  pdfKey: string;
  page?: number;
  w?: number;
  h?: number;
  className?: string;
  label?: string;
  /** Drawn ahead of the pictures not marked so: the page the screen is about. */
  first?: boolean;
}

/** A page of a built-in paper drawn by pdf.js, or a blank page of the same box when it cannot be. */
export function PaperThumb({ pdfKey, page = 1, w, h, className, label, first = false }: PaperThumbProps) {
  const box = pageBox(pdfKey, w !== undefined ? { w } : { h });
  const inputs = `${pdfKey}\n${page}\n${box.w}\n${box.h}`;
  // A failure belongs to the inputs it happened with: new inputs forget it.
  const [failedFor, setFailedFor] = useState<string | null>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const failed = failedFor === inputs;
  // On screen now: its draw goes ahead of the pictures only kept near the view.
  const [inView, setInView] = useState(false);
  // The inputs last drawn in full: coming into view again does not draw them again.
  const drawnFor = useRef<string | null>(null);
  const wantsView = drawnFor.current !== inputs && inView;

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) => setInView(entries[entries.length - 1].isIntersecting));
    observer.observe(canvas);
    return () => observer.disconnect();
  }, [failed]);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || failed || drawnFor.current === inputs) return;
    let live = true;
    let done = false;
    canvas.removeAttribute("data-drawn");
    drawPage(canvas, pdfKey, page, box.w, box.h, first, wantsView).then(
      () => {
        done = true;
        if (!live) return;
        drawnFor.current = inputs;
        canvas.setAttribute("data-drawn", "1");
      },
      () => {
        done = true;
        if (live) setFailedFor(inputs);
      },
    );
    return () => {
      live = false;
      // A draw still waiting or under way stands down (a waiting one leaves the queue unstarted).
      if (!done) cancelDraw(canvas);
    };
    // Coming into view moves a waiting draw up.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `first` only orders the draws: alone it must not redraw
  }, [pdfKey, page, box.w, box.h, inputs, failed, wantsView]);

  if (failed) return <BlankPage w={box.w} h={box.h} className={className} />;
  return (
    <canvas
      ref={canvasRef}
      className={className}
      data-pdf={pdfKey}
      data-page={page}
      style={{ width: box.w, height: box.h }}
      {...(label ? { role: "img", "aria-label": label } : { "aria-hidden": true })}
    />
  );
}

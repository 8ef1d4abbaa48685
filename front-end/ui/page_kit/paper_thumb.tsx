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

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || failed) return;
    let live = true;
    canvas.removeAttribute("data-drawn");
    drawPage(canvas, pdfKey, page, box.w, box.h, first).then(
      () => {
        if (live) canvas.setAttribute("data-drawn", "1");
      },
      () => {
        if (live) setFailedFor(inputs);
      },
    );
    return () => {
      live = false;
      cancelDraw(canvas);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `first` only orders the draws: alone it must not redraw
  }, [pdfKey, page, box.w, box.h, inputs, failed]);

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

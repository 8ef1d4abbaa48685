// Draws pages of the built-in papers onto canvases. Each paper is parsed once for the page's
// life and shared by every picture of it; a paper that failed to load stays failed. Draws take
// turns in the order they were asked for, a few at a time.
import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy, type RenderTask } from "pdfjs-dist/legacy/build/pdf.mjs";
import workerUrl from "pdfjs-dist/legacy/build/pdf.worker.min.mjs?url";
import { PAPER_METRICS } from "../../foundation/paper_metrics";
import { DrawScheduler, DrawSuperseded } from "./draw_scheduler";

export { DrawSuperseded };

GlobalWorkerOptions.workerSrc = new URL(workerUrl, import.meta.url).href;
// The one worker every paper shares starts loading with the page, so the first picture asked for
// does not also wait for the worker's script (pdf.js would fetch it only then).
if (typeof Worker !== "undefined") {
  GlobalWorkerOptions.workerPort = new Worker(GlobalWorkerOptions.workerSrc, { type: "module" });
}

// Keys name files under /papers; anything else could point the request elsewhere.
const PAPER_KEY = /^[A-Za-z0-9][A-Za-z0-9_-]*$/;

const documents = new Map<string, Promise<PDFDocumentProxy>>();

/**
 * How many draws may be under way at once. One worker parses every paper, so more at once only
 * makes the first page wait for the others; fewer leaves the worker idle while pages are painted.
 */
export const DRAWS_IN_FLIGHT = 4;
const scheduler = new DrawScheduler(DRAWS_IN_FLIGHT);

interface CanvasDraw {
  generation: number;
  task: RenderTask | null;
}

const draws = new WeakMap<HTMLCanvasElement, CanvasDraw>();

// Canvases holding a finished picture. WebKitGTK keeps a canvas's pixels when the canvas is taken
// out of the document and put back (React moves a keyed tile so when a list is re-sorted), but
// shows it blank until something is drawn on it again: a moved picture is touched to show again.
const shown = new WeakSet<HTMLCanvasElement>();

function touch(canvas: HTMLCanvasElement): void {
  if (canvas.width === 0 || canvas.height === 0) return;
  const context = canvas.getContext("2d");
  if (!context) return;
  context.putImageData(context.getImageData(0, 0, 1, 1), 0, 0);
}

function touchMoved(records: MutationRecord[]): void {
  for (const record of records) {
    for (const node of record.addedNodes) {
      if (!(node instanceof Element)) continue;
      if (node instanceof HTMLCanvasElement) {
        if (shown.has(node)) touch(node);
        continue;
      }
      for (const canvas of node.querySelectorAll("canvas")) if (shown.has(canvas)) touch(canvas);
    }
  }
}

if (typeof MutationObserver !== "undefined" && typeof document !== "undefined") {
  new MutationObserver(touchMoved).observe(document.documentElement, { childList: true, subtree: true });
}

export function paperUrl(key: string): string {
  return `/papers/${key}.pdf`;
}

export function loadPaper(key: string): Promise<PDFDocumentProxy> {
  let pending = documents.get(key);
  if (!pending) {
    pending = PAPER_KEY.test(key)
      ? getDocument({
          url: paperUrl(key),
          isEvalSupported: false,
          // One whole-file request per paper: no range or streamed requests.
          disableRange: true,
          disableStream: true,
          disableAutoFetch: true,
        }).promise
      : Promise.reject(new Error(`Not a paper key: ${key}`));
    // The failure is read by every caller; keep it from counting as unhandled.
    pending.catch(() => undefined);
    documents.set(key, pending);
  }
  return pending;
}

// Every built-in paper is opened while the page boots (one request and the worker's read of its
// cross-reference table each), so the first pictures wait only for their own pages.
if (typeof Worker !== "undefined") {
  for (const key of Object.keys(PAPER_METRICS)) void loadPaper(key);
}

function drawState(canvas: HTMLCanvasElement): CanvasDraw {
  let state = draws.get(canvas);
  if (!state) {
    state = { generation: 0, task: null };
    draws.set(canvas, state);
  }
  return state;
}

/** Stops whatever is being drawn on the canvas; its pending draw rejects with DrawSuperseded. */
export function cancelDraw(canvas: HTMLCanvasElement): void {
  const state = drawState(canvas);
  shown.delete(canvas);
  state.generation += 1;
  state.task?.cancel();
  state.task = null;
}

/**
 * Draws page `pageNo` (the last page when the paper is shorter) at `width` x `height` CSS pixels,
 * once the draws asked for before it have started (`first`: once the first ones asked for before it
 * have; `inView`: once the first ones and the ones in view asked for before it have). A draw whose canvas has left the document or was replaced before its turn never starts.
 */
export function drawPage(
  canvas: HTMLCanvasElement,
  key: string,
  pageNo: number,
  width: number,
  height: number,
  first = false,
  inView = false,
): Promise<void> {
  // pdf.js refuses two renders on one canvas: the newest draw wins, older ones stand down.
  cancelDraw(canvas);
  const state = drawState(canvas);
  const generation = state.generation;
  return scheduler.schedule({
    first,
    inView,
    live: () => state.generation === generation && canvas.isConnected,
    run: () => render(canvas, state, generation, key, pageNo, width, height, first),
  });
}

// Draws of the page the screen is about that are under way. The one worker shares itself among
// every draw it is given, so one paper's large picture would hold up the page the user looks at:
// the other draws load their papers meanwhile but paint only once these are done.
const leading = new Set<Promise<void>>();

async function afterLeading(): Promise<void> {
  while (leading.size > 0) await Promise.allSettled([...leading]);
}

async function render(
  canvas: HTMLCanvasElement,
  state: CanvasDraw,
  generation: number,
  key: string,
  pageNo: number,
  width: number,
  height: number,
  first: boolean,
): Promise<void> {
  if (first) {
    const drawing = paint(canvas, state, generation, key, pageNo, width, height, true);
    const settled = drawing.catch(() => undefined);
    leading.add(settled);
    void settled.finally(() => leading.delete(settled));
    return drawing;
  }
  return paint(canvas, state, generation, key, pageNo, width, height, false);
}

async function paint(
  canvas: HTMLCanvasElement,
  state: CanvasDraw,
  generation: number,
  key: string,
  pageNo: number,
  width: number,
  height: number,
  first: boolean,
): Promise<void> {
  const current = (): void => {
    if (state.generation !== generation) throw new DrawSuperseded();
  };

  const doc = await loadPaper(key);
  current();
  if (!first) {
    await afterLeading();
    current();
  }
  const page = await doc.getPage(Math.min(pageNo, doc.numPages));
  current();
  const unscaled = page.getViewport({ scale: 1 });
  const outputScale = Math.max(2, window.devicePixelRatio || 1);
  const viewport = page.getViewport({ scale: (width / unscaled.width) * outputScale });
  canvas.width = Math.round(viewport.width);
  canvas.height = Math.round(viewport.height);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("No 2D context");
  const task = page.render({ canvasContext: context, viewport });
  state.task = task;
  try {
    await task.promise;
  } catch (error) {
    current();
    throw error;
  } finally {
    if (state.task === task) state.task = null;
  }
  current();
  shown.add(canvas);
}

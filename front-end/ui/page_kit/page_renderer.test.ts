// The page renderer's turns over a stand-in pdf.js whose renders the test finishes by hand.
import { beforeEach, describe, expect, it, vi } from "vitest";

interface FakeRender {
  canvas: FakeCanvas;
  finish(): void;
  cancelled: boolean;
}

const pdf = vi.hoisted(() => ({
  loads: [] as string[],
  renders: [] as FakeRender[],
  pagesAsked: [] as string[],
}));

vi.mock("pdfjs-dist/legacy/build/pdf.mjs", () => ({
  GlobalWorkerOptions: {},
  getDocument: ({ url }: { url: string }) => {
    pdf.loads.push(url);
    const page = {
      getViewport: ({ scale }: { scale: number }) => ({ width: 600 * scale, height: 848 * scale }),
      render: ({ canvasContext }: { canvasContext: { canvas: FakeCanvas } }) => {
        let finish = (): void => undefined;
        let fail = (_error: Error): void => undefined;
        const promise = new Promise<void>((resolve, reject) => {
          finish = resolve;
          fail = reject;
        });
        const render: FakeRender = { canvas: canvasContext.canvas, finish: () => finish(), cancelled: false };
        pdf.renders.push(render);
        return {
          promise,
          cancel: () => {
            render.cancelled = true;
            fail(new Error("Rendering cancelled"));
          },
        };
      },
    };
    const doc = {
      numPages: url.includes("one-page") ? 1 : 2,
      getPage: async (pageNo: number) => {
        pdf.pagesAsked.push(`${url} page ${pageNo}`);
        return page;
      },
    };
    return { promise: url.includes("missing") ? Promise.reject(new Error("Missing PDF")) : Promise.resolve(doc) };
  },
}));

vi.stubGlobal("window", { devicePixelRatio: 1 });

class FakeCanvas {
  isConnected = true;
  width = 300;
  height = 150;
  style: Record<string, string> = {};
  constructor(readonly name: string) {}
  getContext() {
    return { canvas: this };
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function renderer() {
  vi.resetModules();
  pdf.loads.length = 0;
  pdf.renders.length = 0;
  pdf.pagesAsked.length = 0;
  return import("./page_renderer");
}

type Renderer = Awaited<ReturnType<typeof renderer>>;

function draw(kit: Renderer, canvas: FakeCanvas, key = "doc-006"): Promise<string> {
  return kit.drawPage(canvas as unknown as HTMLCanvasElement, key, 1, 133, 188).then(
    () => "drawn",
    (error: unknown) => (error instanceof kit.DrawSuperseded ? "superseded" : `failed: ${(error as Error).message}`),
  );
}

/** Finishes each render as it starts until none is left waiting. */
async function finishEverything(): Promise<void> {
  for (let seen = -1; seen !== pdf.renders.length;) {
    seen = pdf.renders.length;
    for (const render of pdf.renders) render.finish();
    await settle();
  }
}

const drawing = () => pdf.renders.filter((render) => !render.cancelled).map((render) => render.canvas.name);

describe("the page renderer's turns", () => {
  let kit: Renderer;
  beforeEach(async () => {
    kit = await renderer();
  });

  it("draws a few pages at a time in the order they were asked for, loading each paper once", async () => {
    const limit = kit.DRAWS_IN_FLIGHT;
    const names = ["sheet", ...Array.from({ length: limit + 3 }, (_, at) => `t${at}`)];
    const canvases = names.map((name) => new FakeCanvas(name));
    const outcomes = canvases.map((canvas, at) => draw(kit, canvas, at % 2 ? "doc-006" : "doc-030"));
    await settle();
    expect(drawing()).toEqual(names.slice(0, limit));
    pdf.renders[limit - 1].finish();
    await settle();
    expect(drawing()).toEqual(names.slice(0, limit + 1));
    for (let at = 0; at < canvases.length; at++) {
      pdf.renders[at].finish();
      await settle();
    }
    expect(drawing()).toEqual(names);
    expect(await Promise.all(outcomes)).toEqual(canvases.map(() => "drawn"));
    expect(pdf.loads).toEqual(["/papers/doc-030.pdf", "/papers/doc-006.pdf"]);
    // Twice the CSS size at a pixel ratio of 1, the CSS size as asked.
    expect(canvases[0]).toMatchObject({ width: 266, height: 376, style: { width: "133px", height: "188px" } });
  });

  it("drops a waiting draw whose canvas left the document or was drawn again, without rendering it", async () => {
    const busy = Array.from({ length: kit.DRAWS_IN_FLIGHT }, (_, at) => new FakeCanvas(`busy${at}`));
    const [gone, redrawn, cancelled, last] = ["gone", "redrawn", "cancelled", "last"].map((name) => new FakeCanvas(name));
    for (const canvas of busy) void draw(kit, canvas);
    // Each dropped draw has a paper of its own, so a load shows that it started after all.
    const goneOutcome = draw(kit, gone, "doc-017");
    const firstOfRedrawn = draw(kit, redrawn, "doc-013");
    const cancelledOutcome = draw(kit, cancelled, "doc-024");
    void draw(kit, last);
    await settle();
    gone.isConnected = false;
    // The redraw goes to the back of the queue; the first request for the canvas stands down.
    const secondOfRedrawn = draw(kit, redrawn);
    kit.cancelDraw(cancelled as unknown as HTMLCanvasElement);

    await finishEverything();
    expect(drawing()).toEqual([...busy.map((canvas) => canvas.name), "last", "redrawn"]);
    expect(await goneOutcome).toBe("superseded");
    expect(await firstOfRedrawn).toBe("superseded");
    expect(await cancelledOutcome).toBe("superseded");
    expect(await secondOfRedrawn).toBe("drawn");
    expect(pdf.loads).toEqual(["/papers/doc-006.pdf"]);
  });

  it("cancels the render under way on a canvas before drawing it again, and frees its turn", async () => {
    const canvas = new FakeCanvas("thumb");
    const others = Array.from({ length: kit.DRAWS_IN_FLIGHT - 1 }, (_, at) => new FakeCanvas(`other${at}`));
    const first = draw(kit, canvas);
    for (const other of others) void draw(kit, other);
    void draw(kit, new FakeCanvas("waiting"));
    await settle();
    const otherNames = others.map((other) => other.name);
    expect(drawing()).toEqual(["thumb", ...otherNames]);
    const second = draw(kit, canvas);
    expect(pdf.renders[0].cancelled).toBe(true);
    expect(await first).toBe("superseded");
    await settle();
    expect(drawing()).toEqual([...otherNames, "waiting"]);
    for (const render of [...pdf.renders]) render.finish();
    await settle();
    expect(drawing()).toEqual([...otherNames, "waiting", "thumb"]);
    pdf.renders.at(-1)!.finish();
    expect(await second).toBe("drawn");
  });

  it.each(["finished", "cancelled", "failed to load"])(
    "holds the other draws' renders while the page the screen is about is drawn, until it is %s",
    async (end) => {
      const sheet = new FakeCanvas("sheet");
      const sheetOutcome = kit
        .drawPage(sheet as unknown as HTMLCanvasElement, end === "failed to load" ? "doc-missing" : "doc-006", 1, 133, 188, true)
        .then(
          () => "drawn",
          () => "ended",
        );
      const thumbs = ["t0", "t1"].map((name) => new FakeCanvas(name));
      const thumbOutcomes = thumbs.map((canvas) => draw(kit, canvas, "doc-030"));
      await settle();
      // The others' paper is loaded meanwhile; nothing of theirs is rendered yet.
      expect(pdf.loads).toContain("/papers/doc-030.pdf");
      expect(drawing()).toEqual(end === "failed to load" ? ["t0", "t1"] : ["sheet"]);
      if (end === "finished") pdf.renders[0].finish();
      if (end === "cancelled") kit.cancelDraw(sheet as unknown as HTMLCanvasElement);
      await settle();
      expect(drawing()).toEqual(end === "finished" ? ["sheet", "t0", "t1"] : ["t0", "t1"]);
      await finishEverything();
      expect(await Promise.all(thumbOutcomes)).toEqual(["drawn", "drawn"]);
      expect(await sheetOutcome).toBe(end === "finished" ? "drawn" : "ended");
    },
  );

  it("draws page 1 of a one-page paper asked for its page 2, and page 2 of a longer one", async () => {
    const short = kit.drawPage(new FakeCanvas("short") as unknown as HTMLCanvasElement, "doc-one-page", 2, 133, 188);
    const long = kit.drawPage(new FakeCanvas("long") as unknown as HTMLCanvasElement, "doc-006", 2, 133, 188);
    await finishEverything();
    await Promise.all([short, long]);
    expect([...pdf.pagesAsked].sort()).toEqual(["/papers/doc-006.pdf page 2", "/papers/doc-one-page.pdf page 1"]);
  });

  it("fails every draw of a paper that could not be loaded, loading it once", async () => {
    const outcomes = [1, 2, 3].map((at) => draw(kit, new FakeCanvas(`m${at}`), "doc-missing"));
    expect(await Promise.all(outcomes)).toEqual(["failed: Missing PDF", "failed: Missing PDF", "failed: Missing PDF"]);
    expect(await draw(kit, new FakeCanvas("later"), "doc-missing")).toBe("failed: Missing PDF");
    expect(pdf.loads).toEqual(["/papers/doc-missing.pdf"]);
    expect(pdf.renders).toEqual([]);
  });

  it.each(["../secret", "doc-006.pdf?x", "", "/etc/passwd"])("refuses the key %j without a request", async (key) => {
    expect(await draw(kit, new FakeCanvas("bad"), key)).toBe(`failed: Not a paper key: ${key}`);
    expect(pdf.loads).toEqual([]);
  });
});

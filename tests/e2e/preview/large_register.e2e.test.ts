// The home screen over a register of thousands of papers in real Chromium: the grid and the list
// put in the page only the papers near the view, and still scroll, walk and choose as a full one.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useFixtureSite } from "./fixture_page";

const PAPERS = 5000;
// The page's own papers, so the pictures draw as in the preview.
const PUBLIC = join(__dirname, "../../../front-end/public");
const site = useFixtureSite(
  join(__dirname, "register_fixture"),
  join(__dirname, "../../../node_modules/.vite/register-fixture"),
  { viewport: { width: 1280, height: 800 } },
  4096,
  { publicDir: PUBLIC, ready: (page) => page.locator(".files .grid .doc").first().waitFor() },
);

async function open(papers = PAPERS) {
  return site.open(async (page) => {
    await page.addInitScript(
      (given) => {
        (window as unknown as { __registerFixture: unknown }).__registerFixture = given;
      },
      { papers },
    );
  });
}

/** The papers in the page: their places in the list and titles, in page order. */
function inPage(page: Page, selector = ".files .grid .doc") {
  return page
    .locator(selector)
    .evaluateAll((buttons) =>
      buttons.map((b) => ({ index: Number((b as HTMLElement).dataset.index), title: b.querySelector(".dt")!.textContent })),
    );
}

/** Scrolls the files panel to `top` (or its end) and waits for the papers around the view. */
async function scrollTo(page: Page, top: number | "end") {
  await page.locator("#filespanel").evaluate(async (scroller, to) => {
    scroller.scrollTop = to === "end" ? scroller.scrollHeight : to;
    // Rows measured at the end can grow the scroll height: to the end is till it stays there.
    for (let i = 0; to === "end" && i < 10; i++) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) break;
      scroller.scrollTop = scroller.scrollHeight;
    }
  }, top);
  await page.waitForFunction(() => {
    const scroller = document.querySelector<HTMLElement>("#filespanel")!;
    const view = scroller.getBoundingClientRect();
    const buttons = [...scroller.querySelectorAll<HTMLElement>("[data-index]")];
    return buttons.some((b) => {
      const box = b.getBoundingClientRect();
      return box.bottom > view.top && box.top < view.bottom;
    });
  });
}

/** The papers whose buttons are (partly) inside the panel's view. */
function inView(page: Page) {
  return page.locator("#filespanel").evaluate((scroller) => {
    const view = scroller.getBoundingClientRect();
    return [...scroller.querySelectorAll<HTMLElement>("[data-index]")]
      .filter((b) => {
        const box = b.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      })
      .map((b) => Number(b.dataset.index));
  });
}

/** The papers of the All tab (the register's live papers the home screen lists). */
const allCount = async (page: Page) => Number(await page.locator("#tab-all .n").textContent());

const focusedIndex = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.index ?? null);

describe(`the home screen over ${PAPERS} papers`, () => {
  it("keeps a bounded number of papers in the page and scrolls through every one of them in order", async () => {
    // Fewer papers here: every one is read a step at a time.
    const { page, close } = await open(2500);
    try {
      const total = await allCount(page);
      // The home screen lists most of them (not the drafts and such).
      expect(total).toBeGreaterThan(2500 * 0.7);
      const first = await inPage(page);
      expect(first.length).toBeLessThan(80);
      expect(first.map((p) => p.index)).toEqual(first.map((_, i) => i));

      // The page holds a view's height of papers beyond each side: steps of 2.5 views miss none.
      const seen = new Map<number, string>();
      const viewHeight = await page.locator("#filespanel").evaluate((s) => s.clientHeight);
      let heightAtStart = 0;
      for (let top = 0, step = 0; ; top += viewHeight * 2.5, step++) {
        await scrollTo(page, top);
        const shown = await inPage(page);
        expect(shown.length).toBeLessThan(80);
        for (const paper of shown) {
          if (seen.has(paper.index)) expect(seen.get(paper.index)).toBe(paper.title);
          seen.set(paper.index, paper.title);
        }
        const box = await page.locator("#filespanel").evaluate((s) => ({ top: s.scrollTop, height: s.scrollHeight, view: s.clientHeight }));
        if (step === 0) heightAtStart = box.height;
        if (box.top + box.view >= box.height - 1) break;
      }
      // The end of the scroll is the last paper.
      await scrollTo(page, "end");
      const atEnd = await inView(page);
      expect(Math.max(...atEnd)).toBe(total - 1);
      for (const paper of await inPage(page)) seen.set(paper.index, paper.title);
      expect([...seen.keys()].sort((a, b) => a - b)).toEqual([...Array(total).keys()]);
      // The spacers stand for rows of the average measured height: the scroll height moves little.
      const heightAtEnd = await page.locator("#filespanel").evaluate((s) => s.scrollHeight);
      expect(Math.abs(heightAtEnd - heightAtStart)).toBeLessThan(heightAtStart * 0.05);
      expect(heightAtEnd).toBeGreaterThan((total / 4) * 200);
    } finally {
      await close();
    }
  }, 120000);

  it("walks the papers with the keyboard past the ones first put in the page, and back", async () => {
    const { page, close } = await open();
    try {
      const first = await inPage(page);
      const walk = first.length + 30;
      await page.locator('.files .grid .doc[data-index="0"]').focus();
      for (let i = 1; i <= walk; i++) {
        await page.keyboard.press("Tab");
        expect(await focusedIndex(page)).toBe(String(i));
      }
      // The focused paper is in view and the page still holds a bounded number.
      expect(await inView(page)).toContain(walk);
      expect((await inPage(page)).length).toBeLessThan(80);
      for (let i = walk - 1; i >= walk - 12; i--) {
        await page.keyboard.press("Shift+Tab");
        expect(await focusedIndex(page)).toBe(String(i));
      }
      // Enter chooses the focused paper; the preview shows it.
      const title = await page.locator(`.files .grid .doc[data-index="${walk - 12}"] .dt`).textContent();
      await page.keyboard.press("Enter");
      await expect.poll(() => page.locator(".preview.open h2").textContent()).toBe(title);
    } finally {
      await close();
    }
  });

  it("keeps the chosen paper in the page while scrolled away, so Escape returns the focus to it", async () => {
    const { page, close } = await open();
    try {
      const chosen = page.locator('.files .grid .doc[data-index="5"]');
      const title = await chosen.locator(".dt").textContent();
      await chosen.click();
      await expect.poll(() => page.locator(".preview.open h2").textContent()).toBe(title);
      await scrollTo(page, "end");
      expect(await inView(page)).not.toContain(5);
      expect(await page.locator('.files .grid .doc[data-index="5"][aria-pressed="true"]').count()).toBe(1);
      await page.locator("body").click({ position: { x: 5, y: 5 } });
      await page.keyboard.press("Escape");
      await expect.poll(() => focusedIndex(page)).toBe("5");
      expect(await page.locator(".preview.open").count()).toBe(0);
      // The focus brought it back into view.
      await expect.poll(() => inView(page)).toContain(5);
    } finally {
      await close();
    }
  });

  it("takes the grid's columns from its width, and the list view windows the same way", async () => {
    const { page, close } = await open();
    try {
      await page.addStyleTag({ content: ".files .grid { grid-template-columns: repeat(3, 1fr); }" });
      await scrollTo(page, 30000);
      const shown = await inPage(page);
      // Whole rows of three, each at its own place: the first index of a run starts a row.
      const lefts = await page
        .locator(".files .grid .doc")
        .evaluateAll((buttons) => [...new Set(buttons.map((b) => Math.round(b.getBoundingClientRect().left)))]);
      expect(lefts).toHaveLength(3);
      expect(shown[0].index % 3).toBe(0);
      await scrollTo(page, "end");
      const total = await allCount(page);
      expect(Math.max(...(await inView(page)))).toBe(total - 1);

      await page.getByRole("button", { name: "List view" }).click();
      await page.locator(".files .rows .lrow").first().waitFor();
      const rows = await inPage(page, ".files .rows .lrow");
      expect(rows.length).toBeLessThan(120);
      await scrollTo(page, "end");
      expect(Math.max(...(await inView(page)))).toBe(total - 1);
    } finally {
      await close();
    }
  });

  it("draws the pictures in view, not the ones scrolled past before their turn", async () => {
    const { page, close } = await open();
    try {
      // Far down at once, to papers with a page to draw (copies of one paper lie together and some
      // have none): the pictures there draw without waiting on the ones scrolled past.
      const height = await page.locator("#filespanel").evaluate((s) => s.scrollHeight);
      for (const share of [0.4, 0.5, 0.3, 0.6, 0.2, 0.7]) {
        await scrollTo(page, Math.round(height * share));
        if (await page.locator(".files .pv canvas[data-pdf]").count()) break;
      }
      await page.waitForFunction(
        () => {
          const scroller = document.querySelector<HTMLElement>("#filespanel")!;
          const view = scroller.getBoundingClientRect();
          const canvases = [...scroller.querySelectorAll<HTMLCanvasElement>("canvas[data-pdf]")].filter((c) => {
            const box = c.getBoundingClientRect();
            return box.bottom > view.top && box.top < view.bottom;
          });
          return canvases.length > 0 && canvases.every((c) => c.dataset.drawn === "1");
        },
        undefined,
        { timeout: 20000 },
      );
      expect(await page.locator(".files canvas[data-pdf]").count()).toBeLessThan(80);
    } finally {
      await close();
    }
  });
});

// The home screen of the browser preview in real Chromium, over the production build.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { START, usePreview } from "./preview_page";

const { open } = usePreview();

/** Waits until every page picture on screen is either drawn or has given way to a blank page. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const canvases = [...document.querySelectorAll<HTMLCanvasElement>("canvas[data-pdf]")];
    return canvases.length > 0 && canvases.every((canvas) => canvas.dataset.drawn === "1");
  });
}

function countBy(items: string[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const item of items) counts[item] = (counts[item] ?? 0) + 1;
  return counts;
}

describe("the home screen of the preview", () => {
  it("draws the to-sign card's sheet with pdf.js and puts the sign-here box on its field", async () => {
    const { page, problems, close } = await open();
    try {
      const sheet = page.locator(".sheetpage canvas");
      await page.locator('.sheetpage canvas[data-drawn="1"]').waitFor();
      expect(await sheet.getAttribute("data-pdf")).toBe("doc-006");
      expect(await sheet.getAttribute("data-page")).toBe("2");
      expect(await sheet.getAttribute("role")).toBe("img");
      expect(await sheet.getAttribute("aria-label")).toBe("Surat Perikatan Audit 2026, Page 2 of 2");

      const drawn = await sheet.evaluate((canvas: HTMLCanvasElement) => {
        const context = canvas.getContext("2d")!;
        const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
        let ink = 0;
        for (let at = 0; at < data.length; at += 4) {
          if (data[at] < 200 || data[at + 1] < 200 || data[at + 2] < 200) ink += 1;
        }
        const box = canvas.getBoundingClientRect();
        return { width: canvas.width, height: canvas.height, cssW: box.width, cssH: box.height, ink };
      });
      // Twice the CSS size at a pixel ratio of 1.
      expect(drawn).toMatchObject({ width: 428, height: 605, cssW: 214, cssH: 303 });
      expect(drawn.ink).toBeGreaterThan(1000);

      const here = await page.locator(".sheetpage .here").evaluate((box: HTMLElement) => ({
        left: box.offsetLeft,
        top: box.offsetTop,
        width: box.offsetWidth,
        height: box.offsetHeight,
        hidden: box.getAttribute("aria-hidden"),
        text: box.textContent,
      }));
      expect(here).toEqual({ left: 112, top: 226, width: 86, height: 40, hidden: "true", text: "Sign here" });
      expect(await page.locator(".sheetpage .pg").textContent()).toBe("Page 2 of 2");
      expect(await page.locator(".today .due").textContent()).toBe("Wanted back today");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("asks for each paper once however many pictures show it", async () => {
    const { page, paperRequests, problems, close } = await open();
    try {
      await settled(page);
      // The first paper in the grid, again in the preview, then every paper again in the list.
      await page.locator(".grid .doc").first().click();
      await page.locator('.preview.open canvas.pg[data-drawn="1"]').waitFor();
      expect(await page.locator(".preview canvas.pg").getAttribute("data-pdf")).toBe("doc-030");
      // The view switch stays clear of the open preview.
      await page.getByRole("button", { name: "List view" }).click();
      await page.locator(".rows .lrow").first().waitFor();
      await settled(page);
      await page.getByRole("button", { name: "Grid view" }).click();
      await settled(page);

      const shown = await page
        .locator("canvas[data-pdf]")
        .evaluateAll((canvases) => [...new Set(canvases.map((canvas) => canvas.getAttribute("data-pdf")))].sort());
      expect(shown).toEqual([
        "doc-002",
        "doc-004",
        "doc-006",
        "doc-009",
        "doc-011",
        "doc-012",
        "doc-013",
        "doc-017",
        "doc-022",
        "doc-024",
        "doc-030",
      ]);
      expect(countBy(paperRequests)).toEqual(Object.fromEntries(shown.map((key) => [`/papers/${key}.pdf`, 1])));
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("shows a blank page everywhere for a paper whose request fails, and never asks for it again", async () => {
    let failedHits = 0;
    const { page, paperRequests, close } = await open(START, (page) =>
      page.route("**/papers/doc-030.pdf", async (route) => {
        failedHits += 1;
        await route.fulfill({ status: 500, body: "broken" });
      }),
    );
    try {
      const first = page.locator(".grid .doc").first();
      await first.locator(".pv .nopage").waitFor();
      expect(await first.locator("canvas").count()).toBe(0);
      expect(await first.locator(".dt").textContent()).toBe("SPT Masa PPN Oktober 2026");

      await first.click();
      const previewBlank = page.locator(".preview.open .nopage.pg");
      await previewBlank.waitFor();
      expect(await previewBlank.evaluate((blank: HTMLElement) => [blank.offsetWidth, blank.offsetHeight])).toEqual([277, 392]);
      await page.getByRole("button", { name: "Close preview" }).click();

      await page.getByRole("button", { name: "List view" }).click();
      const row = page.locator(".rows .lrow").first();
      await row.locator(".nopage").waitFor();
      expect(await row.locator(".nopage").evaluate((blank: HTMLElement) => [blank.offsetWidth, blank.offsetHeight])).toEqual([42, 59]);

      // The other papers are unaffected.
      await page.locator('.rows canvas[data-pdf="doc-009"][data-drawn="1"]').waitFor();
      expect(failedHits).toBe(1);
      expect(paperRequests.filter((path) => path === "/papers/doc-030.pdf")).toHaveLength(1);
    } finally {
      await close();
    }
  });

  it("the brand menu moves the focus with the arrows, wrapping at both ends, and Escape returns to its button", async () => {
    const { page, close } = await open();
    try {
      const brand = page.locator("button.brand");
      await brand.waitFor();
      await brand.focus();
      await page.keyboard.press("Enter");
      await page.locator(".menu").waitFor();
      expect(await brand.getAttribute("aria-expanded")).toBe("true");

      const focused = () =>
        page.evaluate(() => {
          const element = document.activeElement as HTMLElement;
          return `${element.getAttribute("role")}:${element.textContent}`;
        });
      expect(await focused()).toBe("menuitem:Contacts");
      await page.keyboard.press("ArrowUp");
      expect(await focused()).toBe("menuitemradio:Bahasa Indonesia");
      await page.keyboard.press("ArrowDown");
      expect(await focused()).toBe("menuitem:Contacts");
      await page.keyboard.press("End");
      await page.keyboard.press("ArrowUp");
      expect(await focused()).toBe("menuitemradio:English");
      await page.keyboard.press("Home");
      const walk: string[] = [];
      for (let step = 0; step < 9; step += 1) {
        walk.push(await focused());
        await page.keyboard.press("ArrowDown");
      }
      expect(walk).toEqual([
        "menuitem:Contacts",
        "menuitem:Passwords",
        "menuitem:Locations",
        "menuitem:Draft",
        "menuitem:Trash",
        "menuitem:Settings",
        "menuitem:Help & Feedback",
        "menuitemradio:English",
        "menuitemradio:Bahasa Indonesia",
      ]);
      expect(await focused()).toBe("menuitem:Contacts");

      await page.keyboard.press("Escape");
      expect(await page.locator(".menu").count()).toBe(0);
      expect(await brand.getAttribute("aria-expanded")).toBe("false");
      expect(await brand.evaluate((button) => button === document.activeElement)).toBe(true);

      // A press outside closes it without taking the focus back to the button.
      await brand.click();
      await page.locator(".menu").waitFor();
      await page.mouse.click(1000, 700);
      await expect.poll(() => page.locator(".menu").count()).toBe(0);
      expect(await brand.evaluate((button) => button === document.activeElement)).toBe(false);
    } finally {
      await close();
    }
  });

  it("choosing Indonesian in the brand menu switches the page's language", async () => {
    const { page, close } = await open();
    try {
      expect(await page.locator("html").getAttribute("lang")).toBe("en");
      await page.locator("button.brand").click();
      const indonesian = page.getByRole("menuitemradio", { name: "Bahasa Indonesia" });
      expect(await indonesian.getAttribute("aria-checked")).toBe("false");
      expect(await indonesian.getAttribute("lang")).toBe("id");
      await indonesian.click();
      await expect.poll(() => page.locator("html").getAttribute("lang")).toBe("id");
      await expect.poll(() => page.locator(".today h1").textContent()).toBe("Hari ini Senin, 30 November");
      expect(await page.locator(".sheetpage canvas").getAttribute("aria-label")).toBe("Surat Perikatan Audit 2026, Halaman 2 dari 2");
      expect(await page.locator("button.brand").evaluate((button) => button === document.activeElement)).toBe(true);
      await page.locator("button.brand").click();
      expect(await page.getByRole("menuitemradio", { name: "Bahasa Indonesia" }).getAttribute("aria-checked")).toBe("true");
    } finally {
      await close();
    }
  });
});

describe("the preview's start", () => {
  it("writes the theme, loads the Overpass faces and starts in the language of the address", async () => {
    const { page, problems, close } = await open("/index.html?at=2026-11-30T02:26:00Z&tz=420&lang=id");
    try {
      await page.locator(".today h1").waitFor();
      const theme = await page.evaluate(async () => {
        await document.fonts.ready;
        const style = document.documentElement.style;
        return {
          blue: style.getPropertyValue("--blue"),
          font: style.getPropertyValue("--font"),
          count: [...style].filter((name) => name.startsWith("--")).length,
          bodyFont: getComputedStyle(document.body).fontFamily,
          faces: [...document.fonts]
            .filter((face) => face.status === "loaded")
            .map((face) => face.weight)
            .sort(),
          lang: document.documentElement.lang,
        };
      });
      expect(theme).toEqual({
        blue: "#0061D4",
        font: 'Overpass, Carlito, Calibri, "Segoe UI", Arial, sans-serif',
        count: 24,
        bodyFont: 'Overpass, Carlito, Calibri, "Segoe UI", Arial, sans-serif',
        faces: expect.arrayContaining(["400", "600", "700", "800"]) as unknown,
        lang: "id",
      });
      expect(await page.locator(".today h1").textContent()).toBe("Hari ini Senin, 30 November");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("the tab list moves between All Files and Favourites with the arrow keys", async () => {
    const { page, close } = await open();
    try {
      const all = page.locator("#tab-all");
      await all.waitFor();
      expect(await all.textContent()).toBe("All Files 412");
      await all.focus();
      await page.keyboard.press("ArrowLeft");
      const favourites = page.locator("#tab-favourites");
      await expect.poll(() => favourites.getAttribute("aria-selected")).toBe("true");
      expect(await favourites.evaluate((tab) => tab === document.activeElement)).toBe(true);
      await expect.poll(() => page.locator(".grid .doc").count()).toBe(18);
      expect(await page.locator(".folders").count()).toBe(0);
      await page.keyboard.press("Home");
      await expect.poll(() => all.getAttribute("aria-selected")).toBe("true");
      expect(await page.locator(".folders .dir").count()).toBe(5);
    } finally {
      await close();
    }
  });

  it("a desktop start whose store cannot open shows nothing and writes one console message", async () => {
    const { page, problems, close } = await open(START, (page) =>
      page.addInitScript(() => {
        (window as unknown as { __ZELTOR_BRIDGE__: unknown }).__ZELTOR_BRIDGE__ = {
          invoke: () => Promise.reject("unable to open database file"),
        };
      }),
    );
    try {
      await expect.poll(() => problems.length).toBe(1);
      expect(problems[0]).toMatch(/^Zeltor store failed to open: /);
      await page.waitForTimeout(300);
      expect(await page.locator("#root").innerHTML()).toBe("");
      expect(problems).toHaveLength(1);
    } finally {
      await close();
    }
  });
});

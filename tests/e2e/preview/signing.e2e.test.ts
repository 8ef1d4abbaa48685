// The signing screen in real Chromium over the preview's demonstration data: the start mark on
// the sign-here field, marks dragged and keyed within the sheet, the signature pad under the
// mouse, the mark tools, the ink, picture choices, Apply and the done state with its signed copy.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { START, usePreview, type OpenedPage } from "./preview_page";

const preview = usePreview();
const TITLE = "Surat Perikatan Audit 2026";
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", "base64");

/** Opens the signing screen for the today card's request: doc-006, its field on page 2. */
async function openSigning(path = START): Promise<OpenedPage> {
  const opened = await preview.open(path);
  await opened.page.locator(".today .sign").click();
  await opened.page.getByTestId("desktop-signing-screen").waitFor();
  await opened.page.locator('.zlt-sheet canvas[data-drawn="1"]').waitFor();
  return opened;
}

const mark = (page: Page, id: string) => page.locator(`[data-mark-id="${id}"]`);
const hint = (page: Page) => page.locator(".zlt-panel .zlt-hint[aria-live]");
const padPaths = (page: Page) => page.getByRole("img", { name: "Signature specimen" }).locator("path");
const button = (page: Page, name: string) => page.getByRole("button", { name, exact: true });

function box(locator: Locator): Promise<[number, number, number, number]> {
  return locator.evaluate((element: HTMLElement) => [element.offsetLeft, element.offsetTop, element.offsetWidth, element.offsetHeight]);
}

async function centre(locator: Locator): Promise<{ x: number; y: number }> {
  const rect = await locator.boundingBox();
  if (!rect) throw new Error("not on screen");
  return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
}

async function drag(page: Page, from: { x: number; y: number }, by: { x: number; y: number }): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + by.x / 2, from.y + by.y / 2, { steps: 3 });
  await page.mouse.move(from.x + by.x, from.y + by.y, { steps: 3 });
  await page.mouse.up();
}

const focusedMark = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("data-mark-id") ?? null);

async function marksOnSheet(page: Page): Promise<Array<[number, number, number, number]>> {
  return page
    .getByTestId("signing-stage-sheet")
    .locator(".zlt-placed")
    .evaluateAll((elements) =>
      (elements as HTMLElement[]).map((element) => [element.offsetLeft, element.offsetTop, element.offsetWidth, element.offsetHeight]),
    );
}

describe("marks on the sheet", () => {
  it("the start mark lies on the field; drags and keys keep every mark inside the sheet and at least 36 x 20", async () => {
    const { page, problems, close } = await openSigning();
    try {
      const start = mark(page, "mark-initial-sig");
      expect(await box(page.getByTestId("signing-stage-sheet"))).toEqual([expect.any(Number), expect.any(Number), 486, 688]);
      expect(await box(start)).toEqual([254, 513, 195, 91]);
      expect(await start.getAttribute("data-mark-kind")).toBe("signature");
      expect(await start.getAttribute("class")).toContain("is-selected");
      expect(await page.getByTestId("page-chip").textContent()).toBe("Page 2 of 2");
      expect(await button(page, "Page 2").getAttribute("aria-current")).toBe("true");
      expect(await page.getByTestId("page-dot-2").getAttribute("aria-label")).toBe("Has placed marks");
      expect(await page.getByTestId("page-dot-1").count()).toBe(0);
      expect(await hint(page).textContent()).toBe("One mark placed, active page 2.");

      await drag(page, await centre(start), { x: 2000, y: 0 });
      expect(await box(start)).toEqual([291, 513, 195, 91]);
      expect(await focusedMark(page)).toBe("mark-initial-sig");
      await drag(page, await centre(page.getByTestId("resize-grip-signature")), { x: -2000, y: -2000 });
      expect(await box(start)).toEqual([291, 513, 36, 20]);

      await page.keyboard.press("+");
      expect(await box(start)).toEqual([291, 513, 42, 24]);
      await page.keyboard.press("-");
      expect(await box(start)).toEqual([291, 513, 36, 20]);
      await page.keyboard.press("=");
      await page.keyboard.press("_");
      expect(await box(start)).toEqual([291, 513, 36, 20]);
      await page.keyboard.press("ArrowLeft");
      await page.keyboard.press("Shift+ArrowUp");
      expect(await box(start)).toEqual([289, 503, 36, 20]);

      await drag(page, await centre(start), { x: 2000, y: 2000 });
      expect(await box(start)).toEqual([450, 668, 36, 20]);
      await page.keyboard.press("Shift+ArrowRight");
      await page.keyboard.press("Shift+ArrowDown");
      expect(await box(start)).toEqual([450, 668, 36, 20]);
      // The keys do not scroll the stage either: their default is prevented.
      expect(await page.locator(".zlt-stage").evaluate((stage) => stage.scrollTop)).toBe(0);

      await page.keyboard.press("Delete");
      expect(await start.count()).toBe(0);
      expect(await page.getByTestId("page-dot-2").count()).toBe(0);
      expect(await hint(page).textContent()).toBe("Choose Add to Page or a mark tool to place on this page.");
      await button(page, "Apply").click();
      expect(await hint(page).textContent()).toBe("Add a signature or mark to a page first.");
      expect(await page.getByTestId("signing-done-state").count()).toBe(0);
      await button(page, "Date").click();
      expect(await hint(page).textContent()).toBe("One mark placed, active page 2.");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("Add to Page five times staggers the marks, each focused; a press beside them clears the selection", async () => {
    const { page, close } = await openSigning();
    try {
      await button(page, "Page 1").click();
      expect(await page.getByTestId("page-chip").textContent()).toBe("Page 1 of 2");
      expect(await marksOnSheet(page)).toEqual([]);
      const focused: Array<string | null> = [];
      for (let i = 0; i < 5; i += 1) {
        await button(page, "Add to Page").click();
        focused.push(await focusedMark(page));
      }
      expect(await marksOnSheet(page)).toEqual([
        [253, 495, 195, 91],
        [239, 481, 195, 91],
        [225, 467, 195, 91],
        [211, 453, 195, 91],
        [197, 489, 195, 91],
      ]);
      // The counter starts at 1 and the start mark has its own id.
      expect(focused).toEqual(["mark-1", "mark-2", "mark-3", "mark-4", "mark-5"]);
      expect(await mark(page, "mark-5").getAttribute("class")).toContain("is-selected");
      expect(await page.getByTestId("page-dot-1").count()).toBe(1);
      expect(await page.getByTestId("page-dot-2").count()).toBe(1);
      expect(await hint(page).textContent()).toBe("6 marks placed, active page 1.");

      await page.locator(".zlt-stage").click({ position: { x: 10, y: 10 } });
      expect(await page.locator(".zlt-placed.is-selected").count()).toBe(0);
      await mark(page, "mark-4").click({ position: { x: 4, y: 6 } });
      expect(await mark(page, "mark-4").getAttribute("class")).toContain("is-selected");
      await page.getByTestId("signing-stage-sheet").click({ position: { x: 20, y: 20 } });
      expect(await page.locator(".zlt-placed.is-selected").count()).toBe(0);

      await mark(page, "mark-5").getByRole("button", { name: "Delete Signature" }).click();
      expect(await mark(page, "mark-5").count()).toBe(0);
      expect(await marksOnSheet(page)).toHaveLength(4);
    } finally {
      await close();
    }
  });
});

describe("the signature pad", () => {
  it("draws under the mouse; every signature mark takes the drawing when the stroke ends, and Clear leaves them", async () => {
    const { page, problems, close } = await openSigning();
    try {
      const start = mark(page, "mark-initial-sig");
      // The demonstration specimen: 9 and 3 points give 9 and 3 segments.
      expect(await padPaths(page).count()).toBe(12);
      expect(await start.locator("path").count()).toBe(12);
      await button(page, "Page 1").click();
      await button(page, "Add to Page").click();
      const other = mark(page, "mark-1");
      expect(await other.locator("path").count()).toBe(12);

      const surface = page.getByTestId("signature-pad-canvas");
      const rect = await surface.boundingBox();
      if (!rect) throw new Error("no pad");
      await page.mouse.move(rect.x + 40, rect.y + 40);
      await page.mouse.down();
      for (let i = 1; i <= 6; i += 1) await page.mouse.move(rect.x + 40 + i * 25, rect.y + 40 + (i % 2) * 30);
      // Seven points make seven segments, shown on the pad at once.
      expect(await padPaths(page).count()).toBe(19);
      expect(await other.locator("path").count()).toBe(12);
      await page.mouse.up();
      expect(await other.locator("path").count()).toBe(19);
      await button(page, "Page 2").click();
      expect(await start.locator("path").count()).toBe(19);

      // A move of less than 1.1 units from the last point adds none; the next one that is far enough does.
      await page.mouse.move(rect.x + 100, rect.y + 100);
      await page.mouse.down();
      await page.mouse.move(rect.x + 101, rect.y + 100);
      await page.mouse.up();
      expect(await padPaths(page).count()).toBe(20);
      await page.mouse.move(rect.x + 120, rect.y + 100);
      await page.mouse.down();
      await page.mouse.move(rect.x + 121, rect.y + 100);
      await page.mouse.move(rect.x + 122, rect.y + 100);
      await page.mouse.up();
      expect(await padPaths(page).count()).toBe(22);

      await button(page, "Undo").click();
      expect(await padPaths(page).count()).toBe(20);
      expect(await start.locator("path").count()).toBe(20);

      await button(page, "Clear").click();
      expect(await padPaths(page).count()).toBe(0);
      expect(await start.locator("path").count()).toBe(20);
      // An empty pad places the demonstration specimen and shows it again.
      await button(page, "Add to Page").click();
      expect(await padPaths(page).count()).toBe(12);
      expect(await page.locator(".zlt-placed.is-selected path").count()).toBe(12);

      await page.getByRole("tab", { name: "Type" }).click();
      const typed = page.getByPlaceholder("Type signature text");
      expect(await typed.inputValue()).toBe("Tanda Tangan");
      await button(page, "Clear").click();
      expect(await typed.inputValue()).toBe("");
      await button(page, "Add to Page").click();
      expect(await page.locator(".zlt-placed.is-selected").textContent()).toContain("Tanda Tangan");
      await typed.fill("  Budi Santoso ");
      await button(page, "Add to Page").click();
      expect(await page.locator(".zlt-placed.is-selected .txt").textContent()).toBe("Budi Santoso");

      await page.getByRole("tab", { name: "Upload" }).click();
      const chooser = page.waitForEvent("filechooser");
      await button(page, "Upload signature image (PNG or JPG)").click();
      await (await chooser).setFiles({ name: "ttd.png", mimeType: "image/png", buffer: PNG });
      const specimen = page.getByRole("img", { name: "Uploaded signature" });
      expect(await specimen.getAttribute("src")).toMatch(/^blob:/);
      await button(page, "Add to Page").click();
      expect(await page.locator(".zlt-placed.is-selected img").getAttribute("src")).toBe(await specimen.getAttribute("src"));
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the mark tools and the ink", () => {
  it("places initials, stamps, dates and labels; an ink recolours the selected mark and every signature", async () => {
    const { page, problems, close } = await openSigning();
    try {
      await button(page, "Date").click();
      const date = page.getByTestId("placed-mark-date");
      expect(await box(date)).toEqual([253, 592, 128, 28]);
      expect(await date.locator(".txt").textContent()).toBe("30 Nov 2026");
      await button(page, "Initials").click();
      const initials = page.getByTestId("placed-mark-paraf");
      expect(await box(initials)).toEqual([360, 578, 84, 44]);
      expect(await initials.locator("path").count()).toBe(5);

      await page.getByRole("group", { name: "Ink" }).getByRole("button", { name: "Blue" }).click();
      expect(await initials.locator("path").first().getAttribute("stroke")).toBe("#1F45B5");
      expect(await mark(page, "mark-initial-sig").locator("path").first().getAttribute("stroke")).toBe("#1F45B5");
      expect(await date.locator(".txt").evaluate((text) => getComputedStyle(text).color)).toBe("rgb(12, 24, 68)");
      expect(await page.getByRole("button", { name: "Blue" }).getAttribute("aria-pressed")).toBe("true");

      // Labels: the text field shows while one exists and follows the selected label.
      expect(await page.getByLabel("Custom label text").count()).toBe(0);
      await button(page, "Add Custom Label").click();
      const label = page.getByTestId("placed-mark-label");
      expect(await box(label)).toEqual([107, 592, 144, 30]);
      expect(await label.locator(".txt").textContent()).toBe("Approved");
      const field = page.getByLabel("Custom label text");
      expect(await field.inputValue()).toBe("Approved");
      await field.fill("Checked ");
      expect(await label.locator(".txt").textContent()).toBe("Checked ");
      await label.getByRole("button", { name: "Delete Custom Label" }).click();
      expect(await field.count()).toBe(0);
      await button(page, "Add Custom Label").click();
      expect(await page.getByTestId("placed-mark-label").locator(".txt").textContent()).toBe("Checked");

      // Stamps: the STAMP picture in the ink, then a chosen picture replaces the later stamp's.
      let chooser = page.waitForEvent("filechooser");
      await button(page, "Stamp image").click();
      const first = page.getByTestId("placed-mark-stamp");
      expect(await box(first)).toEqual([136, 482, 92, 92]);
      const stampSrc = (await first.locator("img").getAttribute("src")) ?? "";
      expect(decodeURIComponent(stampSrc)).toContain('stroke="#1F45B5"');
      await (await chooser).setFiles([]);
      expect(await first.locator("img").getAttribute("src")).toBe(stampSrc);

      chooser = page.waitForEvent("filechooser");
      await button(page, "Stamp image").click();
      await (await chooser).setFiles([]);
      const stamps = page.getByTestId("placed-mark-stamp");
      expect(await stamps.count()).toBe(2);
      await page.getByTestId("stamp-file-input").setInputFiles({ name: "cap.png", mimeType: "image/png", buffer: PNG });
      await expect.poll(() => stamps.nth(1).locator("img").getAttribute("src")).toMatch(/^blob:/);
      expect(await stamps.nth(0).locator("img").getAttribute("src")).toBe(stampSrc);
      // The same file can be chosen again.
      expect(await page.getByTestId("stamp-file-input").inputValue()).toBe("");

      await button(page, "Page 1").click();
      await page.getByTestId("stamp-file-input").setInputFiles({ name: "cap.png", mimeType: "image/png", buffer: PNG });
      const placed = page.getByTestId("placed-mark-stamp");
      await expect.poll(() => placed.count()).toBe(1);
      expect(await box(placed)).toEqual([136, 482, 92, 92]);
      expect(await placed.getAttribute("class")).toContain("is-selected");
      expect(await placed.locator("img").getAttribute("src")).toMatch(/^blob:/);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("Apply and the done state", () => {
  it("bakes the marks, files the signed copy once, and Done goes home where the copy is listed", async () => {
    const { page, problems, close } = await openSigning();
    try {
      await button(page, "Apply").click();
      const done = page.getByTestId("signing-done-state");
      await done.waitFor();
      expect(await page.locator(".zlt-docmeta .t").textContent()).toBe(`${TITLE}-signed.pdf`);
      expect(await button(page, "Open without signing").count()).toBe(0);
      expect(await done.getByRole("heading").textContent()).toBe("Signed copy saved");
      expect(await done.locator(".card").textContent()).toContain(`${TITLE}-signed.pdf`);
      expect(await done.locator(".card").textContent()).toContain("A new PDF copy was created; the original file stays unchanged.");
      const start = mark(page, "mark-initial-sig");
      expect(await start.getAttribute("class")).toContain("baked");
      expect(await start.getAttribute("tabindex")).toBeNull();
      expect(await start.locator(".tag, .del, .grip").count()).toBe(0);
      expect(await page.getByTestId("page-dot-2").count()).toBe(0);
      const before = await box(start);
      const rect = await start.boundingBox();
      if (!rect) throw new Error("no mark");
      await drag(page, { x: rect.x + 20, y: rect.y + 20 }, { x: -100, y: -100 });
      expect(await box(start)).toEqual(before);

      await button(page, "Download").click();
      await button(page, "Done").click();
      await page.locator(".today").waitFor();
      const titles = page.locator(".files .grid .doc .dt");
      await expect.poll(() => titles.allTextContents()).toContain(`${TITLE} (Signed)`);
      const signed = (await titles.allTextContents()).filter((title) => title === `${TITLE} (Signed)`);
      expect(signed).toHaveLength(1);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("Reset clears the marks and brings the specimen back; Open without signing shows the viewer", async () => {
    const { page, close } = await openSigning();
    try {
      await button(page, "Clear").click();
      expect(await padPaths(page).count()).toBe(0);
      await button(page, "Reset").click();
      expect(await marksOnSheet(page)).toEqual([]);
      expect(await padPaths(page).count()).toBe(12);
      expect(await hint(page).textContent()).toBe("Choose Add to Page or a mark tool to place on this page.");
      await button(page, "Apply").click();
      expect(await hint(page).textContent()).toBe("Add a signature or mark to a page first.");
      // The counter is never reset.
      await button(page, "Add to Page").click();
      expect(await focusedMark(page)).toBe("mark-1");
      await button(page, "Reset").click();
      await button(page, "Add to Page").click();
      expect(await focusedMark(page)).toBe("mark-2");

      await button(page, "Open without signing").click();
      await page.getByTestId("desktop-viewer-screen").waitFor();
      expect(await page.locator(".zlt-docmeta .t").textContent()).toBe(TITLE);
    } finally {
      await close();
    }
  });

  it("speaks Indonesian when the page does", async () => {
    const { page, close } = await openSigning(START.replace("lang=en", "lang=id"));
    try {
      expect(await button(page, "Buka tanpa tanda tangan").count()).toBe(1);
      expect(await page.getByTestId("page-chip").textContent()).toBe("Halaman 2 dari 2");
      expect(await hint(page).textContent()).toBe("Satu tanda ditempatkan, halaman aktif 2.");
      expect(await page.getByRole("tablist", { name: "Spesimen Tanda Tangan" }).count()).toBe(1);
      await button(page, "Bubuhkan").click();
      await page.getByTestId("signing-done-state").waitFor();
      expect(await page.getByTestId("signing-done-state").getByRole("heading").textContent()).toBe("Salinan bertanda tangan tersimpan");
    } finally {
      await close();
    }
  });
});

// The document viewer in real Chromium over the preview's demonstration data: zoom and fit, the
// page rail, rotation, the crop frame and doodles under the mouse, saved versions, and the
// details panel, whose changes the shell keeps for the next opening.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { START, usePreview, type OpenedPage } from "./preview_page";

const preview = usePreview();
const TO_SIGN_TITLE = "Surat Perikatan Audit 2026";

/** Opens the to-sign paper (doc-006, two pages) from the today card without signing. */
async function openViewer(path = START): Promise<OpenedPage> {
  const opened = await preview.open(path);
  await opened.page.locator(".today .later").click();
  await opened.page.getByTestId("desktop-viewer-screen").waitFor();
  await opened.page.locator('.zlt-sheet canvas[data-drawn="1"]').waitFor();
  return opened;
}

async function reopen(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Home", exact: true }).click();
  await page.locator(".today .later").click();
  await page.getByTestId("desktop-viewer-screen").waitFor();
}

const sheet = (page: Page) => page.getByTestId("viewer-stage-sheet");
const root = (page: Page) => page.getByTestId("desktop-viewer-screen");
const zoomValue = (page: Page) => page.getByTestId("viewer-zoom-value");

function size(locator: Locator): Promise<[number, number]> {
  return locator.evaluate((element: HTMLElement) => [element.offsetWidth, element.offsetHeight]);
}

function offsetBox(locator: Locator): Promise<[number, number, number, number]> {
  return locator.evaluate((element: HTMLElement) => [element.offsetLeft, element.offsetTop, element.offsetWidth, element.offsetHeight]);
}

async function press(page: Page, name: string, times = 1): Promise<string[]> {
  const shown: string[] = [];
  for (let i = 0; i < times; i += 1) {
    await page.getByRole("button", { name, exact: true }).click();
    shown.push((await zoomValue(page).textContent()) ?? "");
  }
  return shown;
}

async function drag(page: Page, from: { x: number; y: number }, by: { x: number; y: number }): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + by.x / 2, from.y + by.y / 2, { steps: 4 });
  await page.mouse.move(from.x + by.x, from.y + by.y, { steps: 4 });
  await page.mouse.up();
}

async function centre(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error("not on screen");
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** The path's coordinates, rounded to whole pixels. */
function pathPoints(d: string | null): number[] {
  return (d ?? "").match(/-?[\d.]+/g)?.map((value) => Math.round(Number(value))) ?? [];
}

const layerPaths = (page: Page) => page.getByTestId("viewer-doodle-layer").locator("path");

describe("the viewer's pages, zoom and rotation", () => {
  it("steps the zoom between 50 and 200, fits page and width, and turns the sheet back to quiet after four turns", async () => {
    const { page, problems, close } = await openViewer();
    try {
      expect(await page.locator(".zlt-docmeta .t").textContent()).toBe(TO_SIGN_TITLE);
      expect(await page.getByTestId("viewer-version-badge").textContent()).toBe("Version 1");
      expect(await size(sheet(page))).toEqual([452, 640]);
      expect(await zoomValue(page).textContent()).toBe("100%");

      expect(await press(page, "Zoom in", 6)).toEqual(["120%", "140%", "160%", "180%", "200%", "200%"]);
      expect(await size(sheet(page))).toEqual([904, 1280]);
      await press(page, "Fit page");
      expect(await press(page, "Zoom out", 4)).toEqual(["80%", "60%", "50%", "50%"]);
      expect(await size(sheet(page))).toEqual([226, 320]);

      expect(await press(page, "Fit width")).toEqual(["100%"]);
      expect(await size(sheet(page))).toEqual([580, 820]);
      expect(await press(page, "Zoom in")).toEqual(["120%"]);
      expect(await size(sheet(page))).toEqual([542, 768]);
      await press(page, "Fit page");

      // The rail: page 2 becomes current and the sheet and chip follow.
      await page.getByRole("button", { name: "Page 2", exact: true }).click();
      expect(await page.getByRole("button", { name: "Page 2", exact: true }).getAttribute("aria-current")).toBe("true");
      expect(await page.getByRole("button", { name: "Page 1", exact: true }).getAttribute("aria-current")).toBeNull();
      expect(await page.locator(".zlt-pgchip").textContent()).toBe("Page 2 of 2");
      const drawn = page.getByRole("img", { name: `${TO_SIGN_TITLE}, Page 2 of 2` });
      await expect.poll(() => drawn.getAttribute("data-drawn")).toBe("1");
      expect(await drawn.getAttribute("data-page")).toBe("2");
      expect(await page.getByRole("region", { name: "Page 2 of 2" }).count()).toBe(1);

      expect(await root(page).getAttribute("data-reading-mode")).toBe("quiet");
      const turns: string[] = [];
      for (let i = 0; i < 4; i += 1) {
        await page.getByRole("button", { name: "Rotate 90°" }).click();
        turns.push((await sheet(page).getAttribute("data-rotation")) ?? "");
        if (i === 0) {
          expect(await root(page).getAttribute("data-reading-mode")).toBe("editing");
          expect(await page.getByTestId("save-new-version-btn").count()).toBe(1);
          // Turned, the box keeps its unturned size.
          expect(await size(sheet(page))).toEqual([452, 640]);
        }
      }
      expect(turns).toEqual(["90", "180", "270", "0"]);
      expect(await root(page).getAttribute("data-reading-mode")).toBe("quiet");
      expect(await page.getByTestId("save-new-version-btn").count()).toBe(0);
      expect(await page.getByRole("button", { name: "Cancel" }).count()).toBe(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the crop frame", () => {
  it("starts 8 % in, moves and resizes under the mouse within the sheet, and stays pending when left", async () => {
    const { page, problems, close } = await openViewer();
    try {
      await page.getByRole("button", { name: "Crop" }).click();
      const frame = page.getByTestId("viewer-crop-frame");
      expect(await offsetBox(frame)).toEqual([36, 51, 380, 538]);
      expect(await page.getByRole("button", { name: "Crop" }).getAttribute("aria-pressed")).toBe("true");

      // A move far down and right stops at the edges; the size stays.
      await drag(page, await centre(frame), { x: 2000, y: 2000 });
      expect(await offsetBox(frame)).toEqual([72, 102, 380, 538]);
      await drag(page, await centre(frame), { x: -2000, y: -2000 });
      expect(await offsetBox(frame)).toEqual([0, 0, 380, 538]);
      await drag(page, await centre(frame), { x: 45, y: 64 });
      expect(await offsetBox(frame)).toEqual([45, 64, 380, 538]);

      // A resize stops at 15 % a side and at the right and bottom edges; the corner stays.
      const grip = page.getByTestId("viewer-crop-grip");
      await drag(page, await centre(grip), { x: -2000, y: -2000 });
      expect(await offsetBox(frame)).toEqual([45, 64, 68, 96]);
      await drag(page, await centre(grip), { x: 2000, y: 2000 });
      expect(await offsetBox(frame)).toEqual([45, 64, 407, 576]);

      await page.getByRole("button", { name: "Crop" }).click();
      expect(await frame.count()).toBe(0);
      expect(await root(page).getAttribute("data-reading-mode")).toBe("editing");
      expect(await page.getByTestId("save-new-version-btn").isVisible()).toBe(true);
      await page.getByRole("button", { name: "Crop" }).click();
      expect(await offsetBox(frame)).toEqual([45, 64, 407, 576]);

      await page.getByRole("button", { name: "Cancel" }).click();
      expect(await frame.count()).toBe(0);
      expect(await root(page).getAttribute("data-reading-mode")).toBe("quiet");
      await page.getByRole("button", { name: "Crop" }).click();
      expect(await offsetBox(frame)).toEqual([36, 51, 380, 538]);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("doodles and saved versions", () => {
  it("draws on the page under the mouse, keeps strokes per page, undoes the last one drawn and saves numbered versions", async () => {
    const { page, problems, close } = await openViewer();
    try {
      const layer = page.getByTestId("viewer-doodle-layer");
      expect(await layer.evaluate((element) => getComputedStyle(element).pointerEvents)).toBe("none");
      await page.getByRole("button", { name: "Doodle", exact: true }).click();
      expect(await layer.evaluate((element) => getComputedStyle(element).cursor)).toBe("crosshair");
      const bar = page.getByTestId("doodle-subtoolbar");
      expect(await bar.getByRole("group", { name: "Doodle colour" }).getByRole("button").count()).toBe(4);
      await bar.getByRole("button", { name: "Doodle colour #C92A2A" }).click();
      await bar.getByRole("button", { name: "Thick" }).click();

      const box = await layer.boundingBox();
      if (!box) throw new Error("no layer");
      await page.mouse.move(box.x + 40, box.y + 60);
      await page.mouse.down();
      await page.mouse.move(box.x + 80, box.y + 90);
      await page.mouse.move(box.x + 120, box.y + 70);
      await page.mouse.up();
      expect(await layerPaths(page).count()).toBe(1);
      const path = layerPaths(page).first();
      expect(pathPoints(await path.getAttribute("d"))).toEqual([40, 60, 80, 90, 120, 70]);
      expect(await path.getAttribute("stroke")).toBe("#C92A2A");
      expect(await path.getAttribute("stroke-width")).toBe("7");
      expect(await path.getAttribute("stroke-linecap")).toBe("round");

      // Page 2 keeps the tool; its stroke is drawn there only.
      await page.getByRole("button", { name: "Page 2", exact: true }).click();
      expect(await bar.isVisible()).toBe(true);
      expect(await layerPaths(page).count()).toBe(0);
      await drag(page, { x: box.x + 200, y: box.y + 300 }, { x: 30, y: 30 });
      expect(await layerPaths(page).count()).toBe(1);
      await page.getByRole("button", { name: "Page 1", exact: true }).click();
      expect(await layerPaths(page).count()).toBe(1);
      // Undo removes the last stroke drawn, which lies on the other page.
      await bar.getByRole("button", { name: "Undo" }).click();
      expect(await layerPaths(page).count()).toBe(1);
      await page.getByRole("button", { name: "Page 2", exact: true }).click();
      expect(await layerPaths(page).count()).toBe(0);
      await page.getByRole("button", { name: "Page 1", exact: true }).click();

      await page.getByTestId("save-new-version-btn").click();
      const banner = page.getByTestId("version-saved-banner");
      expect(await banner.textContent()).toBe("Saved as version 2. Original file unchanged");
      expect(await banner.getAttribute("role")).toBe("status");
      expect(await page.getByTestId("viewer-version-badge").textContent()).toBe("Version 2");
      // Saved edits stay on the sheet and pending; the tool is back to reading.
      expect(await bar.count()).toBe(0);
      expect(await layerPaths(page).count()).toBe(1);
      expect(await root(page).getAttribute("data-reading-mode")).toBe("editing");
      await page.getByTestId("save-new-version-btn").click();
      expect(await banner.textContent()).toBe("Saved as version 3. Original file unchanged");

      // A tool change clears the banner; Clear takes the strokes of every page.
      await page.getByRole("button", { name: "Doodle", exact: true }).click();
      expect(await banner.count()).toBe(0);
      await bar.getByRole("button", { name: "Clear" }).click();
      expect(await root(page).getAttribute("data-reading-mode")).toBe("editing");
      await page.getByRole("button", { name: "Doodle", exact: true }).click();
      expect(await root(page).getAttribute("data-reading-mode")).toBe("quiet");

      // The shell keeps the number: the document opens again at version 3.
      await reopen(page);
      expect(await page.getByTestId("viewer-version-badge").textContent()).toBe("Version 3");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("on a turned sheet the stroke still lies under the mouse", async () => {
    const { page, close } = await openViewer();
    try {
      await page.getByRole("button", { name: "Rotate 90°" }).click();
      await page.getByRole("button", { name: "Doodle", exact: true }).click();
      const layer = page.getByTestId("viewer-doodle-layer");
      const box = await layer.boundingBox();
      if (!box) throw new Error("no layer");
      // On screen the turned layer is 640 wide and 452 high; its own top-left corner is at the top right.
      expect([Math.round(box.width), Math.round(box.height)]).toEqual([640, 452]);
      await drag(page, { x: box.x + box.width - 10, y: box.y + 20 }, { x: 0, y: 0 });
      const [x, y] = pathPoints(await layerPaths(page).first().getAttribute("d"));
      expect([x, y]).toEqual([20, 10]);

      await page.getByRole("button", { name: "Crop" }).click();
      const frame = page.getByTestId("viewer-crop-frame");
      // Dragging right on screen moves a quarter-turned frame towards its own top.
      await drag(page, await centre(frame), { x: 2000, y: 0 });
      expect(await offsetBox(frame)).toEqual([36, 0, 380, 538]);
    } finally {
      await close();
    }
  });
});

describe("the details panel", () => {
  it("applies places, folders, dates and links at once and opens with them again", async () => {
    const { page, problems, close } = await openViewer();
    try {
      const panel = page.getByTestId("viewer-metadata-inspector");
      const place = page.getByTestId("paper-original-display");
      expect(await panel.locator(".zlt-sec-head").textContent()).toBe("Document DetailsPages: 2");
      expect(await place.textContent()).toBe("No place for the paper yet");

      await panel.getByRole("button", { name: "Edit" }).click();
      expect(await panel.getByRole("button", { name: "Edit" }).count()).toBe(0);
      await panel.getByLabel("Level 3 (Binder / Box)").fill("  Ordner PPN 2026 ");
      await panel.getByRole("button", { name: "Apply" }).click();
      expect(await place.textContent()).toBe("Ordner PPN 2026");

      await panel.getByRole("button", { name: "Edit" }).click();
      expect(await panel.getByLabel("Level 1 (Building / Cabinet)").inputValue()).toBe("Ordner PPN 2026");
      await panel.getByLabel("Level 1 (Building / Cabinet)").fill("Lemari A");
      await panel.getByLabel("Level 2 (Room / Shelf)").fill("Rak 1");
      await panel.getByRole("button", { name: "Cancel" }).click();
      expect(await place.textContent()).toBe("Ordner PPN 2026");
      await panel.getByRole("button", { name: "Edit" }).click();
      await panel.getByLabel("Level 1 (Building / Cabinet)").fill("Lemari A");
      await panel.getByLabel("Level 2 (Room / Shelf)").fill("Rak 1");
      await panel.getByLabel("Level 3 (Binder / Box)").fill("");
      await panel.getByRole("button", { name: "Apply" }).click();
      expect(await place.textContent()).toBe("Lemari A, Rak 1");

      const folder = panel.getByRole("combobox", { name: "Folder" });
      const options = await folder.locator("option").allTextContents();
      expect(options[0]).toBe("Unfiled");
      expect(options.length).toBeGreaterThan(1);
      await folder.selectOption({ label: options[1] });
      await panel.getByLabel("Expiry").fill("2026-12-12");
      await panel.getByLabel("Wanted back").fill("2026-12-20");

      const contacts = panel.locator('[data-list="contacts"]');
      expect(await contacts.locator(".line span").textContent()).toBe("Contacts (1)");
      await panel.getByRole("button", { name: "Add Contacts" }).click();
      const input = panel.getByPlaceholder("Enter name or title");
      await input.fill("   ");
      await contacts.getByRole("button", { name: "Add", exact: true }).click();
      expect(await input.isVisible()).toBe(true);
      expect(await contacts.locator(".line span").textContent()).toBe("Contacts (1)");
      await input.fill(" Budi Santoso ");
      await contacts.getByRole("button", { name: "Add", exact: true }).click();
      expect(await input.count()).toBe(0);
      expect(await contacts.locator(".line span").textContent()).toBe("Contacts (2)");
      await panel.getByRole("button", { name: "Remove Ratna Wulandari" }).click();
      expect(await contacts.locator(".zlt-chip").allTextContents()).toEqual(["Budi Santoso×"]);
      // One input at a time: opening Passwords closes Events, pressing it again closes it.
      await panel.getByRole("button", { name: "Add Events" }).click();
      await panel.getByRole("button", { name: "Add Passwords" }).click();
      expect(await panel.getByPlaceholder("Enter name or title").count()).toBe(1);
      await panel.getByRole("button", { name: "Add Passwords" }).click();
      expect(await panel.getByPlaceholder("Enter name or title").count()).toBe(0);

      await reopen(page);
      expect(await place.textContent()).toBe("Lemari A, Rak 1");
      expect(await folder.evaluate((select: HTMLSelectElement) => select.selectedOptions[0].textContent)).toBe(options[1]);
      expect(await panel.getByLabel("Expiry").inputValue()).toBe("2026-12-12");
      expect(await panel.getByLabel("Wanted back").inputValue()).toBe("2026-12-20");
      expect(await contacts.locator(".zlt-chip").allTextContents()).toEqual(["Budi Santoso×"]);

      // Clearing: no folder, no date, no place.
      await folder.selectOption({ label: "Unfiled" });
      await panel.getByLabel("Expiry").fill("");
      await panel.getByRole("button", { name: "Edit" }).click();
      for (const label of ["Level 1 (Building / Cabinet)", "Level 2 (Room / Shelf)", "Level 3 (Binder / Box)"]) {
        await panel.getByLabel(label).fill("");
      }
      await panel.getByRole("button", { name: "Apply" }).click();
      expect(await place.textContent()).toBe("No place for the paper yet");
      await reopen(page);
      expect(await folder.inputValue()).toBe("");
      expect(await panel.getByLabel("Expiry").inputValue()).toBe("");
      expect(await place.textContent()).toBe("No place for the paper yet");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("goes back home, and Sign opens the signing screen for the document", async () => {
    const { page, close } = await openViewer();
    try {
      await page.getByRole("button", { name: "Sign", exact: true }).click();
      await page.getByTestId("desktop-signing-screen").waitFor();
      expect(await page.locator(".zlt-docmeta .t").textContent()).toBe(TO_SIGN_TITLE);
      await page.getByRole("button", { name: "Home", exact: true }).click();
      await page.locator(".today").waitFor();
    } finally {
      await close();
    }
  });

  it("speaks Indonesian when the page does", async () => {
    const { page, close } = await openViewer(START.replace("lang=en", "lang=id"));
    try {
      expect(await page.getByRole("button", { name: "Beranda", exact: true }).count()).toBe(1);
      expect(await page.getByTestId("viewer-version-badge").textContent()).toBe("Versi 1");
      expect(await page.getByRole("toolbar", { name: "Mode baca tenang" }).count()).toBe(1);
      expect(await page.locator(".zlt-pgchip").textContent()).toBe("Halaman 1 dari 2");
      expect(await page.getByTestId("paper-original-display").textContent()).toBe("Belum ada tempat untuk kertasnya");
      await page.getByRole("button", { name: "Putar 90°" }).click();
      await page.getByTestId("save-new-version-btn").click();
      expect(await page.getByTestId("version-saved-banner").textContent()).toBe("Disimpan sebagai versi 2. File asli tetap utuh");
    } finally {
      await close();
    }
  });

  it("a paper that cannot be drawn shows blank pages of the same sizes", async () => {
    const { page, problems, close } = await preview.open(START, (page) =>
      page.route("**/papers/doc-006.pdf", (route) => route.fulfill({ status: 500, body: "broken" })),
    );
    try {
      await page.locator(".today .later").click();
      const blank = sheet(page).locator(".nopage");
      await blank.waitFor();
      expect(await size(blank)).toEqual([452, 640]);
      const thumb = page.getByRole("button", { name: "Page 2", exact: true }).locator(".nopage");
      await thumb.waitFor();
      expect(await size(thumb)).toEqual([76, 107]);
      await page.getByRole("button", { name: "Fit width" }).click();
      await expect.poll(() => size(sheet(page).locator(".nopage"))).toEqual([580, 820]);
      // Only the failed request itself is reported.
      expect(problems.every((problem) => problem.includes("500"))).toBe(true);
    } finally {
      await close();
    }
  });
});

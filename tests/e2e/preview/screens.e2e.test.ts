// The screens as a new user meets them at the window's usual and smallest sizes: pictures that
// show again, a toast that leaves open panels usable, honest backup answers, one button style,
// a folder header on one row clear of the preview, the home bar's tools clear of it too, and the
// preview's facts.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { docRow, FINANCE, openFolderTile, openHome, openRowMenu, rowMenu, toast } from "./folder_screens";
import { usePreview } from "./preview_page";

const preview = usePreview();

const SIZES = [
  { width: 1280, height: 800 },
  { width: 1180, height: 680 },
] as const;

/** The element a click at the centre of `button` would reach, by its text. */
async function hitAtCentre(page: Page, button: Locator): Promise<{ own: boolean; text: string }> {
  const box = (await button.boundingBox())!;
  const handle = await button.elementHandle();
  return page.evaluate(
    ([x, y, own]) => {
      const hit = document.elementFromPoint(x, y);
      return { own: Boolean(hit && own && (own === hit || own.contains(hit))), text: hit?.textContent?.trim() ?? "" };
    },
    [box.x + box.width / 2, box.y + box.height / 2, handle] as const,
  );
}

describe("the toast beside an open preview", () => {
  it.each(SIZES)("leaves the home preview's Open, Share and Sign reachable at %o", async (size) => {
    const { page, close } = await openHome(preview);
    try {
      await page.setViewportSize(size);
      await page.locator(".files .grid .doc").first().click();
      const pane = page.locator(".preview.open");
      await pane.getByRole("button", { name: "Share" }).click();
      await toast(page).waitFor();
      for (const name of ["Open", "Share", "Sign"]) {
        expect(await hitAtCentre(page, pane.getByRole("button", { name, exact: true })), name).toEqual({ own: true, text: name });
      }
      // The toast stays whole inside the window.
      const note = (await toast(page).boundingBox())!;
      expect(note.x).toBeGreaterThanOrEqual(0);
      expect(note.x + note.width).toBeLessThanOrEqual((await pane.boundingBox())!.x);
    } finally {
      await close();
    }
  });

  it("moves aside when a folder preview opens while it shows, and back when it closes", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await page.getByRole("button", { name: "Export" }).click();
      await toast(page).waitFor();
      const alone = (await toast(page).boundingBox())!;
      await docRow(page, "Faktur Pajak Masukan").click();
      const pane = page.getByRole("complementary", { name: "Selected paper" });
      await pane.waitFor();
      for (const name of ["Open", "Sign"]) {
        expect(await hitAtCentre(page, pane.getByRole("button", { name, exact: true })), name).toEqual({ own: true, text: name });
      }
      await pane.getByRole("button", { name: "Close preview" }).click();
      await pane.waitFor({ state: "detached" });
      await expect.poll(async () => (await toast(page).boundingBox())!.x).toBe(alone.x);
    } finally {
      await close();
    }
  });
});

describe("backup from the Settings place", () => {
  const CLAIMS = ["Encrypted backup saved to computer.", "Plain ZIP archive exported to computer.", "Local backup verified and restored."];

  it.each([
    ["Download backup", "Encrypted Backup (.zltbackup)"],
    ["Plain ZIP export", "Plain ZIP Export (.zip)"],
  ])("%s opens the backup dialog on its tab, which says that nothing was written", async (button, tab) => {
    const { page, close } = await openHome(preview);
    try {
      await page.getByRole("button", { name: /^Zeltor menu/ }).click();
      await page.getByRole("menuitem", { name: "Settings" }).click();
      await page.getByRole("button", { name: button }).click();
      const dialog = page.getByRole("dialog", { name: "Backup & Restore" });
      expect(await dialog.getByRole("tab", { selected: true }).textContent()).toBe(tab);
      if (button === "Download backup") {
        await dialog.getByLabel("Backup passphrase or Recovery Key").fill("a long passphrase");
        await dialog.getByRole("button", { name: "Export .zltbackup" }).click();
        await dialog.getByText("Backup files cannot be written in this version: no backup was saved.").waitFor();
      } else {
        await dialog.getByRole("button", { name: "Export Plain ZIP (.zip)" }).click();
        await dialog.getByText("ZIP archives cannot be written in this version: nothing was exported.").waitFor();
      }
      await dialog.getByRole("button", { name: "Cancel" }).click();
      const text = await page.locator("body").textContent();
      for (const claim of CLAIMS) expect(text).not.toContain(claim);
    } finally {
      await close();
    }
  });
});

describe("the folder of a paper in no folder", () => {
  it("reads Home in the home preview as in the folder preview", async () => {
    const { page, close } = await openHome(preview);
    try {
      const title = "Lepas";
      await page.locator("button.upload").click();
      const upload = page.getByRole("dialog", { name: "Upload file" });
      const pdf = Buffer.from("%PDF-1.4\n1 0 obj << /Type /Pages >>\n2 0 obj << /Type /Page >>\n%%EOF", "latin1");
      await page.getByTestId("upload-file-input").setInputFiles({ name: `${title}.pdf`, mimeType: "application/pdf", buffer: pdf });
      await upload.getByRole("button", { name: "Save" }).click();
      await upload.waitFor({ state: "detached" });

      const folderOf = (pane: Locator) => pane.locator("dd").nth(1).textContent();
      await page.locator(".files .grid .doc", { hasText: title }).click();
      expect(await folderOf(page.locator(".preview.open"))).toBe("Home");
      await page.locator(".preview.open").getByRole("button", { name: "Close preview" }).click();

      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      await page
        .getByRole("region", { name: "Smart Views" })
        .getByRole("button", { name: /Recent/ })
        .click();
      await docRow(page, title).click();
      expect(await folderOf(page.locator(".folderpreview"))).toBe("Home");
    } finally {
      await close();
    }
  });
});

/** What makes a button look like the kit's: its box and its paint. */
function buttonLook(button: Locator) {
  return button.evaluate((element) => {
    const style = getComputedStyle(element);
    return {
      tall: element.getBoundingClientRect().height >= 36,
      minHeight: style.minHeight,
      borderStyle: style.borderTopStyle,
      radius: style.borderTopLeftRadius,
      font: `${style.fontSize} ${style.fontWeight}`,
    };
  });
}

describe("buttons of the shell's bars", () => {
  it("the Settings bar's Backup & Restore and the live trash list's buttons are the kit's secondary buttons", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await openRowMenu(page, "Faktur Pajak Masukan");
      await rowMenu(page).getByRole("menuitem", { name: "Move to Trash" }).click();
      await toast(page).waitFor();
      await page.getByRole("button", { name: /^Zeltor menu/ }).click();
      await page.getByRole("menuitem", { name: "Trash" }).click();
      const live = page.locator(".livetrash");
      const kit = await buttonLook(page.locator(".pk-secondary").first());
      expect(kit.tall).toBe(true);
      expect(await buttonLook(live.getByRole("button", { name: "Restore" }))).toEqual(kit);
      const purge = await buttonLook(live.getByRole("button", { name: "Delete permanently" }));
      expect({ ...purge, font: kit.font }).toEqual(kit);

      await page.getByRole("button", { name: /^Zeltor menu/ }).click();
      await page.getByRole("menuitem", { name: "Settings" }).click();
      const bar = page.getByTestId("settings-backup-restore-bar").getByRole("button", { name: "Backup & Restore" });
      expect(await buttonLook(bar)).toEqual(await buttonLook(page.getByRole("button", { name: "Download backup" })));
    } finally {
      await close();
    }
  });
});

describe("the folder screen's header beside the tree and the preview", () => {
  /** The header's controls and the preview's box, as the page lays them out. */
  const layout = (page: Page) =>
    page.evaluate(() => {
      const box = (element: Element) => {
        const r = element.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      };
      const head = document.querySelector(".fbhead")!;
      const controls = [...head.querySelectorAll(".tool, .viewswitch")].map((element) => ({
        name: element.getAttribute("aria-label") ?? element.textContent.trim(),
        ...box(element),
      }));
      const pane = document.querySelector(".folderpreview");
      const scroll = document.querySelector(".folderfiles .scroll")!;
      const firstTile = document.querySelector(".docgrid .doc")!;
      return { controls, pane: pane ? box(pane) : null, scroll: box(scroll), tile: box(firstTile) };
    });

  it.each(SIZES)("keeps the tools on one row, clear of an open preview, and the rings inside the list at %o", async (size) => {
    const { page, close } = await openHome(preview);
    try {
      await page.setViewportSize(size);
      await openFolderTile(page, FINANCE);
      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      await page.locator(".foldertree").waitFor();
      for (const previewing of [false, true]) {
        if (previewing) {
          await docRow(page, "Faktur Pajak Masukan").click();
          await page.locator(".folderpreview").waitFor();
        }
        const { controls, pane, scroll, tile } = await layout(page);
        expect(controls.map((c) => c.name)).toEqual(["Show Folder Tree", "New folder", "Export", "View"]);
        const rows = new Set(controls.map((c) => Math.round((c.top + c.bottom) / 2)));
        expect(rows.size, JSON.stringify(controls)).toBe(1);
        for (const c of controls) expect(c.right, c.name).toBeLessThanOrEqual(pane ? pane.left : size.width);
        // The 2 px ring of a first-column tile lies inside the scrolling list.
        expect(tile.left - 2).toBeGreaterThanOrEqual(scroll.left);
      }
    } finally {
      await close();
    }
  });
});

describe("the home bar beside the preview", () => {
  // Indonesian has the longest labels; English the usual ones.
  it.each([
    ["en", SIZES[0]],
    ["en", SIZES[1]],
    ["id", SIZES[1]],
  ] as const)("leaves every tool reachable while the preview is open (%s at %o)", async (lang, size) => {
    const { page, close } = await openHome(preview, `/index.html?at=2026-11-30T02:26:00.000Z&tz=420&lang=${lang}`);
    try {
      await page.setViewportSize(size);
      const tools = [
        page.locator(".files .bar .tool").nth(0),
        page.locator(".files .bar .tool").nth(1),
        ...(await page.locator(".files .bar .seg button").all()),
      ];
      const names = await Promise.all(tools.map((tool) => tool.evaluate((e) => e.getAttribute("aria-label") ?? e.textContent.trim())));
      const before = await Promise.all(tools.map((tool) => tool.boundingBox()));
      await page.locator(".files .grid .doc").first().click();
      await page.locator(".preview.open").waitFor();
      for (const [index, tool] of tools.entries()) {
        const hit = await hitAtCentre(page, tool);
        expect(hit.own, `${names[index]} reached ${hit.text}`).toBe(true);
        // The tools keep their size when they move.
        const box = (await tool.boundingBox())!;
        expect([box.width, box.height], names[index]).toEqual([before[index]!.width, before[index]!.height]);
      }
      // Each lies whole beside the preview, in their reading order; they wrap between tools
      // only where a row of their own is narrower than they are.
      const pane = (await page.locator(".preview.open").boundingBox())!;
      const boxes = await Promise.all(tools.map(async (tool) => (await tool.boundingBox())!));
      for (const [index, box] of boxes.entries()) expect(box.x + box.width, names[index]).toBeLessThanOrEqual(pane.x);
      const order = boxes.map((box, index) => ({ index, y: Math.round(box.y + box.height / 2), x: box.x }));
      order.sort((a, b) => (Math.abs(a.y - b.y) > 4 ? a.y - b.y : a.x - b.x));
      expect(
        order.map((o) => o.index),
        JSON.stringify(boxes),
      ).toEqual([0, 1, 2, 3]);
      // The tabs keep their place on the bar's line.
      const bar = (await page.locator(".files .bar").boundingBox())!;
      const tab = (await page.getByRole("tab", { selected: true }).boundingBox())!;
      expect(Math.round(bar.y + bar.height - (tab.y + tab.height))).toBeLessThanOrEqual(1);
      // Closing the preview gives the bar its one row back.
      await page.locator(".preview.open .x").click();
      await page.locator(".preview.open").waitFor({ state: "detached" });
      expect(await Promise.all(tools.map((tool) => tool.boundingBox()))).toEqual(before);
    } finally {
      await close();
    }
  });
});

describe("the signing screen's tools", () => {
  it.each([
    ["en", 1280, 800],
    ["id", 1280, 800],
    ["id", 1180, 680],
  ] as const)("keep each label on one line inside its button (%s at %i x %i)", async (lang, width, height) => {
    const { page, close } = await preview.open(`/index.html?at=2026-11-30T02:26:00.000Z&tz=420&lang=${lang}`);
    try {
      await page.setViewportSize({ width, height });
      await page.locator(".today .sign").click();
      await page.locator(".zlt-tools-grid").waitFor();
      const tools = await page.locator(".zlt-tool-btn").evaluateAll((buttons) =>
        buttons.map((button) => {
          const label = button.querySelector("span")!;
          const lineHeight = parseFloat(getComputedStyle(label).lineHeight) || 18;
          return {
            text: label.textContent,
            lines: Math.round(label.getBoundingClientRect().height / lineHeight),
            overflow: button.scrollWidth - button.clientWidth,
            outside: label.getBoundingClientRect().right - button.getBoundingClientRect().right,
          };
        }),
      );
      expect(tools).toHaveLength(4);
      const grid = await page.locator(".zlt-tools-grid").evaluate((element) => element.scrollWidth - element.clientWidth);
      expect(grid).toBeLessThanOrEqual(0);
      for (const tool of tools) {
        expect(tool.lines, tool.text).toBe(1);
        expect(tool.overflow, tool.text).toBeLessThanOrEqual(0);
        expect(tool.outside, tool.text).toBeLessThanOrEqual(0);
      }
    } finally {
      await close();
    }
  });
});

describe("page pictures put back into the page", () => {
  // WebKitGTK shows a drawn canvas blank after it is moved, as React moves a keyed tile when a
  // list is re-sorted, until something is drawn on it again; Chromium keeps showing it, so here
  // the page's draw calls on a moved canvas are watched.
  it("draws again on a drawn picture moved within the grid, and leaves the others alone", async () => {
    const { page, close } = await preview.open(undefined, (p) =>
      p.addInitScript(() => {
        const touched = new WeakSet<HTMLCanvasElement>();
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (this: CanvasRenderingContext2D, ...args: unknown[]) {
          touched.add(this.canvas);
          return (put as (...a: unknown[]) => void).apply(this, args);
        };
        (window as unknown as { touched: WeakSet<HTMLCanvasElement> }).touched = touched;
      }),
    );
    try {
      await page.waitForFunction(() => {
        const first = [...document.querySelectorAll<HTMLCanvasElement>(".files .grid .doc canvas")].slice(0, 4);
        return first.length === 4 && first.every((c) => c.dataset.drawn === "1");
      });
      const touched = await page.evaluate(async () => {
        const { touched } = window as unknown as { touched: WeakSet<HTMLCanvasElement> };
        const tiles = [...document.querySelectorAll(".files .grid .doc")];
        const canvasOf = (tile: Element) => tile.querySelector("canvas")!;
        const before = tiles.slice(0, 4).map((tile) => touched.has(canvasOf(tile)));
        // What React does to a keyed tile that a new order puts earlier.
        tiles[0].parentElement!.insertBefore(tiles[2], tiles[0]);
        await new Promise((resolve) => setTimeout(resolve, 50));
        return { before, moved: touched.has(canvasOf(tiles[2])), stayed: touched.has(canvasOf(tiles[1])) };
      });
      expect(touched).toEqual({ before: [false, false, false, false], moved: true, stayed: false });
    } finally {
      await close();
    }
  });
});

describe("the signing screen at the window's smallest size", () => {
  it("the signing screen leaves Reset and Apply whole inside a 1180 x 680 window", async () => {
    const { page, close } = await preview.open();
    try {
      await page.setViewportSize({ width: 1180, height: 680 });
      await page.locator(".today .sign").click();
      await page.getByTestId("desktop-signing-screen").waitFor();
      for (const name of ["Reset", "Apply"]) {
        const button = page.getByRole("button", { name, exact: true });
        const box = (await button.boundingBox())!;
        expect(box.y + box.height, name).toBeLessThanOrEqual(680);
        expect(await hitAtCentre(page, button), name).toEqual({ own: true, text: name });
      }
      const { height } = await page.evaluate(() => ({ height: document.scrollingElement!.scrollHeight }));
      expect(height).toBeLessThanOrEqual(680);
    } finally {
      await close();
    }
  });
});

describe("the sign-here label", () => {
  it.each([
    ["en", "Sign here"],
    ["id", "Tanda tangan di sini"],
  ])("stays on its sheet on Today and in the Shared place (%s)", async (lang, text) => {
    const { page, close } = await preview.open(`/index.html?at=2026-11-30T02:26:00.000Z&tz=420&lang=${lang}`);
    try {
      const inside = (sheet: string, label: string) =>
        page.locator(label).evaluate((element, sheetSelector) => {
          const sheetBox = element.closest(sheetSelector)!.getBoundingClientRect();
          const box = element.getBoundingClientRect();
          return { text: element.textContent, left: box.left >= sheetBox.left, right: box.right <= sheetBox.right + 0.5 };
        }, sheet);
      await page.locator(".sheetpage .here span").waitFor();
      expect(await inside(".sheetpage", ".sheetpage .here span")).toEqual({ text, left: true, right: true });
      await page.locator("header.top nav button").nth(1).click();
      await page.getByTestId("sign-here").first().waitFor();
      expect(await inside(".sh-sheet", '[data-testid="sign-here"] span')).toEqual({ text, left: true, right: true });
    } finally {
      await close();
    }
  });
});

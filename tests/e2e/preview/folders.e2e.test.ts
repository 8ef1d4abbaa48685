// The folder tree and the folder browser in real Chromium over the demonstration data: the path,
// badges and summary, sub-folders, selection by click, range and long press, the row menu by
// mouse and keyboard, the batch bar, the smart views, the list view and the preview.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import {
  browserOf,
  createFolder,
  crumbText,
  docRow,
  FINANCE,
  mainNav,
  openFolderTile,
  openHome,
  openRowMenu,
  rowMenu,
  shownTitles,
  toast,
} from "./folder_screens";
import { usePreview } from "./preview_page";

const preview = usePreview();

const selectedTitles = (page: Page) => page.locator('.folderbrowser [data-selected="true"] .dt').allTextContents();
const batchBar = (page: Page) => page.getByRole("toolbar");
const tree = (page: Page) => page.getByRole("tree", { name: "Folders" });
const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");

async function menuBox(page: Page) {
  return rowMenu(page).evaluate((menu) => {
    const box = menu.getBoundingClientRect();
    return { x: box.left, y: box.top };
  });
}

describe("a folder", () => {
  it("shows its path, type, place and summary, lists only its own papers and counts its sub-folders' in the tiles", async () => {
    const { page, problems, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      expect(await crumbText(page)).toBe(`Home / ${FINANCE}`);
      const header = page.locator(".fbhead");
      expect(await header.locator(".badge").allTextContents()).toEqual(["Ring Binder", "Rak B"]);
      expect(await header.locator(".summary").textContent()).toBe("0 folders, 148 files");

      // A top-level folder of its own, with two sub-folders and one paper moved in.
      await mainNav(page).getByRole("button", { name: "Home" }).click();
      await createFolder(page, "Arsip 2027");
      await openFolderTile(page, "Arsip 2027");
      expect(await page.locator(".emptyfolder").textContent()).toBe("No files or subfolders in this folder yet.");
      await createFolder(page, "Pajak", ["", "Rak 9"]);
      await createFolder(page, "Kontrak");
      expect(await page.locator(".dirs .dir .dn").allTextContents()).toEqual(["Pajak", "Kontrak"]);
      expect(await page.locator(".dirs .dir", { hasText: "Pajak" }).locator(".dl").textContent()).toBe("Ring Binder, Rak 9");

      await page.locator(".dirs .dir", { hasText: "Pajak" }).click();
      await browserOf(page, "Pajak").waitFor();
      expect(await crumbText(page)).toBe("Home / Arsip 2027 / Pajak");
      expect(await page.locator(".fbhead .badge").allTextContents()).toEqual(["Ring Binder", "Rak 9"]);

      await mainNav(page).getByRole("button", { name: "Home" }).click();
      await openFolderTile(page, FINANCE);
      await openRowMenu(page, "Neraca Saldo 30 Sep");
      await rowMenu(page).getByRole("menuitem", { name: "Move to folder" }).click();
      const move = page.getByRole("dialog", { name: "Move to folder" });
      await move.getByRole("combobox", { name: "Destination folder" }).selectOption({ label: "Pajak" });
      await move.getByRole("button", { name: "Save" }).click();
      await move.waitFor({ state: "detached" });
      await expect.poll(() => docRow(page, "Neraca Saldo 30 Sep").count()).toBe(0);
      expect(await page.locator(".fbhead .summary").textContent()).toBe("0 folders, 147 files");

      // Going up the path: the folder lists no paper of its sub-folder, its tile counts it.
      await crumbs(page).getByRole("button", { name: "Home" }).click();
      await openFolderTile(page, "Arsip 2027");
      await page.locator(".dirs .dir", { hasText: "Pajak" }).click();
      await docRow(page, "Neraca Saldo 30 Sep").waitFor();
      await crumbs(page).getByRole("button", { name: "Arsip 2027" }).click();
      await browserOf(page, "Arsip 2027").waitFor();
      await expect.poll(() => page.locator(".dirs .dir", { hasText: "Pajak" }).locator(".c").textContent()).toBe("1");
      expect(await page.locator(".fbhead .summary").textContent()).toBe("2 folders, 0 files");
      expect(await shownTitles(page)).toEqual([]);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

const crumbs = (page: Page) => page.getByRole("navigation", { name: "Folder path" });

describe("selecting papers", () => {
  it("Shift+click without an anchor selects from the first row; Ctrl+Shift+click adds a range; Clear empties it", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      const titles = (await shownTitles(page)).slice(0, 8);
      await docRow(page, titles[2]).click({ modifiers: ["Shift"] });
      expect(await selectedTitles(page)).toEqual(titles.slice(0, 3));
      expect(await batchBar(page).locator("strong").textContent()).toBe("3 selected");

      await docRow(page, titles[5]).click({ modifiers: ["Control"] });
      await docRow(page, titles[7]).click({ modifiers: ["Control", "Shift"] });
      expect(await selectedTitles(page)).toEqual([...titles.slice(0, 3), ...titles.slice(5, 8)]);

      await batchBar(page).getByRole("button", { name: "Clear" }).click();
      await batchBar(page).waitFor({ state: "detached" });
      expect(await selectedTitles(page)).toEqual([]);
    } finally {
      await close();
    }
  });

  it("a long press opens the menu and swallows the click after it; a shorter press previews the paper", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      const row = docRow(page, "Faktur Pajak Masukan");
      const box = (await row.boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + 60);
      await page.mouse.down();
      await page.waitForTimeout(650);
      await rowMenu(page).waitFor();
      await page.mouse.up();
      await page.waitForTimeout(100);
      expect(await page.locator(".folderpreview").count()).toBe(0);
      const at = await menuBox(page);
      expect(at).toEqual({ x: Math.round(box.x + box.width / 2), y: Math.round(box.y + 60) });

      await page.keyboard.press("Escape");
      await rowMenu(page).waitFor({ state: "detached" });
      await page.mouse.down();
      await page.waitForTimeout(350);
      await page.mouse.up();
      await page.locator(".folderpreview").waitFor();
      expect(await rowMenu(page).count()).toBe(0);
      expect(await page.locator(".folderpreview h2").textContent()).toBe("Faktur Pajak Masukan");
    } finally {
      await close();
    }
  });
});

describe("the row menu", () => {
  it("acts on the whole selection from a selected row and on the row alone from another", async () => {
    const { page, close } = await openHome(preview);
    try {
      const favourites = async () => Number(await page.locator(".files .tab").nth(1).locator(".n").textContent());
      const before = await favourites();
      await openFolderTile(page, FINANCE);
      const picked = ["Faktur Pajak Masukan", "Buku Penjualan Oktober", "Neraca Saldo 30 Sep"];
      for (const title of picked) await docRow(page, title).click({ modifiers: ["Control"] });

      await openRowMenu(page, picked[1]);
      expect(await rowMenu(page).locator(".mh").textContent()).toBe("3 selected");
      await rowMenu(page).getByRole("menuitem", { name: "Favourite" }).click();
      await rowMenu(page).waitFor({ state: "detached" });
      expect(await focusedText(page)).toContain(picked[1]);

      await openRowMenu(page, "Daftar Penyusutan 2026");
      expect(await rowMenu(page).locator(".mh").count()).toBe(0);
      await rowMenu(page).getByRole("menuitem", { name: "Favourite" }).click();

      await mainNav(page).getByRole("button", { name: "Home" }).click();
      await expect.poll(favourites).toBe(before + 4);
    } finally {
      await close();
    }
  });

  it("sits inside the window near its corner and at its margin", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      const at = async (x: number, y: number) => {
        await docRow(page, "Faktur Pajak Masukan").evaluate(
          (row, [clientX, clientY]) =>
            row.dispatchEvent(new MouseEvent("contextmenu", { clientX, clientY, button: 2, bubbles: true, cancelable: true })),
          [x, y],
        );
        await rowMenu(page).waitFor();
        const box = await menuBox(page);
        await page.keyboard.press("Escape");
        await rowMenu(page).waitFor({ state: "detached" });
        return box;
      };
      expect(await at(1250, 780)).toEqual({ x: 1044, y: 510 });
      expect(await at(5, 5)).toEqual({ x: 12, y: 12 });
    } finally {
      await close();
    }
  });

  it("opens from the keyboard, wraps its focus, closes on Escape without closing the preview, and on a press outside", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      const row = docRow(page, "Faktur Pajak Masukan");
      await row.click();
      await page.locator(".folderpreview").waitFor();
      await row.focus();
      await page.keyboard.press("Shift+F10");
      await rowMenu(page).waitFor();
      const box = (await row.boundingBox())!;
      expect(await menuBox(page)).toEqual({ x: Math.round(box.x + 24), y: Math.round(box.y + box.height + 4) });
      expect(await focusedText(page)).toBe("Open");
      await page.keyboard.press("ArrowUp");
      expect(await focusedText(page)).toBe("Move to Trash");
      await page.keyboard.press("ArrowDown");
      expect(await focusedText(page)).toBe("Open");
      await page.keyboard.press("End");
      await page.keyboard.press("ArrowUp");
      expect(await focusedText(page)).toBe("Select several");

      await page.keyboard.press("Escape");
      await rowMenu(page).waitFor({ state: "detached" });
      expect(await page.locator(".folderpreview").count()).toBe(1);
      expect(await row.evaluate((element) => element === document.activeElement)).toBe(true);

      await page.keyboard.press("ContextMenu");
      await rowMenu(page).waitFor();
      // A press on the header's summary, which does nothing itself.
      const summary = (await page.locator(".fbhead .summary").boundingBox())!;
      await page.mouse.click(summary.x + summary.width / 2, summary.y + summary.height / 2);
      await rowMenu(page).waitFor({ state: "detached" });

      await page.keyboard.press("Escape");
      await page.locator(".folderpreview").waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });

  it("Select several turns on the mode in which a plain click adds to the selection; Trash in the batch bar empties it", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await openRowMenu(page, "Faktur Pajak Masukan");
      await rowMenu(page).getByRole("menuitem", { name: "Select several" }).click();
      const several = batchBar(page).getByRole("button", { name: "Select several" });
      expect(await several.getAttribute("aria-pressed")).toBe("true");
      await docRow(page, "Buku Penjualan Oktober").click();
      expect(await selectedTitles(page)).toEqual(["Faktur Pajak Masukan", "Buku Penjualan Oktober"]);
      expect(await page.locator(".folderpreview").count()).toBe(0);

      await batchBar(page).getByRole("button", { name: "Trash", exact: true }).click();
      await expect.poll(() => toast(page).locator(".msg").textContent()).toBe('Moved "2 files" to Trash.');
      await expect.poll(() => docRow(page, "Faktur Pajak Masukan").count()).toBe(0);
      // The mode stays on with nothing selected: the actions wait, disabled.
      expect(await batchBar(page).locator("strong").textContent()).toBe("0 selected");
      expect(await batchBar(page).getByRole("button", { name: "Move" }).isDisabled()).toBe(true);
    } finally {
      await close();
    }
  });
});

describe("the folder tree", () => {
  it("opens on home, moves by keys (Left on a top folder goes to Home), and Enter opens the folder", async () => {
    const { page, close } = await openHome(preview);
    try {
      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      const rail = tree(page);
      await rail.waitFor();
      const items = rail.getByRole("treeitem");
      expect(await items.evaluateAll((all) => all.map((item) => item.getAttribute("data-folder-id") === "__root__"))).toEqual([
        true,
        false,
        false,
        false,
        false,
        false,
      ]);
      expect(await rail.getByRole("treeitem", { selected: true }).getAttribute("data-folder-id")).toBe("__root__");

      await rail.getByRole("treeitem", { selected: true }).focus();
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowDown");
      expect(await focusedText(page)).toContain(FINANCE);
      await page.keyboard.press("ArrowLeft");
      expect(await focusedText(page)).toBe("Home");
      await page.keyboard.press("End");
      expect(await focusedText(page)).toContain("General Affair");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("Enter");
      await browserOf(page, "Sales & Marketing").waitFor();
    } finally {
      await close();
    }
  });

  it("expands a folder with sub-folders, and its chevron only toggles", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await createFolder(page, "Pajak 2025");
      await page.locator(".dirs .dir", { hasText: "Pajak 2025" }).click();
      await createFolder(page, "Masa");
      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      const finance = tree(page).getByRole("treeitem", { name: FINANCE });
      expect(await finance.getAttribute("data-has-children")).toBe("true");
      expect(await finance.getAttribute("aria-expanded")).toBe("true");
      const inner = tree(page).getByRole("treeitem", { name: /Pajak 2025/ });
      expect(await inner.getAttribute("aria-selected")).toBe("true");
      expect(await inner.getAttribute("aria-level")).toBe("3");

      expect(await inner.getAttribute("aria-expanded")).toBe("false");
      await inner.locator(".chev").click();
      expect(await inner.getAttribute("aria-expanded")).toBe("true");
      expect(await tree(page).getByRole("treeitem", { name: /Masa/ }).count()).toBe(1);
      await inner.focus();
      await page.keyboard.press("ArrowLeft");
      expect(await inner.getAttribute("aria-expanded")).toBe("false");
      expect(await tree(page).getByRole("treeitem", { name: /Masa/ }).count()).toBe(0);
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowRight");
      expect(await focusedText(page)).toBe("Masa0");
      await browserOf(page, "Pajak 2025").waitFor();

      await page.getByRole("button", { name: "Hide Folder Tree" }).click();
      await tree(page).waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });
});

describe("the smart views", () => {
  it("without tags show no tag count or groups; by location groups the first level; Recent lists every paper", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      const smart = page.getByRole("region", { name: "Smart Views" });
      const byTag = smart.getByRole("button", { name: "By Tag" });
      expect((await byTag.textContent())?.trim()).toBe("By Tag");
      await byTag.click();
      await expect.poll(() => crumbText(page)).toBe("Home / By Tag");
      expect(await smart.locator(".svg").count()).toBe(0);
      expect(await page.locator(".emptyfolder").textContent()).toBe("No files match this smart view yet.");
      expect(await crumbText(page)).toBe("Home / By Tag");

      await smart.getByRole("button", { name: /By Location/ }).click();
      const names = await smart.locator(".svg .gn").allTextContents();
      expect(new Set(names).size).toBe(names.length);
      expect(names).toEqual(expect.arrayContaining(["Lemari A", "Rak B", "Lemari C"]));
      for (const count of await smart.locator(".svg .gc").allTextContents()) expect(count).toMatch(/^\(\d+\)$/);
      await smart.getByRole("button", { name: /^Rak B/ }).click();
      expect(await crumbText(page)).toBe("Home / By Location (Rak B)");
      const places = await page.locator(".docgrid .pl").allTextContents();
      expect(places.length).toBeGreaterThan(0);
      for (const place of places) expect(place.startsWith("Rak B")).toBe(true);

      await smart.getByRole("button", { name: /Recent/ }).click();
      await expect.poll(() => crumbText(page)).toBe("Home / Recent");
      const count = Number(
        await smart
          .getByRole("button", { name: /Recent/ })
          .locator(".gc")
          .textContent(),
      );
      // The list puts in the page only the papers near the view: its end is the last of them.
      await expect
        .poll(() =>
          page.locator(".folderbrowser .scroll").evaluate(async (scroller) => {
            scroller.scrollTop = scroller.scrollHeight;
            await new Promise((resolve) => setTimeout(resolve, 100));
            scroller.scrollTop = scroller.scrollHeight;
            await new Promise((resolve) => setTimeout(resolve, 100));
            const indices = [...scroller.querySelectorAll<HTMLElement>(".docgrid .doc")].map((doc) => Number(doc.dataset.index));
            return indices.length ? Math.max(...indices) + 1 : 0;
          }),
        )
        .toBe(count);
      expect(await tree(page).locator('[tabindex="0"]').count()).toBe(0);

      await crumbs(page).getByRole("button", { name: "Home" }).click();
      await page.locator(".files .tab").first().waitFor();
    } finally {
      await close();
    }
  });
});

describe("the list view and the preview", () => {
  it("lists name, place and folder; the preview tells where the paper lies and opens it", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await page.getByRole("button", { name: "List view" }).click();
      const row = page.locator(".doclist .lrow", { hasText: "Rencana Stock Opname" });
      expect(await row.locator(".pl").textContent()).toBe("No place for the paper yet");
      expect(await row.locator(".pl").getAttribute("class")).toBe("pl none");
      expect(await row.locator(".fd").textContent()).toBe(FINANCE);

      await row.click();
      const pane = page.getByRole("complementary", { name: "Selected paper" });
      await pane.waitFor();
      const terms = await pane.locator("dd").allTextContents();
      expect(terms.slice(0, 2)).toEqual(["No place for the paper yet", FINANCE]);
      expect(Number(terms[2])).toBeGreaterThan(0);
      await row.click();
      await pane.waitFor({ state: "detached" });

      await docRow(page, "Faktur Pajak Masukan").click();
      await pane.getByRole("button", { name: "Open" }).click();
      await page.locator(".app > .top").waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });

  it("Export with no selection hands over the folder export and says so", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      await page.getByRole("button", { name: "Export" }).click();
      await expect.poll(() => toast(page).locator(".msg").textContent()).toBe("Ready to share: Zeltor_Folder_Export.zip");
    } finally {
      await close();
    }
  });
});

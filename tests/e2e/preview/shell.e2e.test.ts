// The shell of the browser preview in real Chromium: the search box, trashing with Undo and the
// trash list of this window, and favourites, all over the demonstration data in memory.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { usePreview, type OpenedPage } from "./preview_page";

const FINANCE = "Finance & Accounting";
const preview = usePreview();

async function open(): Promise<OpenedPage> {
  const opened = await preview.open();
  await opened.page.locator(".files .grid .doc").first().waitFor();
  return opened;
}

const search = (page: Page) => page.getByRole("searchbox", { name: "Search file or folder" });
const paperTitles = (page: Page) => page.locator(".files .grid .doc .dt").allTextContents();
const toast = (page: Page) => page.getByTestId("shell-toast");

async function favouritesCount(page: Page): Promise<number> {
  return Number(await page.locator(".files .tab").nth(1).locator(".n").textContent());
}

async function openFinance(page: Page): Promise<void> {
  await page.locator(".files .dir", { hasText: FINANCE }).click();
  await page.getByRole("region", { name: FINANCE }).waitFor();
}

function folderRow(page: Page, title: string) {
  return page.locator(".folderbrowser [data-file-id]").filter({ has: page.getByText(title, { exact: true }) });
}

const mainNav = (page: Page) => page.getByRole("navigation", { name: "Main" });
const batchButton = (page: Page, name: string) => page.getByRole("toolbar").getByRole("button", { name, exact: true });

async function select(page: Page, titles: string[]): Promise<void> {
  for (const title of titles) await folderRow(page, title).click({ modifiers: ["Control"] });
}

async function waitForTitles(page: Page, check: (titles: string[]) => boolean): Promise<string[]> {
  let titles: string[] = [];
  await expect
    .poll(async () => {
      titles = await paperTitles(page);
      return check(titles);
    })
    .toBe(true);
  return titles;
}

describe("the search box", () => {
  it("finds papers by a word start, flattens a pasted line break, and blanks alone bring the papers back", async () => {
    const { page, problems, close } = await open();
    try {
      const before = await paperTitles(page);
      expect(await page.locator(".files .dir").count()).toBeGreaterThan(0);

      await search(page).fill("faktur");
      const found = await waitForTitles(page, (titles) => titles.length > 0 && titles.join() !== before.join());
      for (const title of found) expect(title).toContain("Faktur");
      expect(await page.locator(".files .dir").count()).toBe(0);

      await search(page).fill("");
      await search(page).evaluate((input: HTMLInputElement) => {
        const data = new DataTransfer();
        data.setData("text/plain", "Faktur\r\nPajak");
        input.focus();
        input.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      });
      await expect.poll(() => search(page).inputValue()).toBe("Faktur Pajak");

      await search(page).fill("   ");
      await waitForTitles(page, (titles) => titles.join() === before.join());
      expect(await page.locator(".files .dir").count()).toBeGreaterThan(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("a letter typed on a folder route goes home and searches there", async () => {
    const { page, close } = await open();
    try {
      await openFinance(page);
      expect(await page.locator(".files .tab").count()).toBe(0);
      await search(page).pressSequentially("stnk");
      await page.locator(".files .tab").first().waitFor();
      const found = await waitForTitles(page, (titles) => titles.length > 0 && titles.every((title) => title.includes("STNK")));
      expect(found).toEqual(["STNK B 1947 TKR"]);
    } finally {
      await close();
    }
  });
});

describe("trashing papers", () => {
  it("trashes one paper with Undo, which puts it back", async () => {
    const { page, problems, close } = await open();
    try {
      await openFinance(page);
      const title = "Neraca Saldo 30 Sep";
      await select(page, [title]);
      await batchButton(page, "Trash").click();
      await expect.poll(() => toast(page).locator(".msg").textContent()).toBe(`Moved "${title}" to Trash.`);
      await expect.poll(() => folderRow(page, title).count()).toBe(0);

      await toast(page).getByRole("button", { name: "Undo" }).click();
      await toast(page).waitFor({ state: "detached" });
      await folderRow(page, title).waitFor();
      expect(await folderRow(page, title).getAttribute("data-selected")).toBe("false");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("trashes three papers at once and the trash list restores one and deletes one for good", async () => {
    const { page, close } = await open();
    try {
      const titles = ["Buku Penjualan Oktober", "Neraca Saldo 30 Sep", "Daftar Penyusutan 2026"];
      await openFinance(page);
      await select(page, titles);
      await batchButton(page, "Trash").click();
      await expect.poll(() => toast(page).locator(".msg").textContent()).toBe('Moved "3 files" to Trash.');

      await page.locator("button.brand").click();
      await page.getByRole("menuitem", { name: "Trash" }).click();
      const trash = page.getByRole("region", { name: "Moved to Trash in this session (3)" });
      await trash.waitFor();
      const chips = trash.locator(".chip .t");
      expect(await chips.allTextContents()).toEqual([...titles].reverse());

      await trash.locator(".chip", { hasText: titles[0] }).getByRole("button", { name: "Restore" }).click();
      const left = page.getByRole("region", { name: "Moved to Trash in this session (2)" });
      await left.waitFor();
      await left.locator(".chip", { hasText: titles[1] }).getByRole("button", { name: "Delete permanently" }).click();
      const last = page.getByRole("region", { name: "Moved to Trash in this session (1)" });
      await last.waitFor();
      expect(await last.locator(".chip .t").allTextContents()).toEqual([titles[2]]);

      await mainNav(page).getByRole("button", { name: "Home" }).click();
      await openFinance(page);
      await folderRow(page, titles[0]).waitFor();
      expect(await folderRow(page, titles[1]).count()).toBe(0);
      expect(await folderRow(page, titles[2]).count()).toBe(0);
    } finally {
      await close();
    }
  });
});

describe("favourites", () => {
  it("setting favourites on two papers raises the Favourites count by two", async () => {
    const { page, close } = await open();
    try {
      const before = await favouritesCount(page);
      await openFinance(page);
      await select(page, ["Buku Penjualan Oktober", "Faktur Pajak Masukan"]);
      await batchButton(page, "Favourite").click();
      await mainNav(page).getByRole("button", { name: "Home" }).click();
      await expect.poll(() => favouritesCount(page)).toBe(before + 2);

      await mainNav(page).getByRole("button", { name: "Favourites" }).click();
      const titles = await waitForTitles(page, (shown) => shown.includes("Buku Penjualan Oktober"));
      expect(titles).toContain("Faktur Pajak Masukan");
    } finally {
      await close();
    }
  });
});

describe("Escape", () => {
  it("with a dialog open closes only the dialog; then it closes the preview and focuses the paper", async () => {
    const { page, close } = await open();
    try {
      const first = page.locator(".files .grid .doc").first();
      await first.click();
      await page.locator(".preview.open").waitFor();
      await page.locator("button.upload").click();
      await page.getByRole("dialog").waitFor();

      await page.keyboard.press("Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });
      expect(await page.locator(".preview.open").count()).toBe(1);

      await page.keyboard.press("Escape");
      await page.locator(".preview.open").waitFor({ state: "detached" });
      expect(await first.evaluate((button) => button === document.activeElement)).toBe(true);
    } finally {
      await close();
    }
  });
});

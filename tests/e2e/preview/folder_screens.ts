// Getting about the folder screens of the preview: opening folders, finding rows, the dialogs.
import type { Page } from "playwright-core";
import type { Preview, OpenedPage } from "./preview_page";

export const FINANCE = "Finance & Accounting";

export async function openHome(preview: Preview, path?: string): Promise<OpenedPage> {
  const opened = await preview.open(path);
  await opened.page.locator(".files .grid .doc").first().waitFor();
  return opened;
}

/** From the home route: the folder's tile. */
export async function openFolderTile(page: Page, name: string): Promise<void> {
  await page.locator(".files .dir", { hasText: name }).first().click();
  await browserOf(page, name).waitFor();
}

export const browserOf = (page: Page, label: string) => page.getByRole("region", { name: label, exact: true });
export const mainNav = (page: Page) => page.getByRole("navigation", { name: "Main" });
export const crumbs = (page: Page) => page.getByRole("navigation", { name: "Folder path" });
export const toast = (page: Page) => page.getByTestId("shell-toast");
export const rowMenu = (page: Page) => page.getByRole("menu", { name: "Row actions" });

export function docRow(page: Page, title: string) {
  return page.locator(".folderbrowser [data-file-id]").filter({ has: page.getByText(title, { exact: true }) });
}

export const shownTitles = (page: Page) => page.locator(".folderbrowser [data-file-id] .dt").allTextContents();

export async function crumbText(page: Page): Promise<string> {
  const parts = await crumbs(page).locator(".crumb, .sep").allTextContents();
  return parts.map((part) => part.trim()).join(" ");
}

/** Creates a folder through the New folder button of the screen shown. */
export async function createFolder(page: Page, name: string, levels: string[] = []): Promise<void> {
  await page.getByRole("button", { name: "New folder" }).first().click();
  const dialog = page.getByRole("dialog", { name: "New Folder" });
  await dialog.getByRole("textbox", { name: "Folder", exact: true }).fill(name);
  const labels = ["Cabinet or room", "Shelf or drawer", "Binder or box"];
  for (const [index, level] of levels.entries()) await dialog.getByRole("textbox", { name: labels[index] }).fill(level);
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "detached" });
}

/** Right click on a row; the menu opens at the pointer. */
export async function openRowMenu(page: Page, title: string): Promise<void> {
  await docRow(page, title).click({ button: "right" });
  await rowMenu(page).waitFor();
}

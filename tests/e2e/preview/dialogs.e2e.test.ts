// The new-folder, upload, move and place dialogs in real Chromium over the demonstration data:
// their checks and messages, their keys, and what saving them files, moves and places.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { docxOfBody, p } from "../../../front-end/convert/testing/docx_fixture";
import { crumbText, docRow, FINANCE, mainNav, openFolderTile, openHome, openRowMenu, rowMenu, toast } from "./folder_screens";
import { usePreview } from "./preview_page";

const preview = usePreview();

const newFolderDialog = (page: Page) => page.getByRole("dialog", { name: "New Folder" });
const uploadDialog = (page: Page) => page.getByRole("dialog", { name: "Upload file" });
const alertText = (page: Page) => page.getByRole("alert").textContent();
const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? "");

const pdfBytes = (pages: number) =>
  Buffer.from(`%PDF-1.4\n1 0 obj << /Type /Pages >>\n${"2 0 obj << /Type /Page >>\n".repeat(pages)}%%EOF`, "latin1");

async function chooseFile(page: Page, name: string, mimeType: string, buffer: Buffer): Promise<void> {
  await page.getByTestId("upload-file-input").setInputFiles({ name, mimeType, buffer });
}

async function openUpload(page: Page) {
  await page.locator("button.upload").click();
  const dialog = uploadDialog(page);
  await dialog.waitFor();
  return dialog;
}

describe("the new-folder dialog", () => {
  it("refuses a blank name and a sibling's name in other case and blanks; the type radios wrap with the arrows", async () => {
    const { page, problems, close } = await openHome(preview);
    try {
      await page.getByRole("button", { name: "New folder" }).first().click();
      const dialog = newFolderDialog(page);
      const name = dialog.getByRole("textbox", { name: "Folder", exact: true });
      await name.fill("   ");
      await dialog.getByRole("button", { name: "Save" }).click();
      expect(await alertText(page)).toBe("Enter a folder name before saving.");
      await name.fill(` ${FINANCE.toUpperCase()}  `);
      expect(await page.getByRole("alert").count()).toBe(0);
      await name.press("Enter");
      expect(await alertText(page)).toBe("A folder with this name already exists here. Enter a different name.");

      const checked = () => dialog.getByRole("radio", { checked: true }).locator(".tname").textContent();
      expect(await checked()).toBe("Ring Binder");
      await dialog.getByRole("radio", { checked: true }).focus();
      await page.keyboard.press("ArrowLeft");
      expect(await checked()).toBe("Folder");
      expect(await focusedText(page)).toContain("Folder");
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("ArrowDown");
      expect(await checked()).toBe("LAF");
      expect(await dialog.locator('[role="radio"][tabindex="0"]').count()).toBe(1);

      await name.fill("Arsip Ordner");
      await dialog.getByRole("textbox", { name: "Shelf or drawer" }).fill(" Rak 9 ");
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.waitFor({ state: "detached" });
      await openFolderTile(page, "Arsip Ordner");
      expect(await page.locator(".fbhead .badge").allTextContents()).toEqual(["LAF", "Rak 9"]);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("closes on Escape, on a press on the overlay and on its close button, and starts afresh each time", async () => {
    const { page, close } = await openHome(preview);
    try {
      const open = async () => {
        await page.getByRole("button", { name: "New folder" }).first().click();
        await newFolderDialog(page).waitFor();
      };
      await open();
      await newFolderDialog(page).getByRole("textbox", { name: "Folder", exact: true }).fill("Half typed");
      await page.keyboard.press("Escape");
      await newFolderDialog(page).waitFor({ state: "detached" });

      await open();
      expect(await newFolderDialog(page).getByRole("textbox", { name: "Folder", exact: true }).inputValue()).toBe("");
      await page.mouse.click(20, 780);
      await newFolderDialog(page).waitFor({ state: "detached" });

      await open();
      await newFolderDialog(page).getByRole("button", { name: "Close dialog" }).click();
      await newFolderDialog(page).waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });

  it("a double press on Save makes one folder", async () => {
    const { page, close } = await openHome(preview);
    try {
      await page.getByRole("button", { name: "New folder" }).first().click();
      await newFolderDialog(page).getByRole("textbox", { name: "Folder", exact: true }).fill("Sekali Saja");
      await newFolderDialog(page).getByRole("button", { name: "Save" }).dblclick();
      await newFolderDialog(page).waitFor({ state: "detached" });
      await page.waitForTimeout(200);
      expect(await page.locator(".files .dir", { hasText: "Sekali Saja" }).count()).toBe(1);
    } finally {
      await close();
    }
  });
});

describe("the upload dialog", () => {
  it("says what is missing or refused, fills the title from the file, adds tags once and ticks Mark to sign with a date", async () => {
    const { page, close } = await openHome(preview);
    try {
      const dialog = await openUpload(page);
      await dialog.getByRole("button", { name: "Save" }).click();
      expect(await alertText(page)).toBe("Choose a file before saving.");
      await chooseFile(page, "notes.txt", "text/plain", Buffer.from("hello"));
      expect(await alertText(page)).toBe("Unsupported file format. Choose a PDF, Word (.docx, .doc), or image file.");

      await chooseFile(page, "Contract.final.docx", "", Buffer.from("PK"));
      expect(await page.getByRole("alert").count()).toBe(0);
      const title = dialog.getByRole("textbox", { name: "Title" });
      expect(await title.inputValue()).toBe("Contract.final");
      expect(await dialog.locator(".dropzone .fname").textContent()).toBe("Contract.final.docx");
      expect(await dialog.locator(".notice").textContent()).toBe(
        "Word file will be converted to PDF offline; original Word file is kept alongside the PDF.",
      );
      await title.fill("Kontrak");
      await chooseFile(page, "Scan.JPEG", "", Buffer.from("JPEG"));
      expect(await title.inputValue()).toBe("Kontrak");
      expect(await dialog.locator(".notice").count()).toBe(0);

      await title.fill("   ");
      await dialog.getByRole("button", { name: "Save" }).click();
      expect(await alertText(page)).toBe("Enter a document title before saving.");

      const tags = dialog.getByRole("textbox", { name: "Tags" });
      await tags.fill("#Tax");
      await tags.press("Enter");
      await tags.fill("tax");
      await tags.press(",");
      await tags.fill("##Invoice ");
      await dialog.getByRole("button", { name: "Add tag" }).click();
      expect(await dialog.locator(".tagchip").allTextContents()).toEqual(["#Tax", "#Invoice"]);
      expect(await tags.inputValue()).toBe("");
      await dialog.getByRole("button", { name: "Remove tag Tax" }).click();
      expect(await dialog.locator(".tagchip").allTextContents()).toEqual(["#Invoice"]);

      const mark = dialog.getByRole("checkbox", { name: /Mark to sign/ });
      expect(await mark.isChecked()).toBe(false);
      await dialog.getByLabel("Wanted back (optional)").fill("2026-12-10");
      expect(await mark.isChecked()).toBe(true);
      await mark.uncheck();
      await dialog.getByLabel("Wanted back (optional)").fill("");
      expect(await mark.isChecked()).toBe(false);
    } finally {
      await close();
    }
  });

  it("files a PDF into the folder it was opened from, with its pages counted, its place and tags", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      const dialog = await openUpload(page);
      const target = dialog.getByRole("combobox", { name: "Target folder" });
      expect(await target.locator("option:checked").textContent()).toBe(FINANCE);
      expect((await target.locator("option").allTextContents())[0]).toBe("Home (Top level)");
      await chooseFile(page, "Nota Dinas.pdf", "application/pdf", pdfBytes(3));
      await dialog.getByRole("textbox", { name: "Location level 1" }).fill("Lemari Z");
      await dialog.getByRole("textbox", { name: "Tags" }).fill("Tax");
      await dialog.getByRole("textbox", { name: "Tags" }).press("Enter");
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.waitFor({ state: "detached" });

      const row = docRow(page, "Nota Dinas");
      await row.waitFor();
      expect(await row.locator(".pl").textContent()).toBe("Lemari Z");
      await row.click();
      const pane = page.getByRole("complementary", { name: "Selected paper" });
      expect(await pane.locator("dd").allTextContents()).toEqual(["Lemari Z", FINANCE, "3"]);
      expect(await toast(page).count()).toBe(0);

      // Its tag now feeds the smart views; Untagged lists the rest and the path names no group.
      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      const smart = page.getByRole("region", { name: "Smart Views" });
      expect((await smart.getByRole("button", { name: /By Tag/ }).textContent())?.trim()).toBe("By Tag1");
      await smart.getByRole("button", { name: /By Tag/ }).click();
      expect(await smart.locator(".svg").first().textContent()).toBe("#Tax(1)");
      await smart.getByRole("button", { name: "#Tax" }).click();
      expect(await crumbText(page)).toBe("Home / By Tag (Tax)");
      await expect.poll(() => page.locator(".docgrid .dt").allTextContents()).toEqual(["Nota Dinas"]);
      await smart.getByRole("button", { name: /Untagged/ }).click();
      expect(await crumbText(page)).toBe("Home / By Tag");
      await expect.poll(() => docRow(page, "Nota Dinas").count()).toBe(0);
      expect(await docRow(page, "Faktur Pajak Masukan").count()).toBe(1);
    } finally {
      await close();
    }
  });

  it("refuses an empty file with a toast and stays open; converts a Word file and says so; sends an image to the scan review", async () => {
    const { page, close } = await openHome(preview);
    try {
      const dialog = await openUpload(page);
      await chooseFile(page, "Kosong.pdf", "application/pdf", Buffer.alloc(0));
      await dialog.getByRole("button", { name: "Save" }).click();
      await expect.poll(() => toast(page).locator(".msg").textContent()).toBe("Cannot upload an empty file.");
      expect(await dialog.isVisible()).toBe(true);

      const docx = await docxOfBody(p("Perjanjian sewa gudang") + p("Berlaku dua tahun"));
      await chooseFile(page, "Sewa Gudang.docx", "", Buffer.from(docx));
      // The title taken from the empty file stays until it is cleared.
      expect(await dialog.getByRole("textbox", { name: "Title" }).inputValue()).toBe("Kosong");
      await dialog.getByRole("textbox", { name: "Title" }).fill("Sewa Gudang");
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.waitFor({ state: "detached" });
      await expect
        .poll(() => toast(page).locator(".msg").textContent())
        .toBe('Converted "Sewa Gudang" to 1-page PDF offline; original Word file kept.');

      const again = await openUpload(page);
      await chooseFile(page, "Kuitansi.png", "image/png", Buffer.from("PNG"));
      await again.getByRole("button", { name: "Save" }).click();
      await again.waitFor({ state: "detached" });
      await page.getByRole("dialog").waitFor();

      // The converted paper is filed at the top level, where the search finds it by its words.
      await page.keyboard.press("Escape");
      await page.getByRole("searchbox", { name: "Search file or folder" }).fill("gudang");
      await expect.poll(() => page.locator(".files .grid .doc .dt").allTextContents()).toEqual(["Sewa Gudang"]);
    } finally {
      await close();
    }
  });

  it("takes a dropped file and marks the zone while something is dragged over it", async () => {
    const { page, close } = await openHome(preview);
    try {
      const dialog = await openUpload(page);
      const zone = page.getByTestId("upload-dropzone");
      const drag = (type: string) =>
        zone.evaluate((element, eventType) => {
          const data = new DataTransfer();
          data.items.add(new File(["%PDF /Type /Page"], "Dropped Memo.pdf", { type: "application/pdf" }));
          return element.dispatchEvent(new DragEvent(eventType, { dataTransfer: data, bubbles: true, cancelable: true }));
        }, type);
      // Not cancelled means the page would open the file itself.
      expect(await drag("dragover")).toBe(false);
      await expect.poll(() => zone.getAttribute("class")).toBe("dropzone over");
      expect(await drag("drop")).toBe(false);
      await expect.poll(() => zone.getAttribute("class")).toBe("dropzone");
      expect(await dialog.locator(".dropzone .fname").textContent()).toBe("Dropped Memo.pdf");
      expect(await dialog.getByRole("textbox", { name: "Title" }).inputValue()).toBe("Dropped Memo");
    } finally {
      await close();
    }
  });
});

describe("the move and place dialogs", () => {
  it("the move dialog of a top-level paper starts on the top level and moves it into a folder", async () => {
    const { page, close } = await openHome(preview);
    try {
      const dialog = await openUpload(page);
      await chooseFile(page, "Lepas.pdf", "application/pdf", pdfBytes(1));
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.waitFor({ state: "detached" });

      await page.getByRole("button", { name: "Show Folder Tree" }).click();
      await page
        .getByRole("region", { name: "Smart Views" })
        .getByRole("button", { name: /Recent/ })
        .click();
      await openRowMenu(page, "Lepas");
      await rowMenu(page).getByRole("menuitem", { name: "Move to folder" }).click();
      const move = page.getByRole("dialog", { name: "Move to folder" });
      const select = move.getByRole("combobox", { name: "Destination folder" });
      expect(await select.locator("option:checked").textContent()).toBe("Home (Top level)");
      expect(await select.locator("option").count()).toBe(6);
      await select.selectOption({ label: FINANCE });
      await move.getByRole("button", { name: "Save" }).click();
      await move.waitFor({ state: "detached" });

      await mainNav(page).getByRole("button", { name: "Home" }).click();
      await openFolderTile(page, FINANCE);
      await docRow(page, "Lepas").waitFor();
    } finally {
      await close();
    }
  });

  it("the place dialog starts on the paper's place, cleans what is typed, and all blank clears the place", async () => {
    const { page, close } = await openHome(preview);
    try {
      await openFolderTile(page, FINANCE);
      const title = "Faktur Pajak Masukan";
      const place = page.getByRole("dialog", { name: "Edit physical place" });
      const levels = () =>
        Promise.all(
          ["Cabinet or room", "Shelf or drawer", "Binder or box"].map((name) => place.getByRole("textbox", { name }).inputValue()),
        );

      await openRowMenu(page, title);
      await rowMenu(page).getByRole("menuitem", { name: "Edit place" }).click();
      expect(await levels()).toEqual(["Rak B", "Ordner 12", ""]);
      await place.getByRole("textbox", { name: "Cabinet or room" }).fill("Lemari\u200B Z");
      await place.getByRole("textbox", { name: "Shelf or drawer" }).fill("   ");
      await place.getByRole("textbox", { name: "Binder or box" }).fill("Map\t 3");
      await place.getByRole("button", { name: "Save" }).click();
      await place.waitFor({ state: "detached" });
      await expect.poll(() => docRow(page, title).locator(".pl").textContent()).toBe("Lemari Z, Map 3");

      await openRowMenu(page, title);
      await rowMenu(page).getByRole("menuitem", { name: "Edit place" }).click();
      expect(await levels()).toEqual(["Lemari Z", "Map 3", ""]);
      for (const name of ["Cabinet or room", "Shelf or drawer"]) await place.getByRole("textbox", { name }).fill("");
      await place.getByRole("button", { name: "Save" }).click();
      await expect.poll(() => docRow(page, title).locator(".pl").textContent()).toBe("No place for the paper yet");
      expect(await docRow(page, title).locator(".pl").getAttribute("class")).toBe("pl none");

      // Escape cancels without saving.
      await openRowMenu(page, title);
      await rowMenu(page).getByRole("menuitem", { name: "Edit place" }).click();
      await place.getByRole("textbox", { name: "Cabinet or room" }).fill("Tidak jadi");
      await page.keyboard.press("Escape");
      await place.waitFor({ state: "detached" });
      expect(await docRow(page, title).locator(".pl").textContent()).toBe("No place for the paper yet");
    } finally {
      await close();
    }
  });
});

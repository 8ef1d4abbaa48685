// The Word intake in real Chromium, in English and Indonesian: a file the converter cannot read is
// filed as it is and the toast says so, never that it was converted; a readable .docx is
// announced as converted and found by a word of its body; one past the page bound is refused.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { docxOfBody, p } from "../../../front-end/convert/testing/docx_fixture";
import { manyPages } from "../../../front-end/convert/testing/hostile_fixtures";
import { openHome, toast } from "./folder_screens";
import { START, usePreview } from "./preview_page";

const preview = usePreview();
const TEXTS = {
  en: { start: START, dialog: "Upload file", save: "Save", search: "Search file or folder" },
  id: { start: START.replace("lang=en", "lang=id"), dialog: "Unggah file", save: "Simpan", search: "Cari file atau folder" },
} as const;
type Lang = keyof typeof TEXTS;

async function upload(page: Page, lang: Lang, name: string, buffer: Buffer): Promise<string> {
  await page.locator("button.upload").click();
  const dialog = page.getByRole("dialog", { name: TEXTS[lang].dialog });
  await dialog.waitFor();
  await page.getByTestId("upload-file-input").setInputFiles({ name, mimeType: "application/octet-stream", buffer });
  await dialog.getByRole("button", { name: TEXTS[lang].save }).click();
  await expect.poll(() => toast(page).locator(".msg").textContent(), { timeout: 30_000 }).not.toBeNull();
  return (await toast(page).locator(".msg").textContent()) ?? "";
}

describe("the Word intake in the preview", () => {
  it.each<[Lang, string]>([
    ["en", 'Could not read "memo" as a Word document; filed it as it is, as 1 page.'],
    ["id", 'Tidak dapat membaca "memo" sebagai dokumen Word; disimpan apa adanya sebagai 1 halaman.'],
  ])("files random bytes named .doc as they are and says it could not read them (%s)", async (lang, notice) => {
    const { page, close, problems } = await openHome(preview, TEXTS[lang].start);
    try {
      const random = Buffer.from(Array.from({ length: 600 }, (_, i) => (i * 73 + 41) % 256));
      expect(await upload(page, lang, "memo.doc", random)).toBe(notice);
      await expect.poll(() => page.getByRole("dialog", { name: TEXTS[lang].dialog }).count()).toBe(0);
      await page.getByRole("searchbox", { name: TEXTS[lang].search }).fill("memo");
      await expect.poll(() => page.locator(".files .grid .doc .dt").allTextContents()).toContain("memo");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("announces a readable .docx as converted and finds it by a word of its body", async () => {
    const { page, close } = await openHome(preview, TEXTS.en.start);
    try {
      const bytes = Buffer.from(await docxOfBody(p("Perjanjian sewa gudang kelapa sawit")));
      expect(await upload(page, "en", "Sewa gudang.docx", bytes)).toBe(
        'Converted "Sewa gudang" to 1-page PDF offline; original Word file kept.',
      );
      await page.getByRole("searchbox", { name: TEXTS.en.search }).fill("sawit");
      await expect.poll(() => page.locator(".files .grid .doc .dt").allTextContents()).toContain("Sewa gudang");
    } finally {
      await close();
    }
  });

  it("refuses a .docx of 15,000 pages with the bound's message and keeps the dialog open", async () => {
    const { page, close } = await openHome(preview, TEXTS.id.start);
    try {
      expect(await upload(page, "id", "Laporan.docx", Buffer.from(await manyPages(15_000)))).toBe(
        '"Laporan" tidak disimpan: file Word terlalu besar untuk dikonversi (lebih dari 2.000 halaman).',
      );
      expect(await page.getByRole("dialog", { name: TEXTS.id.dialog }).count()).toBe(1);
    } finally {
      await close();
    }
  });
});

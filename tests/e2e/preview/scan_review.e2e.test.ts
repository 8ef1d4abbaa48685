// The scan review in real Chromium: a picture drawn on a canvas in the page is chosen in the
// upload dialog, which hands it on to the review; then its corners, suggestions, unsaved-edit
// guard, checks and filing, in English and Indonesian.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FINANCE, openHome, toast } from "./folder_screens";
import { START, usePreview, type OpenedPage } from "./preview_page";

const preview = usePreview();
const START_ID = START.replace("lang=en", "lang=id");

const REVIEW = { en: "Review scan & AI suggestions", id: "Tinjau pindaian & saran AI" } as const;
type Lang = keyof typeof REVIEW;

const review = (page: Page, lang: Lang = "en") => page.getByRole("dialog", { name: REVIEW[lang] });
const handle = (page: Page, corner: string) => page.getByTestId(`corner-handle-${corner}`);
const warning = (page: Page) => page.getByTestId("unsaved-scan-warning");

/** A small page picture, drawn and encoded by the browser itself. */
async function scannedPicture(page: Page, type: "image/png" | "image/jpeg"): Promise<Buffer> {
  const base64 = await page.evaluate((mime) => {
    const canvas = document.createElement("canvas");
    canvas.width = 48;
    canvas.height = 64;
    const g = canvas.getContext("2d") as CanvasRenderingContext2D;
    g.fillStyle = "#ffffff";
    g.fillRect(0, 0, 48, 64);
    g.fillStyle = "#222222";
    for (let line = 0; line < 6; line += 1) g.fillRect(6, 8 + line * 8, 36 - (line % 2) * 10, 3);
    return canvas.toDataURL(mime).split(",")[1];
  }, type);
  return Buffer.from(base64, "base64");
}

interface UploadChoice {
  fileName?: string;
  type?: "image/png" | "image/jpeg";
  title?: string;
  folder?: string;
  tags?: string[];
  lang?: Lang;
}

/** Opens home, chooses a picture in the upload dialog and saves it, which opens the review. */
async function openReview(choice: UploadChoice = {}): Promise<OpenedPage> {
  const lang = choice.lang ?? "en";
  const opened = await openHome(preview, lang === "en" ? START : START_ID);
  const { page } = opened;
  await page.locator("button.upload").click();
  const upload = page.getByRole("dialog", { name: lang === "en" ? "Upload file" : "Unggah file" });
  await upload.waitFor();
  const type = choice.type ?? "image/png";
  await page.getByTestId("upload-file-input").setInputFiles({
    name: choice.fileName ?? "receipt.png",
    mimeType: type,
    buffer: await scannedPicture(page, type),
  });
  const title = upload.getByRole("textbox", { name: lang === "en" ? "Title" : "Judul" });
  await title.fill(choice.title ?? "Receipt December");
  if (choice.folder) await upload.getByRole("combobox").first().selectOption({ label: choice.folder });
  const tagField = upload.getByRole("textbox", { name: lang === "en" ? "Tags" : "Tag", exact: true });
  for (const tag of choice.tags ?? []) {
    await tagField.fill(tag);
    await tagField.press("Enter");
  }
  await upload.getByRole("button", { name: lang === "en" ? "Save" : "Simpan" }).click();
  await review(page, lang).waitFor();
  return opened;
}

async function corner(page: Page, name: string): Promise<{ x: number; y: number }> {
  const element = handle(page, name);
  return { x: Number(await element.getAttribute("data-x")), y: Number(await element.getAttribute("data-y")) };
}

async function handleCentre(page: Page, name: string): Promise<{ x: number; y: number }> {
  const box = await handle(page, name).boundingBox();
  if (!box) throw new Error(`no box for ${name}`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function drag(page: Page, name: string, to: { x: number; y: number }): Promise<void> {
  const from = await handleCentre(page, name);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2);
  await page.mouse.move(to.x, to.y);
  await page.mouse.up();
}

const DEFAULT = {
  topLeft: { x: 0.08, y: 0.08 },
  topRight: { x: 0.92, y: 0.08 },
  bottomRight: { x: 0.92, y: 0.92 },
  bottomLeft: { x: 0.08, y: 0.92 },
};

describe("opening the review", () => {
  it("shows the upload form's picture, its title as read text and the shell's suggestions; without edits it closes at once", async () => {
    const { page, problems, close } = await openReview({ fileName: "kuitansi.jpg", type: "image/jpeg" });
    try {
      const dialog = review(page);
      expect(await dialog.getByTestId("scan-quality-badge").textContent()).toBe("Sharp");
      expect(await dialog.getByRole("group", { name: "kuitansi.jpg" }).count()).toBe(1);
      expect(await dialog.getByTestId("ocr-lines-preview").locator("div").allTextContents()).toEqual(["Receipt December", "kuitansi.jpg"]);
      const panel = dialog.getByTestId("dr09-suggestions-panel");
      expect(await panel.getAttribute("aria-label")).toBe("Suggestions from on-device AI");
      const rows = await panel.locator(".srsugrow").allTextContents();
      expect(rows[0]).toBe("[Suggestion] Suggested title:Receipt DecemberApply");
      // No folder was chosen, so the first folder is suggested; no tag was given, so "Scan".
      expect(rows[1]).toMatch(/^\[Suggestion\] Suggested folder:.+Apply$/);
      expect(rows[2]).toBe("[Suggestion] Suggested tags:+ #Scan");
      expect(rows).toHaveLength(3);
      expect(await dialog.getByTestId("near-duplicate-warning").count()).toBe(0);
      expect(await dialog.getByRole("button", { name: "Apply: Suggested title" }).count()).toBe(1);
      expect(await dialog.getByRole("textbox", { name: "Title" }).inputValue()).toBe("Receipt December");
      expect(await dialog.getByRole("combobox", { name: "Folder" }).inputValue()).toBe("");
      for (const [name, at] of Object.entries(DEFAULT)) expect(await corner(page, name)).toEqual(at);
      // Opening moves no focus.
      expect(await page.evaluate(() => document.activeElement?.closest('[role="dialog"]') === null)).toBe(true);

      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      expect(await warning(page).count()).toBe(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the four corners", () => {
  it("move by arrow keys, keep their distance, pin to the page when dragged out, and reset", async () => {
    const { page, close } = await openReview();
    try {
      const dialog = review(page);
      await handle(page, "topLeft").focus();
      await page.keyboard.press("ArrowRight");
      expect(await corner(page, "topLeft")).toEqual({ x: 0.11, y: 0.08 });
      await dialog.getByRole("button", { name: "Reset corners" }).click();
      await handle(page, "topLeft").focus();
      await page.keyboard.press("Shift+ArrowRight");
      expect(await corner(page, "topLeft")).toEqual({ x: 0.18, y: 0.08 });
      await page.keyboard.press("Shift+ArrowDown");
      expect(await corner(page, "topLeft")).toEqual({ x: 0.18, y: 0.18 });
      // A key that moves nothing leaves the corner alone.
      await page.keyboard.press("a");
      expect(await corner(page, "topLeft")).toEqual({ x: 0.18, y: 0.18 });
      for (let press = 0; press < 12; press += 1) await page.keyboard.press("Shift+ArrowRight");
      expect(await corner(page, "topLeft")).toEqual({ x: 0.84, y: 0.18 });

      const stage = await dialog.getByTestId("scan-perspective-stage").boundingBox();
      if (!stage) throw new Error("no stage");
      await drag(page, "bottomRight", { x: stage.x + stage.width + 200, y: stage.y + stage.height + 300 });
      expect(await corner(page, "bottomRight")).toEqual({ x: 1, y: 1 });
      await drag(page, "topLeft", { x: stage.x - 100, y: stage.y - 150 });
      expect(await corner(page, "topLeft")).toEqual({ x: 0, y: 0 });
      await drag(page, "topLeft", { x: stage.x + stage.width + 100, y: stage.y + stage.height + 100 });
      expect(await corner(page, "topLeft")).toEqual({ x: 0.84, y: 0.84 });
      await drag(page, "bottomLeft", { x: stage.x + stage.width * 0.25, y: stage.y + stage.height * 0.5 });
      const left = await corner(page, "bottomLeft");
      expect(left.x).toBeCloseTo(0.25, 1);
      // It stays below the top corners by the gap.
      expect(left.y).toBe(0.92);

      // The handle is drawn where its corner lies on the 280 x 380 stage.
      const centre = await handleCentre(page, "topLeft");
      expect(Math.abs(centre.x - (stage.x + 1 + Math.round(0.84 * 280)))).toBeLessThanOrEqual(1);
      expect(Math.abs(centre.y - (stage.y + 1 + Math.round(0.84 * 380)))).toBeLessThanOrEqual(1);

      // After the release, moving the mouse moves nothing.
      const before = await corner(page, "topLeft");
      await page.mouse.move(stage.x + 10, stage.y + 10);
      expect(await corner(page, "topLeft")).toEqual(before);

      await dialog.getByRole("button", { name: "Reset corners" }).click();
      for (const [name, at] of Object.entries(DEFAULT)) expect(await corner(page, name)).toEqual(at);
    } finally {
      await close();
    }
  });
});

describe("the unsaved-edit guard", () => {
  it("asks before closing with a new tag; Keep editing keeps it, Discard changes closes without filing", async () => {
    const { page, close } = await openReview();
    try {
      const dialog = review(page);
      const tagField = dialog.getByRole("textbox", { name: "Tags" });
      await tagField.fill("  Urgent ");
      await tagField.press("Enter");
      expect(await tagField.inputValue()).toBe("");
      expect(await dialog.getByRole("button", { name: "Remove tag Urgent" }).textContent()).toBe("#Urgent");

      const closers: Array<() => Promise<void>> = [
        () => dialog.getByRole("button", { name: "Close dialog" }).click(),
        () => page.keyboard.press("Escape"),
        () => page.mouse.click(8, 400),
      ];
      for (const closeIt of closers) {
        await closeIt();
        expect(await warning(page).getAttribute("role")).toBe("alert");
        expect(await warning(page).textContent()).toContain("Unsaved scan review edits will be lost if you close now.");
        await warning(page).getByRole("button", { name: "Keep editing" }).click();
        expect(await warning(page).count()).toBe(0);
        expect(await dialog.getByRole("button", { name: "Remove tag Urgent" }).count()).toBe(1);
      }

      // Removing the tag again leaves nothing edited: Cancel closes at once.
      await dialog.getByRole("button", { name: "Remove tag Urgent" }).click();
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await dialog.waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });

  it("counts a moved corner as an edit, and Discard changes closes", async () => {
    const { page, close } = await openReview();
    try {
      const dialog = review(page);
      await handle(page, "bottomRight").focus();
      await page.keyboard.press("ArrowLeft");
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await warning(page).getByRole("button", { name: "Discard changes" }).click();
      await dialog.waitFor({ state: "detached" });
      expect(await page.getByRole("dialog").count()).toBe(0);
    } finally {
      await close();
    }
  });
});

describe("saving", () => {
  it("refuses a blank title, takes the suggestions, and files the scan where the search finds it", async () => {
    const { page, problems, close } = await openReview({ tags: ["Pajak"] });
    try {
      const dialog = review(page);
      const title = dialog.getByRole("textbox", { name: "Title" });
      await title.fill("   ");
      await dialog.getByRole("button", { name: "Save", exact: true }).click();
      expect(await dialog.getByRole("alert").textContent()).toBe("Enter or apply a document title before saving.");
      await dialog.getByRole("button", { name: "Apply: Suggested title" }).click();
      expect(await dialog.getByRole("alert").count()).toBe(0);
      expect(await title.inputValue()).toBe("Receipt December");

      // A suggested tag already present is not added twice; one differing in case is kept.
      await dialog.getByRole("button", { name: "+ #Pajak" }).click();
      await dialog.getByRole("textbox", { name: "Tags" }).fill("pajak");
      await dialog.getByRole("button", { name: "Add tag" }).click();
      expect(await dialog.locator(".srtag").allTextContents()).toEqual(["#Pajak", "#pajak"]);

      await dialog.getByRole("button", { name: "Apply all suggestions" }).click();
      const folder = dialog.getByRole("combobox", { name: "Folder" });
      expect(await folder.inputValue()).not.toBe("");
      const folderName = await folder.locator("option:checked").textContent();
      await dialog.getByLabel("Expiry date (optional)").fill("2027-03-31");
      await dialog.getByRole("button", { name: "Save", exact: true }).click();
      await dialog.waitFor({ state: "detached" });

      await page.getByRole("searchbox", { name: "Search file or folder" }).fill("Receipt December");
      await expect.poll(() => page.locator(".files .grid .doc .dt").allTextContents()).toEqual(["Receipt December"]);
      await page.locator(".files .grid .doc").first().click();
      await expect.poll(() => page.locator("aside.preview").textContent()).toContain(folderName ?? "");
      expect(await toast(page).count()).toBe(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("files into no folder when Unfiled is chosen over the upload form's folder", async () => {
    const { page, close } = await openReview({ folder: FINANCE, title: "Kuitansi Parkir" });
    try {
      const dialog = review(page);
      const folder = dialog.getByRole("combobox", { name: "Folder" });
      expect(await folder.locator("option:checked").textContent()).toBe(FINANCE);
      await folder.selectOption({ label: "Unfiled (Home)" });
      await dialog.getByRole("button", { name: "Save", exact: true }).click();
      await dialog.waitFor({ state: "detached" });
      await page.getByRole("searchbox", { name: "Search file or folder" }).fill("Kuitansi Parkir");
      await expect.poll(() => page.locator(".files .grid .doc .dt").allTextContents()).toEqual(["Kuitansi Parkir"]);
      await page.locator(".files .grid .doc").first().click();
      await expect.poll(() => page.locator("aside.preview").textContent()).not.toContain(FINANCE);
    } finally {
      await close();
    }
  });

  it("retakes by reopening the upload dialog on the review's folder", async () => {
    const { page, close } = await openReview({ folder: FINANCE });
    try {
      await review(page).getByRole("button", { name: "Retake scan" }).click();
      const upload = page.getByRole("dialog", { name: "Upload file" });
      await upload.waitFor();
      expect(await review(page).count()).toBe(0);
      expect(await upload.getByRole("combobox").first().locator("option:checked").textContent()).toContain(FINANCE);
    } finally {
      await close();
    }
  });
});

describe("in Indonesian", () => {
  it("speaks the review, its checks and its guard in Indonesian", async () => {
    const { page, close } = await openReview({ lang: "id", title: "Kuitansi" });
    try {
      const dialog = review(page, "id");
      expect(await dialog.getByTestId("scan-quality-badge").textContent()).toBe("Tajam");
      expect(await dialog.getByRole("button", { name: "Tutup dialog" }).count()).toBe(1);
      expect(await dialog.getByTestId("dr09-suggestions-panel").getAttribute("aria-label")).toBe("Saran dari AI di perangkat");
      expect(await handle(page, "topLeft").getAttribute("aria-label")).toBe("Titik sudut kiri atas");
      expect(await dialog.getByRole("combobox", { name: "Folder" }).locator("option").first().textContent()).toBe(
        "Belum difolderkan (Beranda)",
      );
      await dialog.getByRole("textbox", { name: "Judul" }).fill(" ");
      await dialog.getByRole("button", { name: "Simpan", exact: true }).click();
      expect(await dialog.getByRole("alert").textContent()).toBe("Masukkan atau terapkan judul dokumen sebelum menyimpan.");
      await dialog.getByRole("button", { name: "Terapkan: Judul disarankan" }).click();
      await dialog.getByRole("button", { name: "Terapkan semua saran" }).click();
      await dialog.getByRole("button", { name: "Batal" }).click();
      expect(await warning(page).textContent()).toContain(
        "Perubahan tinjauan pindaian yang belum disimpan akan hilang jika ditutup sekarang.",
      );
      await warning(page).getByRole("button", { name: "Lanjut mengedit" }).click();
      expect(await dialog.getByRole("button", { name: "Hapus tag Scan" }).count()).toBe(1);
      await dialog.getByRole("button", { name: "Batal" }).click();
      await warning(page).getByRole("button", { name: "Buang perubahan" }).click();
      await dialog.waitFor({ state: "detached" });
    } finally {
      await close();
    }
  });
});

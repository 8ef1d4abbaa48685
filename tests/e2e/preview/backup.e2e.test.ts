// The backup and restore dialog of the browser preview in real Chromium, opened from the settings
// bar: its tabs and their keys, every input check in order, and the plain report that nothing was
// written or read, since the preview gives the shell no backup hand-off.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openHome } from "./folder_screens";
import { START, usePreview, type OpenedPage } from "./preview_page";

const preview = usePreview();
const START_ID = START.replace("lang=en", "lang=id");

const TEXTS = {
  en: {
    menu: /^Zeltor menu/,
    settings: "Settings",
    open: "Backup & Restore",
    dialog: "Backup & Restore",
    close: "Close dialog",
    passphrase: "Backup passphrase or Recovery Key",
    export: "Export .zltbackup",
    short: "Enter a backup passphrase or Recovery Key of at least 8 characters.",
    noBackup: "Backup files cannot be written in this version: no backup was saved.",
    tabs: ["Encrypted Backup (.zltbackup)", "Plain ZIP Export (.zip)", "Restore from Backup"],
    restoreNow: "Restore Backup Now",
    selectFirst: "Choose a .zltbackup archive before restoring.",
  },
  id: {
    menu: /^Menu Zeltor/,
    settings: "Pengaturan",
    open: "Cadangan & Pemulihan",
    dialog: "Cadangan & Pemulihan",
    close: "Tutup dialog",
    passphrase: "Kata sandi cadangan atau Kunci Pemulihan",
    export: "Ekspor .zltbackup",
    short: "Masukkan kata sandi cadangan atau Kunci Pemulihan minimal 8 karakter.",
    noBackup: "File cadangan belum dapat ditulis pada versi ini: tidak ada cadangan yang disimpan.",
    tabs: ["Cadangan Terenkripsi (.zltbackup)", "Ekspor ZIP Biasa (.zip)", "Pulihkan dari Cadangan"],
    restoreNow: "Pulihkan Cadangan Sekarang",
    selectFirst: "Pilih arsip .zltbackup terlebih dahulu sebelum memulihkan.",
  },
} as const;
type Lang = keyof typeof TEXTS;

const dialogOf = (page: Page, lang: Lang = "en") => page.getByRole("dialog", { name: TEXTS[lang].dialog });
const errorOf = (page: Page) => dialogOf(page).getByRole("alert");
const successOf = (page: Page) => dialogOf(page).getByTestId("backup-success");
const tab = (page: Page, index: number, lang: Lang = "en") => dialogOf(page, lang).getByRole("tab", { name: TEXTS[lang].tabs[index] });

async function openBackup(lang: Lang = "en"): Promise<OpenedPage> {
  const opened = await openHome(preview, lang === "en" ? START : START_ID);
  const { page } = opened;
  const t = TEXTS[lang];
  await page.getByRole("button", { name: t.menu }).click();
  await page.getByRole("menuitem", { name: t.settings }).click();
  await page.getByTestId("settings-backup-restore-bar").getByRole("button", { name: t.open }).click();
  await dialogOf(page, lang).waitFor();
  return opened;
}

async function chooseRestoreFile(page: Page, name: string): Promise<void> {
  await dialogOf(page)
    .getByTestId("restore-backup-file-input")
    .setInputFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from("not a real backup") });
}

describe("the encrypted backup tab", () => {
  it("opens on the encrypted tab with the shell's counts, refuses a short passphrase, and saves nothing", async () => {
    const { page, problems, close } = await openBackup();
    try {
      const dialog = dialogOf(page);
      expect(await tab(page, 0).getAttribute("aria-selected")).toBe("true");
      const panel = dialog.getByRole("tabpanel");
      expect(await panel.getAttribute("id")).toBe("backup-panel-encrypted");
      // The preview's shell has no adapter: fixed figures beside its own documents.
      await expect.poll(() => panel.textContent()).toMatch(/\d+ documents, 8 contacts, 6 events, 5 locations, 9 passwords/);

      const downloads: string[] = [];
      page.on("download", (download) => downloads.push(download.suggestedFilename()));
      const field = dialog.getByLabel(TEXTS.en.passphrase);
      expect(await field.getAttribute("type")).toBe("password");
      await field.fill("  1234567  ");
      await dialog.getByRole("button", { name: TEXTS.en.export }).click();
      expect(await errorOf(page).textContent()).toBe(TEXTS.en.short);

      await field.fill(" 12345678 ");
      expect(await errorOf(page).count()).toBe(0);
      await dialog.getByRole("button", { name: TEXTS.en.export }).click();
      expect(await errorOf(page).textContent()).toBe(TEXTS.en.noBackup);
      expect(await successOf(page).count()).toBe(0);
      expect(await dialog.getByText(/Encrypted backup saved/).count()).toBe(0);
      expect(downloads).toEqual([]);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("counts the demonstration papers the home screen lists", async () => {
    const { page, close } = await openHome(preview);
    try {
      const allCount = Number(await page.locator(".files .tab").first().locator(".n").textContent());
      await page.getByRole("button", { name: TEXTS.en.menu }).click();
      await page.getByRole("menuitem", { name: "Settings" }).click();
      await page.getByRole("button", { name: "Backup & Restore" }).click();
      expect(await dialogOf(page).getByRole("tabpanel").textContent()).toContain(`${allCount} documents, 8 contacts`);
    } finally {
      await close();
    }
  });
});

describe("the tab list", () => {
  it("wraps with the arrow keys, jumps with Home and End, moves the focus, and clears messages", async () => {
    const { page, close } = await openBackup();
    try {
      const dialog = dialogOf(page);
      await dialog.getByRole("button", { name: TEXTS.en.export }).click();
      expect(await errorOf(page).count()).toBe(1);

      await tab(page, 0).focus();
      const steps: Array<[string, number]> = [
        ["ArrowLeft", 2],
        ["ArrowLeft", 1],
        ["ArrowRight", 2],
        ["ArrowRight", 0],
        ["End", 2],
        ["Home", 0],
      ];
      for (const [key, expected] of steps) {
        await page.keyboard.press(key);
        for (const index of [0, 1, 2]) {
          const selected = await tab(page, index).getAttribute("aria-selected");
          expect(selected, `${key} → tab ${index}`).toBe(String(index === expected));
          expect(await tab(page, index).getAttribute("tabindex")).toBe(index === expected ? "0" : "-1");
        }
        expect(await page.evaluate(() => document.activeElement?.id)).toBe(
          ["backup-tab-encrypted", "backup-tab-zip", "backup-tab-restore"][expected],
        );
      }
      expect(await errorOf(page).count()).toBe(0);
      // Other keys are left alone.
      await page.keyboard.press("ArrowDown");
      expect(await tab(page, 0).getAttribute("aria-selected")).toBe("true");
      expect(await tab(page, 0).getAttribute("aria-controls")).toBe("backup-panel-encrypted");
    } finally {
      await close();
    }
  });

  it("shows the ZIP tab's archive layout and exports nothing", async () => {
    const { page, close } = await openBackup();
    try {
      const dialog = dialogOf(page);
      await tab(page, 1).click();
      const layout = dialog.getByTestId("zip-hierarchy-preview");
      expect(await layout.locator(".bkpath").allTextContents()).toEqual([
        "manifest.json",
        "Folders/Dokumen Pajak/SPT_Masa_PPN_2026.pdf",
        "Folders/Kontrak Sewa/Warehouse_Lease_2026.pdf",
      ]);
      expect(
        await layout
          .locator(".bkpath")
          .first()
          .evaluate((el) => getComputedStyle(el).fontFamily),
      ).toMatch(/mono/i);
      await dialog.getByRole("button", { name: "Export Plain ZIP (.zip)" }).click();
      expect(await errorOf(page).textContent()).toBe("ZIP archives cannot be written in this version: nothing was exported.");
      expect(await dialog.getByText(/Plain ZIP archive exported/).count()).toBe(0);
    } finally {
      await close();
    }
  });
});

describe("the restore tab", () => {
  it("checks file, key and overwrite in that order and restores nothing", async () => {
    const { page, problems, close } = await openBackup();
    try {
      const dialog = dialogOf(page);
      await tab(page, 2).click();
      const restoreNow = dialog.getByRole("button", { name: TEXTS.en.restoreNow });
      const fileName = dialog.getByTestId("restore-backup-file-name");
      const key = dialog.getByLabel("Recovery Key or backup passphrase");
      const tick = dialog.getByRole("checkbox", { name: /^I confirm that all current local data/ });
      expect(await fileName.textContent()).toBe("No .zltbackup file chosen yet.");
      expect(await dialog.getByTestId("fresh-device-id-notice").textContent()).toContain("Fresh device ID assigned on restore");

      // Nothing chosen, typed or ticked: only the first check speaks.
      await restoreNow.click();
      expect(await errorOf(page).allTextContents()).toEqual([TEXTS.en.selectFirst]);

      await chooseRestoreFile(page, "office.zip");
      expect(await errorOf(page).textContent()).toBe("Unsupported file format: select a .zltbackup backup file.");
      expect(await fileName.textContent()).toBe("No .zltbackup file chosen yet.");

      await chooseRestoreFile(page, "OFFICE-2026.ZLTBACKUP");
      expect(await errorOf(page).count()).toBe(0);
      expect(await fileName.textContent()).toBe("OFFICE-2026.ZLTBACKUP");
      // The file was never read, so there are no contents to preview.
      expect(await dialog.getByTestId("restore-backup-counts").count()).toBe(0);

      await chooseRestoreFile(page, "later.zip");
      expect(await errorOf(page).textContent()).toBe("Unsupported file format: select a .zltbackup backup file.");
      expect(await fileName.textContent()).toBe("OFFICE-2026.ZLTBACKUP");

      await key.fill("   ");
      await restoreNow.click();
      expect(await errorOf(page).textContent()).toBe("Enter the Recovery Key or backup passphrase to decrypt this backup.");
      await key.fill("correct horse");
      expect(await errorOf(page).count()).toBe(0);
      await restoreNow.click();
      expect(await errorOf(page).textContent()).toBe("Confirm the local data overwrite checkbox before restoring.");
      await tick.check();
      expect(await errorOf(page).count()).toBe(0);

      // A new choice takes the tick away again.
      await chooseRestoreFile(page, "second.zltbackup");
      expect(await tick.isChecked()).toBe(false);
      expect(await fileName.textContent()).toBe("second.zltbackup");
      await tick.check();

      await restoreNow.click();
      expect(await errorOf(page).textContent()).toBe("Backup files cannot be read in this version: nothing was restored.");
      expect(await dialog.getByText(/Backup restored cleanly/).count()).toBe(0);
      expect(await dialog.getByText(/win-fresh/).count()).toBe(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("closing", () => {
  it("closes on the close button, Cancel, Escape and a press on the overlay, and forgets its fields", async () => {
    const { page, close } = await openBackup();
    try {
      const reopen = async () => {
        await page.getByRole("button", { name: "Backup & Restore" }).click();
        await dialogOf(page).waitFor();
      };
      const ways: Array<[string, () => Promise<void>]> = [
        ["close button", () => dialogOf(page).getByRole("button", { name: TEXTS.en.close }).click()],
        ["Cancel", () => dialogOf(page).getByRole("button", { name: "Cancel" }).click()],
        ["Escape", () => page.keyboard.press("Escape")],
        ["overlay", () => page.mouse.click(8, 400)],
      ];
      for (const [way, closeIt] of ways) {
        await tab(page, 2).click();
        await dialogOf(page).getByLabel("Recovery Key or backup passphrase").fill("typed");
        await closeIt();
        await dialogOf(page).waitFor({ state: "detached" });
        await reopen();
        expect(await tab(page, 0).getAttribute("aria-selected"), way).toBe("true");
        await tab(page, 2).click();
        expect(await dialogOf(page).getByLabel("Recovery Key or backup passphrase").inputValue(), way).toBe("");
      }
      // A press inside the box keeps it open.
      await dialogOf(page).getByRole("heading", { name: "Restore from Encrypted Backup" }).click();
      expect(await dialogOf(page).count()).toBe(1);
    } finally {
      await close();
    }
  });
});

describe("in Indonesian", () => {
  it("speaks the dialog's texts and checks in Indonesian", async () => {
    const { page, close } = await openBackup("id");
    try {
      const dialog = dialogOf(page, "id");
      const t = TEXTS.id;
      expect(await dialog.getByRole("tab").allTextContents()).toEqual([...t.tabs]);
      expect(await dialog.getByRole("button", { name: t.close }).count()).toBe(1);
      expect(await dialog.getByRole("tabpanel").textContent()).toMatch(/\d+ dokumen, 8 kontak, 6 agenda, 5 lokasi, 9 kata sandi/);
      await dialog.getByLabel(t.passphrase).fill("pendek");
      await dialog.getByRole("button", { name: t.export }).click();
      expect(await dialog.getByRole("alert").textContent()).toBe(t.short);
      await dialog.getByLabel(t.passphrase).fill("cukup panjang");
      await dialog.getByRole("button", { name: t.export }).click();
      expect(await dialog.getByRole("alert").textContent()).toBe(t.noBackup);
      await tab(page, 2, "id").click();
      await dialog.getByRole("button", { name: t.restoreNow }).click();
      expect(await dialog.getByRole("alert").textContent()).toBe(t.selectFirst);
      expect(await dialog.getByTestId("restore-backup-file-name").textContent()).toBe("Belum ada file .zltbackup yang dipilih.");
    } finally {
      await close();
    }
  });
});

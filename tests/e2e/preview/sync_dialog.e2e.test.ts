// The sync dialog in the browser preview, where the shell has no bridge and pairs for
// demonstration: the paired demonstration phone, Sync now, unpairing, pairing again with the
// demonstration code, the countdown and the pattern, the sync file, and Indonesian.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { demoPairingText } from "../../../front-end/foundation/demo_pairing";
import { patternCells } from "../../../front-end/ui/sync_dialog/sync_dialog_rules";
import { openHome } from "./folder_screens";
import { START, usePreview } from "./preview_page";

const preview = usePreview();

const alertText = (page: Page) => page.getByRole("alert").textContent();
const statusText = (page: Page) => page.getByRole("status").textContent();
const countdown = (page: Page) => page.getByTestId("pairing-expiry-countdown").textContent();
const darkCells = (text: string) => patternCells(text).flat().filter(Boolean).length;
const drawnCells = (page: Page) =>
  page
    .getByTestId("sync-pairing-qr-svg")
    .locator("rect")
    .count()
    .then((n) => n - 1);

async function openSync(page: Page, name = "Sync with phone") {
  await page.locator("button.syncbtn").click();
  const dialog = page.getByRole("dialog", { name });
  await dialog.waitFor();
  return dialog;
}

async function unpair(page: Page) {
  await page.getByRole("button", { name: "Unpair device" }).click();
  await page.getByRole("region", { name: "Unpair device" }).getByRole("button", { name: "Confirm unpair" }).click();
  await page.getByTestId("pairing-expiry-countdown").waitFor();
}

describe("the sync dialog in the preview", () => {
  it("opens on the paired demonstration phone; Sync now records a sync, and the top bar shows it", async () => {
    const { page, problems, close } = await openHome(preview);
    try {
      const dialog = await openSync(page);
      expect(await dialog.getByText("Zeltor Phone").count()).toBe(1);
      expect(await dialog.getByText("Same Wi-Fi ready, no internet needed").count()).toBe(1);
      expect(await dialog.getByText("Last synced: 08:12").count()).toBe(1);
      await dialog.getByRole("button", { name: "Sync now" }).click();
      await expect.poll(() => statusText(page)).toBe("All changes are in sync with the paired phone.");
      await dialog.getByText("Last synced: 09:26").waitFor();
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      expect(await page.locator("button.syncbtn").getAttribute("aria-label")).toBe("Sync with phone, last synced 09:26");
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("pairs again only with the demonstration code the user types", async () => {
    const { page, problems, close } = await openHome(preview);
    try {
      await openSync(page);
      await unpair(page);
      expect(await countdown(page)).toBe("Pairing code expires in 03:00");
      expect(await page.getByTestId("expected-sas-code").textContent()).toBe("Code on this PC: 482 913");
      expect(await drawnCells(page)).toBe(darkCells(demoPairingText()));

      const field = page.getByRole("textbox", { name: "Confirm 6-digit SAS code shown on phone" });
      const confirm = page.getByRole("button", { name: "Confirm 6-digit code & pair" });
      await confirm.click();
      expect(await alertText(page)).toBe("Enter all 6 digits of the SAS verification code before pairing.");
      await field.fill("482 914");
      await confirm.click();
      expect(await alertText(page)).toBe("The 6-digit SAS code does not match. Check both screens and try again.");
      await field.fill("482 913");
      await field.press("Enter");
      await page.getByText("Zeltor Phone").waitFor();
      expect(await page.getByText("Last synced: 09:26").count()).toBe(1);
      expect(await page.getByRole("alert").count()).toBe(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("runs its countdown out after 180 s; a new code redraws the pattern and starts at 03:00", async () => {
    const { page, problems, close } = await openHome(preview);
    try {
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
      await openSync(page);
      await unpair(page);
      await page.clock.runFor(180_000);
      expect(await countdown(page)).toBe("Pairing QR code has expired. Generate a fresh code to continue.");
      expect(await page.getByRole("button", { name: "Confirm 6-digit code & pair" }).count()).toBe(0);
      await page.getByRole("button", { name: "Generate new QR code" }).click();
      await expect.poll(() => countdown(page)).toBe("Pairing code expires in 03:00");
      expect(await drawnCells(page)).toBe(darkCells(`${demoPairingText()}&r=1`));
      await page.getByRole("button", { name: "Refresh code" }).click();
      await expect.poll(() => drawnCells(page)).toBe(darkCells(`${demoPairingText()}&r=2`));
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("offers the sync file: the export names the package, and only a .zltsync file is imported", async () => {
    const { page, problems, close } = await openHome(preview);
    try {
      const dialog = await openSync(page);
      const section = dialog.getByRole("region", { name: "Offline .zltsync file fallback (USB or flash drive)" });
      await section.getByRole("button", { name: "Export .zltsync file" }).click();
      await expect.poll(() => statusText(page)).toBe("Saved encrypted sync package: Zeltor_Sync_2026-11-30.zltsync");
      const input = page.getByTestId("zltsync-file-input");
      await input.setInputFiles({ name: "phone.zip", mimeType: "application/zip", buffer: Buffer.from("PK") });
      expect(await alertText(page)).toBe("Invalid sync package: choose a .zltsync file.");
      expect(await page.getByRole("status").count()).toBe(0);
      await input.setInputFiles({ name: "PHONE.ZLTSYNC", mimeType: "application/octet-stream", buffer: Buffer.from("ZLTSYNC1") });
      await expect.poll(() => statusText(page)).toBe("Applied changes from sync package: PHONE.ZLTSYNC");
      expect(await page.getByRole("alert").count()).toBe(0);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("speaks Indonesian", async () => {
    const { page, problems, close } = await openHome(preview, START.replace("lang=en", "lang=id"));
    try {
      const dialog = await openSync(page, "Sinkronkan dengan ponsel");
      expect(await dialog.getByText("Terakhir disinkronkan: 08:12").count()).toBe(1);
      await dialog.getByRole("button", { name: "Putuskan perangkat" }).click();
      expect(
        await dialog.getByText("Putuskan pemasangan Zeltor Phone dari PC ini? File lokal tetap aman di kedua perangkat.").count(),
      ).toBe(1);
      await dialog.getByRole("button", { name: "Konfirmasi pemutusan" }).click();
      expect(await countdown(page)).toBe("Kode pemasangan kedaluwarsa dalam 03:00");
      expect(await page.getByTestId("expected-sas-code").textContent()).toBe("Kode di PC ini: 482 913");
      await dialog.getByRole("textbox", { name: "Konfirmasi kode SAS 6 digit yang tampil di ponsel" }).fill("111111");
      await dialog.getByRole("button", { name: "Konfirmasi kode 6 digit & pasangkan" }).click();
      expect(await alertText(page)).toBe("Kode SAS 6 digit tidak cocok. Periksa kedua layar lalu coba lagi.");
      await dialog.getByRole("button", { name: "Tutup dialog" }).click();
      await dialog.waitFor({ state: "detached" });
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

// The places of the browser preview in real Chromium, over the demonstration data in memory:
// what each shows, what its buttons change in the screen's own state, and both languages.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { START, usePreview, type OpenedPage } from "./preview_page";

const preview = usePreview();
const START_ID = START.replace("lang=en", "lang=id");

async function open(path = START, prepare?: (page: Page) => Promise<unknown>): Promise<OpenedPage> {
  const opened = await preview.open(path, prepare);
  await opened.page.locator("button.brand").waitFor();
  return opened;
}

async function fromMenu(page: Page, name: string): Promise<void> {
  await page.locator("button.brand").click();
  await page.getByRole("menuitem", { name }).click();
}

const screen = (page: Page, place: string) => page.locator(`[data-screen="${place}"]`);
const pane = (page: Page, name: string) => page.getByRole("region", { name, exact: true });
const status = (page: Page) => page.locator('.pk-notice[role="status"]');
/** The element's visible lines, blank lines left out. */
const lines = async (locator: ReturnType<Page["locator"]>) => (await locator.innerText()).replace(/\n+/g, "\n");

describe("the Shared place", () => {
  it("lists the waiting papers with sender, channel and due date, and puts the sign-here box on the field", async () => {
    const { page, problems, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Shared" }).click();
      const list = pane(page, "Shared queues");
      await list.getByText("Konfirmasi Piutang").waitFor();
      expect(await list.getByRole("tab").allTextContents()).toEqual(["Waiting to sign (3)", "Signed copies (1)", "Queued envelopes (1)"]);
      const rows = list.locator(".pk-row");
      expect(await rows.nth(0).innerText()).toBe("Surat Perikatan Audit 2026\nKAP Ratna Wulandari & Rekan, WhatsApp\nWanted back today");
      expect(await rows.nth(1).innerText()).toBe("Daftar Permintaan Data Audit\nPT Sinar Niaga Distribusi, email\nWanted Wed 2 Dec");

      const inspector = pane(page, "Shared item inspector");
      await inspector.getByText("From KAP Ratna Wulandari & Rekan, WhatsApp").waitFor();
      const canvas = inspector.locator("canvas[data-pdf]");
      expect(await canvas.getAttribute("data-page")).toBe("2");
      const sheet = await canvas.boundingBox();
      const box = await inspector.getByTestId("sign-here").evaluate((element: HTMLElement) => ({
        left: element.style.left,
        top: element.style.top,
        width: element.style.width,
        label: element.textContent,
      }));
      expect(sheet?.width).toBe(214);
      expect(box).toEqual({ left: "112px", top: `${Math.round((226 / 303) * sheet!.height)}px`, width: "86px", label: "Sign here" });

      await rows.nth(1).click();
      await inspector.getByText("Wednesday, 2 December").waitFor();
      await inspector.getByRole("button", { name: "Export offline PDF" }).click();
      expect(await status(page).textContent()).toBe('Offline PDF exported and ready to share for "Daftar Permintaan Data Audit".');
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("Sign copy now opens the signing screen for that request, and its way back is the Shared place", async () => {
    const { page, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Shared" }).click();
      await pane(page, "Shared queues").getByText("Konfirmasi Piutang").click();
      await page.getByRole("button", { name: "Sign copy now" }).click();
      const signing = page.getByTestId("desktop-signing-screen");
      await signing.waitFor();
      expect(await signing.locator(".zlt-docmeta .t").textContent()).toBe("Konfirmasi Piutang");
      expect(await signing.locator(".zlt-docmeta .s").textContent()).toContain("PT Sinar Niaga Distribusi");
      // A new visit starts afresh: the request is still waiting, since nothing was signed.
      await signing.locator(".zlt-topbar button").first().click();
      await screen(page, "shared").waitFor();
      await pane(page, "Shared queues").getByRole("tab", { name: "Waiting to sign (3)", selected: true }).waitFor();
    } finally {
      await close();
    }
  });

  it("shows the signed copy and the queued envelope of the demonstration", async () => {
    const { page, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Shared" }).click();
      const list = pane(page, "Shared queues");
      await list.getByRole("tab", { name: "Signed copies (1)" }).click();
      expect(await list.locator(".pk-row").innerText()).toBe(
        "Laporan Audit Tahun Lalu (Signed Copy)\n28 Nov 2026, 15:20, Windows desktop\nSaved",
      );
      const inspector = pane(page, "Shared item inspector");
      await inspector.getByText("Signed at 28 Nov 2026, 15:20 (Windows desktop)").waitFor();
      await inspector.getByText("File integrity digest: 8f4c91b2e7a03d14").waitFor();

      await list.getByRole("tab", { name: "Queued envelopes (1)" }).click();
      expect(await list.locator(".pk-row").innerText()).toBe(
        "Perjanjian Distribusi Regional 2027\n2 papers, 2 recipients (Serial)\nQueued offline",
      );
      expect(await inspector.getByRole("list", { name: "Included papers" }).locator("li").allTextContents()).toEqual([
        "Faktur Pajak Keluaran Okt 2026",
        "SPT Masa PPN Oktober 2026",
      ]);
      const signers = await inspector.getByRole("list", { name: "Recipients & order" }).locator("li").allTextContents();
      expect(signers[0]).toMatch(/^PT Sinar Niaga Distribusi \(\S+@\S+\) - 2026-12-10$/);
      expect(signers[1]).toMatch(/^Finance Controller \(\S+@\S+\) - 2026-12-12$/);
      await inspector.getByText("Page 1, bottom-right signature field").waitFor();
    } finally {
      await close();
    }
  });

  it("the wizard queues an envelope with no paper and no title as the default document under the default name", async () => {
    const { page, problems, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Shared" }).click();
      await page.getByRole("button", { name: "Create envelope" }).click();
      const wizard = page.getByRole("form", { name: "Create envelope wizard" });
      await wizard.getByRole("heading", { name: "Create signing envelope (Step 1 of 3)" }).waitFor();
      expect(await page.getByRole("button", { name: "Close wizard" }).getAttribute("data-primary-action")).toBeNull();
      expect(await wizard.getByLabel("Envelope title").inputValue()).toBe("Service Agreement Envelope 2027");
      const boxes = wizard.getByRole("checkbox");
      expect(await boxes.count()).toBe(4);
      expect(await boxes.nth(0).isChecked()).toBe(true);
      await boxes.nth(0).uncheck();
      await wizard.getByLabel("Envelope title").fill("   ");
      await wizard.getByRole("button", { name: "Next: Recipients" }).click();
      await wizard.getByLabel("Signing order").selectOption("parallel");
      await wizard.getByRole("button", { name: "Next: Placement" }).click();
      await wizard.getByLabel("Signature field page").selectOption("2");
      await wizard.getByRole("button", { name: "Queue envelope offline" }).click();

      const list = pane(page, "Shared queues");
      await list.getByRole("tab", { name: "Queued envelopes (2)", selected: true }).waitFor();
      expect(await list.locator(".pk-row").first().innerText()).toBe(
        "New Signing Envelope\n1 papers, 1 recipients (Parallel)\nQueued offline",
      );
      expect(await status(page).textContent()).toBe(
        'Envelope "New Signing Envelope" added to offline queue. You can export the PDF right now.',
      );
      const inspector = pane(page, "Shared item inspector");
      expect(await inspector.getByRole("list", { name: "Included papers" }).locator("li").allTextContents()).toEqual([
        "SPT Masa PPN Oktober 2026",
      ]);
      await inspector.getByText("Page 2, signature box placed").waitFor();
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("speaks Indonesian", async () => {
    const { page, close } = await open(START_ID);
    try {
      await page.locator("nav").getByRole("button", { name: "Dibagikan" }).click();
      const list = pane(page, "Daftar Dibagikan");
      await list.getByText("Konfirmasi Piutang").waitFor();
      expect(await list.getByRole("tab").allTextContents()).toEqual([
        "Menunggu tanda tangan (3)",
        "Salinan bertanda tangan (1)",
        "Amplop antrean offline (1)",
      ]);
      expect(await list.locator(".pk-row").nth(2).innerText()).toBe(
        "Konfirmasi Piutang\nPT Sinar Niaga Distribusi, email\nDiminta Jum 4 Des",
      );
      await pane(page, "Detail item dibagikan").getByRole("button", { name: "Tanda tangani salinan sekarang" }).waitFor();
    } finally {
      await close();
    }
  });
});

describe("the Calendar place", () => {
  const grid = (page: Page) => page.getByTestId("month-grid");

  it("draws November 2026 from Monday with six empty cells, marks today, and reaches February 2027", async () => {
    const { page, problems, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Calendar" }).click();
      await page.getByRole("heading", { name: "November 2026" }).waitFor();
      expect(await grid(page).locator(".cal-weekday").allTextContents()).toEqual(["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]);
      expect(await grid(page).getByTestId("empty-cell").count()).toBe(6);
      expect(await grid(page).locator(".cal-day").count()).toBe(30);
      const today = grid(page).locator('[aria-current="date"]');
      expect(await today.getAttribute("data-date")).toBe("2026-11-30");
      expect(await today.locator(".cal-item").allTextContents()).toEqual(["Rekonsiliasi PPN Bulanan", "Surat Perikatan Audit 2026"]);
      expect(await grid(page).locator('[data-date="2026-11-25"] .cal-item.event').textContent()).toBe("Rapat Tinjauan Arsip Tahunan");

      for (let step = 0; step < 3; step += 1) await page.getByRole("button", { name: "Next month" }).click();
      await page.getByRole("heading", { name: "February 2027" }).waitFor();
      expect(await grid(page).locator(".cal-day").count()).toBe(28);
      expect(await grid(page).getByTestId("empty-cell").count()).toBe(0);
      await page.getByRole("button", { name: "Previous month" }).click();
      await page.getByRole("heading", { name: "January 2027" }).waitFor();
      await page.getByRole("button", { name: "Today", exact: true }).click();
      await page.getByRole("heading", { name: "November 2026" }).waitFor();
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("a selected date narrows the agenda; clicking it again or Show all upcoming brings everything back", async () => {
    const { page, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Calendar" }).click();
      const agenda = pane(page, "Agenda inspector");
      await agenda.getByText("Konfirmasi Piutang").waitFor();
      const all = await agenda.locator(".cal-card").count();
      expect(all).toBeGreaterThanOrEqual(5);

      await page.getByRole("button", { name: "Next month" }).click();
      await grid(page).locator('[data-date="2026-12-02"]').click();
      await agenda.getByRole("heading", { name: "Agenda: Wednesday, 2 December" }).waitFor();
      expect(await lines(agenda.locator(".cal-card"))).toBe(
        "Daftar Permintaan Data Audit\nWanted back Wed 2 Dec\nWanted back due date (Wednesday, 2 December)",
      );
      await grid(page).locator('[data-date="2026-12-03"]').click();
      await agenda.getByText("No agenda items on this date.").waitFor();
      await agenda.getByRole("button", { name: "Show all upcoming" }).click();
      await agenda.getByRole("heading", { name: "Agenda & upcoming deadlines" }).waitFor();
      expect(await agenda.locator(".cal-card").count()).toBe(all);

      await grid(page).locator('[data-date="2026-12-03"]').click();
      await grid(page).locator('[data-date="2026-12-03"]').click();
      await agenda.getByRole("heading", { name: "Agenda & upcoming deadlines" }).waitFor();
    } finally {
      await close();
    }
  });

  it("a new event on the selected date with an empty time is kept at 09:00; blanks as title add nothing", async () => {
    const { page, close } = await open();
    try {
      await page.locator("nav").getByRole("button", { name: "Calendar" }).click();
      await grid(page).locator('[data-date="2026-11-10"]').click();
      await page.getByRole("button", { name: "New event" }).click();
      const dialog = page.getByRole("dialog", { name: "Add new event" });
      expect(await dialog.getByLabel("Date").inputValue()).toBe("2026-11-10");
      expect(await dialog.getByLabel("Time").inputValue()).toBe("09:30");

      await dialog.getByLabel("Event title").fill("   ");
      await dialog.getByRole("button", { name: "Save event" }).click();
      await page.keyboard.press("Escape");
      await page.mouse.click(5, 400);
      expect(await dialog.isVisible()).toBe(true);

      await dialog.getByLabel("Event title").fill("  Quarterly tax review ");
      await dialog.getByLabel("Date").fill("2027-01-05");
      await dialog.getByLabel("Time").fill("");
      await dialog.getByLabel("Repeat rule").selectOption("weekly");
      await dialog.getByRole("button", { name: "Save event" }).click();
      await dialog.waitFor({ state: "detached" });

      await page.getByRole("heading", { name: "January 2027" }).waitFor();
      const agenda = pane(page, "Agenda inspector");
      await agenda.getByRole("heading", { name: "Agenda: Tuesday, 5 January" }).waitFor();
      expect(await lines(agenda.locator(".cal-card"))).toBe("Quarterly tax review\n09:00\nScheduled event (Tuesday, 5 January)");
      expect(await grid(page).locator('[data-date="2027-01-05"]').getAttribute("aria-pressed")).toBe("true");
      expect(await grid(page).locator('[data-date="2027-01-12"] .cal-item').count()).toBe(0);
    } finally {
      await close();
    }
  });

  it("speaks Indonesian", async () => {
    const { page, close } = await open(START_ID);
    try {
      await page.locator("nav").getByRole("button", { name: "Kalender" }).click();
      await page.getByRole("heading", { name: "November 2026" }).waitFor();
      expect(await grid(page).locator(".cal-weekday").allTextContents()).toEqual(["Sen", "Sel", "Rab", "Kam", "Jum", "Sab", "Min"]);
      await page.getByRole("button", { name: "Bulan berikutnya" }).click();
      await page.getByRole("heading", { name: "Desember 2026" }).waitFor();
      const agenda = pane(page, "Inspektur agenda");
      await agenda.getByRole("heading", { name: "Agenda & batas waktu mendatang" }).waitFor();
      await agenda.getByText("Diminta kembali hari ini").waitFor();
      await page.getByRole("button", { name: "Acara baru" }).click();
      await page.getByRole("dialog", { name: "Tambah acara baru" }).getByPlaceholder("Contoh: Audit pajak kuartal").waitFor();
    } finally {
      await close();
    }
  });
});

describe("the Draft place", () => {
  it("files a scan into the folder and location chosen at that moment, and finishing every draft offers a new one", async () => {
    const { page, problems, close } = await open();
    try {
      await fromMenu(page, "Draft");
      const list = pane(page, "Draft items");
      const inspector = pane(page, "Draft completion inspector");
      await list.getByRole("tab", { name: "All (3)" }).waitFor();
      const folders = inspector.getByLabel("Target folder");
      await expect.poll(() => folders.locator("option").count()).toBe(5);
      expect(await folders.inputValue()).toBe("Finance & Accounting");

      await folders.selectOption("Human Resources");
      await inspector.getByLabel("Paper original location").fill("Lemari C, Map 07");
      await inspector.getByRole("button", { name: "Finish filing" }).click();
      expect(await status(page).textContent()).toBe('"Pindaian Bukti Sewa Gudang Nov 2026" filed into Human Resources (Lemari C, Map 07).');
      expect(await inspector.getByLabel("Target folder").inputValue()).toBe("General Affair");

      await list.getByRole("tab", { name: "Draft envelopes" }).click();
      await inspector.getByRole("button", { name: "Finish signing" }).click();
      expect(await status(page).textContent()).toBe('"Draf Amplop Kontrak Armada 2027" finished and moved to the signing queue.');
      await inspector.getByText("All drafts are finished.").waitFor();
      await list.getByRole("tab", { name: "All (1)" }).click();
      await inspector.getByRole("button", { name: "Finish filing" }).click();
      await inspector.getByText("All drafts are finished.").waitFor();

      await inspector.getByRole("button", { name: "New draft upload" }).click();
      expect(await list.locator(".pk-row .pk-rowtitle").allTextContents()).toEqual(["New Unfiled Upload"]);
      await list.getByRole("tab", { name: "All (1)" }).waitFor();
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the Trash place", () => {
  it("restores the only specimen, then shows the empty category and the way back to all", async () => {
    const { page, problems, close } = await open();
    try {
      await fromMenu(page, "Trash");
      const list = pane(page, "Trash items");
      const inspector = pane(page, "Trash item inspector");
      await list.getByText("Items stay in Trash until you restore them or delete them permanently.", { exact: false }).waitFor();
      expect(await list.locator(".pk-row").count()).toBe(7);
      expect(await list.locator(".pk-row").nth(1).locator("svg").count()).toBe(1);
      expect(await list.locator(".pk-row").first().locator(".pk-small").textContent()).toBe("29 Nov 2026");

      await list.getByRole("tab", { name: "Specimens" }).click();
      expect(await list.locator(".pk-row .pk-rowtitle").allTextContents()).toEqual(["Paraf Awal Draf"]);
      await inspector.getByText("20 Nov 2026, 16:45 (Android phone)").waitFor();
      await inspector.getByRole("button", { name: "Restore" }).click();
      expect(await status(page).textContent()).toBe('"Paraf Awal Draf" restored to Signature specimens / Initials.');
      await list.getByText("No trashed items in this category.").waitFor();
      await inspector.getByText("Trash is empty.").waitFor();
      await inspector.getByRole("button", { name: "Show all categories" }).click();
      await list.getByRole("tab", { name: "All", selected: true }).waitFor();
      expect(await list.locator(".pk-row").count()).toBe(6);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("deletes permanently only through its own confirmation", async () => {
    const { page, close } = await open();
    try {
      await fromMenu(page, "Trash");
      const inspector = pane(page, "Trash item inspector");
      await inspector.getByRole("button", { name: "Delete permanently" }).click();
      const confirm = page.getByRole("dialog", { name: "Confirm permanent deletion" });
      await confirm
        .getByText('"Salinan Faktur Pajak Duplikat Sep 2026" will be permanently erased from this computer and cannot be undone.')
        .waitFor();
      expect(await inspector.getByRole("button", { name: "Restore" }).getAttribute("data-primary-action")).toBeNull();
      await page.keyboard.press("Escape");
      await page.mouse.click(5, 400);
      expect(await confirm.isVisible()).toBe(true);
      await confirm.getByRole("button", { name: "Confirm permanent delete" }).click();
      await confirm.waitFor({ state: "detached" });
      expect(await status(page).textContent()).toBe('"Salinan Faktur Pajak Duplikat Sep 2026" permanently deleted.');
      expect(await pane(page, "Trash items").locator(".pk-row").count()).toBe(6);
      expect(await inspector.getByRole("button", { name: "Restore" }).getAttribute("data-primary-action")).toBe("true");
    } finally {
      await close();
    }
  });

  it("in Indonesian shows the rewritten paths and devices, and a restore repeats the path as shown", async () => {
    const { page, close } = await open(START_ID);
    try {
      await fromMenu(page, "Sampah");
      const list = pane(page, "Daftar Sampah");
      await list.getByText("Dokumen Legal / Lemari A, Rak 3").click();
      const inspector = pane(page, "Inspektur pemulihan sampah");
      await list.getByText("Vendor Percetakan Lama").click();
      await inspector.getByText("25 Nov 2026, 14:00 (Ponsel Android)").waitFor();
      await list.getByText("Arsip Proyek Lama 2023 (4 kertas)").click();
      await inspector.getByRole("button", { name: "Pulihkan" }).click();
      expect(await status(page).textContent()).toBe('"Arsip Proyek Lama 2023 (4 kertas)" dipulihkan ke Dokumen Legal / Lemari A, Rak 3.');
    } finally {
      await close();
    }
  });
});

describe("the Settings place", () => {
  it("reports what each control asked for and changes nothing else", async () => {
    const { page, problems, close } = await open();
    try {
      await fromMenu(page, "Settings");
      const syncPane = pane(page, "Sync and backup settings");
      const vaultPane = pane(page, "Vault security and expiry reminders");
      await syncPane.getByText("Same Wi-Fi, no internet needed. Last synced at 08:12.").waitFor();
      // Syncing and sync files are the sync dialog's, which tells how they went.
      for (const name of ["Sync now", "Save a sync file"]) {
        await syncPane.getByRole("button", { name }).click();
        const sync = page.getByRole("dialog", { name: "Sync with phone" });
        await sync.waitFor();
        await page.keyboard.press("Escape");
        await sync.waitFor({ state: "detached" });
      }
      await syncPane.getByText("Same Wi-Fi, no internet needed. Last synced at 08:12.").waitFor();
      expect(await status(page).count()).toBe(0);

      await vaultPane.getByLabel("Vault auto-lock timeout").selectOption("15");
      expect(await status(page).textContent()).toBe("Vault auto-lock timeout set to 15 minutes.");
      await vaultPane.getByLabel("Expiry reminder days").selectOption("7");
      expect(await status(page).textContent()).toBe("Expiry reminder window updated to 7 days.");

      const before = await vaultPane.getByText("Active Recovery Key:").textContent();
      expect(before).toMatch(/^Active Recovery Key: rk(-\d{4}){4}$/);
      await vaultPane.getByRole("button", { name: "Regenerate Recovery Key" }).click();
      const regenerate = page.getByRole("dialog", { name: "Confirm Recovery Key regeneration" });
      expect(await syncPane.getByRole("button", { name: "Sync now" }).getAttribute("data-primary-action")).toBeNull();
      await regenerate.getByRole("button", { name: "Generate new key" }).click();
      const after = (await vaultPane.getByText("Active Recovery Key:").textContent())!.replace("Active Recovery Key: ", "");
      expect(after).toMatch(/^rk(-\d{4}){4}$/);
      expect(`Active Recovery Key: ${after}`).not.toBe(before);
      expect(await status(page).textContent()).toBe(`New Recovery Key generated: ${after}. Store it offline in a safe place.`);

      await syncPane.getByRole("button", { name: "Restore backup" }).click();
      const restore = page.getByRole("dialog", { name: "Confirm backup restore" });
      await restore.getByText("All current data on this computer will be overwritten by the chosen backup file.").waitFor();
      await restore.getByRole("button", { name: "Confirm restore" }).click();
      // The restore itself is the backup dialog's: it asks for the file and the key.
      const backup = page.getByRole("dialog", { name: "Backup & Restore" });
      expect(await backup.getByRole("tab", { selected: true }).textContent()).toBe("Restore from Backup");
      await backup.getByRole("button", { name: "Cancel" }).click();
      await backup.waitFor({ state: "detached" });
      await page.getByTestId("settings-backup-restore-bar").waitFor();
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the Help place", () => {
  // Records the links the page clicks instead of letting the browser follow them.
  const recordClicks = (page: Page) =>
    page.addInitScript(() => {
      const clicked: string[] = [];
      (window as unknown as { clicked: string[] }).clicked = clicked;
      HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
        clicked.push(`${this.href} ${this.rel} ${this.isConnected}`);
      };
    });

  it("refuses a blank subject, then hands an encoded mailto link to the system", async () => {
    const { page, problems, close } = await open(START, recordClicks);
    try {
      await fromMenu(page, "Help & Feedback");
      const form = pane(page, "Feedback mail handoff form");
      await pane(page, "Offline quick guide").getByRole("button", { name: "Password vault and Recovery Key" }).click();
      await pane(page, "Offline quick guide").getByText("locks automatically after 5 minutes", { exact: false }).waitFor();

      await form.getByLabel("Subject").fill("   ");
      await form.getByLabel("Message").fill("Hello");
      await form.getByRole("button", { name: "Open in mail client" }).click();
      expect(await form.getByRole("alert").textContent()).toBe("Enter both Subject and Message before opening your mail client.");
      expect(await page.evaluate(() => (window as unknown as { clicked: string[] }).clicked)).toEqual([]);

      await form.getByLabel("Subject").fill(" Tax & fees? ");
      await form.getByLabel("Message").fill("Line 1\nLine 2");
      await form.getByRole("button", { name: "Open in mail client" }).click();
      const handoff = form.locator("[data-mailto-href]");
      const href = await handoff.getAttribute("data-mailto-href");
      expect(href).toMatch(/^mailto:[^?&]+@[^?&]+\?subject=Tax%20%26%20fees%3F&body=Line%201%0ALine%202$/);
      expect(await handoff.textContent()).toBe(`Handed off to system mail client: ${href}`);
      expect(await form.getByRole("alert").count()).toBe(0);
      expect(await page.evaluate(() => (window as unknown as { clicked: string[] }).clicked)).toEqual([`${href} noreferrer false`]);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("speaks Indonesian", async () => {
    const { page, close } = await open(START_ID);
    try {
      await fromMenu(page, "Bantuan");
      await page.getByRole("heading", { name: "Bantuan & Masukan" }).waitFor();
      await pane(page, "Panduan cepat offline").getByText("Setiap berkas digital mencatat", { exact: false }).waitFor();
      const form = pane(page, "Formulir masukan email");
      await form.getByRole("button", { name: "Buka di aplikasi email" }).click();
      expect(await form.getByRole("alert").textContent()).toBe("Isi Subjek dan Pesan sebelum membuka aplikasi email.");
    } finally {
      await close();
    }
  });
});

describe("the Contacts place", () => {
  it("searches by name and phone, filters by kind, adds with defaults, edits and moves to the trash", async () => {
    const { page, problems, close } = await open();
    try {
      await fromMenu(page, "Contacts");
      const list = pane(page, "Contacts list");
      const inspector = pane(page, "Contact inspector");
      const names = () => list.locator(".pk-row .pk-rowtitle").allTextContents();
      const search = list.getByRole("searchbox", { name: "Search contacts" });
      await search.fill("finance");
      expect(await names()).toEqual(["Finance Controller"]);
      await search.fill("5550 2390");
      expect(await names()).toEqual(["KAP Ratna Wulandari & Rekan"]);
      await search.fill("distribusi");
      await list.getByRole("tab", { name: "Person" }).click();
      expect(await names()).toEqual([]);
      expect((await inspector.innerText()).trim()).toBe("");
      await search.fill("");
      await list.getByRole("tab", { name: "All (4)" }).click();

      await list.getByRole("button", { name: "Add contact" }).click();
      const form = page.getByRole("form", { name: "Contact form" });
      await form.getByRole("heading", { name: "New contact" }).waitFor();
      expect(await list.getByRole("button", { name: "Cancel form" }).getAttribute("data-primary-action")).toBeNull();
      await form.getByLabel("Name").fill("  Budi Santoso ");
      await form.getByRole("button", { name: "Save contact" }).click();
      expect(await status(page).textContent()).toBe('Contact "Budi Santoso" added.');
      expect((await names())[0]).toBe("Budi Santoso");
      await inspector.getByText("No linked papers yet.").waitFor();
      const facts = await lines(inspector.locator("dl"));
      expect(facts).toMatch(/^Phone\n\S.*\nEmail\n\S+@\S+\nNotes\n-$/);

      await list.getByText("Finance Controller").click();
      await inspector.getByRole("button", { name: "Edit" }).click();
      expect(await form.getByLabel("Name").inputValue()).toBe("Finance Controller");
      await form.getByLabel("Phone").fill("");
      await form.getByRole("button", { name: "Save contact" }).click();
      expect(await status(page).textContent()).toBe('Contact "Finance Controller" updated.');
      expect(await lines(inspector.locator("dl"))).toMatch(/^Phone\n-\n/);
      await inspector.getByText("Linked papers (2)").waitFor();

      await inspector.getByRole("button", { name: "Move to Trash" }).click();
      expect(await status(page).textContent()).toBe('"Finance Controller" moved to Trash.');
      await list.getByRole("tab", { name: "All (4)" }).waitFor();
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the Passwords place", () => {
  // A clipboard of the page's own, so the test can read what the vault wrote there.
  const fakeClipboard = (page: Page) =>
    page.addInitScript(() => {
      const held = { text: "" };
      (window as unknown as { held: { text: string } }).held = held;
      Object.defineProperty(navigator, "clipboard", {
        configurable: true,
        value: {
          writeText: async (text: string) => {
            held.text = text;
          },
          readText: async () => held.text,
        },
      });
    });
  const clipboardText = (page: Page) => page.evaluate(() => (window as unknown as { held: { text: string } }).held.text);

  it("refuses short and refused passphrases, unlocks, reveals and copies, and wipes the clipboard on lock", async () => {
    const { page, problems, close } = await open(START, fakeClipboard);
    try {
      await fromMenu(page, "Passwords");
      const list = pane(page, "Password entries");
      const inspector = pane(page, "Vault inspector");
      await list.getByText("Vault is locked. Entry titles and usernames are listed; secrets remain sealed.").waitFor();
      expect(await list.locator(".pk-small").allTextContents()).toEqual(["Locked", "Locked", "Locked"]);
      const passphrase = inspector.getByLabel("Vault passphrase");
      for (const refused of ["abc", "  abc  ", "  password "]) {
        await passphrase.fill(refused);
        await inspector.getByRole("button", { name: "Unlock", exact: true }).click();
        expect(await inspector.getByRole("alert").textContent()).toBe("Enter a valid vault passphrase (at least 4 characters).");
      }
      await passphrase.fill("abcd");
      await inspector.getByRole("button", { name: "Unlock", exact: true }).click();
      await list.getByText("Auto-locks in 5 minutes (05:00) when idle.").waitFor();
      expect(await list.locator(".pk-small").allTextContents()).toEqual(["Unlocked", "Unlocked", "Unlocked"]);

      const secretCell = inspector.locator(".pw-secret");
      expect(await secretCell.textContent()).toBe("************");
      await inspector.getByRole("button", { name: "Reveal password" }).click();
      const secret = (await secretCell.textContent())!;
      expect(secret).not.toBe("************");
      await inspector.getByRole("button", { name: "Copy password" }).click();
      await inspector.getByText("Copied to clipboard").waitFor();
      expect(await clipboardText(page)).toBe(secret);

      await inspector.getByRole("button", { name: "Lock" }).click();
      await list.getByText("Vault is locked.", { exact: false }).waitFor();
      await expect.poll(() => clipboardText(page)).toBe("");
      expect(await page.content()).not.toContain(secret);
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });

  it("the Recovery Key sheet wants six characters; the vault locks itself 300,000 ms after the unlock whatever happens meanwhile", async () => {
    const { page, close } = await open(START, (page) => page.clock.install());
    try {
      await fromMenu(page, "Passwords");
      const inspector = pane(page, "Vault inspector");
      await inspector.getByRole("button", { name: "Recovery Key" }).click();
      const sheet = page.getByRole("dialog", { name: "Recovery Key sheet" });
      const key = sheet.getByLabel("Recovery Key");
      expect(await key.getAttribute("placeholder")).toMatch(/^rk(-\d{4}){4}$/);
      await key.fill("12345");
      await sheet.getByRole("button", { name: "Unlock with recovery key" }).click();
      expect(await sheet.getByRole("alert").textContent()).toBe("Enter a valid recovery key.");
      expect(await inspector.getByRole("alert").count()).toBe(0);
      await key.fill("123456");
      await sheet.getByRole("button", { name: "Unlock with recovery key" }).click();
      await sheet.waitFor({ state: "detached" });

      await inspector.getByRole("button", { name: "Reveal password" }).click();
      await page.clock.fastForward(240_000);
      await pane(page, "Password entries").getByText("Cash Management Perbankan").click();
      await page.getByRole("button", { name: "New password" }).click();
      const form = page.getByRole("form", { name: "New password form" });
      await form.getByLabel("Entry title").fill("Portal Baru");
      await form.getByLabel("Password", { exact: true }).fill("typed-secret");
      await form.getByRole("button", { name: "Save password" }).click();
      await inspector.getByText("account-unit").waitFor();
      await inspector.getByText("2026-11-30 09:26 - Initial entry created (Windows PC)").waitFor();

      await page.clock.fastForward(59_000);
      await inspector.getByRole("button", { name: "Lock" }).waitFor();
      await page.clock.fastForward(2_000);
      await inspector.getByRole("heading", { name: "Unlock password vault" }).waitFor();
      expect(await page.content()).not.toContain("typed-secret");
    } finally {
      await close();
    }
  });
});

describe("the Locations place", () => {
  it("starts a new location one level below a cabinet, at level 1 below a binder, and edits names in place", async () => {
    const { page, problems, close } = await open();
    try {
      await fromMenu(page, "Locations");
      const tree = page.getByRole("tree", { name: "Physical locations tree" });
      const inspector = pane(page, "Location inspector and shelf photo");
      await inspector.getByRole("heading", { name: "Lemari A / Shelf 1 / Ordner PPN 2026" }).waitFor();
      expect(await tree.getByRole("treeitem").count()).toBe(9);
      await inspector.getByRole("img", { name: "Shelf diagram: Ordner PPN 2026" }).waitFor();

      await page.getByRole("button", { name: "Add location" }).click();
      const form = page.getByRole("form", { name: "Location form" });
      expect(await form.locator("select").first().inputValue()).toBe("1");
      await page.getByRole("button", { name: "Cancel" }).first().click();

      await tree.getByRole("treeitem", { name: /^Rak B/ }).click();
      await page.getByRole("button", { name: "Add location" }).click();
      expect(await form.locator("select").first().inputValue()).toBe("2");
      expect(await form.getByLabel("Parent location").locator("option:checked").textContent()).toBe("Rak B");
      await form.getByLabel("Location name").fill("  Shelf Arsip ");
      await form.getByRole("button", { name: "Save location" }).click();
      await inspector.getByRole("heading", { name: "Rak B / Shelf Arsip" }).waitFor();
      await inspector.getByText("Level 2: Shelf - 0 paper originals stored").waitFor();
      await inspector.getByText("Local shelf photo").waitFor();
      const added = tree.getByRole("treeitem", { name: /^Shelf Arsip/ });
      expect(await added.getAttribute("aria-level")).toBe("2");
      expect(await added.getAttribute("aria-selected")).toBe("true");

      await inspector.getByRole("button", { name: "Edit level" }).click();
      await form.getByRole("heading", { name: "Edit location" }).waitFor();
      expect(await form.locator("select").count()).toBe(0);
      await form.getByLabel("Location name").fill("Shelf Arsip 2");
      await form.getByLabel("Shelf photo caption").fill("  ");
      await form.getByRole("button", { name: "Save location" }).click();
      await inspector.getByRole("heading", { name: "Rak B / Shelf Arsip 2" }).waitFor();
      await inspector.getByText("Local shelf photo").waitFor();
      expect(problems).toEqual([]);
    } finally {
      await close();
    }
  });
});

describe("the Contacts, Passwords and Locations places in Indonesian", () => {
  it("speak Indonesian", async () => {
    const { page, close } = await open(START_ID);
    try {
      await fromMenu(page, "Kontak");
      const contacts = pane(page, "Inspektur kontak");
      await contacts.getByText("Mitra distribusi regional Jawa Barat").waitFor();
      await contacts.getByText("Dokumen tertaut (2)").waitFor();
      await pane(page, "Daftar kontak").getByRole("tab", { name: "Semua (4)" }).waitFor();

      await fromMenu(page, "Kata Sandi");
      const vault = pane(page, "Brankas kata sandi");
      await vault.getByRole("heading", { name: "Buka kunci brankas kata sandi" }).waitFor();
      await vault.getByLabel("Frasa sandi brankas").fill("ab");
      await vault.getByRole("button", { name: "Buka kunci", exact: true }).click();
      expect(await vault.getByRole("alert").textContent()).toBe("Masukkan frasa sandi brankas yang valid (minimal 4 karakter).");
      await vault.getByLabel("Frasa sandi brankas").fill("abcd");
      await vault.getByRole("button", { name: "Buka kunci", exact: true }).click();
      await vault.getByText("2026-10-15 09:12 - Perubahan kata sandi rutin (Windows PC)").waitFor();

      await fromMenu(page, "Lokasi");
      const locations = pane(page, "Detail lokasi & pratinjau foto rak");
      await locations.getByText("Tingkat 3: Ordner atau Kotak - 41 kertas asli tersimpan").waitFor();
      await locations.getByRole("img", { name: "Foto rak: Ordner PPN 2026" }).waitFor();
    } finally {
      await close();
    }
  });
});

// The scan review and the backup dialog on their own page in Chromium, given what the shell of
// this version never gives them: the host's backup hand-offs, a host's selection, a
// near-duplicate, other picture qualities. Each hand-off waits until the test settles it.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { useDialogFixture } from "./dialog_fixture";

const fixture = useDialogFixture();

const BACKUP_HAND_OFFS = ["inspectBackupFile", "onExportEncryptedBackup", "onExportPlainZip", "onRestoreBackup"];
const COUNTS = { documents: 3, contacts: 2, events: 1, locations: 7, passwords: 4, folders: 5 };
const BACKUP_COUNTS = { documents: 120, contacts: 30, events: 12, locations: 9, passwords: 44, folders: 16 };
const DEFAULT_QUAD = {
  topLeft: { x: 0.08, y: 0.08 },
  topRight: { x: 0.92, y: 0.08 },
  bottomRight: { x: 0.92, y: 0.92 },
  bottomLeft: { x: 0.08, y: 0.92 },
};

const dialog = (page: Page) => page.getByRole("dialog");
const banner = (page: Page) => dialog(page).locator(".dkbanner");
const tab = (page: Page, name: string) => dialog(page).getByRole("tab", { name });

async function chooseRestoreFile(page: Page, name: string): Promise<void> {
  await page
    .getByTestId("restore-backup-file-input")
    .setInputFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from("sealed bytes") });
}

describe("the backup dialog with the host's hand-offs", () => {
  it("hands on the trimmed passphrase and the fixed names, runs one action at a time, and reports success only after the host answers", async () => {
    const opened = await fixture.open({ dialog: "backup", props: { workspaceCounts: COUNTS }, handOffs: BACKUP_HAND_OFFS });
    const { page } = opened;
    try {
      expect(await dialog(page).getByRole("tabpanel").textContent()).toContain(
        "3 documents, 2 contacts, 1 events, 7 locations, 4 passwords",
      );
      await dialog(page).getByLabel("Backup passphrase or Recovery Key").fill("  secret-pass  ");
      const exportBackup = dialog(page).getByRole("button", { name: "Export .zltbackup" });
      await exportBackup.click();
      expect(await opened.calls()).toEqual([
        {
          name: "onExportEncryptedBackup",
          args: [{ fileName: "Zeltor_Backup_2026-11-30.zltbackup", passphrase: "secret-pass" }],
        },
      ]);
      expect(await exportBackup.isDisabled()).toBe(true);
      expect(await banner(page).count()).toBe(0);

      // While the backup runs, the ZIP export is refused, though its own button is not disabled.
      await tab(page, "Plain ZIP Export (.zip)").click();
      const exportZip = dialog(page).getByRole("button", { name: "Export Plain ZIP (.zip)" });
      expect(await exportZip.isDisabled()).toBe(false);
      await exportZip.click();
      expect(await opened.calls()).toHaveLength(1);

      await opened.settle(0);
      await expect.poll(() => banner(page).textContent()).toBe("Encrypted backup saved: Zeltor_Backup_2026-11-30.zltbackup");
      expect(await banner(page).getAttribute("role")).toBe("status");

      await exportZip.click();
      expect((await opened.calls())[1]).toEqual({
        name: "onExportPlainZip",
        args: [{ fileName: "Zeltor_Export_2026-11-30.zip", preserveFolderHierarchy: true, includeManifestJson: true }],
      });
      expect(await banner(page).count()).toBe(0);
      expect(await exportZip.isDisabled()).toBe(true);
      // A failed export ends the action without a message.
      await opened.settle(1, { error: "disk full" });
      await expect.poll(() => exportZip.isDisabled()).toBe(false);
      expect(await banner(page).count()).toBe(0);
      await exportZip.click();
      await opened.settle(2);
      await expect.poll(() => banner(page).textContent()).toBe("Plain ZIP archive exported: Zeltor_Export_2026-11-30.zip");
      expect(opened.problems).toEqual([]);
    } finally {
      await opened.close();
    }
  });

  it("previews what the inspection read, hands the restore its whole record, keeps the fields when it fails, and names the fresh device id", async () => {
    const opened = await fixture.open({
      dialog: "backup",
      props: { initialTab: "restore", workspaceCounts: COUNTS },
      handOffs: BACKUP_HAND_OFFS,
    });
    const { page } = opened;
    try {
      await chooseRestoreFile(page, "office.zltbackup");
      expect(await opened.calls()).toEqual([{ name: "inspectBackupFile", args: [{ fileName: "office.zltbackup", size: 12 }] }]);
      await opened.settle(0, { value: { fileName: "office.zltbackup", counts: BACKUP_COUNTS } });
      await expect
        .poll(() => page.getByTestId("restore-backup-counts").textContent())
        .toBe("Backup contents preview120 documents, 30 contacts, 12 events, 9 locations, 44 passwords");

      const key = dialog(page).getByLabel("Recovery Key or backup passphrase");
      const tick = dialog(page).getByRole("checkbox");
      const restoreNow = dialog(page).getByRole("button", { name: "Restore Backup Now" });
      await key.fill("  k3y  ");
      await tick.check();
      await restoreNow.click();
      expect((await opened.calls())[1]).toEqual({
        name: "onRestoreBackup",
        args: [
          {
            fileName: "office.zltbackup",
            file: { fileName: "office.zltbackup", size: 12 },
            recoveryKeyOrPassphrase: "k3y",
            confirmedOverwrite: true,
            assignFreshDeviceId: true,
            counts: BACKUP_COUNTS,
          },
        ],
      });
      expect(await restoreNow.isDisabled()).toBe(true);
      await restoreNow.click({ force: true });
      expect(await opened.calls()).toHaveLength(2);

      await opened.settle(1, { error: "wrong key" });
      await expect.poll(() => restoreNow.isDisabled()).toBe(false);
      expect(await banner(page).count()).toBe(0);
      expect(await key.inputValue()).toBe("  k3y  ");
      expect(await tick.isChecked()).toBe(true);

      await restoreNow.click();
      await opened.settle(2, { value: { freshDeviceId: "win-0193a1" } });
      await expect.poll(() => banner(page).textContent()).toBe("Backup restored cleanly. Fresh PC device ID assigned: win-0193a1");

      // A host that names no id is not given one made up.
      await restoreNow.click();
      await opened.settle(3, { value: {} });
      await expect.poll(() => banner(page).textContent()).toBe("Backup restored cleanly.");
    } finally {
      await opened.close();
    }
  });

  it("keeps the earlier choice when a later inspection fails, and takes a host's selection and tab as they change", async () => {
    const selected = { fileName: "host.zltbackup", counts: BACKUP_COUNTS };
    const opened = await fixture.open({
      dialog: "backup",
      props: { initialTab: "restore", selectedBackup: selected, folderHierarchyPreview: ["manifest.json", "Folders/A/b.pdf"] },
      handOffs: BACKUP_HAND_OFFS,
    });
    const { page } = opened;
    try {
      const fileName = page.getByTestId("restore-backup-file-name");
      expect(await fileName.textContent()).toBe("host.zltbackup");
      expect(await page.getByTestId("restore-backup-counts").textContent()).toContain("120 documents");

      await chooseRestoreFile(page, "broken.zltbackup");
      await opened.settle(0, { error: "not a backup" });
      await page.waitForTimeout(100);
      expect(await fileName.textContent()).toBe("host.zltbackup");

      // The host's own selection has no file of this page behind it.
      await dialog(page).getByLabel("Recovery Key or backup passphrase").fill("key");
      await dialog(page).getByRole("checkbox").check();
      await dialog(page).getByRole("button", { name: "Restore Backup Now" }).click();
      const restore = (await opened.calls())[1];
      expect(restore.name).toBe("onRestoreBackup");
      expect(restore.args[0]).toMatchObject({ fileName: "host.zltbackup", file: null, counts: BACKUP_COUNTS });
      await opened.settle(1, { value: { freshDeviceId: "win-2" } });

      await opened.setProps({ selectedBackup: { fileName: "newer.zltbackup", counts: COUNTS } });
      await expect.poll(() => fileName.textContent()).toBe("newer.zltbackup");
      await opened.setProps({ initialTab: "zip" });
      await expect.poll(() => tab(page, "Plain ZIP Export (.zip)").getAttribute("aria-selected")).toBe("true");
      expect(await page.getByTestId("zip-hierarchy-preview").locator(".bkpath").allTextContents()).toEqual([
        "manifest.json",
        "Folders/A/b.pdf",
      ]);
    } finally {
      await opened.close();
    }
  });
});

describe("the scan review given a near-duplicate and other qualities", () => {
  it("hands the save its result, refuses a second save while one runs, does not close itself, and names the duplicate choice", async () => {
    const opened = await fixture.open({
      dialog: "scan-review",
      props: {
        initialTitle: "  Sewa Gudang  ",
        initialTags: ["Kontrak"],
        folders: [
          { id: "f1", name: "Legal" },
          { id: "f2", name: "Finance" },
        ],
        initialFolderId: "f2",
        suggestions: { nearDuplicate: { existingTitle: "Sewa Gudang 2025", folderName: "Legal" } },
      },
      handOffs: [],
    });
    const { page } = opened;
    try {
      const region = page.getByRole("region", { name: "Near-duplicate paper warning" });
      expect(await region.getAttribute("data-testid")).toBe("near-duplicate-warning");
      expect(await region.locator("p").textContent()).toBe('Similar to "Sewa Gudang 2025" in Legal. Choose how to file this scan:');
      expect(await region.getByRole("radio", { checked: true }).textContent()).toBe("Save separately");

      const save = dialog(page).getByRole("button", { name: "Save", exact: true });
      await save.click();
      await save.click();
      expect(await opened.calls()).toEqual([
        {
          name: "onSave",
          args: [
            {
              title: "Sewa Gudang",
              folderId: "f2",
              tags: ["Kontrak"],
              wantedBackDate: null,
              expiryDate: null,
              quad: DEFAULT_QUAD,
              duplicateMode: "separate",
            },
          ],
        },
      ]);
      await opened.settle(0);
      await page.waitForTimeout(50);
      expect(await dialog(page).count()).toBe(1);

      await region.getByRole("radio", { name: "Save as new version" }).click();
      expect(await region.getByRole("radio", { checked: true }).textContent()).toBe("Save as new version");
      await save.click();
      expect(((await opened.calls())[1].args[0] as { duplicateMode: string }).duplicateMode).toBe("new-version");
      // A failed save frees the button again and keeps the fields.
      await opened.settle(1, { error: "store refused" });
      await save.click();
      expect(await opened.calls()).toHaveLength(3);

      // Pressing a duplicate choice is an edit of its own.
      await dialog(page).getByRole("button", { name: "Close dialog" }).click();
      expect(await page.getByTestId("unsaved-scan-warning").count()).toBe(1);
    } finally {
      await opened.close();
    }
  });

  it("shows each quality as its badge", async () => {
    const opened = await fixture.open({ dialog: "scan-review", props: { quality: "blurred" }, handOffs: [] });
    const { page } = opened;
    try {
      const badge = page.getByTestId("scan-quality-badge");
      const cases: Array<[string, string, string]> = [
        ["blurred", "Blurred: consider retaking", "rgb(198, 40, 40)"],
        ["too-dark", "Too dark", "rgb(198, 40, 40)"],
        ["glare", "No page detected", "rgb(198, 40, 40)"],
        ["sharp", "Sharp", "rgb(27, 94, 32)"],
      ];
      for (const [quality, text, colour] of cases) {
        await opened.setProps({ quality });
        await expect.poll(() => badge.textContent()).toBe(text);
        expect(await badge.evaluate((element) => getComputedStyle(element).color)).toBe(colour);
      }
      await opened.setProps({ lang: "id", quality: "too-dark" });
      await expect.poll(() => badge.textContent()).toBe("Terlalu gelap");
    } finally {
      await opened.close();
    }
  });

  it("applies an unfiled folder and both dates, shows no panel, text or retake when none is given, and starts afresh on reopening", async () => {
    const opened = await fixture.open({
      dialog: "scan-review",
      props: {
        initialTitle: "Memo",
        folders: [{ id: "f1", name: "Legal" }],
        initialFolderId: "f1",
        initialExpiryDate: "2026-12-31",
        suggestions: { folderId: null, folderName: "Home", wantedBackDate: "2026-12-10", expiryDate: "2027-01-31" },
      },
      handOffs: [],
    });
    const { page } = opened;
    try {
      const folder = dialog(page).getByRole("combobox", { name: "Folder" });
      expect(await folder.inputValue()).toBe("f1");
      await dialog(page).getByRole("button", { name: "Apply: Suggested folder" }).click();
      expect(await folder.inputValue()).toBe("");
      const dates = dialog(page).locator(".srsugrow", { hasText: "Suggested Wanted back / Expiry date" });
      expect(await dates.locator("b").textContent()).toBe("2026-12-10 / 2027-01-31");
      await dialog(page).getByRole("button", { name: "Apply: Suggested Wanted back / Expiry date" }).click();
      expect(await dialog(page).getByLabel("Wanted back date (optional)").inputValue()).toBe("2026-12-10");
      expect(await dialog(page).getByLabel("Expiry date (optional)").inputValue()).toBe("2027-01-31");
      expect(await dialog(page).getByRole("button", { name: "Retake scan" }).count()).toBe(0);
      expect(await dialog(page).getByText("No readable text detected on this page.").count()).toBe(1);
      expect(await page.getByRole("group", { name: "Scanned page 1" }).count()).toBe(1);

      // Closed and opened again by the host: every field from its initial value.
      await opened.setProps({ open: false });
      await dialog(page).waitFor({ state: "detached" });
      await opened.setProps({ open: true, suggestions: undefined });
      await dialog(page).waitFor();
      expect(await folder.inputValue()).toBe("f1");
      expect(await dialog(page).getByLabel("Expiry date (optional)").inputValue()).toBe("2026-12-31");
      expect(await dialog(page).getByLabel("Wanted back date (optional)").inputValue()).toBe("");
      expect(await page.getByTestId("dr09-suggestions-panel").count()).toBe(0);
      await page.keyboard.press("Escape");
      expect(await opened.calls()).toEqual([{ name: "onCancel", args: [] }]);
    } finally {
      await opened.close();
    }
  });
});

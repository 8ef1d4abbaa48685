// The sync dialog in Chromium with hand-offs the test settles by hand, as the desktop's sync bridge
// would: refusals of the pairing confirmation, new offers arriving, Sync now and its progress, the
// conflicts, unpairing, the sync file and the download through the real bridge.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { patternCells } from "../../../front-end/ui/sync_dialog/sync_dialog_rules";
import { useSyncFixture, type SyncFixturePage } from "./sync_fixture";

const fixture = useSyncFixture();

const OFFER =
  '{"v":1,"deviceId":"0193a1b2-0000-7000-8000-00000000d001","token":"0f1e2d3c4b5a69788796a5b4c3d2e1f0","expiresAt":1796000700000}';
const PHONE = { deviceId: "0193a1b2-0000-7000-8000-00000000a001", deviceName: "Galaxy A55", lastSyncedAt: null, sameWifi: true };
const ALL = ["onPairConfirm", "onRefreshQr", "onSyncNow", "onResolveConflict", "onUnpairDevice", "onExportSyncFile", "onImportSyncFile"];

const dialog = (page: Page) => page.getByRole("dialog", { name: "Sync with phone" });
const alertText = (page: Page) => page.getByRole("alert").textContent();
const statusText = (page: Page) => page.getByRole("status").textContent();
const countdown = (page: Page) => page.getByTestId("pairing-expiry-countdown").textContent();
const codeField = (page: Page) => page.getByRole("textbox", { name: "Confirm 6-digit SAS code shown on phone" });
const confirmButton = (page: Page) => page.getByRole("button", { name: "Confirm 6-digit code & pair" });
const darkCells = (text: string) => patternCells(text).flat().filter(Boolean).length;
const drawnCells = (page: Page) =>
  page
    .getByTestId("sync-pairing-qr-svg")
    .locator("rect")
    .count()
    .then((n) => n - 1);

async function withFixture(spec: Parameters<typeof fixture.open>[0], body: (f: SyncFixturePage) => Promise<void>) {
  const opened = await fixture.open(spec);
  try {
    await body(opened);
    expect(opened.problems).toEqual([]);
  } finally {
    await opened.close();
  }
}

async function waitForCalls(f: SyncFixturePage, n: number) {
  await expect.poll(async () => (await f.calls()).length).toBe(n);
  return f.calls();
}

describe("pairing on the desktop", () => {
  it("a refused code keeps what was typed and shows the mismatch; the corrected code pairs", async () => {
    await withFixture({ props: { pairingQrPayload: OFFER, expectedSasCode: "" }, handOffs: ALL }, async (f) => {
      const { page } = f;
      expect(await page.getByTestId("expected-sas-code").textContent()).toBe("Code on this PC: ");
      await codeField(page).fill("604 214");
      await confirmButton(page).click();
      await waitForCalls(f, 1);
      await confirmButton(page).click();
      await f.settle(0, { error: "The 6-digit SAS code does not match. Check both screens and try again.", code: "sas_rejected" });
      expect(await alertText(page)).toBe("The 6-digit SAS code does not match. Check both screens and try again.");
      expect(await codeField(page).inputValue()).toBe("604 214");

      await codeField(page).fill("604 213");
      expect(await page.getByRole("alert").count()).toBe(0);
      await confirmButton(page).click();
      const calls = await waitForCalls(f, 2);
      expect(calls.map((call) => call.args)).toEqual([
        [{ sasCode: "604214", qrPayload: OFFER }],
        [{ sasCode: "604213", qrPayload: OFFER }],
      ]);
      await f.settle(1, { value: PHONE });
      await page.getByText("Galaxy A55").waitFor();
      expect(await dialog(page).getByText("Paired phone").count()).toBe(1);
      expect(await page.getByText("Not synced yet in this session").count()).toBe(1);
    });
  });

  it("with no phone answered yet any six digits are handed on, and the refusal's own message shows", async () => {
    await withFixture({ props: { pairingQrPayload: OFFER, expectedSasCode: "" }, handOffs: ALL }, async (f) => {
      await codeField(f.page).fill("111222");
      await codeField(f.page).press("Enter");
      await waitForCalls(f, 1);
      await f.settle(0, { error: "No active pairing offer on this desktop", code: "no_active_offer" });
      expect(await alertText(f.page)).toBe("No active pairing offer on this desktop");
      await codeField(f.page).fill("111223");
      await codeField(f.page).press("Enter");
      await waitForCalls(f, 2);
      await f.settle(1, { text: "store lock poisoned" });
      expect(await alertText(f.page)).toBe("Sync failed");
    });
  });

  it("a code that differs from this PC's, or is short, never reaches the hand-off; the field keeps seven characters", async () => {
    await withFixture({ props: { pairingQrPayload: OFFER, expectedSasCode: "604213" }, handOffs: ALL }, async (f) => {
      const { page } = f;
      expect(await page.getByTestId("expected-sas-code").textContent()).toBe("Code on this PC: 604 213");
      await codeField(page).fill("6042");
      await confirmButton(page).click();
      expect(await alertText(page)).toBe("Enter all 6 digits of the SAS verification code before pairing.");
      await codeField(page).fill("604x21");
      await confirmButton(page).click();
      expect(await alertText(page)).toBe("Enter all 6 digits of the SAS verification code before pairing.");
      await codeField(page).fill("604 219");
      await confirmButton(page).click();
      expect(await alertText(page)).toBe("The 6-digit SAS code does not match. Check both screens and try again.");
      await codeField(page).fill("");
      await codeField(page).pressSequentially("60a4 21399");
      expect(await codeField(page).inputValue()).toBe("60a4 21");
      expect(await f.calls()).toEqual([]);
    });
  });

  it("an expired offer switches to the expired view; a new code starts again at 03:00 and the new offer's text is drawn", async () => {
    await withFixture({ props: { pairingQrPayload: OFFER, expectedSasCode: "604213" }, handOffs: ALL }, async (f) => {
      const { page } = f;
      expect(await countdown(page)).toBe("Pairing code expires in 03:00");
      expect(await drawnCells(page)).toBe(darkCells(OFFER));
      await codeField(page).fill("604213");
      await confirmButton(page).click();
      await waitForCalls(f, 1);
      await f.settle(0, { error: "Pairing offer expired", code: "pairing_expired" });
      expect(await countdown(page)).toBe("Pairing QR code has expired. Generate a fresh code to continue.");
      expect(await page.getByRole("alert").count()).toBe(0);
      expect(await codeField(page).count()).toBe(0);

      await page.getByRole("button", { name: "Generate new QR code" }).click();
      await waitForCalls(f, 2);
      await f.settle(1);
      await expect.poll(() => countdown(page)).toBe("Pairing code expires in 03:00");
      // Until the new offer arrives the pattern is drawn from the old text marked with the refresh.
      expect(await drawnCells(page)).toBe(darkCells(`${OFFER}&r=1`));
      const next = OFFER.replace("0f1e", "aa55");
      await f.setProps({ pairingQrPayload: next });
      await expect.poll(() => drawnCells(page)).toBe(darkCells(next));
    });
  });

  it("counts down once a second to the expired view and never below zero", async () => {
    await withFixture({ props: { pairingQrPayload: OFFER }, handOffs: ALL }, async (f) => {
      const { page } = f;
      await page.clock.runFor(61_000);
      expect(await countdown(page)).toBe("Pairing code expires in 01:59");
      await page.clock.runFor(118_000);
      expect(await countdown(page)).toBe("Pairing code expires in 00:01");
      await page.clock.runFor(5_000);
      expect(await countdown(page)).toBe("Pairing QR code has expired. Generate a fresh code to continue.");
      await page.getByRole("button", { name: "Generate new QR code" }).click();
      await waitForCalls(f, 1);
      // A hand-off that answers a text shows that text at once.
      await f.settle(0, { value: "fresh offer" });
      await expect.poll(() => drawnCells(page)).toBe(darkCells("fresh offer"));
      expect(await countdown(page)).toBe("Pairing code expires in 03:00");
    });
  });

  it("a paired device arriving through the props replaces the unpaired view, and leaving it starts counting again", async () => {
    await withFixture({ props: { pairingQrPayload: OFFER }, handOffs: ALL }, async (f) => {
      await f.setProps({ pairedDevice: PHONE });
      await f.page.getByText("Galaxy A55").waitFor();
      await f.setProps({ pairedDevice: null });
      await f.page.getByTestId("pairing-expiry-countdown").waitFor();
    });
  });
});

describe("the paired view", () => {
  it("Sync now runs once at a time, reads Syncing now meanwhile, and reports the outcome", async () => {
    await withFixture({ props: { pairedDevice: { ...PHONE, lastSyncedAt: "09:12" } }, handOffs: ALL }, async (f) => {
      const { page } = f;
      expect(await page.getByText("Last synced: 09:12").count()).toBe(1);
      expect(await page.getByText("Same Wi-Fi ready, no internet needed").count()).toBe(1);
      await page.getByRole("button", { name: "Sync now" }).click();
      const busy = page.getByRole("button", { name: "Syncing now" });
      await busy.waitFor();
      expect([await busy.isDisabled(), await busy.getAttribute("aria-busy")]).toEqual([true, "true"]);
      expect(await page.getByTestId("sync-live-progress").textContent()).toBe("Sending changes");
      await waitForCalls(f, 1);
      await f.settle(0, { text: "sync_server_start: address in use" });
      expect(await alertText(page)).toBe("Sync failed");

      await page.getByRole("button", { name: "Sync now" }).click();
      await waitForCalls(f, 2);
      await f.settle(1, { error: "Peer device is not paired" });
      expect(await alertText(page)).toBe("Peer device is not paired");

      await page.getByRole("button", { name: "Sync now" }).click();
      await waitForCalls(f, 3);
      await f.settle(2);
      expect(await statusText(page)).toBe("All changes are in sync with the paired phone.");
      expect(await page.getByRole("alert").count()).toBe(0);
    });
  });

  it("shows the service's progress with its phase, count and bar, and holds Sync now meanwhile", async () => {
    const progress = { active: true, phase: "applying", completedItems: 3, totalItems: 4 };
    await withFixture({ props: { pairedDevice: PHONE, syncProgress: progress }, handOffs: ALL }, async (f) => {
      const { page } = f;
      const box = page.getByTestId("sync-live-progress");
      expect(await box.textContent()).toBe("Applying synced records3 of 4 items");
      const bar = page.getByRole("progressbar", { name: "Applying synced records" });
      expect(await bar.evaluate((el) => [el.getAttribute("aria-valuemax"), el.getAttribute("aria-valuenow")])).toEqual(["4", "3"]);
      expect(await bar.locator(".sdfill").evaluate((el) => (el as HTMLElement).style.width)).toBe("75%");
      expect(await page.getByRole("button", { name: "Syncing now" }).isDisabled()).toBe(true);

      await f.setProps({ syncProgress: { active: true, phase: "receiving" } });
      await expect.poll(() => box.textContent()).toBe("Receiving changes");
      expect(await box.locator(".sdfill").evaluate((el) => (el as HTMLElement).style.width)).toBe("60%");
      await f.setProps({ syncProgress: null });
      await page.getByRole("button", { name: "Sync now" }).waitFor();
      expect(await box.count()).toBe(0);
    });
  });

  it("a blocked network or a phone on another network points to the sync file", async () => {
    await withFixture({ props: { pairedDevice: PHONE, lanBlocked: true }, handOffs: ALL }, async (f) => {
      expect(await f.page.getByText("Local Wi-Fi blocked by network: use .zltsync file below").count()).toBe(1);
      await f.setProps({ lanBlocked: false, pairedDevice: { ...PHONE, sameWifi: false } });
      await f.page.getByText("Local Wi-Fi blocked by network: use .zltsync file below").waitFor();
    });
  });

  it("unpairs after its confirmation; Escape first takes the confirmation back, then closes", async () => {
    await withFixture({ props: { pairedDevice: PHONE, pairingQrPayload: OFFER }, handOffs: ALL }, async (f) => {
      const { page } = f;
      await page.getByRole("button", { name: "Unpair device" }).click();
      const region = page.getByRole("region", { name: "Unpair device" });
      expect(await region.getByText("Unpair Galaxy A55 from this PC? Local files remain on both devices.").count()).toBe(1);
      expect(await page.getByRole("button", { name: "Unpair device" }).count()).toBe(0);
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Unpair device" }).waitFor();
      expect(await dialog(page).count()).toBe(1);

      await page.getByRole("button", { name: "Unpair device" }).click();
      await region.getByRole("button", { name: "Cancel" }).click();
      await page.getByRole("button", { name: "Unpair device" }).click();
      await region.getByRole("button", { name: "Confirm unpair" }).click();
      expect(await region.getByRole("button", { name: "Confirm unpair" }).isDisabled()).toBe(true);
      const calls = await waitForCalls(f, 1);
      expect(calls[0].name).toBe("onUnpairDevice");
      await f.settle(0);
      await expect.poll(() => countdown(page)).toBe("Pairing code expires in 03:00");
      await page.keyboard.press("Escape");
      await expect.poll(async () => (await f.calls()).map((call) => call.name)).toEqual(["onUnpairDevice", "onClose"]);
    });
  });
});

describe("the conflicts", () => {
  const side = (deviceLabel: string, title: string) => ({
    deviceLabel,
    title,
    folderName: "Finance & Accounting",
    placeText: "Cabinet A / Drawer 2",
    updatedAt: "08:40",
  });
  const conflicts = [
    {
      id: "c-1",
      recordTitle: "Lease 2026",
      fieldLabel: "title",
      phone: { ...side("Galaxy A55", "Lease 2026 (signed)"), summary: "title: Lease 2026 (signed)" },
      pc: { ...side("Zeltor Windows PC", "Lease 2026"), summary: "title: Lease 2026" },
    },
    {
      id: "c-2",
      recordTitle: "document 0193a1b2",
      phone: side("Galaxy A55", "document 0193a1b2"),
      pc: side("Zeltor Windows PC", "document 0193a1b2"),
    },
  ];

  it("shows both versions and takes a choice at once, lowering the count", async () => {
    await withFixture({ props: { pairedDevice: PHONE, conflicts }, handOffs: ALL }, async (f) => {
      const { page } = f;
      const section = page.getByRole("region", { name: "Conflicts waiting (2)" });
      expect(await section.getByText("Both devices edited these records since the last sync. Choose which version to keep.").count()).toBe(
        1,
      );
      expect(await page.getByTestId("conflict-phone-c-1").textContent()).toBe(
        "Phone version (Galaxy A55)Lease 2026 (signed)Folder: Finance & AccountingLocation: Cabinet A / Drawer 2title: Lease 2026 (signed)Edited: 08:40",
      );
      expect(await page.getByTestId("conflict-pc-c-2").textContent()).toBe(
        "PC version (Zeltor Windows PC)document 0193a1b2Folder: Finance & AccountingLocation: Cabinet A / Drawer 2Edited: 08:40",
      );
      const first = page.getByTestId("conflict-card-c-1");
      expect(await first.locator("strong").first().textContent()).toBe("Lease 2026 (title)");

      await first.getByRole("button", { name: "Keep PC" }).click();
      expect(await first.getByText("Resolved: Keep PC").count()).toBe(1);
      expect(await first.getByRole("button", { name: "Keep PC" }).getAttribute("aria-pressed")).toBe("true");
      await page.getByRole("region", { name: "Conflicts waiting (1)" }).waitFor();
      const calls = await waitForCalls(f, 1);
      expect(calls[0]).toEqual({ name: "onResolveConflict", args: ["c-1", "keep-pc"] });
      await f.settle(0);

      // A settlement that fails leaves the conflict waiting, and says why.
      const second = page.getByTestId("conflict-card-c-2");
      await second.getByRole("button", { name: "Keep both versions" }).click();
      await page.getByRole("region", { name: "Conflicts waiting (0)" }).waitFor();
      await waitForCalls(f, 2);
      await f.settle(1, { error: "Conflict c-2 is already settled" });
      expect(await alertText(page)).toBe("Conflict c-2 is already settled");
      await page.getByRole("region", { name: "Conflicts waiting (1)" }).waitFor();
      expect(await second.getByText(/^Resolved/).count()).toBe(0);

      // Settled by the service, the conflict leaves the list.
      await f.setProps({ conflicts: conflicts.slice(1) });
      await page.getByRole("region", { name: "Conflicts waiting (1)" }).waitFor();
      expect(await page.getByTestId("conflict-card-c-1").count()).toBe(0);
      await f.setProps({ conflicts: [] });
      await page.getByText("No sync conflicts waiting.").waitFor();
    });
  });
});

describe("the sync file", () => {
  it("exports through the real bridge as a download under the packet's own name", async () => {
    const spec = {
      props: { pairedDevice: PHONE },
      handOffs: ALL,
      bridgeExport: { bytes: [90, 76, 84, 83, 89, 78, 67, 49, 0, 255], fileName: "Zeltor_Sync_Galaxy.zltsync" },
    };
    await withFixture(spec, async (f) => {
      const { page } = f;
      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: "Export .zltsync file" }).click();
      const saved = await download;
      expect(saved.suggestedFilename()).toBe("Zeltor_Sync_Galaxy.zltsync");
      const stream = await saved.createReadStream();
      const chunks: Buffer[] = [];
      for await (const chunk of stream) chunks.push(chunk as Buffer);
      expect([...Buffer.concat(chunks)]).toEqual(spec.bridgeExport.bytes);
      expect(await statusText(page)).toBe("Saved encrypted sync package: Zeltor_Sync_Galaxy.zltsync");
      // The link is gone from the page, and its address is released a second later.
      expect(await page.locator("a[download]").count()).toBe(0);
    });
  });

  it("imports a .zltsync file in any case once at a time, refuses another ending, and reports a failed import", async () => {
    await withFixture({ props: { pairedDevice: PHONE }, handOffs: ALL }, async (f) => {
      const { page } = f;
      const input = page.getByTestId("zltsync-file-input");
      await input.setInputFiles({ name: "phone.zip", mimeType: "application/zip", buffer: Buffer.from("PK") });
      expect(await alertText(page)).toBe("Invalid sync package: choose a .zltsync file.");
      expect(await f.calls()).toEqual([]);

      await input.setInputFiles({ name: "FROM_PHONE.ZLTSYNC", mimeType: "application/octet-stream", buffer: Buffer.from("ZLTSYNC1") });
      expect(await page.getByRole("button", { name: "Import .zltsync file" }).isDisabled()).toBe(true);
      const calls = await waitForCalls(f, 1);
      expect(calls[0]).toEqual({ name: "onImportSyncFile", args: [{ fileName: "FROM_PHONE.ZLTSYNC", size: 8 }] });
      expect(await page.getByRole("alert").count()).toBe(0);
      await f.settle(0, { value: { appliedChanges: 3 } });
      expect(await statusText(page)).toBe("Applied changes from sync package: FROM_PHONE.ZLTSYNC");

      await input.setInputFiles({ name: "again.zltsync", mimeType: "application/octet-stream", buffer: Buffer.from("x") });
      await waitForCalls(f, 2);
      await f.settle(1, { error: "Sync file is truncated" });
      expect(await alertText(page)).toBe("Sync file is truncated");
      expect(await page.getByRole("status").count()).toBe(0);
    });
  });

  it("names the default package when the hand-off answers no name", async () => {
    await withFixture({ props: {}, handOffs: ALL }, async (f) => {
      await f.page.getByRole("button", { name: "Export .zltsync file" }).click();
      expect(await f.page.getByRole("button", { name: "Export .zltsync file" }).isDisabled()).toBe(true);
      await waitForCalls(f, 1);
      await f.settle(0, { value: "   " });
      expect(await statusText(f.page)).toBe("Saved encrypted sync package: Zeltor_Sync_2026-11-30.zltsync");
    });
  });
});

// Phone sync in the desktop start, in Chromium with its bridge carried to the real command bodies
// of the harness: the boot starts the LAN sync service before the first screen and sets the window
// hook; a test phone answers the offer over the real relay, and only the code the user confirms in
// the sync dialog records it as paired. A start that fails is logged and the screen still shows.
import { existsSync } from "node:fs";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { InvokeArgs } from "../../../front-end/foundation/invoke";
import { harnessPath, startHarness, type Harness } from "../../../front-end/store/testing/harness_invoke";
import type { LanSyncSnapshot } from "../../../front-end/sync/lan/lan_sync_service";
import { post, TestPhone } from "../../../front-end/sync/testing/lan_phone";
import { usePreview } from "./preview_page";

const preview = usePreview();

/** A page whose host bridge sends every call to the harness, except the commands made to fail. */
async function openDesktop(harness: Harness, failing: Record<string, string> = {}) {
  const commands: string[] = [];
  const bridgeToHarness = async (page: Page) => {
    await page.exposeFunction("__harnessCall", async (cmd: string, argsJson: string) => {
      commands.push(cmd);
      if (failing[cmd]) return { ok: false, error: failing[cmd] };
      try {
        return { ok: true, value: await harness.invoke(cmd, JSON.parse(argsJson) as InvokeArgs) };
      } catch (error) {
        return { ok: false, error: String(error) };
      }
    });
    await page.addInitScript(() => {
      type Answer = { ok: boolean; value?: unknown; error?: string };
      const call = (window as unknown as { __harnessCall(cmd: string, argsJson: string): Promise<Answer> }).__harnessCall;
      (window as unknown as { __ZELTOR_BRIDGE__: unknown }).__ZELTOR_BRIDGE__ = {
        invoke: async (cmd: string, argsJson: string) => {
          const answer = await call(cmd, argsJson);
          if (!answer.ok) throw answer.error;
          return answer.value;
        },
      };
    });
  };
  const opened = await preview.open(undefined, bridgeToHarness);
  await opened.page.locator(".today .facts .title").waitFor({ timeout: 100_000 });
  return { ...opened, commands };
}

const hookState = (page: Page) => page.evaluate<LanSyncSnapshot | null>(() => window.__ZELTOR_SYNC__?.getState() ?? null);
const pairedRows = async (harness: Harness) =>
  ((await harness.invoke("db_first", { sql: "SELECT count(*) AS n FROM paired_device", params: [] })) as { n: number }).n;

/** The relay commands are in the harness this run uses (an older build answers that they are not). */
async function relayBuilt(): Promise<boolean> {
  if (!existsSync(harnessPath())) return false;
  const probe = startHarness();
  try {
    await probe.invoke("sync_server_status");
    return true;
  } catch {
    return false;
  } finally {
    await probe.close();
  }
}

describe("phone sync in the desktop start", () => {
  let harness: Harness | undefined;
  let built = false;
  beforeAll(async () => {
    built = await relayBuilt();
    if (built) harness = startHarness();
  });
  afterAll(async () => {
    await harness?.close();
  });

  it("starts the service before the first screen, sets the hook, and pairs only on the user's confirmation", async (context) => {
    if (!built || !harness) return context.skip();
    const { page, commands, problems, close } = await openDesktop(harness);
    const phone = await TestPhone.open();
    try {
      const shownAt = commands.length;
      expect(commands.slice(0, shownAt)).toEqual(
        expect.arrayContaining(["dpapi_open_key", "sync_server_start", "net_local_ipv4_addresses"]),
      );
      expect(commands.indexOf("sync_server_start")).toBeGreaterThan(commands.indexOf("db_open"));
      const started = await hookState(page);
      expect(started).toMatchObject({ running: true, sasCode: null, pairedDevice: null, lastError: null });
      expect(started!.port).toBeGreaterThan(0);
      expect(started!.lanAddresses).toContain("127.0.0.1");
      expect(JSON.parse(started!.pairingQrPayload)).toMatchObject({ port: started!.port });

      await page.locator("button.syncbtn").click();
      const dialog = page.getByRole("dialog", { name: "Sync with phone" });
      await dialog.waitFor();
      expect(await page.getByTestId("expected-sas-code").textContent()).toBe("Code on this PC: ");

      // No phone has answered: the service refuses any code.
      const field = dialog.getByRole("textbox", { name: "Confirm 6-digit SAS code shown on phone" });
      await field.fill("123456");
      await field.press("Enter");
      await expect.poll(() => dialog.getByRole("alert").textContent()).toBe("No active pairing offer on this desktop");

      // The phone answers the offer over the relay; the PC shows its code and records nothing yet.
      const offer = (await hookState(page))!.pairingQrPayload;
      const reply = await post(started!.port, "/v1/pair", JSON.stringify(await phone.answerOffer(offer)));
      expect(reply.status).toBe(200);
      const code = page.getByTestId("expected-sas-code");
      await expect.poll(() => code.textContent(), { timeout: 10_000 }).toMatch(/^Code on this PC: \d{3} \d{3}$/);
      const shown = ((await code.textContent()) ?? "").replace(/\D/g, "");
      expect((await hookState(page))!.sasCode).toBe(shown);
      expect(await pairedRows(harness)).toBe(0);

      await field.fill(`${shown.slice(0, 3)} ${shown.slice(3)}`);
      await dialog.getByRole("button", { name: "Confirm 6-digit code & pair" }).click();
      await dialog.getByText("Office phone").waitFor();
      expect(await pairedRows(harness)).toBe(1);
      expect((await hookState(page))!.pairedDevice).toMatchObject({ deviceName: "Office phone", platform: "android" });
      expect(problems).toEqual([]);
    } finally {
      await close();
      await phone.store.harness.close();
    }
  }, 120_000);

  it("logs a failed start and still shows the first screen, the sync state blocked", async (context) => {
    if (!built) return context.skip();
    const own = startHarness();
    try {
      const { page, problems, close } = await openDesktop(own, { sync_server_start: "cannot bind 0.0.0.0: address in use" });
      try {
        expect(problems).toEqual(["Zeltor LAN sync listener failed to start: cannot bind 0.0.0.0: address in use"]);
        expect(await hookState(page)).toMatchObject({ running: false, lastError: "cannot bind 0.0.0.0: address in use" });
        expect(await page.locator("#tab-all").textContent()).toBe("All Files 412");
      } finally {
        await close();
      }
    } finally {
      await own.close();
    }
  }, 120_000);
});

// The desktop start in Chromium, its bridge carried to the real command bodies of the harness.
import { existsSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { InvokeArgs } from "../../../front-end/foundation/invoke";
import { harnessPath, startHarness, type Harness } from "../../../front-end/store/testing/harness_invoke";
import { usePreview } from "./preview_page";

const preview = usePreview();

/** A page whose host bridge sends every call to the harness, as the window's bridge does. */
async function openDesktop(harness: Harness) {
  const commands: string[] = [];
  const bridgeToHarness = async (page: Page) => {
    await page.exposeFunction("__harnessCall", async (cmd: string, argsJson: string) => {
      commands.push(cmd);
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
  return { ...(await preview.open(undefined, bridgeToHarness)), commands };
}

describe.skipIf(!existsSync(harnessPath()))("the desktop start over the store's command bodies", () => {
  it("rolls back a transaction a reload left open, then opens, seeds and shows the register", async () => {
    const harness = startHarness();
    try {
      // The page before the reload: store open, a transaction begun and never ended.
      await harness.invoke("db_open");
      await harness.invoke("db_begin");

      const { page, commands, problems, close } = await openDesktop(harness);
      try {
        await page.locator(".today .facts .title").waitFor({ timeout: 100_000 });
        expect(commands.slice(0, 2)).toEqual(["db_open", "db_rollback"]);
        expect(await page.locator(".today .facts .title").textContent()).toBe("Surat Perikatan Audit 2026");
        expect(await page.locator("#tab-all").textContent()).toBe("All Files 412");
        expect(problems).toEqual([]);
      } finally {
        await close();
      }

      // What the page wrote was committed, not left inside the stale transaction.
      await harness.invoke("db_rollback");
      const row = (await harness.invoke("db_first", {
        sql: "SELECT count(*) AS n FROM document WHERE folder_id IS NOT NULL AND deleted_at IS NULL",
        params: [],
      })) as { n: number };
      expect(row.n).toBe(412);
    } finally {
      await harness.close();
    }
  }, 120_000);
});

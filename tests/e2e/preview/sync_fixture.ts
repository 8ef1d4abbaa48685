// The sync dialog fixture: built once per test file from sync_fixture/, served on 127.0.0.1 and
// opened in Chromium with the props and hand-offs a test asks for.
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll } from "vitest";
import { launchChromium } from "./browser";
import { serveStatic, type StaticSite } from "./static_server";

const SOURCE = join(__dirname, "sync_fixture");
const OUT = join(__dirname, "../../../node_modules/.vite/sync-fixture");
const CLOCK_START = Date.parse("2026-11-30T02:26:00.000Z");

export interface SyncFixtureSpec {
  props: Record<string, unknown>;
  /** The hand-offs given; each records its call and waits until the test settles it. */
  handOffs: string[];
  /** Export through the real bridge, which hands these bytes to the browser as a download. */
  bridgeExport?: { bytes: number[]; fileName: string };
}

export interface SyncFixtureCall {
  name: string;
  args: unknown[];
}

/** A value; an error object (a refusal when it has a code); or plain text, as command failures are. */
export type SyncFixtureOutcome = { value?: unknown } | { error: string; code?: string } | { text: string };

export interface SyncFixturePage {
  page: Page;
  problems: string[];
  calls(): Promise<SyncFixtureCall[]>;
  settle(index: number, outcome?: SyncFixtureOutcome): Promise<void>;
  setProps(patch: Record<string, unknown>): Promise<void>;
  close(): Promise<void>;
}

export function useSyncFixture(): { open(spec: SyncFixtureSpec): Promise<SyncFixturePage> } {
  let site: StaticSite | undefined;
  let browser: Browser | undefined;

  beforeAll(async () => {
    await build({
      configFile: false,
      root: SOURCE,
      base: "/",
      logLevel: "warn",
      plugins: [react()],
      build: { outDir: OUT, emptyOutDir: true, target: "es2022", modulePreload: false, chunkSizeWarningLimit: 4096 },
    });
    site = await serveStatic(OUT);
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });

  return {
    async open(spec) {
      if (!site || !browser) throw new Error("the fixture has not started");
      const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
      const page = await context.newPage();
      const problems: string[] = [];
      page.on("console", (message) => {
        if (message.location().url.endsWith("/favicon.ico")) return;
        if (message.type() === "error" || message.type() === "warning") problems.push(message.text());
      });
      page.on("pageerror", (error) => problems.push(String(error)));
      // The page's clock stands still unless a test moves it, so the countdown reads exactly.
      await page.clock.install({ time: CLOCK_START });
      await page.clock.pauseAt(CLOCK_START + 500);
      await page.addInitScript((given) => {
        (window as unknown as { __syncFixture: SyncFixtureSpec }).__syncFixture = given;
      }, spec);
      await page.goto(`${site.origin}/index.html`);
      await page.getByRole("dialog").waitFor();
      return {
        page,
        problems,
        calls: () => page.evaluate(() => window.__syncCalls),
        settle: (index, outcome = { value: undefined }) =>
          page.evaluate(([at, how]) => window.__syncSettle(at, how), [index, outcome] as const),
        setProps: (patch) => page.evaluate((given) => window.__syncSetProps(given), patch),
        close: () => context.close(),
      };
    },
  };
}

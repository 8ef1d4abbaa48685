// The dialog fixture: built once per test file from dialog_fixture/, served on 127.0.0.1, and
// opened in Chromium with the dialog, props and hand-offs a test asks for.
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll } from "vitest";
import { launchChromium } from "./browser";
import { serveStatic, type StaticSite } from "./static_server";

const SOURCE = join(__dirname, "dialog_fixture");
// Built beside the project's other caches, out of the test folder and out of dist/.
const OUT = join(__dirname, "../../../node_modules/.vite/dialog-fixture");

export interface FixtureSpec {
  dialog: "backup" | "scan-review";
  props: Record<string, unknown>;
  /** The hand-offs given; each records its call and waits until the test settles it. */
  handOffs: string[];
}

export interface FixtureCall {
  name: string;
  args: unknown[];
}

export type FixtureOutcome = { value?: unknown } | { error: string };

export interface FixturePage {
  page: Page;
  problems: string[];
  calls(): Promise<FixtureCall[]>;
  settle(index: number, outcome?: FixtureOutcome): Promise<void>;
  setProps(patch: Record<string, unknown>): Promise<void>;
  close(): Promise<void>;
}

export function useDialogFixture(): { open(spec: FixtureSpec): Promise<FixturePage> } {
  let site: StaticSite | undefined;
  let browser: Browser | undefined;

  beforeAll(async () => {
    await build({
      configFile: false,
      root: SOURCE,
      base: "/",
      logLevel: "warn",
      plugins: [react()],
      build: { outDir: OUT, emptyOutDir: true, target: "es2022", modulePreload: false },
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
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      const problems: string[] = [];
      page.on("console", (message) => {
        if (message.location().url.endsWith("/favicon.ico")) return;
        if (message.type() === "error" || message.type() === "warning") problems.push(message.text());
      });
      page.on("pageerror", (error) => problems.push(String(error)));
      await page.addInitScript((given) => {
        (window as unknown as { __fixture: FixtureSpec }).__fixture = given;
      }, spec);
      await page.goto(`${site.origin}/index.html`);
      await page.getByRole("dialog").waitFor();
      return {
        page,
        problems,
        calls: () => page.evaluate(() => window.__calls),
        settle: (index, outcome = { value: undefined }) =>
          page.evaluate(([at, how]) => window.__settle(at, how), [index, outcome] as const),
        setProps: (patch) => page.evaluate((given) => window.__setProps(given), patch),
        close: () => context.close(),
      };
    },
  };
}

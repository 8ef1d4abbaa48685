// A page of its own for one dialog: its source folder built once per test file with Vite, served
// on 127.0.0.1 and opened in Chromium, with the page's console problems collected.
import react from "@vitejs/plugin-react";
import type { Browser, BrowserContextOptions, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll } from "vitest";
import { launchChromium } from "./browser";
import { serveStatic, type StaticSite } from "./static_server";

export interface OpenedFixture {
  page: Page;
  problems: string[];
  close(): Promise<void>;
}

export function useFixtureSite(
  source: string,
  out: string,
  contextOptions: BrowserContextOptions,
  chunkSizeWarningLimit?: number,
  // The files served beside the build (none by default), and what shows the page is up.
  {
    publicDir = false,
    ready = (page: Page) => page.getByRole("dialog").waitFor(),
  }: { publicDir?: string | false; ready?(page: Page): Promise<unknown> } = {},
): { open(prepare: (page: Page) => Promise<void>): Promise<OpenedFixture> } {
  let site: StaticSite | undefined;
  let browser: Browser | undefined;

  beforeAll(async () => {
    await build({
      configFile: false,
      root: source,
      base: "/",
      publicDir,
      logLevel: "warn",
      plugins: [react()],
      build: { outDir: out, emptyOutDir: true, target: "es2022", modulePreload: false, chunkSizeWarningLimit },
    });
    site = await serveStatic(out);
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });

  return {
    async open(prepare) {
      if (!site || !browser) throw new Error("the fixture has not started");
      const context = await browser.newContext(contextOptions);
      const page = await context.newPage();
      const problems: string[] = [];
      page.on("console", (message) => {
        if (message.location().url.endsWith("/favicon.ico")) return;
        if (message.type() === "error" || message.type() === "warning") problems.push(message.text());
      });
      page.on("pageerror", (error) => problems.push(String(error)));
      await prepare(page);
      await page.goto(`${site.origin}/index.html`);
      await ready(page);
      return { page, problems, close: () => context.close() };
    },
  };
}

// One browser and one served build per test file; one fresh context per page.
import { existsSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { launchChromium } from "./browser";
import { serveStatic, type StaticSite } from "./static_server";

export const DIST = join(__dirname, "../../../dist");
/** The fixed start of the tests: 09:26 on 30 November 2026 at UTC+7, in English. */
export const START = "/index.html?at=2026-11-30T02:26:00.000Z&tz=420&lang=en";

export interface OpenedPage {
  page: Page;
  /** Console errors and warnings and page errors, as text. */
  problems: string[];
  /** Every request for a paper, by path. */
  paperRequests: string[];
  close(): Promise<void>;
}

export interface Preview {
  open(path?: string, prepare?: (page: Page) => Promise<unknown>): Promise<OpenedPage>;
}

/** Serves dist/ and starts Chromium for the file's tests; closes both after them. */
export function usePreview(): Preview {
  let site: StaticSite | undefined;
  let browser: Browser | undefined;

  beforeAll(async () => {
    if (!existsSync(join(DIST, "index.html"))) throw new Error("dist/ is missing: run npm run build first");
    site = await serveStatic(DIST);
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });

  return {
    async open(path = START, prepare) {
      if (!site || !browser) throw new Error("the preview has not started");
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      const problems: string[] = [];
      const paperRequests: string[] = [];
      page.on("console", (message) => {
        // The browser asks for a favicon the page never names.
        if (message.location().url.endsWith("/favicon.ico")) return;
        if (message.type() === "error" || message.type() === "warning") problems.push(message.text());
      });
      page.on("pageerror", (error) => problems.push(String(error)));
      page.on("request", (request) => {
        const { pathname } = new URL(request.url());
        if (pathname.startsWith("/papers/")) paperRequests.push(pathname);
      });
      await prepare?.(page);
      await page.goto(site.origin + path);
      return { page, problems, paperRequests, close: () => context.close() };
    },
  };
}

// One browser and one served build per test file; one fresh context per page.
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { launchChromium } from "./browser";
import { serveStatic, type StaticSite } from "./static_server";

export const DIST = join(__dirname, "../../../dist");
const PUBLIC = join(__dirname, "../../../front-end/public");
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

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(dir, join(entry.parentPath, entry.name)));
}

/** What a copy of the build lacks: files the page or its assets name, and the public files. */
function missingFrom(copy: string): string[] {
  if (!existsSync(join(copy, "index.html"))) return ["index.html"];
  const named = new Set(filesUnder(PUBLIC));
  for (const file of ["index.html", ...filesUnder(copy).filter((f) => /\.(js|mjs|css)$/.test(f))]) {
    for (const [, path] of readFileSync(join(copy, file), "utf8").matchAll(/["'(/]((?:assets|fonts)\/[\w.-]+\.\w+)/g)) {
      named.add(path);
    }
  }
  return [...named].filter((file) => !existsSync(join(copy, file)));
}

/**
 * A whole copy of dist/ for one test file: a rebuild of dist/ during the run (vite empties it
 * first) would otherwise pull files from under the page. A copy caught mid-rebuild is retaken.
 */
async function snapshotBuild(): Promise<string> {
  if (!existsSync(DIST)) throw new Error("dist/ is missing: run npm run build first");
  const deadline = Date.now() + 40_000;
  for (;;) {
    const copy = mkdtempSync(join(tmpdir(), "zeltor-preview-"));
    let missing: string[];
    try {
      cpSync(DIST, copy, { recursive: true });
      missing = missingFrom(copy);
    } catch (error) {
      missing = [String(error)];
    }
    if (missing.length === 0) return copy;
    rmSync(copy, { recursive: true, force: true });
    if (Date.now() > deadline) throw new Error(`dist/ stays incomplete (${missing.slice(0, 3).join(", ")}): run npm run build`);
    await sleep(500);
  }
}

/** Serves a copy of dist/ and starts Chromium for the file's tests; closes both after them. */
export function usePreview(): Preview {
  let site: StaticSite | undefined;
  let browser: Browser | undefined;
  let served: string | undefined;

  beforeAll(async () => {
    served = await snapshotBuild();
    site = await serveStatic(served);
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await site?.close();
    if (served) rmSync(served, { recursive: true, force: true });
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

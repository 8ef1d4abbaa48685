// The sync dialog fixture: built once per test file from sync_fixture/, served on 127.0.0.1 and
// opened in Chromium with the props and hand-offs a test asks for.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { useFixtureSite } from "./fixture_page";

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
  const site = useFixtureSite(SOURCE, OUT, { viewport: { width: 1280, height: 900 }, acceptDownloads: true }, 4096);
  return {
    async open(spec) {
      const { page, problems, close } = await site.open(async (page) => {
        // The page's clock stands still unless a test moves it, so the countdown reads exactly.
        await page.clock.install({ time: CLOCK_START });
        await page.clock.pauseAt(CLOCK_START + 500);
        await page.addInitScript((given) => {
          (window as unknown as { __syncFixture: SyncFixtureSpec }).__syncFixture = given;
        }, spec);
      });
      return {
        page,
        problems,
        calls: () => page.evaluate(() => window.__syncCalls),
        settle: (index, outcome = { value: undefined }) =>
          page.evaluate(([at, how]) => window.__syncSettle(at, how), [index, outcome] as const),
        setProps: (patch) => page.evaluate((given) => window.__syncSetProps(given), patch),
        close,
      };
    },
  };
}

// The dialog fixture: built once per test file from dialog_fixture/, served on 127.0.0.1, and
// opened in Chromium with the dialog, props and hand-offs a test asks for.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { useFixtureSite } from "./fixture_page";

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
  const site = useFixtureSite(SOURCE, OUT, { viewport: { width: 1280, height: 800 } });
  return {
    async open(spec) {
      const { page, problems, close } = await site.open(async (page) => {
        await page.addInitScript((given) => {
          (window as unknown as { __fixture: FixtureSpec }).__fixture = given;
        }, spec);
      });
      return {
        page,
        problems,
        calls: () => page.evaluate(() => window.__calls),
        settle: (index, outcome = { value: undefined }) =>
          page.evaluate(([at, how]) => window.__settle(at, how), [index, outcome] as const),
        setProps: (patch) => page.evaluate((given) => window.__setProps(given), patch),
        close,
      };
    },
  };
}

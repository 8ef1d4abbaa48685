// Store benchmark: 10,000 inserts in one transaction, db_all of 10,000 rows x 20 columns and 2,000
// db_first of one small row by key, on the
// command bodies in-process, through the command harness and through the real window's bridge.
// Prints figures side by side; asserts nothing. Run by bench/store_bench.sh.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { startHarness } from "../front-end/store/testing/harness_invoke";

type RawInvoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;
interface Figures {
  insertMs: number;
  allMs: number;
  firstMs: number;
}
type Part = "setup" | "insert" | "all" | "first";
/** What this bench uses of the window tests' helper (plain JavaScript). */
type OpenZeltor = (options: { app: string }) => Promise<{
  session: { executeAsync(script: string | ((...args: never[]) => unknown), ...args: unknown[]): Promise<unknown> };
  close(): Promise<void>;
}>;
const FIRST_CALLS = 2000;

// One part of the workload, timed; the setup answers 0. Self-contained: the window run hands this
// very function to the page, one part per script call, so no call comes near WebDriver's 30 s
// script limit; it may use nothing from outside its own body.
async function storePart(invoke: RawInvoke, part: Part): Promise<number> {
  if (part === "setup") {
    await invoke("db_open", {});
    await invoke("db_exec", {
      sql:
        "DROP TABLE IF EXISTS bench_insert; DROP TABLE IF EXISTS bench_wide;" +
        "CREATE TABLE bench_insert(id INTEGER PRIMARY KEY, n INTEGER, t TEXT, r REAL);" +
        "CREATE TABLE bench_wide(c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20);" +
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 10000) " +
        "INSERT INTO bench_wide SELECT i, 'text ' || i, i * 0.25, i % 7, 'Surat kuasa nomor ' || i, i * 3, " +
        "'2026-12-21', i * 1.5, 'windows', NULL, i, 'abc', i / 3.0, 'folder-' || i, i % 2, 'x', i * 10, " +
        "'deskripsi panjang ' || i, i + 0.5, 'end' FROM s;",
    });
    return 0;
  }
  if (part === "insert") {
    // In the window the page's own boot may still hold a transaction; wait for it to end.
    for (let tries = 0; ; tries++) {
      try {
        await invoke("db_begin", {});
        break;
      } catch (e) {
        if (tries > 100 || !String(e).includes("within a transaction")) throw e;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    const start = performance.now();
    for (let i = 0; i < 10000; i++) {
      await invoke("db_run", { sql: "INSERT INTO bench_insert(n, t, r) VALUES (?, ?, ?)", params: [i, "row " + i, i / 4] });
    }
    await invoke("db_commit", {});
    return performance.now() - start;
  }
  if (part === "all") {
    const start = performance.now();
    const rows = (await invoke("db_all", { sql: "SELECT * FROM bench_wide", params: [] })) as unknown[];
    if (rows.length !== 10000) throw new Error(`db_all answered ${rows.length} rows`);
    return performance.now() - start;
  }
  const start = performance.now();
  for (let i = 1; i <= 2000; i++) {
    const row = await invoke("db_first", { sql: "SELECT n, t FROM bench_insert WHERE id = ?", params: [i] });
    if (row === null) throw new Error(`db_first found no row ${i}`);
  }
  return performance.now() - start;
}

// The setup once, then each timed part `reps` times; the median of each.
async function storeWorkload(runPart: (part: Part) => Promise<number>, reps: number): Promise<Figures> {
  const median = (ms: number[]) => [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];
  await runPart("setup");
  const timed = async (part: Part) => {
    const ms: number[] = [];
    for (let rep = 0; rep < reps; rep++) ms.push(await runPart(part));
    return median(ms);
  };
  const insertMs = await timed("insert");
  const allMs = await timed("all");
  const firstMs = await timed("first");
  return { insertMs, allMs, firstMs };
}

const [inProcessProgram, appPath] = process.argv.slice(2);
const reps = Number(process.env.ZELTOR_BENCH_REPS ?? 3);

function inProcess(): Figures {
  const folder = mkdtempSync(join(tmpdir(), "zeltor-store-bench-"));
  try {
    const lines = execFileSync(inProcessProgram, [folder, String(reps)], { encoding: "utf8" })
      .trim()
      .split("\n");
    const cases = lines.map((l) => JSON.parse(l) as { case: string; ms: number });
    const byCase = Object.fromEntries(cases.map((r) => [r.case, r.ms]));
    return { insertMs: byCase.insert, allMs: byCase.all, firstMs: byCase.first };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function throughHarness(): Promise<Figures> {
  const harness = startHarness();
  try {
    return await storeWorkload((part) => storePart(harness.invoke, part), reps);
  } finally {
    await harness.close();
  }
}

async function throughWindow(): Promise<Figures | string> {
  if (!appPath) return "no app build";
  // The window tests' helper, found from the repository at run time (this file runs bundled).
  const helper = join(process.env.ZELTOR_REPO ?? process.cwd(), "tests/e2e/support/zeltor_app.mjs");
  const { openZeltor } = (await import(pathToFileURL(helper).href)) as { openZeltor: OpenZeltor };
  const app = await openZeltor({ app: appPath });
  try {
    // Let the page's own boot (open, migrations, seed) finish before the store is shared.
    await app.session.executeAsync(async () => {
      const bridge = (window as unknown as { __ZELTOR_BRIDGE__: { invoke(c: string, a: string): Promise<unknown> } }).__ZELTOR_BRIDGE__;
      for (let i = 0; i < 600; i++) {
        const row = (await bridge
          .invoke("db_first", JSON.stringify({ sql: "SELECT count(*) AS n FROM folder", params: [] }))
          .catch(() => null)) as { n: number } | null;
        if (row && row.n > 0) break;
        await new Promise((r) => setTimeout(r, 100));
      }
      await new Promise((r) => setTimeout(r, 1000));
    });
    // The workload's own source runs in the page, over the page's bridge, one part per script.
    const inPage = `async (part) => {
      const storePart = ${storePart.toString()};
      const bridge = window.__ZELTOR_BRIDGE__;
      return storePart((cmd, args) => bridge.invoke(cmd, JSON.stringify(args)), part);
    }`;
    return await storeWorkload((part) => app.session.executeAsync(inPage, part) as Promise<number>, reps);
  } finally {
    await app.close();
  }
}

const floor = inProcess();
const harness = await throughHarness();
let window_: Figures | string;
try {
  window_ = await throughWindow();
} catch (e) {
  window_ = `not measured: ${e instanceof Error ? e.message.split("\n")[0] : String(e)}`;
}

const ratio = (a: number, b: number) => `${(a / b).toFixed(1)}x`;
const row = (name: string, key: keyof Figures) => ({
  workload: name,
  "in-process ms": floor[key].toFixed(1),
  "harness ms": harness[key].toFixed(1),
  "bridge ms": typeof window_ === "string" ? "-" : window_[key].toFixed(1),
  "harness / in-process": ratio(harness[key], floor[key]),
  "bridge / in-process": typeof window_ === "string" ? "-" : ratio(window_[key], floor[key]),
});
console.table([
  row("10,000 inserts in one transaction", "insertMs"),
  row("db_all 10,000 rows x 20 columns", "allMs"),
  row(`${FIRST_CALLS} db_first of one small row`, "firstMs"),
]);
if (typeof window_ === "string") console.log(`bridge: ${window_}`);

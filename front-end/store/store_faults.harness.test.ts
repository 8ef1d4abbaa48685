// The store under faults and load, through the command harness: a runaway statement, writers of
// one data folder taking turns, and processes killed in the middle of acknowledged commits.

import { describe, expect, it } from "vitest";

import { startHarness } from "./testing/harness_invoke";

describe("a statement that runs past the store's time limit", () => {
  it("is stopped with a clear error, and the next command is served at once", async () => {
    const harness = startHarness();
    try {
      await harness.invoke("db_open");
      const started = Date.now();
      const runaway = harness
        .invoke("db_all", {
          sql: "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT count(*) AS n FROM c",
        })
        .then(
          () => "answered",
          (reason: unknown) => ({ reason, at: Date.now() }),
        );
      // Sent behind it: waits for the store lock the runaway holds.
      const next = harness.invoke("db_first", { sql: "SELECT 1 AS one" }).then((row) => ({ row, at: Date.now() }));
      const stopped = await runaway;
      expect(stopped).toMatchObject({ reason: "statement stopped: it ran longer than the store's limit of 20 s" });
      const { at } = stopped as { at: number };
      expect(at - started).toBeGreaterThanOrEqual(19_000);
      expect(at - started).toBeLessThan(25_000);
      const served = await next;
      expect(served.row).toEqual({ one: 1 });
      expect(served.at - at).toBeLessThan(1_000);
      // The store is whole and takes writes again.
      await harness.invoke("db_exec", { sql: "CREATE TABLE after_runaway(v); INSERT INTO after_runaway VALUES (1);" });
      await expect(harness.invoke("db_first", { sql: "SELECT count(*) AS n FROM after_runaway" })).resolves.toEqual({ n: 1 });
    } finally {
      await harness.close();
    }
  }, 60_000);
});

describe("two processes writing to one data folder", () => {
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

  it("wait their turn behind transactions held back to back, and behind one held 3 s", async () => {
    const a = startHarness();
    const b = startHarness({ dataDir: a.dataDir, configHome: a.configHome });
    try {
      await a.invoke("db_open");
      await a.invoke("db_exec", { sql: "CREATE TABLE turns(writer, n)" });
      await b.invoke("db_open");
      const failures: string[] = [];
      const writer = async (name: string, invoke: typeof a.invoke, longHoldFirst: boolean) => {
        const holds = [...(longHoldFirst ? [3000] : []), ...new Array<number>(40).fill(200)];
        for (const [n, hold] of holds.entries()) {
          try {
            await invoke("db_begin");
          } catch (reason) {
            failures.push(`${name} begin ${n}: ${String(reason)}`);
            continue;
          }
          await invoke("db_run", { sql: "INSERT INTO turns VALUES (?, ?)", params: [name, n] });
          await sleep(hold);
          await invoke("db_commit");
        }
      };
      await Promise.all([writer("a", a.invoke, true), sleep(100).then(() => writer("b", b.invoke, false))]);
      expect(failures).toEqual([]);
      await expect(a.invoke("db_all", { sql: "SELECT writer, count(*) AS n FROM turns GROUP BY writer ORDER BY writer" }))
        .resolves.toEqual([
          { writer: "a", n: 41 },
          { writer: "b", n: 40 },
        ]);
    } finally {
      await b.close({ keep: true });
      await a.close();
    }
  }, 90_000);
});

// The store under faults and load, through the command harness: a runaway statement, writers of
// one data folder taking turns, and processes killed in the middle of acknowledged commits.

import { createHash, randomBytes } from "node:crypto";
import { existsSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";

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
      await expect(a.invoke("db_all", { sql: "SELECT writer, count(*) AS n FROM turns GROUP BY writer ORDER BY writer" })).resolves.toEqual(
        [
          { writer: "a", n: 41 },
          { writer: "b", n: 40 },
        ],
      );
    } finally {
      await b.close({ keep: true });
      await a.close();
    }
  }, 90_000);
});

describe("processes killed during acknowledged commits", () => {
  const KILLS = Number(process.env.ZELTOR_KILL_ROUNDS ?? 30);
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

  // Every file of the writers' temporary pattern left under keys/ and blobs/.
  const temporaries = (dataDir: string): string[] => {
    const found: string[] = [];
    const walk = (dir: string) => {
      if (!existsSync(dir)) return;
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        if (entry.isDirectory()) walk(join(dir, entry.name));
        else if (/^\..+\.tmp\.\d+\.\d+$/.test(entry.name)) found.push(join(dir, entry.name));
      }
    };
    walk(join(dataDir, "keys"));
    walk(join(dataDir, "blobs"));
    return found;
  };

  it(
    `lose no acknowledged commit, leave no damaged file and no temporary after the next open (${KILLS} kills)`,
    async () => {
      const setup = startHarness();
      await setup.invoke("db_open");
      await setup.invoke("db_exec", { sql: "CREATE TABLE acked(n INTEGER PRIMARY KEY, pad BLOB)" });
      await setup.close({ keep: true });
      const folders = { dataDir: setup.dataDir, configHome: setup.configHome };

      const acknowledged: number[] = [];
      const blobs = new Map<string, string>(); // sha256 -> Base64 of the blobs the last process acknowledged
      const keys = new Map<string, Set<string>>(); // key name -> values it may hold (last acknowledged, in flight)
      let next = 0;
      let blobSeed = 0;
      try {
        for (let round = 0; round <= KILLS; round += 1) {
          const harness = startHarness(folders);
          await harness.invoke("db_open");
          // What the killed process acknowledged is all there, whole.
          expect(temporaries(folders.dataDir)).toEqual([]);
          expect(await harness.invoke("db_all", { sql: "PRAGMA integrity_check" })).toEqual([{ integrity_check: "ok" }]);
          const present = new Set(((await harness.invoke("db_all", { sql: "SELECT n FROM acked" })) as { n: number }[]).map((r) => r.n));
          expect(acknowledged.filter((n) => !present.has(n))).toEqual([]);
          for (const [sha, data] of blobs) await expect(harness.invoke("fs_read_blob", { sha256Hex: sha })).resolves.toBe(data);
          blobs.clear();
          for (const [name, values] of keys) {
            const opened = (await harness.invoke("dpapi_open_key", { name })) as string;
            expect(values.has(opened)).toBe(true);
            keys.set(name, new Set([opened]));
          }
          if (round === KILLS) {
            await harness.close({ keep: true });
            break;
          }

          let running = true;
          const commits = (async () => {
            while (running) {
              const n = next++;
              await harness.invoke("db_begin");
              await harness.invoke("db_run", { sql: "INSERT INTO acked VALUES (?, randomblob(2000))", params: [n] });
              await harness.invoke("db_commit");
              acknowledged.push(n);
            }
          })().catch(() => {});
          const blobWrites = (async () => {
            while (running) {
              const bytes = Buffer.alloc(16 * 1024, blobSeed++ & 255);
              bytes.writeUInt32BE(blobSeed, 0);
              const sha = createHash("sha256").update(bytes).digest("hex");
              const data = bytes.toString("base64");
              await harness.invoke("fs_store_blob", { sha256Hex: sha, dataB64: data });
              blobs.set(sha, data);
            }
          })().catch(() => {});
          const keyWrites = (async () => {
            for (let i = 0; running; i += 1) {
              const name = `kill_test_${i % 3}`;
              const value = randomBytes(32).toString("hex");
              const values = keys.get(name) ?? new Set<string>();
              values.add(value);
              keys.set(name, values);
              await harness.invoke("dpapi_seal_key", { name, secretHex: value });
              keys.set(name, new Set([value]));
            }
          })().catch(() => {});
          await sleep(40 + Math.floor(Math.random() * 260));
          await harness.kill();
          running = false;
          await Promise.all([commits, blobWrites, keyWrites]);
        }
      } finally {
        rmSync(setup.root, { recursive: true, force: true });
      }
      expect(acknowledged.length).toBeGreaterThan(KILLS);
    },
    Math.max(120_000, KILLS * 1_500),
  );
});

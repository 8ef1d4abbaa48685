// IpcDatabase over the real store commands on SQLCipher, through the command harness.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { IpcDatabase, openIpcDatabase, type StoreOpenInfo } from "./ipc_database";
import { startHarness, type Harness } from "./testing/harness_invoke";

let harness: Harness;
let db: IpcDatabase;
let info: StoreOpenInfo;

beforeAll(async () => {
  harness = startHarness();
  ({ db, info } = await openIpcDatabase(harness.invoke));
  await db.exec("CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT UNIQUE, data BLOB)");
});
afterAll(() => harness.close());

const names = async () => (await db.all<{ name: string }>("SELECT name FROM item ORDER BY id")).map((r) => r.name);
const clear = () => db.run("DELETE FROM item");

describe("IpcDatabase on the store", () => {
  it("opens an encrypted store in WAL mode with foreign keys and FTS5", () => {
    expect(info).toMatchObject({ journalMode: "wal", foreignKeys: true, fts5: true, encrypted: true });
    expect(Object.keys(info)).toEqual(["path", "sqliteVersion", "journalMode", "foreignKeys", "fts5", "encrypted"]);
  });

  it("stores 100,000 bytes as a BLOB and reads the same bytes back", async () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 31 + 7) & 255);
    const { lastId } = await db.run("INSERT INTO item(name, data) VALUES (?, ?)", ["blob", bytes]);
    const row = await db.first<{ data: Uint8Array; size: number }>("SELECT data, length(data) AS size FROM item WHERE id = ?", [lastId]);
    expect(row?.size).toBe(100_000);
    expect(row?.data).toEqual(bytes);
    await clear();
  });

  it("keeps call order when calls are not awaited, and a failure does not stop the next", async () => {
    await db.run("INSERT INTO item(name) VALUES ('a')");
    const results = await Promise.allSettled([
      db.run("INSERT INTO item(name) VALUES ('a')"),
      db.run("INSERT INTO item(name) VALUES ('b')"),
      db.run("INSERT INTO item(name) VALUES ('c')"),
    ]);
    expect(results.map((r) => r.status)).toEqual(["rejected", "fulfilled", "fulfilled"]);
    expect((results[0] as PromiseRejectedResult).reason).toBe("UNIQUE constraint failed: item.name");
    expect(await names()).toEqual(["a", "b", "c"]);
    await clear();
  });

  it("leaves no write of a transaction whose work fails, and passes the thrown value on", async () => {
    const thrown = new Error("changed my mind");
    await expect(
      db.tx(async () => {
        await db.run("INSERT INTO item(name) VALUES ('x')");
        await db.run("INSERT INTO item(name) VALUES ('y')");
        throw thrown;
      }),
    ).rejects.toBe(thrown);
    expect(await names()).toEqual([]);
  });

  it("rolls the whole transaction back when a nested tx fails uncaught, and keeps it when caught", async () => {
    await expect(
      db.tx(async () => {
        await db.run("INSERT INTO item(name) VALUES ('outer')");
        await db.tx(async () => {
          await db.run("INSERT INTO item(name) VALUES ('outer')");
        });
      }),
    ).rejects.toBe("UNIQUE constraint failed: item.name");
    expect(await names()).toEqual([]);

    await db.tx(async () => {
      await db.run("INSERT INTO item(name) VALUES ('kept')");
      await db.tx(() => db.run("INSERT INTO item(name) VALUES ('kept')")).catch(() => undefined);
    });
    expect(await names()).toEqual(["kept"]);
    await clear();
  });

  it("lets another caller's read during the work see the uncommitted write", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    let inserted!: () => void;
    const written = new Promise<void>((resolve) => (inserted = resolve));
    const tx = db.tx(async () => {
      await db.run("INSERT INTO item(name) VALUES ('pending')");
      inserted();
      await gate;
    });
    // A second caller, once the write has been answered: the call joins the open transaction.
    await written;
    expect(db.inTransaction).toBe(true);
    const seen = await db.first("SELECT count(*) AS n FROM item");
    release();
    await tx;
    expect(seen).toEqual({ n: 1 });
    await clear();
  });

  it("commits a joined tx that outlives the work it joined together with it", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    let joined: Promise<void> | undefined;
    const outer = db.tx(async () => {
      await db.run("INSERT INTO item(name) VALUES ('outer')");
      joined = db.tx(async () => {
        await gate;
        await db.run("INSERT INTO item(name) VALUES ('joined')");
      });
    });
    setTimeout(release, 20);
    await outer;
    await joined;
    // Both rows came from one transaction; the next one starts cleanly.
    await db.tx(async () => {
      await db.run("INSERT INTO item(name) VALUES ('next')");
    });
    expect(await names()).toEqual(["outer", "joined", "next"]);
    await clear();
  });

  it("runs an exclusive transaction only after the open one has committed", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const importing = db.tx(async () => {
      await db.run("INSERT INTO item(name) VALUES ('import 1')");
      await gate;
      await db.run("INSERT INTO item(name) VALUES ('import 2')");
    });
    while (!db.inTransaction) await new Promise((r) => setTimeout(r, 1));
    let countAtWrite: unknown;
    const screen = db.exclusiveTx(async () => {
      countAtWrite = await db.first("SELECT count(*) AS n FROM item");
      await db.run("INSERT INTO item(name) VALUES ('screen')");
    });
    setTimeout(release, 20);
    await Promise.all([importing, screen]);
    expect(countAtWrite).toEqual({ n: 2 });
    expect(await names()).toEqual(["import 1", "import 2", "screen"]);
    await clear();
  });

  it("reads an INTEGER beyond 2^53 as the nearest number", async () => {
    await expect(db.first("SELECT 9007199254740993 AS big")).resolves.toEqual({ big: 9007199254740992 });
  });

  it("answers RunResult with the connection's counts and null from first when no row", async () => {
    const inserted = await db.run("INSERT INTO item(name) VALUES ('n1'), ('n2')");
    expect(inserted.changes).toBe(2);
    await expect(db.run("SELECT 1")).resolves.toEqual(inserted);
    await expect(db.first("SELECT * FROM item WHERE 0")).resolves.toBeNull();
    await expect(db.tx(async () => 5)).resolves.toBeUndefined();
    await clear();
  });
});

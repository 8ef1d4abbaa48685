import { describe, expect, it } from "vitest";

import type { Invoke } from "../foundation/invoke";
import { IpcDatabase, base64ToBytes, bytesToBase64, decodeRow, encodeParams, openIpcDatabase } from "./ipc_database";

// A command function released by hand: every call waits until the test answers it.
interface SentCall {
  cmd: string;
  args: Record<string, unknown>;
  answer(value?: unknown): void;
  fail(text: string): void;
}

function handInvoke() {
  const sent: SentCall[] = [];
  const invoke: Invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      sent.push({ cmd, args, answer: (value = null) => resolve(value), fail: (text) => reject(text) });
    });
  const names = () => sent.map((c) => (typeof c.args.sql === "string" ? `${c.cmd} ${c.args.sql}` : c.cmd));
  return { invoke, sent, names };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Answers whatever is sent, in order, until the test stops it; `answers` picks a value per call.
function autoAnswer(fake: ReturnType<typeof handInvoke>, answers: (call: SentCall) => unknown = () => null) {
  let seen = 0;
  let stopped = false;
  const pump = async () => {
    while (!stopped) {
      while (seen < fake.sent.length) {
        const call = fake.sent[seen++];
        const value = answers(call);
        if (value instanceof Error) call.fail(value.message);
        else call.answer(value);
      }
      await settle();
    }
  };
  void pump();
  return () => {
    stopped = true;
  };
}

describe("IpcDatabase queue", () => {
  it("sends calls one at a time in call order, and a failure does not stop the next", async () => {
    const fake = handInvoke();
    const db = new IpcDatabase(fake.invoke);
    const first = db.run("INSERT 1");
    const second = db.run("INSERT 2");
    await settle();
    expect(fake.names()).toEqual(["db_run INSERT 1"]);
    fake.sent[0].fail("UNIQUE constraint failed: t.id");
    await expect(first).rejects.toBe("UNIQUE constraint failed: t.id");
    await settle();
    expect(fake.names()).toEqual(["db_run INSERT 1", "db_run INSERT 2"]);
    fake.sent[1].answer({ changes: 1, lastId: 2 });
    await expect(second).resolves.toEqual({ changes: 1, lastId: 2 });
  });

  it("queues a transaction behind earlier calls and holds later ones until it has ended", async () => {
    const fake = handInvoke();
    const db = new IpcDatabase(fake.invoke);
    const before = db.first("SELECT before");
    const tx = db.tx(async () => {
      await db.run("INSERT inside");
    });
    const after = db.all("SELECT after");
    await settle();
    expect(fake.names()).toEqual(["db_first SELECT before"]);
    fake.sent[0].answer(null);
    await before;
    await settle();
    expect(fake.names().slice(1)).toEqual(["db_begin"]);
    fake.sent[1].answer();
    await settle();
    expect(fake.names().slice(2)).toEqual(["db_run INSERT inside"]);
    fake.sent[2].answer({ changes: 1, lastId: 1 });
    await settle();
    expect(fake.names().slice(3)).toEqual(["db_commit"]);
    fake.sent[3].answer();
    await tx;
    await settle();
    expect(fake.names().slice(4)).toEqual(["db_all SELECT after"]);
    fake.sent[4].answer([]);
    await expect(after).resolves.toEqual([]);
  });

  it("decides the route when a call is made: during the work at once, during the commit after it", async () => {
    const fake = handInvoke();
    const db = new IpcDatabase(fake.invoke);
    let releaseWork!: () => void;
    const tx = db.tx(() => new Promise<void>((resolve) => (releaseWork = resolve)));
    await settle();
    fake.sent[0].answer(); // db_begin
    await settle();
    const during = db.first("SELECT during");
    await settle();
    expect(fake.names()).toEqual(["db_begin", "db_first SELECT during"]);
    fake.sent[1].answer({ n: 1 });
    await expect(during).resolves.toEqual({ n: 1 });

    releaseWork();
    await settle();
    expect(fake.names()[2]).toBe("db_commit");
    void db.first("SELECT later");
    await settle();
    expect(fake.names()).toHaveLength(3);
    fake.sent[2].answer();
    await tx;
    await settle();
    expect(fake.names()[3]).toBe("db_first SELECT later");
  });
});

describe("IpcDatabase transactions", () => {
  it("rolls back when the work fails and passes the same failure on", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake);
    const db = new IpcDatabase(fake.invoke);
    const thrown = { reason: "work gave up" };
    await expect(
      db.tx(async () => {
        await db.run("INSERT a");
        await db.run("INSERT b");
        throw thrown;
      }),
    ).rejects.toBe(thrown);
    stop();
    expect(fake.names()).toEqual(["db_begin", "db_run INSERT a", "db_run INSERT b", "db_rollback"]);
  });

  it.each([
    ["a failing commit is rolled back and reported", "db_commit", ["db_begin", "db_commit", "db_rollback"], "database is locked"],
    ["a failing begin runs no work and sends no rollback", "db_begin", ["db_begin"], "cannot start a transaction within a transaction"],
  ])("%s", async (_name, failing, expected, text) => {
    const fake = handInvoke();
    const stop = autoAnswer(fake, (call) => (call.cmd === failing ? new Error(text) : null));
    const db = new IpcDatabase(fake.invoke);
    let ran = false;
    await expect(db.tx(async () => void (ran = true))).rejects.toBe(text);
    stop();
    expect(fake.names()).toEqual(expected);
    expect(ran).toBe(failing !== "db_begin");
  });

  it("ignores a failing rollback and reports the work's failure", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake, (call) => (call.cmd === "db_rollback" ? new Error("rollback failed") : null));
    const db = new IpcDatabase(fake.invoke);
    await expect(db.tx(async () => Promise.reject("bad row"))).rejects.toBe("bad row");
    stop();
  });

  it("resolves to nothing even when the work produces a value", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake);
    const db = new IpcDatabase(fake.invoke);
    await expect(db.tx(async () => 42)).resolves.toBeUndefined();
    stop();
  });

  it("runs a nested tx at once inside the outer one, without its own begin or commit", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake);
    const db = new IpcDatabase(fake.invoke);
    await db.tx(async () => {
      await db.run("INSERT outer");
      await db.tx(async () => {
        await db.run("INSERT inner");
      });
    });
    stop();
    expect(fake.names()).toEqual(["db_begin", "db_run INSERT outer", "db_run INSERT inner", "db_commit"]);
  });

  it("rolls the whole transaction back when a nested failure is not caught", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake);
    const db = new IpcDatabase(fake.invoke);
    await expect(
      db.tx(async () => {
        await db.run("INSERT outer");
        await db.tx(async () => {
          throw "inner failed";
        });
      }),
    ).rejects.toBe("inner failed");
    stop();
    expect(fake.names()).toEqual(["db_begin", "db_run INSERT outer", "db_rollback"]);
  });

  // A second caller's tx joins the open one and is still running when the first caller's work
  // ends. With one depth counter shared by every caller, the outer entry committed at once (the
  // joined tx's later writes landed in whatever came next), and the joined tx's late decrement
  // left the next transaction at depth 0, so that transaction's own calls queued behind itself.
  it("keeps a transaction open until a joined tx that outlives its work has ended", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake);
    const db = new IpcDatabase(fake.invoke);
    let releaseJoined!: () => void;
    const joinedGate = new Promise<void>((resolve) => (releaseJoined = resolve));
    let releaseNext!: () => void;
    const nextGate = new Promise<void>((resolve) => (releaseNext = resolve));
    let joined: Promise<void> | undefined;

    const outer = db.tx(async () => {
      await db.run("INSERT outer");
      // Another caller, not awaited by this work.
      joined = db.tx(async () => {
        await db.run("INSERT joined 1");
        await joinedGate;
        await db.run("INSERT joined 2");
      });
    });
    const next = outer.then(() =>
      db.tx(async () => {
        await db.run("INSERT next 1");
        await nextGate;
        await db.run("INSERT next 2");
      }),
    );
    for (let i = 0; i < 5; i++) await settle();
    releaseJoined();
    await joined;
    releaseNext();
    const stuck = new Promise((_, reject) => setTimeout(() => reject("transaction never finished"), 10000));
    await Promise.race([Promise.all([outer, next]), stuck]);
    stop();
    expect(fake.names()).toEqual([
      "db_begin",
      "db_run INSERT outer",
      "db_run INSERT joined 1",
      "db_run INSERT joined 2",
      "db_commit",
      "db_begin",
      "db_run INSERT next 1",
      "db_run INSERT next 2",
      "db_commit",
    ]);
  });

  it("lets an exclusive transaction wait for an open one instead of joining it", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake);
    const db = new IpcDatabase(fake.invoke);
    let releaseImport!: () => void;
    const importGate = new Promise<void>((resolve) => (releaseImport = resolve));
    const syncImport = db.tx(async () => {
      await db.run("INSERT imported 1");
      await importGate;
      await db.run("INSERT imported 2");
    });
    await settle();
    await settle();
    let idleSeen = false;
    const idle = db.whenIdle().then(() => (idleSeen = true));
    const screenWrite = db.exclusiveTx(async () => {
      await db.run("INSERT folder");
      await db.tx(async () => {
        await db.run("INSERT place");
      });
    });
    await settle();
    expect(idleSeen).toBe(false);
    expect(fake.names()).toEqual(["db_begin", "db_run INSERT imported 1"]);
    releaseImport();
    await Promise.all([syncImport, idle, screenWrite]);
    stop();
    expect(fake.names()).toEqual([
      "db_begin",
      "db_run INSERT imported 1",
      "db_run INSERT imported 2",
      "db_commit",
      "db_begin",
      "db_run INSERT folder",
      "db_run INSERT place",
      "db_commit",
    ]);
  });
});

describe("IpcDatabase codecs", () => {
  it("sends 100,000 bytes as 133,336 characters of Base64 that decode back to the same bytes", async () => {
    const bytes = new Uint8Array(100_000).map((_, i) => (i * 7919) & 255);
    const text = bytesToBase64(bytes);
    expect(text).toHaveLength(133_336);
    expect(base64ToBytes(text)).toEqual(bytes);
    expect(bytesToBase64(new Uint8Array([0, 1]))).toBe("AAE=");
    expect(bytesToBase64(new Uint8Array())).toBe("");
  });

  it("turns only Uint8Array parameters into $b64 and sends an empty list when none is given", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake, () => ({ changes: 0, lastId: 0 }));
    const db = new IpcDatabase(fake.invoke);
    await db.run("SELECT 1");
    const buffer = new ArrayBuffer(2);
    const signed = new Int8Array([1]);
    await db.run("SELECT ?, ?, ?, ?, ?", [new Uint8Array([255]), buffer as never, signed as never, null, true]);
    stop();
    expect(fake.sent[0].args).toEqual({ sql: "SELECT 1", params: [] });
    const params = fake.sent[1].args.params as unknown[];
    expect(params[0]).toEqual({ $b64: "/w==" });
    expect(params[1]).toBe(buffer);
    expect(params[2]).toBe(signed);
    expect(params.slice(3)).toEqual([null, true]);
    expect(encodeParams(undefined)).toEqual([]);
  });

  it("decodes a lone $b64 member of a row into bytes and leaves every other value as it is", async () => {
    const row = decodeRow({
      a: { $b64: "AAE=" },
      b: { $b64: "AAE=", extra: 1 },
      c: { $b64: 5 },
      d: [{ $b64: "AAE=" }],
      e: "text",
      f: null,
    }) as Record<string, unknown>;
    expect(row.a).toEqual(new Uint8Array([0, 1]));
    expect(row.b).toEqual({ $b64: "AAE=", extra: 1 });
    expect(row.c).toEqual({ $b64: 5 });
    expect(row.d).toEqual([{ $b64: "AAE=" }]);
    expect([row.e, row.f]).toEqual(["text", null]);
    expect(decodeRow(null)).toBeNull();
    expect(decodeRow(7)).toBe(7);
  });

  it("answers null from first when the store answers nothing", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake, () => undefined);
    const db = new IpcDatabase(fake.invoke);
    await expect(db.first("SELECT 1 WHERE 0")).resolves.toBeNull();
    stop();
  });
});

describe("openIpcDatabase", () => {
  it("opens the store outside any queue and hands back the info", async () => {
    const fake = handInvoke();
    const info = { path: "/d/zeltor.db", sqliteVersion: "3", journalMode: "wal", foreignKeys: true, fts5: true, encrypted: true };
    const stop = autoAnswer(fake, () => info);
    const opened = await openIpcDatabase(fake.invoke);
    stop();
    expect(fake.sent.map((c) => [c.cmd, c.args])).toEqual([["db_open", {}]]);
    expect(opened.info).toEqual(info);
    expect(opened.db).toBeInstanceOf(IpcDatabase);
  });

  it("fails with the store's text and makes no handle", async () => {
    const fake = handInvoke();
    const stop = autoAnswer(fake, () => new Error("SQLCipher key rejected or database unreadable: file is not a database"));
    await expect(openIpcDatabase(fake.invoke)).rejects.toBe("SQLCipher key rejected or database unreadable: file is not a database");
    stop();
  });
});

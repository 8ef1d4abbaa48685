// The statement and transaction commands on real SQLCipher, through the command harness.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startHarness, type Harness } from "./testing/harness_invoke";

let harness: Harness;
const call = (cmd: string, args: Record<string, unknown> = {}) => harness.invoke(cmd, args);
const failure = async (cmd: string, args: Record<string, unknown> = {}) => {
  try {
    await call(cmd, args);
  } catch (reason) {
    return reason;
  }
  throw new Error(`${cmd} ${JSON.stringify(args)} succeeded`);
};
// The answer line's value exactly as the host wrote it.
const rawValue = async (cmd: string, argsJson: string) => {
  const line = await harness.invokeRaw(cmd, argsJson);
  const start = line.indexOf(',"value":');
  if (start < 0) throw new Error(line);
  return line.slice(start + ',"value":'.length, -1);
};

beforeAll(async () => {
  harness = startHarness();
  await call("db_open");
});
afterAll(() => harness.close());

describe("before the store is open", () => {
  it("every statement command answers that the store is not open", async () => {
    const fresh = startHarness();
    try {
      for (const cmd of ["db_exec", "db_run", "db_all", "db_first", "db_begin", "db_commit", "db_rollback"]) {
        await expect(fresh.invoke(cmd, { sql: "SELECT 1" })).rejects.toBe("store not open");
      }
    } finally {
      await fresh.close();
    }
  });
});

describe("parameter values", () => {
  // One JSON value as it arrives, the SQL type bound and the value as SQL spells it.
  it.each([
    ["9223372036854775807", "integer", "9223372036854775807"],
    ["-9223372036854775808", "integer", "-9223372036854775808"],
    ["9223372036854775808", "real", "9.22337203685477581e+18"],
    ["18446744073709551615", "real", "1.844674407370955162e+19"],
    ["-9223372036854775809", "real", "-9.22337203685477581e+18"],
    ["2.0", "real", "2.0"],
    ["1e2", "real", "100.0"],
    ["true", "integer", "1"],
    ["false", "integer", "0"],
    ["null", "null", "NULL"],
    ['"é\'s"', "text", "'é''s'"],
    ['{"$b64":""}', "blob", "X''"],
    ['{"$b64":"AAE="}', "blob", "X'0001'"],
    ['{"$b64":"//79"}', "blob", "X'FFFEFD'"],
  ])("%s binds as %s %s", async (param, type, quoted) => {
    const value = await rawValue("db_first", `{"sql":"SELECT typeof(?1) AS t, quote(?1) AS q","params":[${param}]}`);
    expect(JSON.parse(value)).toEqual({ q: quoted, t: type });
  });

  it.each([
    ["AAE", "bad base64: invalid input length"],
    ["AA\nE", "bad base64: invalid symbol 0x0a at offset 2"],
    [" AAE=", "bad base64: invalid input length"],
    ["AAE=\n", "bad base64: invalid input length"],
    ["AAF=", "bad base64: invalid last symbol 'F' at offset 2"],
    ["A===", "bad base64: misplaced padding at offset 1"],
    ["AAE=AAE=", "bad base64: misplaced padding at offset 3"],
    ["AA-_", "bad base64: invalid symbol '-' at offset 2"],
  ])("the $b64 text %j is refused", async (text, message) => {
    const reason = (await failure("db_run", { sql: "SELECT ?", params: [{ $b64: text }] })) as string;
    expect(reason.startsWith(message)).toBe(true);
  });

  it.each([
    [[[1]], "an array is not a parameter value"],
    [[{ $b64: "AAE=", more: 1 }], 'an object parameter must be {"$b64": "..."}'],
    [[{ $b64: 5 }], 'an object parameter must be {"$b64": "..."}'],
    [[{}], 'an object parameter must be {"$b64": "..."}'],
    [[1, { x: 1 }, [2]], 'an object parameter must be {"$b64": "..."}'],
  ])("%j is refused before the text is looked at", async (params, message) => {
    await expect(call("db_first", { sql: "this is not SQL", params })).rejects.toBe(message);
  });

  it.each([
    ["SELECT ?", [], "Got 0, needed 1"],
    ["SELECT ?", [1, 2, 3], "Got 2, needed 1"],
    ["SELECT ?3", [1], "Got 1, needed 3"],
    ["SELECT 1", new Array(1000).fill(0), "Got 1, needed 0"],
  ])("%s with %# values fails with the capped count", async (sql, params, counts) => {
    await expect(call("db_run", { sql, params })).rejects.toBe(`Wrong number of parameters passed to query. ${counts}`);
  });

  it("counts named parameters by position", async () => {
    await expect(call("db_first", { sql: "SELECT :a AS a, :b AS b", params: [1, "two"] })).resolves.toEqual({
      a: 1,
      b: "two",
    });
  });
});

describe("statement text", () => {
  it.each([
    ["db_first", ""],
    ["db_all", "   \n\t"],
    ["db_run", "-- nothing here\n/* at all */ ;"],
  ])("%s of %j is empty", async (cmd, sql) => {
    await expect(call(cmd, { sql })).rejects.toBe("SQL is empty or comment only");
  });

  it.each(["SELECT 1 AS one; SELECT 2", "SELECT 1 AS one;\nCREATE TABLE never_made(x)"])(
    "%j holds more than one statement, and neither runs",
    async (sql) => {
      await expect(call("db_first", { sql })).rejects.toBe("Multiple statements provided");
      await expect(call("db_first", { sql: "SELECT name FROM sqlite_master WHERE name = 'never_made'" })).resolves.toBeNull();
    },
  );

  it.each(["SELECT 1 AS one;", "SELECT 1 AS one; -- done", "SELECT 1 AS one;; /* c */ ;\n"])("%j is one statement", async (sql) => {
    await expect(call("db_first", { sql })).resolves.toEqual({ one: 1 });
  });

  it.each([
    ["db_first", "SELEC 1", 'near "SELEC": syntax error in SELEC 1 at offset 0'],
    ["db_all", "SELECT nope FROM (SELECT 1)", "no such column: nope in SELECT nope FROM (SELECT 1) at offset 7"],
    ["db_first", "SELECT 1; SELEC", 'near "SELEC": syntax error in SELEC at offset 0'],
    ["db_first", "SELECT 1; INSERT INTO nowhere VALUES (1)", "no such table: nowhere"],
  ])("%s of %j reports where the fault lies", async (cmd, sql, message) => {
    await expect(call(cmd, { sql })).rejects.toBe(message);
  });

  it("runs a batch up to its first failure and reports the rest of the batch from there", async () => {
    await expect(call("db_exec", { sql: "" })).resolves.toBeNull();
    const reason = await failure("db_exec", {
      sql: "CREATE TABLE batch_a(x);\n  SELEC 1; CREATE TABLE batch_b(x);",
    });
    expect(reason).toBe('near "SELEC": syntax error in SELEC 1; CREATE TABLE batch_b(x); at offset 0');
    const tables = await call("db_all", {
      sql: "SELECT name FROM sqlite_master WHERE name LIKE 'batch_%' ORDER BY name",
    });
    expect(tables).toEqual([{ name: "batch_a" }]);
  });

  it("reports a failure while stepping with the engine's text alone", async () => {
    await call("db_exec", { sql: "CREATE TABLE uniq(id INTEGER PRIMARY KEY, v UNIQUE); INSERT INTO uniq(v) VALUES (1);" });
    await expect(call("db_run", { sql: "INSERT INTO uniq(v) VALUES (?)", params: [1] })).rejects.toBe("UNIQUE constraint failed: uniq.v");
  });
});

describe("rows", () => {
  it("writes members in ascending byte order, the rightmost of a shared name winning", async () => {
    expect(await rawValue("db_all", '{"sql":"SELECT 1 AS b, 2 AS a, 3 AS \\"B\\", 4 AS \\"é\\", 5 AS _"}')).toBe(
      '[{"B":3,"_":5,"a":2,"b":1,"é":4}]',
    );
    expect(await call("db_all", { sql: "SELECT 1 AS x, 2 AS x" })).toEqual([{ x: 2 }]);
  });

  it.each([
    ["1.5", "1.5"],
    ["0.1", "0.1"],
    ["1e300 * 1e300", "null"],
    ["-1e300 * 1e300", "null"],
    ["2.0", "2"],
    ["1e-7", "1e-07"],
    ["9223372036854775807", "9223372036854775807"],
    ["-9223372036854775808", "-9223372036854775808"],
    ["x''", '{"$b64":""}'],
    ["x'000102ff'", '{"$b64":"AAEC/w=="}'],
    ["NULL", "null"],
    ["'a\"b\\c' || char(10, 1)", '"a\\"b\\\\c\\n\\u0001"'],
  ])("the value %s is written as %s", async (expression, json) => {
    const value = await rawValue("db_first", JSON.stringify({ sql: `SELECT ${expression} AS v` }));
    expect(value).toBe(`{"v":${json}}`);
  });

  // Bytes stored by another writer; one replacement character per maximal invalid subsequence.
  it.each([
    ["F09F98", "\uFFFD"],
    ["C0AF", "\uFFFD\uFFFD"],
    ["EDA080", "\uFFFD\uFFFD\uFFFD"],
    ["F4908080", "\uFFFD\uFFFD\uFFFD\uFFFD"],
    ["41F09F9842", "A\uFFFDB"],
    ["E282", "\uFFFD"],
    ["F09F9880", "😀"],
  ])("the text bytes %s read as %j", async (hex, text) => {
    await expect(call("db_first", { sql: `SELECT CAST(x'${hex}' AS TEXT) AS t` })).resolves.toEqual({ t: text });
  });

  it("answers null and an empty list when a query yields no row, and stops first at one row", async () => {
    await expect(call("db_first", { sql: "SELECT 1 WHERE 0" })).resolves.toBeNull();
    await expect(call("db_all", { sql: "SELECT 1 WHERE 0" })).resolves.toEqual([]);
    await call("db_exec", { sql: "CREATE TABLE counted(n); INSERT INTO counted VALUES (1), (2), (3);" });
    // The second row fails; first never steps that far, all does and drops what it had.
    const sql = "SELECT json(CASE WHEN n = 2 THEN 'bad' ELSE n END) AS q FROM counted";
    await expect(call("db_first", { sql })).resolves.toEqual({ q: "1" });
    await expect(call("db_all", { sql })).rejects.toBe("malformed JSON");
  });

  it("runs a statement that yields rows to its end and answers what the connection recorded", async () => {
    await call("db_exec", { sql: "CREATE TABLE ret(id INTEGER PRIMARY KEY, v)" });
    await expect(call("db_run", { sql: "INSERT INTO ret(v) VALUES (1), (2), (3) RETURNING id" })).resolves.toEqual({
      changes: 3,
      lastId: 3,
    });
    await expect(call("db_run", { sql: "SELECT * FROM ret" })).resolves.toEqual({ changes: 3, lastId: 3 });
    expect(await rawValue("db_run", '{"sql":"DELETE FROM ret WHERE id = 2"}')).toBe('{"changes":1,"lastId":3}');
  });
});

describe("transactions", () => {
  it("refuses a second begin and a commit with none open, and lets a rollback with none pass", async () => {
    await call("db_exec", { sql: "CREATE TABLE tx_rows(v)" });
    await expect(call("db_rollback")).resolves.toBeNull();
    await expect(call("db_commit")).rejects.toBe("cannot commit - no transaction is active");
    await call("db_begin");
    await expect(call("db_begin")).rejects.toBe("cannot start a transaction within a transaction");
    await call("db_run", { sql: "INSERT INTO tx_rows VALUES (1)" });
    await expect(call("db_rollback")).resolves.toBeNull();
    await expect(call("db_all", { sql: "SELECT v FROM tx_rows" })).resolves.toEqual([]);
    await call("db_begin");
    await call("db_run", { sql: "INSERT INTO tx_rows VALUES (2)" });
    await expect(call("db_commit")).resolves.toBeNull();
    await expect(call("db_all", { sql: "SELECT v FROM tx_rows" })).resolves.toEqual([{ v: 2 }]);
  });
});

describe("statements that would key, attach or export the register", () => {
  const refusedTail = " is refused: the register's key, attachments and exports are not open to page SQL";
  // The statement and the name its refusal gives; every one is tried through each command.
  const cases = (copy: string): [string, string][] => [
    ["PRAGMA rekey = 'x''00000000000000000000000000000000000000000000000000000000000000ff'''", "PRAGMA rekey"],
    ["PRAGMA key = 'anything'", "PRAGMA key"],
    ["PRAGMA main.REKEY = 'new'", "PRAGMA REKEY"],
    ["PRAGMA hexrekey = '00ff'", "PRAGMA hexrekey"],
    ["PRAGMA cipher_page_size = 1024", "PRAGMA cipher_page_size"],
    ["PRAGMA cipher_compatibility = 3", "PRAGMA cipher_compatibility"],
    ["PRAGMA cipher_migrate", "PRAGMA cipher_migrate"],
    ["PRAGMA kdf_iter = 1", "PRAGMA kdf_iter"],
    ["PRAGMA page_size = 8192", "PRAGMA page_size"],
    [`ATTACH DATABASE '${copy}' AS plain KEY ''`, "ATTACH"],
    [`ATTACH DATABASE '${copy}' AS other`, "ATTACH"],
    ["DETACH DATABASE other", "DETACH"],
    ["SELECT sqlcipher_export('plain')", "sqlcipher_export"],
    ["SELECT length(sqlcipher_export('plain', 'main')) AS n", "sqlcipher_export"],
    // VACUUM INTO writes a copy through an attachment made while it runs.
    [`VACUUM INTO '${copy}'`, "ATTACH"],
  ];

  it("refuses each through db_exec, db_run and db_all, and the next process reads every row", async () => {
    const first = startHarness();
    const copy = `${first.root}/copy.db`;
    try {
      await first.invoke("db_open");
      await first.invoke("db_exec", { sql: "CREATE TABLE kept(v); INSERT INTO kept VALUES (1), (2), (3);" });
      for (const [sql, what] of cases(copy)) {
        for (const cmd of ["db_exec", "db_run", "db_all"]) {
          await expect(first.invoke(cmd, { sql }), `${cmd} ${sql}`).rejects.toBe(what + refusedTail);
        }
      }
      // Mixed into a batch: what came before stays, the refused statement and what follows do not run.
      await expect(
        first.invoke("db_exec", { sql: "INSERT INTO kept VALUES (4); PRAGMA rekey = 'x'; INSERT INTO kept VALUES (5);" }),
      ).rejects.toBe("PRAGMA rekey" + refusedTail);
      // Reports and ordinary pragmas stay open.
      await expect(first.invoke("db_first", { sql: "PRAGMA cipher_version" })).resolves.toHaveProperty("cipher_version");
      await expect(first.invoke("db_first", { sql: "PRAGMA page_size" })).resolves.toEqual({ cipher_page_size: "4096" });
      await expect(first.invoke("db_first", { sql: "PRAGMA foreign_keys" })).resolves.toEqual({ foreign_keys: 1 });
      await expect(first.invoke("db_all", { sql: "PRAGMA database_list" })).resolves.toHaveLength(1);
    } finally {
      await first.close({ keep: true });
    }
    const { existsSync, rmSync } = await import("node:fs");
    expect(existsSync(copy)).toBe(false);
    const later = startHarness({ dataDir: first.dataDir, configHome: first.configHome });
    try {
      await expect(later.invoke("db_open")).resolves.toHaveProperty("encrypted", true);
      await expect(later.invoke("db_all", { sql: "SELECT v FROM kept ORDER BY v" })).resolves.toEqual([
        { v: 1 },
        { v: 2 },
        { v: 3 },
        { v: 4 },
      ]);
    } finally {
      await later.close();
      rmSync(first.root, { recursive: true, force: true });
    }
  });
});

describe("a statement sent again", () => {
  it("follows the schema its own connection changed, by batch, by statement and by rollback", async () => {
    await call("db_exec", { sql: "CREATE TABLE again_a(x); INSERT INTO again_a VALUES (1);" });
    const star = { sql: "SELECT * FROM again_a" };
    await expect(call("db_all", star)).resolves.toEqual([{ x: 1 }]);
    await call("db_exec", { sql: "ALTER TABLE again_a ADD COLUMN y DEFAULT 2" });
    await expect(call("db_all", star)).resolves.toEqual([{ x: 1, y: 2 }]);
    await call("db_run", { sql: "ALTER TABLE again_a ADD COLUMN z DEFAULT 3" });
    await expect(call("db_first", star)).resolves.toEqual({ x: 1, y: 2, z: 3 });
    await call("db_run", { sql: "DROP TABLE again_a" });
    await expect(call("db_first", star)).rejects.toBe("no such table: again_a");

    await call("db_begin");
    await call("db_exec", { sql: "CREATE TABLE again_b(v); INSERT INTO again_b VALUES ('in the transaction');" });
    await expect(call("db_first", { sql: "SELECT v FROM again_b" })).resolves.toEqual({ v: "in the transaction" });
    await call("db_rollback");
    await expect(call("db_first", { sql: "SELECT v FROM again_b" })).rejects.toBe("no such table: again_b");

    // Savepoints as the sync engine sends them, one statement each; a rollback to one undoes a table.
    await call("db_begin");
    await call("db_run", { sql: "SAVEPOINT one_change" });
    await call("db_run", { sql: "CREATE TABLE again_c(v)" });
    await expect(call("db_all", { sql: "SELECT v FROM again_c" })).resolves.toEqual([]);
    await call("db_run", { sql: "ROLLBACK TO one_change" });
    await call("db_run", { sql: "RELEASE one_change" });
    await expect(call("db_all", { sql: "SELECT v FROM again_c" })).rejects.toBe("no such table: again_c");
    await call("db_commit");
  });

  it("gives the same answers and refusals each time, whatever values it had before", async () => {
    const sql = "SELECT ?1 AS v, typeof(?1) AS t";
    for (const value of ["text", 7, null, { $b64: "AAE=" }, 1.5]) {
      await expect(call("db_first", { sql, params: [value] })).resolves.toEqual({ v: value, t: expect.any(String) as unknown });
      await expect(call("db_first", { sql, params: [] })).rejects.toBe("Wrong number of parameters passed to query. Got 0, needed 1");
    }
    await call("db_exec", { sql: "CREATE TABLE again_u(v UNIQUE); INSERT INTO again_u VALUES (1);" });
    for (let i = 0; i < 2; i++) {
      await expect(call("db_run", { sql: "INSERT INTO again_u VALUES (?)", params: [1] })).rejects.toBe(
        "UNIQUE constraint failed: again_u.v",
      );
    }
    await expect(call("db_run", { sql: "INSERT INTO again_u VALUES (?)", params: [2] })).resolves.toEqual({
      changes: 1,
      lastId: 2,
    });
  });

  it("follows another process's schema change and holds no read snapshot between calls", async () => {
    const other = startHarness({ dataDir: harness.dataDir, configHome: harness.configHome });
    try {
      await call("db_exec", { sql: "CREATE TABLE again_p(n); INSERT INTO again_p VALUES (1), (2), (3);" });
      await other.invoke("db_open");
      // Stopped after its first row: the statement must not keep the snapshot it read.
      await expect(call("db_first", { sql: "SELECT n FROM again_p ORDER BY n" })).resolves.toEqual({ n: 1 });
      await other.invoke("db_run", { sql: "INSERT INTO again_p VALUES (4)" });
      await expect(other.invoke("db_first", { sql: "PRAGMA wal_checkpoint(TRUNCATE)" })).resolves.toMatchObject({
        busy: 0,
      });
      await expect(call("db_all", { sql: "SELECT n FROM again_p ORDER BY n" })).resolves.toHaveLength(4);
      await other.invoke("db_exec", { sql: "ALTER TABLE again_p ADD COLUMN m DEFAULT 'm'" });
      await expect(call("db_first", { sql: "SELECT n FROM again_p ORDER BY n" })).resolves.toEqual({ n: 1 });
      await expect(call("db_all", { sql: "SELECT * FROM again_p WHERE n = 4" })).resolves.toEqual([{ n: 4, m: "m" }]);
      await call("db_all", { sql: "SELECT n FROM again_p WHERE n = 4" });
      await other.invoke("db_exec", { sql: "ALTER TABLE again_p RENAME COLUMN n TO k" });
      await expect(call("db_all", { sql: "SELECT n FROM again_p WHERE n = 4" })).rejects.toBe(
        "no such column: n in SELECT n FROM again_p WHERE n = 4 at offset 7",
      );
    } finally {
      await other.close({ keep: true });
    }
  });
});

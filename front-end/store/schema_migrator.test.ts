// The migrator on real stores: what it reports, the version it records, a store newer than the
// build, a step that fails part-way, and two copies of the app opening one new store together.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { DbHandle, Row, SqlParam } from "./db_handle";
import { openIpcDatabase } from "./ipc_database";
import { migrationStepStatements } from "./schema_migrations";
import { SchemaMigrator, SchemaTooNewError, currentSchemaVersion, schemaMigrations } from "./schema_migrator";
import { startHarness } from "./testing/harness_invoke";
import { openStore, openStoreAtVersion, type OpenStore } from "./testing/migrated_store";
import { readCatalogue, type Catalogue } from "./testing/schema_catalogue";

async function versionRows(db: DbHandle) {
  return db.all("SELECT version FROM schema_info");
}

describe("the migrator's record of the version", () => {
  it("takes a new store through all five steps once, recording 5 in one row", async () => {
    const { harness, db } = await openStore();
    try {
      expect(currentSchemaVersion).toBe(5);
      expect(schemaMigrations).toHaveLength(5);
      expect(await new SchemaMigrator(db, schemaMigrations).run()).toEqual({ from: 0, to: 5, ran: 5 });
      expect(await versionRows(db)).toEqual([{ version: 5 }]);
      expect(await new SchemaMigrator(db, schemaMigrations).run()).toEqual({ from: 5, to: 5, ran: 0 });
      expect(await versionRows(db)).toEqual([{ version: 5 }]);
    } finally {
      await harness.close();
    }
  });

  it("updates a schema_info row holding 0 rather than adding a second", async () => {
    const { harness, db } = await openStore();
    try {
      await db.exec("CREATE TABLE schema_info (version INTEGER NOT NULL); INSERT INTO schema_info (version) VALUES (0);");
      expect(await new SchemaMigrator(db, schemaMigrations).run()).toEqual({ from: 0, to: 5, ran: 5 });
      expect(await versionRows(db)).toEqual([{ version: 5 }]);
    } finally {
      await harness.close();
    }
  });

  it("refuses a store at version 7 and runs nothing", async () => {
    const { harness, db } = await openStore();
    try {
      await db.exec("CREATE TABLE schema_info (version INTEGER NOT NULL); INSERT INTO schema_info (version) VALUES (7);");
      const failure = await new SchemaMigrator(db, schemaMigrations).run().catch((error: unknown) => error);
      expect(failure).toBeInstanceOf(SchemaTooNewError);
      expect(failure).toMatchObject({ found: 7, known: 5, message: "database schema 7 is newer than this app (5)" });
      expect(await db.all("SELECT type, name FROM sqlite_schema")).toEqual([{ type: "table", name: "schema_info" }]);
      expect(await versionRows(db)).toEqual([{ version: 7 }]);
    } finally {
      await harness.close();
    }
  });

  it("fails a step that meets its tables already present without a version, and keeps nothing of it", async () => {
    const { harness, db } = await openStore();
    try {
      await db.exec("CREATE TABLE this_device (device_id TEXT)");
      await expect(new SchemaMigrator(db, schemaMigrations).run()).rejects.toMatch(/^table this_device already exists/);
      expect(await versionRows(db)).toEqual([]);
      expect(await db.all("SELECT name FROM sqlite_schema ORDER BY name")).toEqual([{ name: "schema_info" }, { name: "this_device" }]);
    } finally {
      await harness.close();
    }
  });
});

describe("a step that fails part-way", () => {
  const FAULT = "SELECT injected_fault()";
  const FAULT_TEXT = /^no such function: injected_fault/;
  const references: Catalogue[] = [];

  beforeAll(async () => {
    for (let version = 0; version <= currentSchemaVersion; version++) {
      const store = await openStoreAtVersion(version);
      references.push(await readCatalogue(store.db));
      await store.harness.close();
    }
  });

  // Where in step k the fault replaces a statement: its first, one in the middle, its last, or
  // after all of them (so only the version record is left).
  const cases = migrationStepStatements.flatMap((statements, index) => {
    const step = index + 1;
    const at = [...new Set([1, Math.ceil(statements.length / 2), statements.length, statements.length + 1])];
    return at.map((n) => ({ step, n, of: statements.length }));
  });

  it.each(cases)(
    "a fault at statement $n of step $step ($of statements) leaves version $step - 1, and the next run resumes there",
    async ({ step, n }) => {
      const steps = [...schemaMigrations];
      steps[step - 1] = [...migrationStepStatements[step - 1].slice(0, n - 1), FAULT].join(";\n");
      const store = await openStoreAtVersion(step - 1);
      try {
        await expect(new SchemaMigrator(store.db, steps).run()).rejects.toMatch(FAULT_TEXT);
        expect(await readCatalogue(store.db)).toEqual(references[step - 1]);
        expect(await versionRows(store.db)).toEqual(step === 1 ? [] : [{ version: step - 1 }]);

        expect(await new SchemaMigrator(store.db, schemaMigrations).run()).toEqual({ from: step - 1, to: 5, ran: 6 - step });
        expect(await readCatalogue(store.db)).toEqual(references[currentSchemaVersion]);
      } finally {
        await store.harness.close();
      }
    },
  );
});

// Lets the first `tx` of each handle through only once both handles have reached it, so that both
// migrators have read the version outside any transaction before either runs a step.
function meetAtFirstTransaction(handles: DbHandle[]): DbHandle[] {
  let arrived = 0;
  let release!: () => void;
  const bothThere = new Promise<void>((resolve) => (release = resolve));
  return handles.map((db) => {
    let first = true;
    return {
      exec: (sql) => db.exec(sql),
      run: (sql, params) => db.run(sql, params),
      all: <T extends Row = Row>(sql: string, params?: readonly SqlParam[]) => db.all<T>(sql, params),
      first: <T extends Row = Row>(sql: string, params?: readonly SqlParam[]) => db.first<T>(sql, params),
      exclusiveTx: (work) => db.exclusiveTx(work),
      whenIdle: () => db.whenIdle(),
      tx: async (work) => {
        if (first) {
          first = false;
          if (++arrived === handles.length) release();
          await bothThere;
        }
        return db.tx(work);
      },
    } satisfies DbHandle;
  });
}

describe("two copies of the app on one new store", () => {
  let reference: OpenStore;
  let fresh: Catalogue;

  beforeAll(async () => {
    reference = await openStoreAtVersion(currentSchemaVersion);
    fresh = await readCatalogue(reference.db);
  });
  afterAll(async () => {
    await reference?.harness.close();
  });

  async function migrateBoth(handles: DbHandle[], meet: boolean) {
    const gated = meet ? meetAtFirstTransaction(handles) : handles;
    const results = await Promise.all(gated.map((db) => new SchemaMigrator(db, schemaMigrations).run()));
    for (const result of results) expect(result).toMatchObject({ to: 5 });
    expect(results.reduce((sum, r) => sum + r.ran, 0)).toBe(5);
    if (meet) expect(results.map((r) => r.from)).toEqual([0, 0]);
    expect(await versionRows(handles[0])).toEqual([{ version: 5 }]);
    expect(await readCatalogue(handles[1])).toEqual(fresh);
  }

  it.each([
    { meet: false, label: "as they come" },
    { meet: true, label: "both having read version 0 first" },
  ])("migrate it together, $label, both succeeding with the store at version 5", async ({ meet }) => {
    const a = startHarness();
    const b = startHarness({ dataDir: a.dataDir, configHome: a.configHome });
    try {
      const openA = await openIpcDatabase(a.invoke);
      const openB = await openIpcDatabase(b.invoke);
      await migrateBoth([openA.db, openB.db], meet);
    } finally {
      await b.close({ keep: true });
      await a.close();
    }
  });

  it("open and migrate it at the same moment, both succeeding", async () => {
    const a = startHarness();
    const b = startHarness({ dataDir: a.dataDir, configHome: a.configHome });
    try {
      const opened = await Promise.all([openIpcDatabase(a.invoke), openIpcDatabase(b.invoke)]);
      await migrateBoth(
        opened.map((o) => o.db),
        false,
      );
    } finally {
      await b.close({ keep: true });
      await a.close();
    }
  });
});

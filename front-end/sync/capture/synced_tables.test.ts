import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { readCatalogue, type Catalogue } from "../../store/testing/schema_catalogue";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { currentSchemaVersion } from "../../store/schema_migrator";
import {
  allColumns,
  canonicalTable,
  commonColumns,
  isTableColumn,
  polyTypeTables,
  syncTableRegistry,
  trackedColumns,
} from "./synced_tables";

const registry = syncTableRegistry;

describe("the registry against a freshly migrated store", () => {
  let store: OpenStore;
  let catalogue: Catalogue;

  beforeAll(async () => {
    store = await openStoreAtVersion(currentSchemaVersion);
    catalogue = await readCatalogue(store.db);
  });

  afterAll(async () => {
    await store?.harness.close();
  });

  const syncedInStore = () =>
    catalogue.tables.filter(
      (table) => table.type === "table" && commonColumns.every((column) => table.columns.some((c) => c.name === column)),
    );

  it("lists exactly the tables that carry the common row columns", () => {
    expect(
      syncedInStore()
        .map((table) => table.name)
        .sort(),
    ).toEqual(registry.names().sort());
  });

  it("gives each table its own columns in the store's order, the common ones aside", () => {
    for (const table of syncedInStore()) {
      const entry = registry.entry(table.name)!;
      const names = table.columns.map((column) => column.name as string);
      const own = names.filter((name) => !(commonColumns as readonly string[]).includes(name));
      expect({ table: table.name, own }).toEqual({ table: table.name, own: entry.cols });
      expect(new Set(allColumns(entry))).toEqual(new Set(names));
    }
  });

  it("holds exactly the references the store declares between synced tables, each with its target", () => {
    const declared = syncedInStore().flatMap((table) =>
      table.foreignKeys.map((fk) => `${table.name}.${fk.from as string} -> ${fk.table as string}`),
    );
    const listed = registry.entries.flatMap((entry) => [...entry.fks].map(([column, target]) => `${entry.name}.${column} -> ${target}`));
    expect(listed.sort()).toEqual(declared.sort());
  });
});

describe("the registry's own rules", () => {
  it("holds 31 tables in apply order, location first and sync_tombstone last", () => {
    expect(registry.names()).toHaveLength(31);
    expect(registry.position("location")).toBe(0);
    expect(registry.position("folder")).toBe(1);
    expect(registry.position("document")).toBe(5);
    expect(registry.position("sync_tombstone")).toBe(30);
    expect(registry.position("calendar_event")).toBeUndefined();
    expect(registry.entry("constructor")).toBeUndefined();
  });

  it("keeps soft and deferred references, groups, immutables and poly pairs among the table's columns", () => {
    for (const entry of registry.entries) {
      for (const column of [...entry.softFks, ...entry.intraBatchDeferCols]) expect(entry.fks.has(column)).toBe(true);
      for (const column of [...entry.coupledGroups.flat(), ...entry.immutableCols, ...entry.poly.flat()]) {
        expect(entry.cols).toContain(column);
      }
    }
  });

  it("defers only references that are also soft", () => {
    const deferred = registry.entries.flatMap((entry) => entry.intraBatchDeferCols.map((column) => `${entry.name}.${column}`));
    expect(deferred).toEqual([
      "location.photo_file_id",
      "document.current_version_id",
      "document.merged_into_id",
      "document_version.parent_version_id",
    ]);
    for (const entry of registry.entries) {
      for (const column of entry.intraBatchDeferCols) expect(entry.softFks).toContain(column);
    }
  });

  it("marks the engine's bookkeeping tables and the one append-only table", () => {
    const system = registry.entries.filter((entry) => entry.system).map((entry) => entry.name);
    expect(system).toEqual(["vault_entry_history", "trash_entry", "activity_log", "sync_tombstone"]);
    expect(registry.entries.filter((entry) => entry.appendOnly).map((entry) => entry.name)).toEqual(["activity_log"]);
  });

  it("lets the poly type map name only tables that answer to that record type", () => {
    for (const [type, tableName] of polyTypeTables) {
      const entry = registry.entry(tableName)!;
      expect(entry.recordType).toBe(tableName);
      expect(canonicalTable(type)).toBe(tableName);
    }
  });

  it("parents come before the tables whose hard references point at them", () => {
    for (const entry of registry.entries) {
      for (const [column, target] of entry.fks) {
        if (target === entry.name || entry.softFks.includes(column)) continue;
        expect({ [`${entry.name}.${column}`]: registry.position(target)! < registry.position(entry.name)! }).toEqual({
          [`${entry.name}.${column}`]: true,
        });
      }
    }
  });

  it("tracks the own columns then deleted_at", () => {
    expect(trackedColumns(registry.entry("reminder")!)).toEqual(["event_id", "days_before", "time_of_day", "deleted_at"]);
    expect(allColumns(registry.entry("tag")!)).toEqual(["id", "created_at", "updated_at", "deleted_at", "updated_by_device", "name"]);
  });

  it.each([
    ["calendar_event", "event"],
    ["envelope_recipient", "envelope_signer"],
    ["specimen", "signature_specimen"],
    ["event", "event"],
    ["no_such_table", "no_such_table"],
  ])("canonicalTable(%s) is %s", (name, canonical) => {
    expect(canonicalTable(name)).toBe(canonical);
  });

  it("accepts as a column only the table's real ones", () => {
    const tag = registry.entry("tag")!;
    expect(isTableColumn(tag, "name")).toBe(true);
    expect(isTableColumn(tag, "updated_by_device")).toBe(true);
    expect(isTableColumn(tag, "title")).toBe(false);
    expect(isTableColumn(tag, "name = 1; DROP TABLE tag; --")).toBe(false);
  });
});

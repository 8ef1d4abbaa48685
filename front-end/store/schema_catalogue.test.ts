// The schema a real store ends with, held against the schema written out as data, and the same
// catalogue reached from every earlier version.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { Row } from "./db_handle";
import { SchemaMigrator, currentSchemaVersion, schemaMigrations } from "./schema_migrator";
import {
  expectedFullTextTables,
  expectedIndexes,
  expectedSchemaInfo,
  expectedTables,
  expectedTriggers,
  type ExpectedIndex,
  type ExpectedTable,
} from "./testing/expected_schema";
import { openStoreAtVersion, type OpenStore } from "./testing/migrated_store";
import {
  normaliseSql,
  outsideParentheses,
  readCatalogue,
  splitTopLevel,
  tableDefinitionParts,
  type Catalogue,
  type TableCatalogue,
} from "./testing/schema_catalogue";

const ordinaryTables = [expectedSchemaInfo, ...expectedTables];
const TABLE_CONSTRAINT = /^(CHECK|PRIMARY KEY|UNIQUE|FOREIGN KEY|CONSTRAINT)\b/;

function tableOf(catalogue: Catalogue, name: string): TableCatalogue {
  const table = catalogue.tables.find((t) => t.name === name);
  if (!table) throw new Error(`no table ${name} in the store`);
  return table;
}

function sqlOf(catalogue: Catalogue, type: string, name: string): string {
  const object = catalogue.objects.find((o) => o.type === type && o.name === name);
  if (!object) throw new Error(`no ${type} ${name} in the store`);
  return object.sql as string;
}

function expectedColumnInfo(table: ExpectedTable): Row[] {
  const tableKey = table.constraints.find((c) => c.startsWith("PRIMARY KEY"));
  const keyColumns = tableKey ? splitTopLevel(tableKey.slice(tableKey.indexOf("(") + 1, tableKey.lastIndexOf(")"))) : [];
  return table.columns.map((definition, cid) => {
    const [name, type] = definition.split(" ");
    const bare = outsideParentheses(definition);
    return {
      cid,
      name,
      type,
      notnull: /\bNOT NULL\b/.test(bare) ? 1 : 0,
      dflt_value: /\bDEFAULT ('[^']*'|-?\d+)/.exec(bare)?.[1] ?? null,
      pk: /\bPRIMARY KEY\b/.test(bare) ? 1 : keyColumns.indexOf(name) + 1,
      hidden: 0,
    };
  });
}

interface Reference {
  table: string;
  from: string;
  target: string;
  to: string;
  deferred: boolean;
}

function expectedReferences(table: ExpectedTable): Reference[] {
  return table.columns.flatMap((definition) => {
    const match = /REFERENCES (\w+)\((\w+)\)( DEFERRABLE INITIALLY DEFERRED)?/.exec(definition);
    return match
      ? [{ table: table.name, from: definition.split(" ")[0], target: match[1], to: match[2], deferred: match[3] !== undefined }]
      : [];
  });
}

function storedReferences(catalogue: Catalogue, table: TableCatalogue): Reference[] {
  const parts = tableDefinitionParts(sqlOf(catalogue, "table", table.name));
  return table.foreignKeys.map((fk) => {
    expect(fk).toMatchObject({ seq: 0, on_update: "NO ACTION", on_delete: "NO ACTION", match: "NONE" });
    const definition = parts.find((part) => part.split(" ")[0] === fk.from);
    return {
      table: table.name,
      from: fk.from as string,
      target: fk.table as string,
      to: fk.to as string,
      deferred: /DEFERRABLE INITIALLY DEFERRED/.test(definition ?? ""),
    };
  });
}

function expectedIndexSql(index: ExpectedIndex): string {
  const where = index.where ? ` ${index.where}` : "";
  return `CREATE ${index.unique ? "UNIQUE " : ""}INDEX ${index.name} ON ${index.table} (${index.keys})${where}`;
}

function expectedIndexKeys(index: ExpectedIndex): { name: string | null; desc: number; expression: boolean }[] {
  return splitTopLevel(index.keys).map((key) => {
    const column = /^(\w+)( DESC)?$/.exec(key);
    return column ? { name: column[1], desc: column[2] ? 1 : 0, expression: false } : { name: null, desc: 0, expression: true };
  });
}

function userObjects(catalogue: Catalogue, type: string): Row[] {
  return catalogue.objects.filter((o) => o.type === type && !String(o.name).startsWith("sqlite_"));
}

describe("a new store's schema", () => {
  let store: OpenStore;
  let catalogue: Catalogue;

  beforeAll(async () => {
    store = await openStoreAtVersion(currentSchemaVersion);
    catalogue = await readCatalogue(store.db);
  });
  afterAll(async () => {
    await store?.harness.close();
  });

  it("holds 50 ordinary tables, 2 full-text tables, 80 indexes and 4 triggers", () => {
    const byType = (type: string) => catalogue.tables.filter((t) => t.type === type).map((t) => t.name);
    expect(byType("table")).toHaveLength(50);
    expect(byType("table").sort()).toEqual(ordinaryTables.map((t) => t.name).sort());
    expect(byType("virtual").sort()).toEqual(["search_fts", "search_fts_tri"]);
    expect(userObjects(catalogue, "index")).toHaveLength(80);
    expect(userObjects(catalogue, "trigger")).toHaveLength(4);
    expect(expectedIndexes).toHaveLength(80);
  });

  it("gives every table its columns in order with their types, NOT NULL, defaults and keys", () => {
    for (const table of ordinaryTables) {
      expect({ table: table.name, columns: tableOf(catalogue, table.name).columns }).toEqual({
        table: table.name,
        columns: expectedColumnInfo(table),
      });
    }
  });

  it("writes every column definition and table constraint exactly", () => {
    for (const table of ordinaryTables) {
      const parts = tableDefinitionParts(sqlOf(catalogue, "table", table.name));
      expect({ table: table.name, columns: parts.filter((p) => !TABLE_CONSTRAINT.test(p)) }).toEqual({
        table: table.name,
        columns: table.columns,
      });
      expect({ table: table.name, constraints: parts.filter((p) => TABLE_CONSTRAINT.test(p)) }).toEqual({
        table: table.name,
        constraints: table.constraints,
      });
    }
  });

  it("declares every reference with its target: synced ones deferred, the five local ones immediate", () => {
    const stored = catalogue.tables.filter((t) => t.type === "table").flatMap((t) => storedReferences(catalogue, t));
    const expected = ordinaryTables.flatMap(expectedReferences);
    const key = (r: Reference) => `${r.table}.${r.from}`;
    expect([...stored].sort((a, b) => key(a).localeCompare(key(b)))).toEqual([...expected].sort((a, b) => key(a).localeCompare(key(b))));

    const kindOf = new Map(ordinaryTables.map((t) => [t.name, t.kind]));
    const local = stored.filter((r) => kindOf.get(r.table) === "local");
    expect(local.map(key).sort()).toEqual([
      "folder_template_node.parent_node_id",
      "folder_template_node.template_key",
      "peer_knowledge.peer_device_id",
      "sync_conflict.sync_run_id",
      "sync_pending.change_log_seq",
    ]);
    expect(local.every((r) => !r.deferred)).toBe(true);
    expect(stored.filter((r) => kindOf.get(r.table) === "synced").every((r) => r.deferred)).toBe(true);
  });

  it("builds every index on its keys with its partial WHERE and expressions", () => {
    for (const index of expectedIndexes) {
      expect(normaliseSql(sqlOf(catalogue, "index", index.name))).toBe(expectedIndexSql(index));
      const entry = tableOf(catalogue, index.table).indexes.find((i) => i.list.name === index.name);
      expect(entry?.list).toMatchObject({ unique: index.unique ? 1 : 0, origin: "c", partial: index.where ? 1 : 0 });
      const keys = entry!.keys.filter((k) => k.key === 1).map((k) => ({ name: k.name, desc: k.desc, expression: k.cid === -2 }));
      expect({ index: index.name, keys }).toEqual({ index: index.name, keys: expectedIndexKeys(index) });
    }
  });

  it("has the two full-text tables and the four triggers as written", () => {
    for (const fts of expectedFullTextTables) {
      expect(normaliseSql(sqlOf(catalogue, "table", fts.name))).toBe(fts.sql);
      expect(
        tableOf(catalogue, fts.name)
          .columns.filter((c) => c.hidden === 0)
          .map((c) => c.name),
      ).toEqual(fts.columns);
    }
    for (const trigger of expectedTriggers) {
      expect(normaliseSql(sqlOf(catalogue, "trigger", trigger.name))).toBe(trigger.sql);
      expect(catalogue.objects.find((o) => o.name === trigger.name)?.tbl_name).toBe(trigger.table);
    }
  });
});

describe("upgrading an older store", () => {
  let fresh: OpenStore;
  let freshCatalogue: Catalogue;

  beforeAll(async () => {
    fresh = await openStoreAtVersion(currentSchemaVersion);
    freshCatalogue = await readCatalogue(fresh.db);
  });
  afterAll(async () => {
    await fresh?.harness.close();
  });

  it.each([0, 1, 2, 3, 4])(
    "a store made at version %i holds that version's objects and upgrades to the new store's catalogue",
    async (version) => {
      const store = await openStoreAtVersion(version);
      try {
        const before = await readCatalogue(store.db);
        const tablesThen = ordinaryTables.filter((t) => version >= t.step || t === expectedSchemaInfo);
        expect(
          before.tables
            .filter((t) => t.type === "table")
            .map((t) => t.name)
            .sort(),
        ).toEqual(version === 0 ? ["schema_info"] : tablesThen.map((t) => t.name).sort());
        expect(
          userObjects(before, "index")
            .map((o) => o.name)
            .sort(),
        ).toEqual(
          expectedIndexes
            .filter((i) => i.step <= version)
            .map((i) => i.name)
            .sort(),
        );
        expect(userObjects(before, "trigger")).toHaveLength(version === 0 ? 0 : 4);
        if (version >= 1) {
          const document = expectedTables.find((t) => t.name === "document")!;
          const columnsThen = document.columns
            .map((c) => c.split(" ")[0])
            .filter((name) => version >= 3 || !document.addedByStep3.includes(name));
          expect(tableOf(before, "document").columns.map((c) => c.name)).toEqual(columnsThen);
          expect(
            tableOf(before, "search_fts")
              .columns.map((c) => c.name)
              .includes("stems"),
          ).toBe(version >= 4);
        }

        const result = await new SchemaMigrator(store.db, schemaMigrations).run();
        expect(result).toEqual({ from: version, to: 5, ran: 5 - version });
        expect(await readCatalogue(store.db)).toEqual(freshCatalogue);
      } finally {
        await store.harness.close();
      }
    },
  );

  it("a version-4 store that already has document_last_opened upgrades to the new store's catalogue", async () => {
    const store = await openStoreAtVersion(4);
    try {
      await store.db.exec(
        "CREATE INDEX document_last_opened ON document (last_opened_at DESC) WHERE deleted_at IS NULL AND folder_id IS NOT NULL",
      );
      expect(await new SchemaMigrator(store.db, schemaMigrations).run()).toEqual({ from: 4, to: 5, ran: 1 });
      expect(await readCatalogue(store.db)).toEqual(freshCatalogue);
    } finally {
      await store.harness.close();
    }
  });

  it("keeps the rows written at versions 2 and 3 and empties the word index", async () => {
    const store = await openStoreAtVersion(2);
    const { db } = store;
    const id = (n: number) => `00000000-0000-7000-8000-${String(n).padStart(12, "0")}`;
    try {
      await db.tx(async () => {
        await db.run(
          "INSERT INTO contact (id, kind, given_name, created_at, updated_at, updated_by_device) VALUES (?, 'person', 'Sari', 1, 1, 'seed')",
          [id(1)],
        );
        await db.run(
          "INSERT INTO document (id, kind, title, source, created_at, updated_at, updated_by_device) VALUES (?, 'document', 'Akta', 'desktop_upload', 1, 1, 'seed')",
          [id(2)],
        );
      });
      await new SchemaMigrator(db, schemaMigrations.slice(0, 3)).run();
      expect(await db.first("SELECT page_count, filed_at, pdf_key FROM document WHERE id = ?", [id(2)])).toEqual({
        page_count: 1,
        filed_at: null,
        pdf_key: null,
      });

      const requests = [
        [id(4), "2026-12-01", "waiting", null],
        [id(3), "2026-11-15", "signed", 7],
      ] as const;
      await db.tx(async () => {
        for (const [requestId, wantedBy, status, deletedAt] of requests) {
          await db.run(
            "INSERT INTO sign_request (id, document_id, from_contact_id, channel, received_at, wanted_by, fields_json, status, created_at, updated_at, deleted_at, updated_by_device) " +
              "VALUES (?, ?, ?, 'email', 5, ?, '[{\"page\":1}]', ?, 2, 3, ?, 'windows')",
            [requestId, id(2), id(1), wantedBy, status, deletedAt],
          );
        }
        await db.run("INSERT INTO search_fts (rowid, document_id, title, description, tags, body) VALUES (1, ?, 'Akta', '', '', '')", [
          id(2),
        ]);
      });
      const before = await db.all("SELECT rowid AS r, * FROM sign_request ORDER BY rowid");

      expect(await new SchemaMigrator(db, schemaMigrations).run()).toEqual({ from: 3, to: 5, ran: 2 });
      expect(await db.all("SELECT rowid AS r, * FROM sign_request ORDER BY rowid")).toEqual(before);
      expect(before.map((r) => r.id)).toEqual([id(4), id(3)]);
      expect(await db.first("SELECT count(*) AS n FROM search_fts")).toEqual({ n: 0 });
    } finally {
      await store.harness.close();
    }
  });
});

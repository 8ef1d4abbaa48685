// Reads what a store's schema really is, through the same DbHandle the app uses: every object of
// sqlite_schema (less its page numbers) and, per table, its columns, references and indexes as
// SQLite's own pragmas report them. Two stores with equal catalogues have the same schema.
import type { DbHandle, Row } from "../db_handle";

export interface TableCatalogue {
  name: string;
  /** pragma_table_list's type: 'table', 'virtual' or 'shadow'. */
  type: string;
  columns: Row[];
  foreignKeys: Row[];
  indexes: { list: Row; keys: Row[] }[];
}

export interface Catalogue {
  objects: Row[];
  tables: TableCatalogue[];
}

export async function readCatalogue(db: DbHandle): Promise<Catalogue> {
  const objects = await db.all("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name");
  const tableRows = await db.all(
    "SELECT name, type FROM pragma_table_list WHERE schema = 'main' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
  );
  const tables: TableCatalogue[] = [];
  for (const { name, type } of tableRows as { name: string; type: string }[]) {
    const columns = await db.all("SELECT * FROM pragma_table_xinfo(?) ORDER BY cid", [name]);
    const foreignKeys = await db.all('SELECT * FROM pragma_foreign_key_list(?) ORDER BY "from"', [name]);
    const indexes = [];
    for (const list of await db.all("SELECT * FROM pragma_index_list(?) ORDER BY name", [name])) {
      const keys = await db.all("SELECT * FROM pragma_index_xinfo(?) ORDER BY seqno", [list.name as string]);
      indexes.push({ list, keys });
    }
    tables.push({ name, type, columns, foreignKeys, indexes });
  }
  return { objects, tables };
}

/** Whitespace runs become one blank; no blank just inside parentheses. */
export function normaliseSql(sql: string): string {
  return sql.replace(/\s+/g, " ").replace(/\( /g, "(").replace(/ \)/g, ")").trim();
}

/** The comma-separated parts of the outermost parentheses of a CREATE TABLE text. */
export function tableDefinitionParts(sql: string): string[] {
  const body = sql.slice(sql.indexOf("(") + 1, sql.lastIndexOf(")"));
  return splitTopLevel(body).map(normaliseSql);
}

/** Splits at commas outside parentheses and quotes. */
export function splitTopLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let quote: string | null = null;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote !== null) {
      if (ch === quote) quote = null;
    } else if (ch === "'" || ch === '"') {
      quote = ch;
    } else if (ch === "(") {
      depth++;
    } else if (ch === ")") {
      depth--;
    } else if (ch === "," && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(text.slice(start).trim());
  return parts.filter((part) => part !== "");
}

/** The text with every parenthesised part taken out, so CHECK bodies do not count. */
export function outsideParentheses(text: string): string {
  let out = "";
  let depth = 0;
  for (const ch of text) {
    if (ch === "(") depth++;
    else if (ch === ")") depth--;
    else if (depth === 0) out += ch;
  }
  return out;
}

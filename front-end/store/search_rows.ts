// The statements of the two full-text tables' rows, written here and nowhere else. Each document
// has one row in each table under its own rowid; the callers decide what text goes in and when.
import type { DbHandle, Row } from "./db_handle";
import { stemText } from "./stemmer";

/** One document's text as both search tables hold it. */
export interface SearchRowText {
  rowid: number;
  documentId: string;
  title: string;
  description: string;
  tags: string;
  body: string;
}

// json_each keeps one statement per slice whatever the count; the inserts bind every value, so
// they stay well under the host's limit on bound parameters.
const IDS_PER_STATEMENT = 2000;
const ROWS_PER_INSERT = 100;
const TITLES_PER_STATEMENT = 500;

const WORD_COLUMNS = "(rowid, document_id, title, description, tags, body, stems)";
const FRAGMENT_COLUMNS = "(rowid, document_id, title, body)";

const SQL = {
  dropWordsAt: "DELETE FROM search_fts WHERE rowid = ?",
  dropFragmentsAt: "DELETE FROM search_fts_tri WHERE rowid = ?",
  dropWordsOf: "DELETE FROM search_fts WHERE document_id = ?",
  dropFragmentsOf: "DELETE FROM search_fts_tri WHERE document_id = ?",
  dropWordsAtAll: "DELETE FROM search_fts WHERE rowid IN (SELECT value FROM json_each(?))",
  dropFragmentsAtAll: "DELETE FROM search_fts_tri WHERE rowid IN (SELECT value FROM json_each(?))",
  dropWordsOfAll: "DELETE FROM search_fts WHERE document_id IN (SELECT value FROM json_each(?))",
  dropFragmentsOfAll: "DELETE FROM search_fts_tri WHERE document_id IN (SELECT value FROM json_each(?))",
  emptyBoth: "DELETE FROM search_fts; DELETE FROM search_fts_tri;",
  insertWords: (rows: number) => `INSERT INTO search_fts ${WORD_COLUMNS} VALUES ${Array(rows).fill("(?, ?, ?, ?, ?, ?, ?)").join(", ")}`,
  insertFragments: (rows: number) => `INSERT INTO search_fts_tri ${FRAGMENT_COLUMNS} VALUES ${Array(rows).fill("(?, ?, ?, ?)").join(", ")}`,
  previousWords: "SELECT document_id, tags, body FROM search_fts WHERE rowid = ?",
  previousWordsAt: `SELECT s.rowid AS rid, s.document_id, s.tags, s.body FROM json_each(?) AS j
    CROSS JOIN search_fts AS s ON s.rowid = j.value`,
} as const;

function slices<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let start = 0; start < items.length; start += size) out.push(items.slice(start, start + size));
  return out;
}

// The stems index every word of the four texts, so a search finds a word by its root.
function stemsOf(text: Omit<SearchRowText, "rowid" | "documentId">): string {
  return stemText([text.title, text.description, text.tags, text.body].join(" "));
}

function wordValues(text: SearchRowText): (string | number)[] {
  return [text.rowid, text.documentId, text.title, text.description, text.tags, text.body, stemsOf(text)];
}

function fragmentValues(text: SearchRowText): (string | number)[] {
  return [text.rowid, text.documentId, text.title, text.body];
}

/** Drops both rows kept under one rowid. */
export async function dropSearchRowsAt(db: DbHandle, rowid: number): Promise<void> {
  await db.run(SQL.dropWordsAt, [rowid]);
  await db.run(SQL.dropFragmentsAt, [rowid]);
}

/** Drops every row written for one document id, whatever rowid it sits under. */
export async function dropSearchRowsOf(db: DbHandle, documentId: string): Promise<void> {
  await db.run(SQL.dropWordsOf, [documentId]);
  await db.run(SQL.dropFragmentsOf, [documentId]);
}

/** `dropSearchRowsAt` for many rowids in a few statements. */
export async function dropSearchRowsAtAll(db: DbHandle, rowids: readonly number[]): Promise<void> {
  for (const part of slices(rowids, IDS_PER_STATEMENT)) {
    await db.run(SQL.dropWordsAtAll, [JSON.stringify(part)]);
    await db.run(SQL.dropFragmentsAtAll, [JSON.stringify(part)]);
  }
}

/** `dropSearchRowsOf` for many document ids in a few statements. */
export async function dropSearchRowsOfAll(db: DbHandle, documentIds: readonly string[]): Promise<void> {
  for (const part of slices(documentIds, IDS_PER_STATEMENT)) {
    await db.run(SQL.dropWordsOfAll, [JSON.stringify(part)]);
    await db.run(SQL.dropFragmentsOfAll, [JSON.stringify(part)]);
  }
}

/** Empties both tables. */
export async function emptySearchRows(db: DbHandle): Promise<void> {
  await db.exec(SQL.emptyBoth);
}

/** Writes one document's two rows; the rowid must be free in both tables. */
export async function writeSearchRow(db: DbHandle, text: SearchRowText): Promise<void> {
  await db.run(SQL.insertWords(1), wordValues(text));
  await db.run(SQL.insertFragments(1), fragmentValues(text));
}

/** `writeSearchRow` for many documents, a hundred rows a statement. */
export async function writeSearchRows(db: DbHandle, texts: readonly SearchRowText[]): Promise<void> {
  for (const part of slices(texts, ROWS_PER_INSERT)) await db.run(SQL.insertWords(part.length), part.flatMap(wordValues));
  for (const part of slices(texts, ROWS_PER_INSERT)) {
    await db.run(SQL.insertFragments(part.length), part.flatMap(fragmentValues));
  }
}

/** The document id, tags and body of the word row now under a rowid, if any. */
export async function previousSearchWords(db: DbHandle, rowid: number): Promise<Row | null> {
  return db.first(SQL.previousWords, [rowid]);
}

/** `previousSearchWords` for many rowids; each row also carries its rowid as `rid`. */
export async function previousSearchWordsAt(db: DbHandle, rowids: readonly number[]): Promise<Row[]> {
  const rows: Row[] = [];
  for (const part of slices(rowids, IDS_PER_STATEMENT)) rows.push(...(await db.all(SQL.previousWordsAt, [JSON.stringify(part)])));
  return rows;
}

/**
 * The rows of new documents that have no tags, texts or description yet: each keyed by the rowid
 * its document was given, any old rows under that rowid replaced.
 */
export async function writeTitleRows(db: DbHandle, documents: readonly { id: string; title: string }[]): Promise<void> {
  for (const batch of slices(documents, TITLES_PER_STATEMENT)) {
    const ids = batch.map((doc) => doc.id);
    const inIds = `(${ids.map(() => "?").join(", ")})`;
    const values = `(VALUES ${batch.map(() => "(?, ?)").join(", ")})`;
    const pairs = batch.flatMap((doc) => [doc.id, stemsOf({ title: doc.title, description: "", tags: "", body: "" })]);
    await db.run(`DELETE FROM search_fts WHERE rowid IN (SELECT rowid FROM document WHERE id IN ${inIds})`, ids);
    await db.run(`DELETE FROM search_fts_tri WHERE rowid IN (SELECT rowid FROM document WHERE id IN ${inIds})`, ids);
    await db.run(
      `INSERT INTO search_fts ${WORD_COLUMNS} ` +
        `SELECT d.rowid, d.id, d.title, '', '', '', v.column2 FROM ${values} v JOIN document d ON d.id = v.column1 ORDER BY d.rowid`,
      pairs,
    );
    await db.run(
      `INSERT INTO search_fts_tri ${FRAGMENT_COLUMNS} ` +
        `SELECT d.rowid, d.id, d.title, '' FROM document d WHERE d.id IN ${inIds} ORDER BY d.rowid`,
      ids,
    );
  }
}

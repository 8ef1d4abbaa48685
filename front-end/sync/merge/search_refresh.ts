// The merge engine's re-indexer: rebuilds one document's two search rows from what the store now
// holds, whatever the document's deleted or merged state (searches leave such documents out).
// A paper filed on the screens keeps its tags and converted text only in its search rows; while
// the store holds no tag link or page text of the document at all, those words are kept.

import type { DbHandle, Row } from "../../store/db_handle";
import {
  dropSearchRowsAt,
  dropSearchRowsAtAll,
  dropSearchRowsOf,
  dropSearchRowsOfAll,
  previousSearchWords,
  previousSearchWordsAt,
  writeSearchRow,
  writeSearchRows,
  type SearchRowText,
} from "../../store/search_rows";

const SQL = {
  document: "SELECT rowid AS rid, title, description, current_version_id FROM document WHERE id = ?",
  registerWords: `SELECT EXISTS (SELECT 1 FROM tag_link WHERE target_type = 'document' AND target_id = ?1) AS has_links,
    EXISTS (SELECT 1 FROM document_text WHERE document_id = ?1) AS has_texts`,
  tags: `SELECT t.name FROM tag_link tl JOIN tag t ON t.id = tl.tag_id
    WHERE tl.target_type = 'document' AND tl.target_id = ? AND tl.deleted_at IS NULL AND t.deleted_at IS NULL
    ORDER BY lower(t.name), t.id`,
  versionBodies: `SELECT body FROM document_text WHERE document_id = ? AND document_version_id = ? AND deleted_at IS NULL
    ORDER BY page_no, rowid`,
  allBodies: "SELECT body FROM document_text WHERE document_id = ? AND deleted_at IS NULL ORDER BY page_no, rowid",
} as const;

function texts(rows: Row[], column: string): string[] {
  return rows.map((row) => (row[column] === null || row[column] === undefined ? "" : String(row[column])));
}

/** Runs inside the caller's transaction; a document that is gone keeps no search rows. */
export async function reindexDocument(db: DbHandle, documentId: string): Promise<void> {
  const doc = await db.first(SQL.document, [documentId]);
  const previous = doc ? await previousSearchWords(db, doc.rid as number) : null;
  const kept = previous !== null && previous.document_id === documentId ? previous : null;
  await dropSearchRowsOf(db, documentId);
  if (!doc) return;
  const rowid = doc.rid as number;
  await dropSearchRowsAt(db, rowid);

  const register = kept ? await db.first(SQL.registerWords, [documentId]) : null;
  const keepTags = kept !== null && !register?.has_links;
  const keepBody = kept !== null && !register?.has_texts;
  const tags = keepTags ? String(kept.tags ?? "") : texts(await db.all(SQL.tags, [documentId]), "name").join(" ");
  let bodies: string[] = [];
  if (!keepBody && doc.current_version_id !== null && doc.current_version_id !== undefined) {
    bodies = texts(await db.all(SQL.versionBodies, [documentId, doc.current_version_id]), "body");
  }
  if (!keepBody && bodies.length === 0) bodies = texts(await db.all(SQL.allBodies, [documentId]), "body");
  const body = keepBody ? String(kept.body ?? "") : bodies.join("\n");
  const title = doc.title === null ? "" : String(doc.title);
  const description = doc.description === null || doc.description === undefined ? "" : String(doc.description);
  await writeSearchRow(db, { rowid, documentId, title, description, tags, body });
}

const IDS_PER_READ = 2000;

const BATCH_SQL = {
  documents: `SELECT id, rowid AS rid, title, description, current_version_id FROM document
    WHERE id IN (SELECT value FROM json_each(?))`,
  linked: "SELECT DISTINCT target_id AS id FROM tag_link WHERE target_type = 'document' AND target_id IN (SELECT value FROM json_each(?))",
  texted: "SELECT DISTINCT document_id AS id FROM document_text WHERE document_id IN (SELECT value FROM json_each(?))",
  tags: `SELECT tl.target_id AS document_id, t.name FROM tag_link tl JOIN tag t ON t.id = tl.tag_id
    WHERE tl.target_type = 'document' AND tl.target_id IN (SELECT value FROM json_each(?)) AND tl.deleted_at IS NULL AND t.deleted_at IS NULL
    ORDER BY tl.target_id, lower(t.name), t.id`,
  bodies: `SELECT document_id, document_version_id, body FROM document_text
    WHERE document_id IN (SELECT value FROM json_each(?)) AND deleted_at IS NULL ORDER BY document_id, page_no, rowid`,
} as const;

function slices<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let start = 0; start < items.length; start += size) out.push(items.slice(start, start + size));
  return out;
}

async function allOf(db: DbHandle, sql: string, ids: readonly (string | number)[]): Promise<Row[]> {
  const rows: Row[] = [];
  for (const part of slices(ids, IDS_PER_READ)) rows.push(...(await db.all(sql, [JSON.stringify(part)])));
  return rows;
}

function grouped(rows: readonly Row[]): Map<string, Row[]> {
  const groups = new Map<string, Row[]>();
  for (const row of rows) {
    const id = String(row.document_id);
    const group = groups.get(id);
    if (group) group.push(row);
    else groups.set(id, [row]);
  }
  return groups;
}

/**
 * The same rows `reindexDocument` writes, for many documents in a few statements: each document's
 * words are read, its old rows dropped and its new rows written, all documents at once.
 */
export async function reindexDocuments(db: DbHandle, documentIds: Iterable<string>): Promise<void> {
  const ids = [...new Set(documentIds)];
  if (ids.length === 0) return;
  const docs = await allOf(db, BATCH_SQL.documents, ids);
  const byId = new Map(docs.map((doc) => [String(doc.id), doc]));
  const present = ids.filter((id) => byId.has(id));
  const rowids = present.map((id) => Number(byId.get(id)!.rid));
  const previous = new Map<number, Row>();
  for (const row of await previousSearchWordsAt(db, rowids)) previous.set(Number(row.rid), row);
  const linked = new Set((await allOf(db, BATCH_SQL.linked, present)).map((row) => String(row.id)));
  const texted = new Set((await allOf(db, BATCH_SQL.texted, present)).map((row) => String(row.id)));
  const tagsOf = grouped(await allOf(db, BATCH_SQL.tags, present));
  const bodiesOf = grouped(await allOf(db, BATCH_SQL.bodies, present));

  await dropSearchRowsOfAll(db, ids);
  await dropSearchRowsAtAll(db, rowids);

  const written: SearchRowText[] = [];
  for (const id of present) {
    const doc = byId.get(id)!;
    const rowid = Number(doc.rid);
    const before = previous.get(rowid);
    const kept = before !== undefined && before.document_id === id ? before : null;
    const keepTags = kept !== null && !linked.has(id);
    const keepBody = kept !== null && !texted.has(id);
    const tags = keepTags ? String(kept.tags ?? "") : texts(tagsOf.get(id) ?? [], "name").join(" ");
    const live = bodiesOf.get(id) ?? [];
    let bodies: string[] = [];
    if (!keepBody && doc.current_version_id !== null && doc.current_version_id !== undefined) {
      bodies = texts(
        live.filter((row) => row.document_version_id === doc.current_version_id),
        "body",
      );
    }
    if (!keepBody && bodies.length === 0) bodies = texts(live, "body");
    const body = keepBody ? String(kept.body ?? "") : bodies.join("\n");
    const title = doc.title === null ? "" : String(doc.title);
    const description = doc.description === null || doc.description === undefined ? "" : String(doc.description);
    written.push({ rowid, documentId: id, title, description, tags, body });
  }
  await writeSearchRows(db, written);
}

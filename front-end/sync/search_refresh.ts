// The merge engine's re-indexer: rebuilds one document's two search rows from what the store now
// holds, whatever the document's deleted or merged state (searches leave such documents out).
// A paper filed on the screens keeps its tags and converted text only in its search rows; while
// the store holds no tag link or page text of the document at all, those words are kept.

import type { DbHandle } from "../store/db_handle";
import { stemText } from "../store/stemmer";

const SQL = {
  dropWordsOf: "DELETE FROM search_fts WHERE document_id = ?",
  dropFragmentsOf: "DELETE FROM search_fts_tri WHERE document_id = ?",
  document: "SELECT rowid AS rid, title, description, current_version_id FROM document WHERE id = ?",
  previousWords: "SELECT document_id, tags, body FROM search_fts WHERE rowid = ?",
  registerWords: `SELECT EXISTS (SELECT 1 FROM tag_link WHERE target_type = 'document' AND target_id = ?1) AS has_links,
    EXISTS (SELECT 1 FROM document_text WHERE document_id = ?1) AS has_texts`,
  dropWordsAt: "DELETE FROM search_fts WHERE rowid = ?",
  dropFragmentsAt: "DELETE FROM search_fts_tri WHERE rowid = ?",
  tags: `SELECT t.name FROM tag_link tl JOIN tag t ON t.id = tl.tag_id
    WHERE tl.target_type = 'document' AND tl.target_id = ? AND tl.deleted_at IS NULL AND t.deleted_at IS NULL
    ORDER BY lower(t.name), t.id`,
  versionBodies: `SELECT body FROM document_text WHERE document_id = ? AND document_version_id = ? AND deleted_at IS NULL
    ORDER BY page_no, rowid`,
  allBodies: "SELECT body FROM document_text WHERE document_id = ? AND deleted_at IS NULL ORDER BY page_no, rowid",
  insertWords: "INSERT INTO search_fts (rowid, document_id, title, description, tags, body, stems) VALUES (?, ?, ?, ?, ?, ?, ?)",
  insertFragments: "INSERT INTO search_fts_tri (rowid, document_id, title, body) VALUES (?, ?, ?, ?)",
} as const;

function texts(rows: Record<string, unknown>[], column: string): string[] {
  return rows.map((row) => (row[column] === null || row[column] === undefined ? "" : String(row[column])));
}

/** Runs inside the caller's transaction; a document that is gone keeps no search rows. */
export async function reindexDocument(db: DbHandle, documentId: string): Promise<void> {
  const doc = await db.first(SQL.document, [documentId]);
  const previous = doc ? await db.first(SQL.previousWords, [doc.rid]) : null;
  const kept = previous !== null && previous.document_id === documentId ? previous : null;
  await db.run(SQL.dropWordsOf, [documentId]);
  await db.run(SQL.dropFragmentsOf, [documentId]);
  if (!doc) return;
  const rowid = doc.rid as number;
  await db.run(SQL.dropWordsAt, [rowid]);
  await db.run(SQL.dropFragmentsAt, [rowid]);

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
  const stems = stemText([title, description, tags, body].join(" "));

  await db.run(SQL.insertWords, [rowid, documentId, title, description, tags, body, stems]);
  await db.run(SQL.insertFragments, [rowid, documentId, title, body]);
}

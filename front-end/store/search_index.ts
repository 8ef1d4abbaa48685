// The two full-text tables: what is written into them and how they are searched. Words and their
// stems are tried first; fragments of three or more letters only when no word matches.
import type { FileRecord, PhysicalPlace } from "../foundation/records";
import { createTranslator } from "../foundation/translator";
import type { DbHandle, Row } from "./db_handle";
import { DocumentRepository, fileOf, FILE_RECORD_COLUMNS, PlaceResolver } from "./document_repository";
import { trigramMatchExpression, wordMatchExpression } from "./search_query";
import { dropSearchRowsAt, emptySearchRows, writeSearchRow } from "./search_rows";

export type SearchTable = "search_fts" | "search_fts_tri";

export const DEFAULT_SEARCH_LIMIT = 50;

// Column weights in column order, document_id first: a title hit counts most, page text least.
const BM25: Record<SearchTable, string> = {
  search_fts: "bm25(search_fts, 0.0, 10.0, 4.0, 6.0, 1.0, 3.0)",
  search_fts_tri: "bm25(search_fts_tri, 0.0, 10.0, 1.0)",
};

const SQL = {
  document: "SELECT rowid AS rid, title, description, current_version_id FROM document WHERE id = ?",
  tags:
    "SELECT t.name FROM tag_link tl JOIN tag t ON t.id = tl.tag_id WHERE tl.target_type = 'document' AND tl.target_id = ? " +
    "AND tl.deleted_at IS NULL AND t.deleted_at IS NULL ORDER BY lower(t.name), t.rowid",
  versionTexts:
    "SELECT body FROM document_text WHERE document_id = ? AND document_version_id = ? AND deleted_at IS NULL ORDER BY page_no, rowid",
  newestTextVersion:
    "SELECT dt.document_version_id FROM document_text dt LEFT JOIN document_version dv ON dv.id = dt.document_version_id " +
    "WHERE dt.document_id = ? AND dt.deleted_at IS NULL AND (dv.id IS NULL OR dv.deleted_at IS NULL) " +
    "ORDER BY COALESCE(dv.version_no, 0) DESC, dt.rowid DESC LIMIT 1",
  allDocuments: "SELECT rowid AS rid, id, title, description, current_version_id FROM document ORDER BY rowid",
  allTags:
    "SELECT tl.target_id, t.name FROM tag_link tl JOIN tag t ON t.id = tl.tag_id WHERE tl.target_type = 'document' " +
    "AND tl.deleted_at IS NULL AND t.deleted_at IS NULL ORDER BY lower(t.name), t.rowid",
  allTexts:
    "SELECT dt.document_id, dt.document_version_id, dt.body FROM document_text dt LEFT JOIN document_version dv ON dv.id = dt.document_version_id " +
    "WHERE dt.deleted_at IS NULL AND (dv.id IS NULL OR dv.deleted_at IS NULL) " +
    "ORDER BY dt.document_id, COALESCE(dv.version_no, 0) DESC, dt.page_no, dt.rowid",
  // CROSS JOIN keeps the full-text table as the outer loop: left to itself the planner walks the
  // documents by their merged_into_id index and runs the full-text query once per document.
  ranked: (table: SearchTable) =>
    `SELECT d.id, ${BM25[table]} AS score FROM ${table} CROSS JOIN document d ON d.rowid = ${table}.rowid ` +
    `WHERE ${table} MATCH ? AND d.deleted_at IS NULL AND d.merged_into_id IS NULL ` +
    "ORDER BY score, d.filed_at DESC, d.rowid LIMIT ?",
  // The same ranking with the hits' own records: the ranked rowids first, then one row read per hit.
  rankedRecords: (table: SearchTable) =>
    `SELECT ${FILE_RECORD_COLUMNS} FROM (SELECT d.rowid AS rid, ${BM25[table]} AS score, d.filed_at AS filed ` +
    `FROM ${table} CROSS JOIN document d ON d.rowid = ${table}.rowid ` +
    `WHERE ${table} MATCH ? AND d.deleted_at IS NULL AND d.merged_into_id IS NULL ` +
    "ORDER BY score, d.filed_at DESC, d.rowid LIMIT ?) r CROSS JOIN document d ON d.rowid = r.rid " +
    "ORDER BY r.score, r.filed DESC, r.rid",
} as const;

async function versionBody(db: DbHandle, documentId: string, versionId: unknown): Promise<string[]> {
  const rows = await db.all(SQL.versionTexts, [documentId, versionId as string]);
  return rows.map((row) => row.body as string);
}

/** Rewrites one document's two search rows, deleted or not; runs inside the caller's transaction. */
export async function indexDocument(db: DbHandle, documentId: string): Promise<void> {
  const doc = await db.first(SQL.document, [documentId]);
  if (!doc) return;
  const tags = (await db.all(SQL.tags, [documentId])).map((row) => row.name as string);
  let pages: string[] = [];
  if (doc.current_version_id !== null && doc.current_version_id !== undefined) {
    pages = await versionBody(db, documentId, doc.current_version_id);
  }
  if (pages.length === 0) {
    const newest = await db.first(SQL.newestTextVersion, [documentId]);
    if (newest) pages = await versionBody(db, documentId, newest.document_version_id);
  }
  const rowid = doc.rid as number;
  await dropSearchRowsAt(db, rowid);
  await writeSearchRow(db, {
    rowid,
    documentId,
    title: doc.title as string,
    description: (doc.description as string | null) ?? "",
    tags: tags.join(" "),
    body: pages.join("\n"),
  });
}

interface PageText {
  versionId: string;
  body: string;
}

function groupBy<T>(rows: Row[], key: string, value: (row: Row) => T): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const row of rows) {
    const id = row[key] as string;
    let group = groups.get(id);
    if (group === undefined) groups.set(id, (group = []));
    group.push(value(row));
  }
  return groups;
}

// The current version when it has a remaining text, else the version of the first text (highest number).
function rebuiltBody(texts: PageText[] | undefined, currentVersionId: unknown): string {
  if (texts === undefined || texts.length === 0) return "";
  const chosen = texts.some((text) => text.versionId === currentVersionId) ? currentVersionId : texts[0].versionId;
  return texts
    .filter((text) => text.versionId === chosen)
    .map((text) => text.body)
    .join("\n");
}

/** Empties both tables and writes every document's rows in one transaction; answers the count. */
export async function rebuildSearchIndex(db: DbHandle): Promise<number> {
  let written = 0;
  await db.tx(async () => {
    written = 0;
    await emptySearchRows(db);
    const documents = await db.all(SQL.allDocuments);
    if (documents.length === 0) return;
    const tags = groupBy(await db.all(SQL.allTags), "target_id", (row) => row.name as string);
    const texts = groupBy<PageText>(await db.all(SQL.allTexts), "document_id", (row) => ({
      versionId: row.document_version_id as string,
      body: row.body as string,
    }));
    for (const doc of documents) {
      const id = doc.id as string;
      await writeSearchRow(db, {
        rowid: doc.rid as number,
        documentId: id,
        title: doc.title as string,
        description: (doc.description as string | null) ?? "",
        tags: (tags.get(id) ?? []).join(" "),
        body: rebuiltBody(texts.get(id), doc.current_version_id),
      });
      written += 1;
    }
  });
  return written;
}

/** Live, unmerged documents matching the expression, best first; ties go newest-filed first. */
export async function rankedDocumentIds(db: DbHandle, table: SearchTable, expression: string, limit: number): Promise<string[]> {
  const rows = await db.all(SQL.ranked(table), [expression, limit]);
  return rows.map((row) => row.id as string);
}

export type MatchedBy = "words" | "partial" | "none";

export interface PhoneSearchHit {
  kind: "file";
  id: string;
  name: string;
  pdfKey: string | null;
  line: string;
  missing: boolean;
}

export interface DesktopSearchHit {
  id: string;
  title: string;
  pdfKey: string | null;
  pageCount: number;
  folderName: string;
  line: string;
  missing: boolean;
}

export interface SearchResult {
  matchedBy: MatchedBy;
  phone: PhoneSearchHit[];
  desktop: DesktopSearchHit[];
}

function isRepository(source: DocumentRepository | DbHandle): source is DocumentRepository {
  return source instanceof DocumentRepository;
}

/** Finds documents by words and stems, else by fragments; at most `limit` hits in rank order. */
export async function searchDocuments(
  source: DocumentRepository | DbHandle,
  query: string,
  lang: string,
  limit: number = DEFAULT_SEARCH_LIMIT,
): Promise<SearchResult> {
  const repository = isRepository(source) ? source : new DocumentRepository(source);
  const result: SearchResult = { matchedBy: "none", phone: [], desktop: [] };
  const words = wordMatchExpression(query);
  if (words === null) return result;

  let ids = await rankedDocumentIds(repository.db, "search_fts", words, limit);
  if (ids.length > 0) {
    result.matchedBy = "words";
  } else {
    const fragments = trigramMatchExpression(query);
    if (fragments !== null) ids = await rankedDocumentIds(repository.db, "search_fts_tri", fragments, limit);
    if (ids.length === 0) return result;
    result.matchedBy = "partial";
  }

  const files = await repository.getFiles(ids);
  const folderIds = [...new Set(files.flatMap((file) => (file.folderId === null ? [] : [file.folderId])))];
  const folderNames = await repository.getFolderNames(folderIds);
  const translator = createTranslator(lang);
  for (const file of files) {
    const place = placeText(file.place);
    const missing = place === null;
    result.phone.push({
      kind: "file",
      id: file.id,
      name: file.title,
      pdfKey: file.pdfKey,
      line: missing ? translator.t("place.none") : translator.t("place.phoneFile", { place }),
      missing,
    });
    result.desktop.push({
      id: file.id,
      title: file.title,
      pdfKey: file.pdfKey,
      pageCount: file.pageCount,
      folderName: (file.folderId !== null && folderNames.get(file.folderId)) || "",
      line: missing ? translator.t("place.none") : place,
      missing,
    });
  }
  return result;
}

export interface RankedFiles {
  matchedBy: MatchedBy;
  /** The hits' records, in rank order, as getFiles reads them. */
  files: FileRecord[];
}

/**
 * The hits of searchDocuments (same tiers, same order, same limit) as records, read with the
 * ranking itself: two round trips when words match, the places' read included.
 */
export async function searchFiles(
  repository: DocumentRepository,
  query: string,
  limit: number = DEFAULT_SEARCH_LIMIT,
): Promise<RankedFiles> {
  const db = repository.db;
  const words = wordMatchExpression(query);
  if (words === null) return { matchedBy: "none", files: [] };
  let matchedBy: MatchedBy = "words";
  let rows = await db.all(SQL.rankedRecords("search_fts"), [words, limit]);
  if (rows.length === 0) {
    const fragments = trigramMatchExpression(query);
    if (fragments !== null) rows = await db.all(SQL.rankedRecords("search_fts_tri"), [fragments, limit]);
    if (rows.length === 0) return { matchedBy: "none", files: [] };
    matchedBy = "partial";
  }
  const places = await PlaceResolver.load(db);
  return { matchedBy, files: rows.map((row) => fileOf(row, places)) };
}

function placeText(place: PhysicalPlace | null): string | null {
  return place === null || place.levels.length === 0 ? null : place.levels.join(", ");
}

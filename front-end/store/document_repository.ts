// The records model over the encrypted store: plain records with ISO time texts, read fresh from
// the database on every call, plus the favourite mark and the time of last opening.
import { DEFAULT_DEVICE_LABEL } from "../foundation/memory_repository";
import { randomBytes, type ByteSource } from "../foundation/random_bytes";
import {
  FOLDER_TYPES,
  type ContactRecord,
  type FileFilter,
  type FileRecord,
  type FolderRecord,
  type FolderType,
  type PhysicalPlace,
  type RecordsRepository,
  type SignChannel,
  type SignRequestRecord,
  type SignStatus,
  type SyncStatusRecord,
} from "../foundation/records";
import { uuid7 } from "../foundation/uuid7";
import type { DbHandle, Row } from "./db_handle";

export type { FileFilter } from "../foundation/records";

// ---- Conversions ---------------------------------------------------------------------------

export function parseTime(text: string): number {
  const ms = typeof text === "string" ? Date.parse(text) : Number.NaN;
  if (Number.isNaN(ms)) throw new Error(`Not a time: ${text}`);
  return ms;
}

export function parseTimeOrNull(text: string | null | undefined): number | null {
  return text === null || text === undefined ? null : parseTime(text);
}

export function toIsoTime(ms: number): string {
  return new Date(ms).toISOString();
}

export function toIsoTimeOrNull(ms: unknown): string | null {
  return ms === null || ms === undefined ? null : toIsoTime(ms as number);
}

export function folderTypeToColumn(type: string): string {
  return type.toLowerCase().replaceAll(" ", "_");
}

export function folderTypeFromColumn(value: unknown): FolderType {
  const found = FOLDER_TYPES.find((type) => folderTypeToColumn(type) === value);
  if (found === undefined) throw new Error(`Unknown folder type ${String(value)}`);
  return found;
}

// ---- Places --------------------------------------------------------------------------------

const LIVE_LOCATIONS_SQL = "SELECT id, parent_id, name FROM location WHERE deleted_at IS NULL";
const PLACE_LOOKUP_SQL =
  "SELECT id FROM location WHERE parent_id IS ? AND name = ? AND level = ? AND deleted_at IS NULL ORDER BY rowid LIMIT 1";
const PLACE_INSERT_SQL =
  "INSERT INTO location (id, parent_id, level, name, created_at, updated_at, updated_by_device) VALUES (?, ?, ?, ?, ?, ?, ?)";

export const MAX_PLACE_LEVELS = 3;
export const TOO_MANY_LEVELS = "A place has at most three levels";

interface LocationNode {
  parentId: string | null;
  name: string;
}

/** Every live location read once; places are then resolved in memory. */
export class PlaceResolver {
  private constructor(private readonly nodes: Map<string, LocationNode>) {}

  static async load(db: DbHandle): Promise<PlaceResolver> {
    const rows = await db.all(LIVE_LOCATIONS_SQL);
    const nodes = new Map<string, LocationNode>();
    for (const row of rows) {
      nodes.set(row.id as string, { parentId: (row.parent_id as string | null) ?? null, name: row.name as string });
    }
    return new PlaceResolver(nodes);
  }

  /** The names from the top down to the location; a missing or deleted parent, or a cycle, ends the walk. */
  resolve(locationId: unknown): PhysicalPlace | null {
    if (typeof locationId !== "string" || locationId === "") return null;
    let node = this.nodes.get(locationId);
    if (node === undefined) return null;
    const levels: string[] = [];
    const visited = new Set<string>([locationId]);
    for (;;) {
      levels.unshift(node.name);
      const parentId = node.parentId;
      if (parentId === null || visited.has(parentId)) break;
      const parent = this.nodes.get(parentId);
      if (parent === undefined) break;
      visited.add(parentId);
      node = parent;
    }
    return { levels };
  }
}

/** The id of the deepest location of the place, making the levels that do not exist yet. */
export async function ensurePlaceChain(
  db: DbHandle,
  place: PhysicalPlace | null | undefined,
  time: number,
  device: string,
  random: ByteSource,
): Promise<string | null> {
  if (!place || place.levels.length === 0) return null;
  if (place.levels.length > MAX_PLACE_LEVELS) throw new Error(TOO_MANY_LEVELS);
  let parent: string | null = null;
  for (let index = 0; index < place.levels.length; index += 1) {
    const level = index + 1;
    const name = place.levels[index];
    const found = await db.first(PLACE_LOOKUP_SQL, [parent, name, level]);
    if (found) {
      parent = found.id as string;
      continue;
    }
    const id = uuid7(time, random);
    await db.run(PLACE_INSERT_SQL, [id, parent, level, name, time, time, device]);
    parent = id;
  }
  return parent;
}

// ---- Row to record -------------------------------------------------------------------------

export function folderOf(row: Row, places: PlaceResolver): FolderRecord {
  return {
    id: row.id as string,
    name: row.name as string,
    folderType: folderTypeFromColumn(row.folder_type),
    place: places.resolve(row.location_id),
    parentId: (row.parent_id as string | null) ?? null,
    position: (row.sort_order as number | null) ?? 0,
    lastOpenedAt: toIsoTime((row.last_opened_at ?? row.created_at) as number),
    createdAt: toIsoTime(row.created_at as number),
    updatedAt: toIsoTime(row.updated_at as number),
    deletedAt: toIsoTimeOrNull(row.deleted_at),
    updatedByDevice: row.updated_by_device as string,
  };
}

export function fileOf(row: Row, places: PlaceResolver): FileRecord {
  const filedAt = (row.filed_at ?? row.created_at) as number;
  return {
    id: row.id as string,
    title: row.title as string,
    folderId: (row.folder_id as string | null) ?? null,
    place: places.resolve(row.location_id),
    pdfKey: (row.pdf_key as string | null) ?? null,
    pageCount: row.page_count as number,
    favourite: row.favourite === 1,
    filedAt: toIsoTime(filedAt),
    lastOpenedAt: toIsoTime((row.last_opened_at as number | null) ?? filedAt),
    expiresOn: (row.expiry_on as string | null) ?? null,
    createdAt: toIsoTime(row.created_at as number),
    updatedAt: toIsoTime(row.updated_at as number),
    deletedAt: toIsoTimeOrNull(row.deleted_at),
    updatedByDevice: row.updated_by_device as string,
  };
}

export function contactOf(row: Row): ContactRecord {
  const organisationName = (row.organisation_name as string | null) ?? null;
  const person = row.kind === "person";
  const name = person
    ? [row.given_name, row.surname].filter((part): part is string => typeof part === "string" && part !== "").join(" ")
    : (organisationName ?? "");
  return {
    id: row.id as string,
    name,
    organisation: person ? organisationName : null,
    createdAt: toIsoTime(row.created_at as number),
    updatedAt: toIsoTime(row.updated_at as number),
    deletedAt: toIsoTimeOrNull(row.deleted_at),
    updatedByDevice: row.updated_by_device as string,
  };
}

function signRequestOf(row: Row): SignRequestRecord {
  return {
    id: row.id as string,
    fileId: row.document_id as string,
    fromContactId: row.from_contact_id as string,
    channel: row.channel as SignChannel,
    receivedAt: toIsoTime(row.received_at as number),
    wantedBy: (row.wanted_by as string | null) ?? "",
    fields: JSON.parse(row.fields_json as string) as SignRequestRecord["fields"],
    status: row.status as SignStatus,
    createdAt: toIsoTime(row.created_at as number),
    updatedAt: toIsoTime(row.updated_at as number),
    deletedAt: toIsoTimeOrNull(row.deleted_at),
    updatedByDevice: row.updated_by_device as string,
  };
}

// ---- Statements ----------------------------------------------------------------------------

const FILE_COLUMNS =
  "d.id, d.folder_id, d.title, d.location_id, d.expiry_on, d.filed_at, d.last_opened_at, d.pdf_key, d.page_count, " +
  "d.created_at, d.updated_at, d.deleted_at, d.updated_by_device";
const FAVOURITE_TEST =
  ", EXISTS (SELECT 1 FROM favourite fv WHERE fv.target_type = 'document' AND fv.target_id = d.id AND fv.deleted_at IS NULL) AS favourite";
const FAVOURITE_CONSTANT = ", 1 AS favourite";
const SUB_FOLDER_PREFIX =
  "WITH RECURSIVE sub_folder(id) AS (SELECT ? UNION SELECT c.id FROM folder c JOIN sub_folder s ON c.parent_id = s.id WHERE c.deleted_at IS NULL) ";
const FAVOURITE_JOIN = " JOIN favourite fv ON fv.target_type = 'document' AND fv.target_id = d.id AND fv.deleted_at IS NULL";
const LIVE_FILED = "d.deleted_at IS NULL AND d.folder_id IS NOT NULL";
const IN_SUB_FOLDER = " AND d.folder_id IN (SELECT id FROM sub_folder)";

const FILE_SELECT = `SELECT ${FILE_COLUMNS}${FAVOURITE_TEST} FROM document d`;

/** The result columns `fileOf` reads, over a document aliased `d`: for statements that read records with more. */
export const FILE_RECORD_COLUMNS = `${FILE_COLUMNS}${FAVOURITE_TEST}`;

const SQL = {
  listFolders: "SELECT * FROM folder WHERE parent_id IS ? AND deleted_at IS NULL ORDER BY sort_order, rowid",
  getFolder: "SELECT * FROM folder WHERE id = ? AND deleted_at IS NULL",
  getFolderNames: (count: number) => `SELECT id, name FROM folder WHERE deleted_at IS NULL AND id IN (${placeholders(count)})`,
  getFile: `${FILE_SELECT} WHERE d.id = ? AND d.deleted_at IS NULL`,
  getFiles: (count: number) => `${FILE_SELECT} WHERE d.deleted_at IS NULL AND d.id IN (${placeholders(count)})`,
  getContact: "SELECT * FROM contact WHERE id = ? AND deleted_at IS NULL",
  listSignRequests:
    "SELECT * FROM sign_request WHERE status = ? AND deleted_at IS NULL ORDER BY CASE WHEN wanted_by IS NULL OR wanted_by = '' THEN '9999-99-99' ELSE wanted_by END, received_at, rowid",
  listExpiring: `${FILE_SELECT} WHERE ${LIVE_FILED} AND d.expiry_on IS NOT NULL AND d.expiry_on >= ? AND d.expiry_on <= ? ORDER BY d.expiry_on, d.rowid`,
  getSyncState: "SELECT value FROM setting WHERE key = ?",
  touchDocument: "UPDATE document SET updated_at = ?, updated_by_device = ? WHERE id = ? AND deleted_at IS NULL",
  findFavourite: "SELECT id FROM favourite WHERE target_type = 'document' AND target_id = ? AND deleted_at IS NULL",
  addFavourite:
    "INSERT INTO favourite (id, target_type, target_id, created_at, updated_at, updated_by_device) VALUES (?, 'document', ?, ?, ?, ?)",
  dropFavourite: "UPDATE favourite SET deleted_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  // The row's stamp moves with the opening: phone sync takes a column's time from it, and an
  // opening logged under an older stamp would lose to an earlier opening on the phone.
  markOpened: (table: "folder" | "document") =>
    `UPDATE ${table} SET last_opened_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ? AND deleted_at IS NULL`,
} as const;

function placeholders(count: number): string {
  return Array.from({ length: count }, () => "?").join(", ");
}

export const SYNC_STATE_KEY = "sync.state";

export const NOT_PAIRED: Readonly<SyncStatusRecord> = Object.freeze({
  pairedWith: null,
  status: "not-paired",
  lastSyncedAt: null,
});

export interface FileFilterClause {
  prefix: string;
  join: string;
  conditions: string;
  favouriteColumn: string;
  params: string[];
}

/** The pieces a document listing is built from: live, filed, and optionally in a subtree or favourite. */
export function fileFilterClause(filter?: FileFilter | null): FileFilterClause {
  const byFolder = filter?.folderId !== undefined && filter.folderId !== null;
  const favouriteOnly = filter?.favouriteOnly === true;
  return {
    prefix: byFolder ? SUB_FOLDER_PREFIX : "",
    join: favouriteOnly ? FAVOURITE_JOIN : "",
    conditions: LIVE_FILED + (byFolder ? IN_SUB_FOLDER : ""),
    favouriteColumn: favouriteOnly ? FAVOURITE_CONSTANT : FAVOURITE_TEST,
    params: byFolder ? [filter.folderId as string] : [],
  };
}

// ---- The repository ------------------------------------------------------------------------

export class DocumentRepository implements RecordsRepository {
  constructor(
    readonly db: DbHandle,
    readonly device: string = DEFAULT_DEVICE_LABEL,
    readonly random: ByteSource = randomBytes,
  ) {}

  async listFolders(parentId: string | null = null): Promise<FolderRecord[]> {
    const rows = await this.db.all(SQL.listFolders, [parentId]);
    const places = await PlaceResolver.load(this.db);
    return rows.map((row) => folderOf(row, places));
  }

  async getFolder(id: string): Promise<FolderRecord | null> {
    const row = await this.db.first(SQL.getFolder, [id]);
    const places = await PlaceResolver.load(this.db);
    return row ? folderOf(row, places) : null;
  }

  async getFolderNames(ids: readonly string[]): Promise<Map<string, string>> {
    const names = new Map<string, string>();
    if (ids.length === 0) return names;
    const rows = await this.db.all(SQL.getFolderNames(ids.length), [...ids]);
    for (const row of rows) names.set(row.id as string, row.name as string);
    return names;
  }

  async listFiles(filter?: FileFilter | null): Promise<FileRecord[]> {
    const clause = fileFilterClause(filter);
    const sql =
      `${clause.prefix}SELECT ${FILE_COLUMNS}${clause.favouriteColumn} FROM document d${clause.join} ` +
      `WHERE ${clause.conditions} ORDER BY d.filed_at DESC, d.rowid`;
    const rows = await this.db.all(sql, clause.params);
    const places = await PlaceResolver.load(this.db);
    // Two devices may each have marked the same paper: list it once.
    const seen = new Set<string>();
    const files: FileRecord[] = [];
    for (const row of rows) {
      if (seen.has(row.id as string)) continue;
      seen.add(row.id as string);
      files.push(fileOf(row, places));
    }
    return files;
  }

  async countFiles(filter?: FileFilter | null): Promise<number> {
    const clause = fileFilterClause(filter);
    const counted = filter?.favouriteOnly === true ? "count(DISTINCT d.id)" : "count(*)";
    const sql = `${clause.prefix}SELECT ${counted} AS n FROM document d${clause.join} WHERE ${clause.conditions}`;
    const row = await this.db.first(sql, clause.params);
    return row ? Number(row.n) : 0;
  }

  async getFile(id: string): Promise<FileRecord | null> {
    const row = await this.db.first(SQL.getFile, [id]);
    const places = await PlaceResolver.load(this.db);
    return row ? fileOf(row, places) : null;
  }

  /** The live documents among the ids, in the order of the ids (repeats kept, missing ones dropped). */
  async getFiles(ids: readonly string[]): Promise<FileRecord[]> {
    if (ids.length === 0) return [];
    const rows = await this.db.all(SQL.getFiles(ids.length), [...ids]);
    const places = await PlaceResolver.load(this.db);
    const byId = new Map<string, FileRecord>();
    for (const row of rows) byId.set(row.id as string, fileOf(row, places));
    return ids.flatMap((id) => {
      const file = byId.get(id);
      return file ? [structuredClone(file)] : [];
    });
  }

  async getContact(id: string): Promise<ContactRecord | null> {
    const row = await this.db.first(SQL.getContact, [id]);
    return row ? contactOf(row) : null;
  }

  async listSignRequests(status: SignStatus): Promise<SignRequestRecord[]> {
    const rows = await this.db.all(SQL.listSignRequests, [status]);
    return rows.map(signRequestOf);
  }

  async listExpiring(from: string, to: string): Promise<FileRecord[]> {
    const rows = await this.db.all(SQL.listExpiring, [from, to]);
    const places = await PlaceResolver.load(this.db);
    return rows.map((row) => fileOf(row, places));
  }

  async getSyncState(): Promise<SyncStatusRecord> {
    const row = await this.db.first(SQL.getSyncState, [SYNC_STATE_KEY]);
    return row ? (JSON.parse(row.value as string) as SyncStatusRecord) : { ...NOT_PAIRED };
  }

  async setFavourite(id: string, on: boolean, time: string): Promise<void> {
    const t = parseTime(time);
    await this.db.tx(async () => {
      const touched = await this.db.run(SQL.touchDocument, [t, this.device, id]);
      if (touched.changes === 0) throw new Error(`No file ${id}`);
      const found = await this.db.first(SQL.findFavourite, [id]);
      if (on && !found) {
        await this.db.run(SQL.addFavourite, [uuid7(t, this.random), id, t, t, this.device]);
      } else if (!on && found) {
        await this.db.run(SQL.dropFavourite, [t, t, this.device, found.id]);
      }
    });
  }

  async markOpened(kind: string, id: string, time: string): Promise<void> {
    const t = parseTime(time);
    const table = kind === "folder" ? "folder" : "document";
    const result = await this.db.run(SQL.markOpened(table), [t, t, this.device, id]);
    if (result.changes === 0) throw new Error(`No ${kind} ${id}`);
  }

  folderOf(row: Row, places: PlaceResolver): FolderRecord {
    return folderOf(row, places);
  }

  fileOf(row: Row, places: PlaceResolver): FileRecord {
    return fileOf(row, places);
  }
}

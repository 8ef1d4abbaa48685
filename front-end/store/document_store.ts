// The front-end's way into the encrypted store once it is open: schema up to date, the
// demonstration workspace in an empty store, the search tables rebuilt where an upgrade emptied
// them, and the repository handed back.
import type { AppClock } from "../foundation/app_clock";
import { generateDemoData, type DemoDataset } from "../foundation/demo_data";
import { seededRandomBytes, type ByteSource } from "../foundation/random_bytes";
import type { PhysicalPlace, SignRequestRecord } from "../foundation/records";
import { uuid7 } from "../foundation/uuid7";
import type { DbHandle, SqlParam } from "./db_handle";
import {
  DocumentRepository,
  folderTypeToColumn,
  MAX_PLACE_LEVELS,
  parseTime,
  parseTimeOrNull,
  SYNC_STATE_KEY,
  TOO_MANY_LEVELS,
} from "./document_repository";
import { SchemaMigrator, schemaMigrations, type MigrationResult } from "./schema_migrator";
import { rebuildSearchIndex } from "./search_index";
import { writeTitleRows } from "./search_rows";

// The seed of the loader's own identifiers (places, favourites): the same on every load.
export const DEMO_SEED_RANDOM = 20261201;

// The migration step that emptied the word index.
const WORD_INDEX_STEP = 4;

// The word index as the migration steps make it, and the same with prefix indexes of one and two
// letters: the same rows and the same answers, but a search for a word's first letter or two reads
// one prefix's list instead of merging the lists of every word that starts so.
const WORD_INDEX_DEFINITION =
  "fts5(document_id UNINDEXED, title, description, tags, body, stems, tokenize = 'unicode61 remove_diacritics 2'";
export const WORD_INDEX_PREFIXES = "prefix = '1 2'";

const SQL = {
  countRows: "SELECT (SELECT count(*) FROM folder) + (SELECT count(*) FROM document) AS n",
  wordIndexState: "SELECT EXISTS (SELECT 1 FROM search_fts) AS indexed, EXISTS (SELECT 1 FROM document WHERE deleted_at IS NULL) AS live",
  writeSetting: "INSERT OR REPLACE INTO setting (key, value, updated_at) VALUES (?, ?, ?)",
  wordIndexSql: "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'search_fts'",
  copyWordRows:
    "INSERT INTO search_fts_next (rowid, document_id, title, description, tags, body, stems) " +
    "SELECT rowid, document_id, title, description, tags, body, stems FROM search_fts",
} as const;

export interface OpenDocumentStoreOptions {
  /** False keeps an empty store empty. */
  seed?: boolean;
  /** The label the repository stamps into `updated_by_device`. */
  device?: string;
}

export interface OpenedDocumentStore {
  repository: DocumentRepository;
  migration: MigrationResult;
  seeded: boolean;
}

async function countRows(db: DbHandle): Promise<number> {
  const row = await db.first(SQL.countRows);
  return row ? Number(row.n) : 0;
}

function rowTimes(record: { createdAt: string; updatedAt: string; deletedAt: string | null; updatedByDevice: string }) {
  return [parseTime(record.createdAt), parseTime(record.updatedAt), parseTimeOrNull(record.deletedAt), record.updatedByDevice];
}

// Rows per multi-row statement: well inside the engine's limit on parameters.
const ROWS_PER_STATEMENT = 500;

const COLUMNS = {
  location: ["id", "parent_id", "level", "name", "created_at", "updated_at", "updated_by_device"],
  folder: [
    "id",
    "parent_id",
    "name",
    "folder_type",
    "location_id",
    "sort_order",
    "last_opened_at",
    "created_at",
    "updated_at",
    "deleted_at",
    "updated_by_device",
  ],
  contact: ["id", "kind", "given_name", "organisation_name", "created_at", "updated_at", "deleted_at", "updated_by_device"],
  document: [
    "id",
    "kind",
    "title",
    "folder_id",
    "location_id",
    "expiry_on",
    "filed_at",
    "last_opened_at",
    "pdf_key",
    "page_count",
    "created_at",
    "updated_at",
    "deleted_at",
    "updated_by_device",
    "source",
    "received_via",
    "sign_status",
    "wanted_back_on",
  ],
  favourite: ["id", "target_type", "target_id", "created_at", "updated_at", "updated_by_device"],
  sign_request: [
    "id",
    "document_id",
    "from_contact_id",
    "channel",
    "received_at",
    "wanted_by",
    "fields_json",
    "status",
    "created_at",
    "updated_at",
    "deleted_at",
    "updated_by_device",
  ],
} as const;

const LIVE_PLACES_SQL = "SELECT id, parent_id, name, level FROM location WHERE deleted_at IS NULL ORDER BY rowid";

async function insertRows(db: DbHandle, table: keyof typeof COLUMNS, rows: SqlParam[][]): Promise<void> {
  const columns = COLUMNS[table];
  const group = `(${columns.map(() => "?").join(", ")})`;
  for (let start = 0; start < rows.length; start += ROWS_PER_STATEMENT) {
    const batch = rows.slice(start, start + ROWS_PER_STATEMENT);
    await db.run(`INSERT INTO ${table} (${columns.join(", ")}) VALUES ${batch.map(() => group).join(", ")}`, batch.flat());
  }
}

/** The place chains of a load worked out in memory from the live places, as ensurePlaceChain makes them. */
class PlaceChains {
  readonly added: SqlParam[][] = [];

  private constructor(private readonly found: Map<string, string>) {}

  static async load(db: DbHandle): Promise<PlaceChains> {
    const found = new Map<string, string>();
    for (const row of await db.all(LIVE_PLACES_SQL)) {
      const key = PlaceChains.key((row.parent_id as string | null) ?? null, row.name as string, Number(row.level));
      if (!found.has(key)) found.set(key, row.id as string);
    }
    return new PlaceChains(found);
  }

  private static key(parent: string | null, name: string, level: number): string {
    return JSON.stringify([parent, name, level]);
  }

  ensure(place: PhysicalPlace | null | undefined, time: number, device: string, random: ByteSource): string | null {
    if (!place || place.levels.length === 0) return null;
    if (place.levels.length > MAX_PLACE_LEVELS) throw new Error(TOO_MANY_LEVELS);
    let parent: string | null = null;
    for (let index = 0; index < place.levels.length; index += 1) {
      const level = index + 1;
      const name = place.levels[index];
      const key = PlaceChains.key(parent, name, level);
      const known = this.found.get(key);
      if (known !== undefined) {
        parent = known;
        continue;
      }
      const id = uuid7(time, random);
      this.added.push([id, parent, level, name, time, time, device]);
      this.found.set(key, id);
      parent = id;
    }
    return parent;
  }
}

/**
 * Loads a demonstration dataset into the store in one transaction, a table at a time in
 * multi-row statements: the same rows, identifiers and search rows as making them one by one.
 */
export async function seedDemoWorkspace(db: DbHandle, dataset: DemoDataset, random: ByteSource): Promise<void> {
  await db.tx(async () => {
    const places = await PlaceChains.load(db);
    const folders: SqlParam[][] = [];
    for (const folder of dataset.folders) {
      const locationId = places.ensure(folder.place, parseTime(folder.createdAt), folder.updatedByDevice, random);
      folders.push([
        folder.id,
        folder.parentId,
        folder.name,
        folderTypeToColumn(folder.folderType),
        locationId,
        folder.position,
        parseTime(folder.lastOpenedAt),
        ...rowTimes(folder),
      ]);
    }

    const contacts = dataset.contacts.map((contact) => [contact.id, "person", contact.name, contact.organisation, ...rowTimes(contact)]);

    const requestOf = new Map<string, SignRequestRecord>();
    for (const request of dataset.signRequests) requestOf.set(request.fileId, request);

    const documents: SqlParam[][] = [];
    const favourites: SqlParam[][] = [];
    for (const file of dataset.files) {
      const locationId = places.ensure(file.place, parseTime(file.createdAt), file.updatedByDevice, random);
      const request = requestOf.get(file.id);
      documents.push([
        file.id,
        "document",
        file.title,
        file.folderId,
        locationId,
        file.expiresOn,
        parseTime(file.filedAt),
        parseTime(file.lastOpenedAt),
        file.pdfKey,
        file.pageCount,
        ...rowTimes(file),
        request ? "share_in" : "file_picker",
        request ? request.channel : null,
        request ? (request.status === "waiting" ? "to_sign" : "signed") : "none",
        request && request.wantedBy !== "" ? request.wantedBy : null,
      ]);
      if (file.favourite) {
        const at = parseTime(file.updatedAt);
        favourites.push([uuid7(at, random), "document", file.id, at, at, file.updatedByDevice]);
      }
    }

    const requests = dataset.signRequests.map((request) => [
      request.id,
      request.fileId,
      request.fromContactId,
      request.channel,
      parseTime(request.receivedAt),
      request.wantedBy ?? "",
      JSON.stringify(request.fields),
      request.status,
      ...rowTimes(request),
    ]);

    await insertRows(db, "location", places.added);
    await insertRows(db, "folder", folders);
    await insertRows(db, "contact", contacts);
    await insertRows(db, "document", documents);
    await insertRows(db, "favourite", favourites);
    await writeTitleRows(db, dataset.files);
    await insertRows(db, "sign_request", requests);

    const syncedAt = dataset.sync.lastSyncedAt === null ? 0 : parseTime(dataset.sync.lastSyncedAt);
    await db.run(SQL.writeSetting, [SYNC_STATE_KEY, JSON.stringify(dataset.sync), syncedAt]);
  });
}

// Counted again inside the write transaction: another process may have seeded since the first count.
async function seedIfStillEmpty(db: DbHandle, clock: AppClock): Promise<boolean> {
  let seeded = false;
  await db.tx(async () => {
    if ((await countRows(db)) !== 0) return;
    await seedDemoWorkspace(db, generateDemoData(clock), seededRandomBytes(DEMO_SEED_RANDOM));
    seeded = true;
  });
  return seeded;
}

function crossedWordIndexStep(migration: MigrationResult): boolean {
  return migration.from < WORD_INDEX_STEP && migration.from >= 1 && migration.to >= WORD_INDEX_STEP;
}

// An upgrade whose rebuild never finished (window closed, rebuild failed) leaves live documents
// without word rows; nothing else empties the word index, so this stays a narrow trigger.
async function wordIndexLost(db: DbHandle): Promise<boolean> {
  const row = await db.first(SQL.wordIndexState);
  return row !== null && Number(row.indexed) === 0 && Number(row.live) === 1;
}

async function plainWordIndex(db: DbHandle): Promise<boolean> {
  const row = await db.first(SQL.wordIndexSql);
  return row !== null && String(row.sql).endsWith(`${WORD_INDEX_DEFINITION})`);
}

/**
 * Gives the word index its prefix indexes once, copying its rows as they are (the rows only the
 * search tables hold, such as a Word file's text, stay). Any other definition is left alone.
 */
export async function ensureWordIndexPrefixes(db: DbHandle): Promise<void> {
  if (!(await plainWordIndex(db))) return;
  await db.tx(async () => {
    // Another process may have done it meanwhile.
    if (!(await plainWordIndex(db))) return;
    await db.exec(`CREATE VIRTUAL TABLE search_fts_next USING ${WORD_INDEX_DEFINITION}, ${WORD_INDEX_PREFIXES})`);
    await db.exec(SQL.copyWordRows);
    await db.exec("DROP TABLE search_fts");
    await db.exec("ALTER TABLE search_fts_next RENAME TO search_fts");
  });
}

export async function openDocumentStore(
  db: DbHandle,
  clock: AppClock,
  options: OpenDocumentStoreOptions = {},
): Promise<OpenedDocumentStore> {
  const migration = await new SchemaMigrator(db, schemaMigrations).run();
  await ensureWordIndexPrefixes(db);
  let seeded = false;
  if ((await countRows(db)) === 0 && options.seed !== false) {
    seeded = await seedIfStillEmpty(db, clock);
  } else if (crossedWordIndexStep(migration) || (await wordIndexLost(db))) {
    await rebuildSearchIndex(db);
  }
  return { repository: new DocumentRepository(db, options.device), migration, seeded };
}

// Imports a peer's batch into this store as one transaction: local edits are captured first, the
// peer's changes are logged and applied one savepoint each, held ones are retried, the repairs
// run, what stays held is reported, and the touched documents' search rows are rebuilt.

import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import type { DbHandle, Row, SqlParam } from "../../store/db_handle";
import { SchemaTooNewError } from "../../store/schema_migrator";
import { decodeChange, encodeChange, type FieldClock, type SyncChange, type SyncValue } from "../capture/change_codec";
import { captureLocalChanges } from "../capture/change_capture";
import { applyOrder } from "../capture/apply_order";
import {
  applyInSavepoint,
  checkChange,
  errorText,
  findReferences,
  keepInserted,
  planNewRow,
  type HeldReason,
  type NewRowPlan,
} from "./apply_change";
import { CONFLICT_MESSAGES, RULE_ACTIONS, recordConflict } from "./conflict_cases";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { storedSchemaVersion, type DeltaBatch } from "../capture/export_batch";
import type { ImportOptions, ImportResult, PendingItem } from "./import_types";
import {
  TOMBSTONE_TABLE,
  beginBatch,
  cacheKey,
  deleteRow,
  insertRow,
  insertRows,
  lookupRow,
  lookupTombstone,
  newRowCache,
  readAhead,
  readRows,
  keepBatch,
  readColumnKinds,
  readEditTables,
  readRow,
  refreshSnapshot,
  requireEntry,
  shadowRemove,
  shadowReserve,
  shadowSetClock,
  shadowSnapshot,
  undoBatch,
  updateColumns,
  type EditQueueing,
  type MergeContext,
} from "./merge_context";
import { runRepairs } from "./merge_repairs";
import { requireActivePeer } from "../pairing/pairing";
import { writeRuleActivity, markForReindex } from "./rule_writes";
import { reindexDocuments } from "./search_refresh";
import { ShadowStore, writeShadowMeta } from "../capture/shadow_store";
import { deterministicId, utf8Decode, utf8Encode, utf8Length } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";
import { clockOf, suiteOf, suiteUuid7 } from "../sync_options";
import { canonicalTable, isTableColumn, polyTypeTables, syncTableRegistry, type SyncTableEntry } from "../capture/synced_tables";

const MAX_RETRY_PASSES = 10;

const SQL = {
  insertRun: "INSERT INTO sync_run (id, peer_device_id, transport, started_at) VALUES (?, ?, ?, ?)",
  insertRefusedRun: `INSERT INTO sync_run (id, peer_device_id, transport, started_at, ended_at, outcome, message)
    VALUES (?, ?, ?, ?, ?, 'refused_schema', ?)`,
  insertRefusal: `INSERT INTO sync_conflict (id, sync_run_id, case_code, table_name, row_id, column_name, local_value, remote_value,
    local_device_id, remote_device_id, local_updated_at, remote_updated_at, settled_by, winner, detected_at, settled_at)
    VALUES (?, ?, 'C-12', 'schema_info', 'version', 'version', ?, ?, ?, ?, ?, ?, 'open', NULL, ?, NULL)`,
  loggedAny: `SELECT origin_device_id, origin_seq FROM change_log
    WHERE (origin_device_id, origin_seq) IN (SELECT value ->> 0, value ->> 1 FROM json_each(?))`,
  insertLogs: (rows: number) =>
    `INSERT INTO change_log (origin_device_id, origin_seq, changeset, tables_touched, byte_size, schema_version, recorded_at, received_from_device_id)
    VALUES ${Array(rows).fill("(?, ?, CAST(? AS BLOB), ?, ?, ?, ?, ?)").join(", ")}`,
  insertPending: `INSERT INTO sync_pending (change_log_seq, table_name, row_id, reason, change_blob, first_seen_at, tries, last_error)
    VALUES (?, ?, ?, ?, ?, ?, 1, ?)`,
  openPending: `SELECT id, change_log_seq, table_name, row_id, reason, change_blob, tries, last_error, reported_at
    FROM sync_pending WHERE settled_at IS NULL ORDER BY id`,
  settlePending: "UPDATE sync_pending SET settled_at = ?, tries = tries + 1 WHERE id = ?",
  retryFailed: "UPDATE sync_pending SET tries = tries + 1, reason = ?, last_error = ? WHERE id = ?",
  reportPending: "UPDATE sync_pending SET reported_at = ? WHERE id = ?",
  largestLogSeq: "SELECT MAX(seq) AS largest FROM change_log",
  finishRun: "UPDATE sync_run SET ended_at = ?, outcome = ?, changes_applied = ? WHERE id = ?",
  touchPeer: "UPDATE paired_device SET last_seen_at = ?, schema_version_seen = ? WHERE device_id = ?",
  openBatch: "SAVEPOINT sync_batch_changes",
  releaseBatch: "RELEASE sync_batch_changes",
  rollbackBatch: "ROLLBACK TO sync_batch_changes",
} as const;

interface ChangeGroup {
  origin: string;
  originSeq: number;
  changes: SyncChange[];
  logSeq: number;
  /** From this device, or already in the log: skipped. */
  known: boolean;
}

function groupKey(change: SyncChange): string {
  return originKey(change.o, change.s);
}

/** One text per (origin, origin seq): the origin's length first, so no two pairs meet. */
function originKey(origin: unknown, seq: unknown): string {
  const text = String(origin);
  return `${text.length}:${text}:${String(seq)}`;
}

function isText(value: unknown): value is string {
  return typeof value === "string" && value.length > 0;
}

function isWholeNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

/** A batch handed to the engine must at least be one; its changes' contents are checked one by one. */
function checkBatch(batch: DeltaBatch): void {
  const malformed = (detail: string) => new SyncError("invalid_packet", `Invalid delta batch: ${detail}`);
  if (typeof batch !== "object" || batch === null) throw malformed("not an object");
  if (!isText(batch.fromDeviceId)) throw malformed("fromDeviceId is not a text");
  if (!Array.isArray(batch.changes)) throw malformed("changes is not a list");
  for (const change of batch.changes as unknown[]) {
    const candidate = change as Partial<SyncChange> | null;
    if (typeof candidate !== "object" || candidate === null) throw malformed("a change is not an object");
    if (typeof candidate.o !== "string" || !isWholeNumber(candidate.s) || !isText(candidate.t) || !isText(candidate.id)) {
      throw malformed("a change lacks its origin, sequence, table or row id");
    }
  }
}

function peerSchemaVersion(batch: DeltaBatch): number {
  const batchVersion = Number(batch.schemaVersion) || 0;
  let peer = batchVersion;
  for (const change of batch.changes) {
    const version = typeof change.sv === "number" && Number.isFinite(change.sv) ? change.sv : batchVersion;
    peer = Math.max(peer, version);
  }
  return peer;
}

const LOG_ROWS_PER_INSERT = 200;
const KEYS_PER_READ = 2000;

/** The (origin, origin seq) pairs of the batch that the log already holds, read a few thousand at a time. */
async function loggedOrigins(db: DbHandle, changes: readonly SyncChange[]): Promise<Set<string>> {
  const pairs = new Map<string, [string, number]>();
  for (const change of changes) pairs.set(groupKey(change), [change.o, change.s]);
  const known = new Set<string>();
  const all = [...pairs.values()];
  for (let start = 0; start < all.length; start += KEYS_PER_READ) {
    const rows = await db.all(SQL.loggedAny, [JSON.stringify(all.slice(start, start + KEYS_PER_READ))]);
    for (const row of rows) known.add(originKey(row.origin_device_id, row.origin_seq));
  }
  return known;
}

/** One `change_log` row per group, many to a statement; each group learns its seq. */
async function logGroups(db: DbHandle, groups: readonly ChangeGroup[], now: number, sender: string): Promise<void> {
  for (let start = 0; start < groups.length; start += LOG_ROWS_PER_INSERT) {
    const slice = groups.slice(start, start + LOG_ROWS_PER_INSERT);
    const params = slice.flatMap((group) => {
      // Sent as its text and stored as the text's UTF-8 bytes: a third less to carry than Base64.
      const changeset = changesetText(group.changes);
      const tables = [...new Set(group.changes.map((change) => change.t))].join(",");
      return [group.origin, group.originSeq, changeset, tables, utf8Length(changeset), group.changes[0].sv, now, sender];
    });
    const result = await db.run(SQL.insertLogs(slice.length), params);
    if (result.changes !== slice.length) throw new Error(`change_log took ${result.changes} of ${slice.length} rows`);
    // One statement numbers its rows one after another, the last one being the last id.
    slice.forEach((group, index) => (group.logSeq = result.lastId - slice.length + 1 + index));
  }
}

function changesetText(changes: readonly SyncChange[]): string {
  return JSON.stringify(changes.map((change) => encodeChange(change)));
}

/** The stored change of a held row; a blob that no longer reads is itself a failure to apply. */
function heldChange(blob: unknown): SyncChange {
  const text = blob instanceof Uint8Array ? utf8Decode(blob) : String(blob);
  return decodeChange(JSON.parse(text));
}

export async function importDeltaBatch(db: DbHandle, batch: DeltaBatch, options: ImportOptions = {}): Promise<ImportResult> {
  const nowFn = clockOf(options.now);
  const now = nowFn();
  const suite = suiteOf(options.crypto);
  checkBatch(batch);
  const identity = await ensureDeviceIdentity(db, { crypto: suite, now: () => now });
  const sender = batch.fromDeviceId;
  if (options.requirePairedPeer ?? true) await requireActivePeer(db, sender);

  const localVersion = options.localSchemaVersion ?? (await storedSchemaVersion(db));
  const peerVersion = peerSchemaVersion(batch);
  const transport = options.transport ?? "network";

  if (peerVersion > localVersion) {
    await db.exclusiveTx(async () => {
      const runId = await suiteUuid7(suite, now);
      const generatedAt = typeof batch.generatedAt === "number" && Number.isFinite(batch.generatedAt) ? batch.generatedAt : now;
      await db.run(SQL.insertRefusedRun, [runId, sender, transport, now, now, CONFLICT_MESSAGES.refusedSchema(peerVersion, localVersion)]);
      await db.run(SQL.insertRefusal, [
        await suiteUuid7(suite, now + 1),
        runId,
        String(localVersion),
        String(peerVersion),
        identity.deviceId,
        sender,
        now,
        generatedAt,
        now,
      ]);
    });
    throw new SchemaTooNewError(peerVersion, localVersion);
  }

  const context: MergeContext = {
    db,
    shadow: new ShadowStore(db),
    runId: await suiteUuid7(suite, now),
    localDeviceId: identity.deviceId,
    remoteDeviceId: sender,
    schemaVersion: localVersion,
    openCases: new Set(options.openCases ?? []),
    nowFn,
    crypto: suite,
    conflicts: [],
    appliedCount: 0,
    dirtyFtsDocIds: new Set(),
    deferredPointers: [],
    journal: null,
    columnKinds: await readColumnKinds(db),
    editTables: await readEditTables(db),
    screenEditsAreLocal: identity.platform === DESKTOP_DEVICE,
    peerView: identity.platform === DESKTOP_DEVICE ? { vector: batch.vector, changes: batch.changes, unseen: new Map() } : null,
  };

  let skipped = 0;
  let pendingItems: PendingItem[] = [];
  let reindexed: string[] = [];
  await db.exclusiveTx(async () => {
    await captureLocalChanges(db, context.shadow, identity.deviceId, localVersion, now);
    await db.run(SQL.insertRun, [context.runId, sender, transport, now]);

    const changes = batch.changes.map((original): SyncChange => ({ ...original, t: canonicalTable(original.t), o: original.o || sender }));
    const logged = await loggedOrigins(db, changes);
    const groups = new Map<string, ChangeGroup>();
    for (const change of changes) {
      const key = groupKey(change);
      let group = groups.get(key);
      if (!group) {
        const known = change.o === identity.deviceId || logged.has(key);
        group = { origin: change.o, originSeq: change.s, changes: [], logSeq: 0, known };
        groups.set(key, group);
      }
      if (group.known) skipped += 1;
      else group.changes.push(change);
    }
    await logGroups(
      db,
      [...groups.values()].filter((group) => !group.known),
      now,
      sender,
    );

    const kept = [...groups.values()].flatMap((group) => group.changes);
    await applyBatchChanges(context, kept, (change) => groups.get(groupKey(change))!.logSeq);
    await retryHeldChanges(context);
    await runRepairs(context);
    pendingItems = await reportHeldChanges(context);

    reindexed = [...context.dirtyFtsDocIds];
    await reindexDocuments(db, reindexed);

    const largest = await db.first(SQL.largestLogSeq);
    await writeShadowMeta(db, { lastProcessedLogSeq: largest?.largest == null ? 0 : Number(largest.largest) }, nowFn());
    await context.shadow.flush(nowFn());

    const endedAt = nowFn();
    await db.run(SQL.finishRun, [endedAt, context.conflicts.length > 0 ? "conflicts" : "ok", context.appliedCount, context.runId]);
    await db.run(SQL.touchPeer, [endedAt, Number(batch.schemaVersion) || null, sender]);
  });

  return {
    runId: context.runId,
    received: batch.changes.length,
    applied: context.appliedCount,
    skipped,
    pending: pendingItems.length,
    conflicts: context.conflicts,
    pendingItems,
    reindexedDocumentIds: reindexed,
  };
}

async function holdChange(
  context: MergeContext,
  logSeq: number,
  change: SyncChange,
  reason: HeldReason,
  error: string | null,
): Promise<void> {
  await context.db.run(SQL.insertPending, [
    logSeq,
    String(change.t),
    String(change.id),
    reason,
    utf8Encode(JSON.stringify(encodeChange(change))),
    context.nowFn(),
    error,
  ]);
}

interface UndoneInsert {
  tableName: string;
  rowId: string;
  change: SyncChange;
  error: string;
}

/** One change of a round, with the log row it came in and, for a retry, its held row. */
interface RoundItem {
  change: SyncChange;
  logSeq: number;
  held: Row | null;
}

type RoundOutcome = "ok" | { reason: HeldReason; error: string | null };

/**
 * Applies changes together, in apply order, each under its own savepoint, with their late
 * references kept deferred until all have run; then the references are set or their inserts
 * undone. Removing a row whose late reference never came would leave behind whatever the round
 * hung on it, and the store would refuse the commit; so when a removed row has such dependents,
 * the round runs again with its insert held from the start, and the dependents' reference checks
 * hold them too. Answers each item's outcome, in the items' order.
 */
async function applyRound(context: MergeContext, items: readonly RoundItem[]): Promise<Map<RoundItem, RoundOutcome>> {
  const order = applyOrder(items.map((item) => item.change));
  const heldFromStart = new Map<SyncChange, string>();
  let holdEdits = (context.editTables?.size ?? 0) > 0;
  for (;;) {
    await context.db.run(SQL.openBatch);
    const mark = beginBatch(context);
    const outcomes = new Map<RoundItem, RoundOutcome>();
    const itemOf = new Map<SyncChange, RoundItem>();
    const inserts = new InsertQueue(context, outcomes);
    const edits = holdEdits ? new EditQueue(context) : null;
    context.rowCache = newRowCache();
    context.rowCache.writeQueued = () => inserts.write();
    context.rowCache.writeEdited = async () => edits?.write();
    context.editQueue = edits;
    const writeQueues = async () => {
      await inserts.write();
      await edits?.write();
    };
    await readAhead(context, context.rowCache, rowsLookedAt(items.filter((item) => !heldFromStart.has(item.change))));
    for (const position of order) {
      const item = items[position];
      itemOf.set(item.change, item);
      const missing = heldFromStart.get(item.change);
      if (missing !== undefined) {
        outcomes.set(item, { reason: "foreign_key", error: missing });
        continue;
      }
      const planned = await planInsert(context, item);
      if (planned === null) {
        // An edit that reads no queued row may pass the queue; anything else sees it written.
        if (!isEdit(item.change)) {
          await writeQueues();
        } else {
          const looked = rowsLookedAt([item]);
          if (inserts.touches(looked)) await inserts.write();
          if (edits?.touches(looked)) await edits.write();
        }
        outcomes.set(item, await applyInSavepoint(context, item.change, item.logSeq, true));
      } else if (planned === "ok" || planned === "foreign_key") {
        if (planned === "ok") context.appliedCount += 1;
        outcomes.set(item, planned === "ok" ? "ok" : { reason: "foreign_key", error: null });
      } else if ("reason" in planned) {
        outcomes.set(item, planned);
      } else {
        await inserts.add(item, planned);
      }
    }
    await writeQueues();
    context.rowCache = null;
    context.editQueue = null;
    if (edits?.failed) {
      // The round runs again with every edit written in its own turn, as if nothing was held.
      await context.db.run(SQL.rollbackBatch);
      await context.db.run(SQL.releaseBatch);
      await undoBatch(context, mark);
      holdEdits = false;
      continue;
    }
    const undone = await settleDeferredPointers(context);
    if (!(await anyStillReferenced(context, undone))) {
      await context.db.run(SQL.releaseBatch);
      keepBatch(context);
      // An insert undone for its late reference is held after the changes that failed outright.
      const ordered = new Map<RoundItem, RoundOutcome>();
      const late = new Set(undone.map((item) => itemOf.get(item.change)));
      for (const position of order) if (!late.has(items[position])) ordered.set(items[position], outcomes.get(items[position])!);
      for (const item of undone) ordered.set(itemOf.get(item.change)!, { reason: "foreign_key", error: item.error });
      return ordered;
    }
    await context.db.run(SQL.rollbackBatch);
    await context.db.run(SQL.releaseBatch);
    await undoBatch(context, mark);
    // Each round holds at least one more insert from the start, so the rounds end.
    for (const item of undone) if (!heldFromStart.has(item.change)) heldFromStart.set(item.change, item.error);
  }
}

/** The rows and tombstones the round's changes will look at: their own rows and what they point at. */
function rowsLookedAt(items: readonly RoundItem[]): Map<string, Set<string>> {
  const wanted = new Map<string, Set<string>>();
  const want = (table: string, id: unknown) => {
    if (typeof id !== "string" || id.length === 0) return;
    let ids = wanted.get(table);
    if (!ids) wanted.set(table, (ids = new Set()));
    ids.add(id);
  };
  for (const { change } of items) {
    const entry = syncTableRegistry.entry(String(change.t));
    if (!entry) continue;
    want(entry.name, change.id);
    const row = change.op === "I" && change.row && typeof change.row === "object" ? (change.row as Record<string, unknown>) : null;
    const cols = change.op === "U" && change.cols && typeof change.cols === "object" ? (change.cols as Record<string, unknown>) : null;
    // What the change sets the column to: the row's value, or the new side of a column change.
    const valueOf = (column: string): unknown => {
      if (row) return Object.hasOwn(row, column) ? row[column] : undefined;
      const pair = cols && Object.hasOwn(cols, column) ? cols[column] : undefined;
      return Array.isArray(pair) ? (pair[1] as unknown) : undefined;
    };
    for (const [column, target] of entry.fks) want(target, valueOf(column));
    for (const [typeColumn, idColumn] of entry.poly) {
      const target = polyTypeTables.get(String(valueOf(typeColumn)));
      if (target) want(target, valueOf(idColumn));
    }
  }
  return wanted;
}

/**
 * An insert of a row that is not here, planned without writing: the plan, an outcome when it
 * writes nothing, or null for a change that goes through its own savepoint.
 */
async function planInsert(context: MergeContext, item: RoundItem): Promise<NewRowPlan | RoundOutcome | "foreign_key" | null> {
  const change = item.change;
  if (change.op !== "I") return null;
  const entry = syncTableRegistry.entry(canonicalTable(String(change.t)));
  if (!entry || entry.name === TOMBSTONE_TABLE) return null;
  try {
    checkChange(context, entry, change);
    if (!change.row) return null;
    if ((await lookupRow(context, entry, change.id)) !== null) return null;
    if ((await lookupTombstone(context, entry.name, change.id)) !== null) return null;
    return await planNewRow(context, entry, change, true);
  } catch (error) {
    return { reason: "constraint", error: errorText(error) };
  }
}

const INSERT_ROWS_PER_STATEMENT = 200;

function isEdit(change: SyncChange): boolean {
  return change.op === "U" && syncTableRegistry.entry(String(change.t))?.appendOnly === false;
}

/**
 * Planned inserts of one table, written together in multi-row statements before anything reads
 * them. When a statement fails, its rows are written one at a time, so each failing row is held
 * with its own error and the others go in, as one insert each would have.
 */
class InsertQueue {
  private table: SyncTableEntry | null = null;
  private planned: { item: RoundItem; plan: NewRowPlan }[] = [];

  /** The round's own handle: queued rows are written outside any one change's savepoint. */
  private readonly db: DbHandle;

  constructor(
    private readonly context: MergeContext,
    private readonly outcomes: Map<RoundItem, RoundOutcome>,
  ) {
    this.db = context.db;
  }

  /** Whether any of the rows is queued. */
  touches(rows: ReadonlyMap<string, ReadonlySet<string>>): boolean {
    const queued = this.context.rowCache?.queued;
    if (!queued || queued.size === 0) return false;
    for (const [table, ids] of rows) for (const id of ids) if (queued.has(cacheKey(table, id))) return true;
    return false;
  }

  async add(item: RoundItem, plan: NewRowPlan): Promise<void> {
    if (this.table !== plan.entry || this.planned.length >= INSERT_ROWS_PER_STATEMENT) await this.write();
    this.table = plan.entry;
    this.planned.push({ item, plan });
    this.outcomes.set(item, "ok");
    this.context.rowCache?.queued.add(cacheKey(plan.entry.name, plan.change.id));
  }

  async write(): Promise<void> {
    const entry = this.table;
    const planned = this.planned;
    if (!entry || planned.length === 0) return;
    this.table = null;
    this.planned = [];
    const context = this.context;
    // Inside a change its shadow journal would take the queued rows' snapshots back on a rollback.
    if (context.journal !== null) throw new Error("Queued rows read inside a change");
    for (const { plan } of planned) context.rowCache?.queued.delete(cacheKey(entry.name, plan.change.id));
    const failed = new Map<RoundItem, string>();
    try {
      await insertRows(
        this.db,
        entry,
        planned.map(({ plan }) => plan.copy),
      );
    } catch {
      // One bad row fails the whole batch: each row is written alone to find it.
      for (const { item, plan } of planned) {
        try {
          await insertRow(this.db, entry, plan.copy);
        } catch (error) {
          failed.set(item, errorText(error));
        }
      }
    }
    const written = planned.filter(({ item }) => !failed.has(item));
    const stored = await readRows(
      this.db,
      entry,
      written.map(({ plan }) => plan.change.id),
    );
    for (const { item, plan } of planned) {
      const error = failed.get(item);
      if (error !== undefined) {
        this.outcomes.set(item, { reason: "constraint", error });
        context.rowCache?.rows.set(cacheKey(entry.name, plan.change.id), null);
        continue;
      }
      await keepInserted(context, plan, stored.get(plan.change.id) ?? plan.copy, item.logSeq);
      context.appliedCount += 1;
    }
  }
}

const EDIT_ROWS_PER_STATEMENT = 200;

/**
 * The last write of edits that wrote nothing else, held back and written together, many rows to a
 * statement: only on tables where one row's update cannot change what another's does (no
 * triggers, no unique index besides the key), so writing them later and in any order stores the
 * same rows. A row with a held edit is written before anything reads it. When a statement fails,
 * or a write is asked for inside a change, nothing is worked out here: the queue is marked failed
 * and the round runs again without it.
 */
class EditQueue implements EditQueueing {
  failed = false;
  private held: { entry: SyncTableEntry; id: string; values: ReadonlyMap<string, SyncValue>; stamp: FieldClock }[] = [];

  constructor(private readonly context: MergeContext) {}

  async add(entry: SyncTableEntry, id: string, values: ReadonlyMap<string, SyncValue>, stamp: FieldClock): Promise<boolean> {
    const context = this.context;
    const cache = context.rowCache;
    // Their re-index needs the stored row; a document's needs only its id.
    if (this.failed || !cache || entry.name === "document_text" || entry.name === "tag_link") return false;
    if (!context.editTables?.has(entry.name) || [...values.keys()].some((column) => !isTableColumn(entry, column))) return false;
    const key = cacheKey(entry.name, id);
    if (cache.queued.has(key) || cache.edited.has(key)) return false;
    await shadowReserve(context, entry.name, id);
    cache.edited.add(key);
    this.held.push({ entry, id, values, stamp });
    return true;
  }

  /** Whether any of the rows has a held edit. */
  touches(rows: ReadonlyMap<string, ReadonlySet<string>>): boolean {
    const edited = this.context.rowCache?.edited;
    if (!edited || edited.size === 0) return false;
    for (const [table, ids] of rows) for (const id of ids) if (edited.has(cacheKey(table, id))) return true;
    return false;
  }

  async write(): Promise<void> {
    const held = this.held;
    if (held.length === 0) return;
    this.held = [];
    const context = this.context;
    const cache = context.rowCache;
    for (const { entry, id } of held) cache?.edited.delete(cacheKey(entry.name, id));
    if (this.failed) return;
    // Inside a change its savepoint would take these rows back on a rollback.
    if (context.journal !== null) {
      this.failed = true;
      return;
    }
    const groups = new Map<string, typeof held>();
    for (const item of held) {
      const key = `${item.entry.name}\u0000${[...item.values.keys()].join(",")}`;
      const group = groups.get(key);
      if (group) group.push(item);
      else groups.set(key, [item]);
    }
    const stored = new Map<string, Row>();
    for (const group of groups.values()) {
      for (let start = 0; start < group.length; start += EDIT_ROWS_PER_STATEMENT) {
        const part = group.slice(start, start + EDIT_ROWS_PER_STATEMENT);
        const { entry, values } = part[0];
        const columns = [...values.keys()];
        const assignments = [...columns, "updated_at", "updated_by_device"].map((column, index) => `${column} = v.column${index + 2}`);
        const tuple = `(${Array(columns.length + 3)
          .fill("?")
          .join(", ")})`;
        const params: SqlParam[] = part.flatMap((item) => [
          item.id,
          ...columns.map((column) => item.values.get(column)!),
          item.stamp[0],
          item.stamp[1],
        ]);
        try {
          const rows = await context.db.all(
            `UPDATE ${entry.name} SET ${assignments.join(", ")} FROM (VALUES ${Array(part.length).fill(tuple).join(", ")}) AS v ` +
              `WHERE ${entry.name}.id = v.column1 RETURNING *`,
            params,
          );
          for (const row of rows) stored.set(cacheKey(entry.name, String(row.id)), row);
        } catch {
          this.failed = true;
          return;
        }
      }
    }
    for (const { entry, id } of held) {
      const row = stored.get(cacheKey(entry.name, id));
      if (!row) {
        this.failed = true;
        return;
      }
      await shadowSnapshot(context, entry.name, row);
      cache?.rows.set(cacheKey(entry.name, id), row);
    }
  }
}

/** The batch's changes; what does not apply is held. */
async function applyBatchChanges(
  context: MergeContext,
  kept: readonly SyncChange[],
  logSeqOf: (change: SyncChange) => number,
): Promise<void> {
  const items = kept.map((change) => ({ change, logSeq: logSeqOf(change), held: null }));
  for (const [item, outcome] of await applyRound(context, items)) {
    if (outcome !== "ok") await holdChange(context, item.logSeq, item.change, outcome.reason, outcome.error);
  }
}

async function anyStillReferenced(context: MergeContext, undone: readonly UndoneInsert[]): Promise<boolean> {
  for (const item of undone) {
    const references = await findReferences(context.db, item.tableName, item.rowId);
    if (references.hard.length > 0 || references.soft.length > 0) return true;
  }
  return false;
}

/** References an insert left NULL: set now that the target came, or the insert is undone. */
async function settleDeferredPointers(context: MergeContext): Promise<UndoneInsert[]> {
  const undone = new Map<string, UndoneInsert>();
  for (const pointer of context.deferredPointers) {
    const key = JSON.stringify([pointer.tableName, pointer.rowId]);
    if (undone.has(key)) continue;
    const entry = requireEntry(pointer.tableName);
    const target = requireEntry(pointer.targetTable);
    if (await readRow(context.db, target, pointer.targetId)) {
      await updateColumns(context.db, entry, pointer.rowId, new Map([[pointer.columnName, pointer.targetId]]));
      await shadowSetClock(context, entry.name, pointer.rowId, pointer.columnName, pointer.clock);
      const row = await refreshSnapshot(context, entry, pointer.rowId);
      markForReindex(context, entry.name, pointer.rowId, row);
      continue;
    }
    const error = `Missing target ${pointer.targetTable}:${pointer.targetId} for ${pointer.columnName}`;
    undone.set(key, { tableName: entry.name, rowId: pointer.rowId, change: pointer.originalChange, error });
    await deleteRow(context.db, entry, pointer.rowId);
    await shadowRemove(context, entry.name, pointer.rowId);
    markForReindex(context, entry.name, pointer.rowId);
    context.appliedCount = Math.max(0, context.appliedCount - 1);
  }
  context.deferredPointers = [];
  return [...undone.values()];
}

/**
 * Held changes, this batch's and older ones, tried again until a pass settles none. A pass is
 * one round, so a held row and the held rows it points at apply together, whichever came first.
 */
async function retryHeldChanges(context: MergeContext): Promise<void> {
  for (let pass = 0; pass < MAX_RETRY_PASSES; pass += 1) {
    const open = await context.db.all(SQL.openPending);
    if (open.length === 0) return;
    const items: RoundItem[] = [];
    for (const held of open) {
      try {
        items.push({ change: heldChange(held.change_blob), logSeq: Number(held.change_log_seq), held });
      } catch (error) {
        // A blob that no longer reads is itself a failure to apply.
        await context.db.run(SQL.retryFailed, ["constraint", errorText(error), held.id]);
      }
    }
    let settled = 0;
    for (const [item, outcome] of await applyRound(context, items)) {
      const held = item.held!;
      if (outcome === "ok") {
        await context.db.run(SQL.settlePending, [context.nowFn(), held.id]);
        settled += 1;
      } else {
        // A reference that is still missing keeps the text that named it.
        const error = outcome.error ?? (outcome.reason === held.reason ? held.last_error : null);
        await context.db.run(SQL.retryFailed, [outcome.reason, error, held.id]);
      }
    }
    if (settled === 0) return;
  }
}

/** What stays held is listed, and reported once as a conflict with its activity entry. */
async function reportHeldChanges(context: MergeContext): Promise<PendingItem[]> {
  const items: PendingItem[] = [];
  for (const held of await context.db.all(SQL.openPending)) {
    const item: PendingItem = {
      tableName: String(held.table_name),
      rowId: String(held.row_id),
      reason: String(held.reason),
      error: held.last_error === null ? null : String(held.last_error),
    };
    items.push(item);
    if (held.reported_at !== null) continue;
    const now = context.nowFn();
    await context.db.run(SQL.reportPending, [now, held.id]);
    await recordConflict(context, {
      caseCode: "C-11",
      tableName: item.tableName,
      rowId: item.rowId,
      columnName: null,
      winner: null,
      settledBy: "rule",
      message: CONFLICT_MESSAGES.held(item.tableName, item.rowId, item.reason, item.error),
    });
    await writeRuleActivity(
      context,
      deterministicId("activity-c11-held", context.localDeviceId, item.tableName, item.rowId, Number(held.id)),
      [now, context.localDeviceId],
      RULE_ACTIONS.changeHeld,
      item.tableName,
      item.rowId,
      `Change held in waiting list: ${item.reason}`,
      { reason: item.reason, error: item.error },
    );
  }
  return items;
}

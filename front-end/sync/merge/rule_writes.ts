// The writes the merge rules make on this device's behalf: a column set to a rule's value, a row
// made once, an activity entry of a rule event. Each goes to the peer as this device's change, so
// it is logged here and its shadow entry kept current (the next capture must not see it again).

import { laterClock, valuesEqual, type FieldClock, type SyncRow, type SyncValue } from "../capture/change_codec";
import { appendLocalChange } from "../capture/change_capture";
import {
  insertRow,
  readRow,
  refreshSnapshot,
  requireEntry,
  shadowSetClock,
  shadowSetClocks,
  shadowSnapshot,
  stampOf,
  updateColumns,
  type MergeContext,
} from "./merge_context";
import { deterministicId, sha256HexOf } from "../crypto/sync_codecs";
import { trackedColumns } from "../capture/synced_tables";

const ACTIVITY_TABLE = "activity_log";

/** Documents whose search rows must be rebuilt once the import has settled. */
export function markForReindex(context: MergeContext, table: string, id: string, row?: SyncRow | null): void {
  if (table === "document") {
    context.dirtyFtsDocIds.add(id);
  } else if (table === "document_text") {
    if (row && isText(row.document_id)) context.dirtyFtsDocIds.add(row.document_id);
  } else if (table === "tag_link") {
    if (row && row.target_type === "document" && isText(row.target_id)) context.dirtyFtsDocIds.add(row.target_id);
  }
}

function isText(value: SyncValue | undefined): value is string {
  return typeof value === "string" && value.length > 0;
}

/**
 * Writes the given values where they differ from the row's, stamped with the later of the clock and
 * the row's own stamp, and logs them as this device's update. False when nothing differed.
 */
export async function ruleUpdate(
  context: MergeContext,
  table: string,
  id: string,
  values: Readonly<Record<string, SyncValue>>,
  clock: FieldClock,
): Promise<boolean> {
  const entry = requireEntry(table);
  const row = await readRow(context.db, entry, id);
  if (!row) return false;
  const changed = new Map<string, SyncValue>();
  const cols: Record<string, readonly [SyncValue, SyncValue]> = {};
  for (const [column, value] of Object.entries(values)) {
    if (valuesEqual(row[column], value)) continue;
    changed.set(column, value);
    cols[column] = [row[column] ?? null, value];
  }
  if (changed.size === 0) return false;
  await updateColumns(context.db, entry, id, changed, laterClock(clock, stampOf(row)));
  for (const column of changed.keys()) await shadowSetClock(context, entry.name, id, column, clock);
  const after = await refreshSnapshot(context, entry, id);
  await appendLocalChange(context.db, context.localDeviceId, context.schemaVersion, context.nowFn(), {
    t: entry.name,
    id,
    op: "U",
    at: clock[0],
    cols,
    fc: clock,
  });
  markForReindex(context, entry.name, id, after);
  return true;
}

/** Inserts the row stamped with the clock unless its id exists; true when inserted. */
export async function insertIfAbsent(context: MergeContext, table: string, row: SyncRow, clock: FieldClock): Promise<boolean> {
  const entry = requireEntry(table);
  const id = String(row.id);
  if (await readRow(context.db, entry, id)) return false;
  const written: SyncRow = {
    ...row,
    id,
    created_at: clock[0],
    updated_at: clock[0],
    deleted_at: row.deleted_at ?? null,
    updated_by_device: clock[1],
  };
  await insertRow(context.db, entry, written);
  await shadowSetClocks(context, entry.name, id, trackedColumns(entry), clock);
  const stored = (await readRow(context.db, entry, id)) ?? written;
  await shadowSnapshot(context, entry.name, stored, clock);
  await appendLocalChange(context.db, context.localDeviceId, context.schemaVersion, context.nowFn(), {
    t: entry.name,
    id,
    op: "I",
    at: clock[0],
    row: { ...stored },
    fc: clock,
  });
  markForReindex(context, entry.name, id, stored);
  return true;
}

/**
 * One activity entry of a rule event, the only entry of its own chain, so the chain's
 * (device_id, device_seq) stays unique whichever device made the entry first.
 */
export async function writeRuleActivity(
  context: MergeContext,
  id: string,
  clock: FieldClock,
  action: string,
  recordType: string | null,
  recordId: string | null,
  summary: string,
  detail: Record<string, unknown>,
): Promise<void> {
  const entry = requireEntry(ACTIVITY_TABLE);
  if (await readRow(context.db, entry, id)) return;
  const chainId = deterministicId("rule-activity-chain", id);
  const occurredAt = clock[0];
  const detailText = JSON.stringify(detail);
  const entryHash = sha256HexOf(JSON.stringify([chainId, 1, occurredAt, action, recordType, recordId, summary, detailText, null]));
  const row: SyncRow = {
    id,
    device_id: chainId,
    device_seq: 1,
    occurred_at: occurredAt,
    time_source: "device",
    action,
    record_type: recordType,
    record_id: recordId,
    summary,
    detail_json: detailText,
    prev_hash: null,
    entry_hash: entryHash,
    created_at: occurredAt,
    updated_at: occurredAt,
    deleted_at: null,
    updated_by_device: clock[1],
  };
  await insertRow(context.db, entry, row);
  await shadowSetClocks(context, entry.name, id, trackedColumns(entry), clock);
  await shadowSnapshot(context, entry.name, row, clock);
  await appendLocalChange(context.db, context.localDeviceId, context.schemaVersion, context.nowFn(), {
    t: entry.name,
    id,
    op: "I",
    at: occurredAt,
    row: { ...row },
    fc: clock,
  });
}

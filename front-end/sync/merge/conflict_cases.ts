// The conflict cases the merge recognises, how each is recorded in `sync_conflict` and reported
// back to the phone, and the texts that explain them.

import { valueText, type FieldClock, type SyncRow, type SyncValue } from "../capture/change_codec";
import type { ConflictSummary } from "./import_types";
import type { MergeContext } from "./merge_context";
import { insertIfAbsent, writeRuleActivity } from "./rule_writes";
import { deterministicId } from "../crypto/sync_codecs";
import { suiteUuid7 } from "../sync_options";
import type { SyncTableEntry } from "../capture/synced_tables";

export type CaseCode = "C-2" | "C-3" | "C-4" | "C-5" | "C-6" | "C-8" | "C-9" | "C-10" | "C-11" | "C-12" | "BS-01" | "BS-02";
export type Winner = "local" | "remote" | "both";
export type SettledBy = "rule" | "person" | "open";

export const CONFLICT_MESSAGES = {
  concurrentColumn: (column: string) =>
    `Column "${column}" changed concurrently on two devices; deterministic LWW selected the later value and recorded the displaced value.`,
  concurrentVault: (title: string) =>
    `Vault entry "${title}" changed on both devices; the later sealed value wins and the earlier sealed value is preserved in vault_entry_history.`,
  concurrentVersion:
    "Both devices created a new document version; both versions and paper files are preserved, and the later version is set as current.",
  editOnTrashed: "Edited on one device while trashed on the other: edit is preserved and restoring brings back the edited record.",
  moveOnTrashed: "Moved on one device while trashed on the other: stays in trash and restores into the moved folder.",
  trashOnEdited: "Trashed on one device while edited on the other: edit is preserved and restoring brings back the edited record.",
  trashOnMoved: "Trashed on one device while moved on the other: stays in trash and restores into the moved folder.",
  deleteWins: "Record was permanently deleted on one device and edited on the other; permanent delete wins.",
  held: (table: string, row: string, reason: string, error: string | null) =>
    error ? `Held pending change on ${table}:${row} (${reason}: ${error}).` : `Held pending change on ${table}:${row} (${reason}).`,
  refusedSchema: (peer: number, local: number) =>
    `Peer schema version ${peer} is newer than local app schema version ${local}. Update this app before syncing.`,
} as const;

export const RULE_ACTIONS = {
  lostValue: "sync_conflict_lost_value",
  editDropped: "sync_edit_dropped",
  changeHeld: "sync_change_held",
} as const;

/** Tables whose values are sealed: a conflict about them never stores a value. */
const VAULT_TABLES = new Set(["vault_entry", "vault_entry_history"]);
const MOVE_COLUMNS = new Set(["folder_id", "parent_id"]);
const ZERO_NONCE_BYTES = 12;

export interface ConflictInput {
  caseCode: CaseCode;
  tableName: string;
  rowId: string;
  columnName: string | null;
  winner: Winner | null;
  settledBy: SettledBy;
  localClock?: FieldClock | null;
  remoteClock?: FieldClock | null;
  /** Typed value texts. */
  localValue?: string | null;
  remoteValue?: string | null;
  message: string;
}

const INSERT_CONFLICT = `INSERT INTO sync_conflict (id, sync_run_id, case_code, table_name, row_id, column_name, local_value, remote_value,
  local_device_id, remote_device_id, local_updated_at, remote_updated_at, settled_by, winner, detected_at, settled_at)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`;

export async function recordConflict(context: MergeContext, conflict: ConflictInput): Promise<ConflictSummary> {
  const detectedAt = context.nowFn();
  const id = await suiteUuid7(context.crypto, detectedAt);
  const sealed = VAULT_TABLES.has(conflict.tableName);
  const summary: ConflictSummary = {
    id,
    caseCode: conflict.caseCode,
    tableName: conflict.tableName,
    rowId: conflict.rowId,
    columnName: conflict.columnName,
    winner: conflict.winner,
    settledBy: conflict.settledBy,
    needsPerson: conflict.settledBy === "open",
    localDeviceId: conflict.localClock?.[1] || context.localDeviceId,
    remoteDeviceId: conflict.remoteClock?.[1] || context.remoteDeviceId,
    localUpdatedAt: conflict.localClock?.[0] ?? null,
    remoteUpdatedAt: conflict.remoteClock?.[0] ?? null,
    localValue: sealed ? null : (conflict.localValue ?? null),
    remoteValue: sealed ? null : (conflict.remoteValue ?? null),
    message: conflict.message,
  };
  await context.db.run(INSERT_CONFLICT, [
    summary.id,
    context.runId,
    summary.caseCode,
    summary.tableName,
    summary.rowId,
    summary.columnName,
    summary.localValue,
    summary.remoteValue,
    summary.localDeviceId,
    summary.remoteDeviceId,
    summary.localUpdatedAt,
    summary.remoteUpdatedAt,
    summary.settledBy,
    summary.winner,
    detectedAt,
    summary.settledBy === "open" ? null : detectedAt,
  ]);
  context.conflicts.push(summary);
  return summary;
}

/** One side of a column conflict: its value and clock, and its whole row when it has one. */
export interface ConflictSide {
  value: SyncValue;
  clock: FieldClock;
  row?: SyncRow | null;
}

function caseOfColumn(entry: SyncTableEntry, column: string): CaseCode {
  if (entry.name === "vault_entry") return "C-9";
  if (entry.name === "document" && column === "current_version_id") return "C-10";
  return "C-2";
}

function titleOf(row: SyncRow | null | undefined): string {
  const title = row?.title;
  return title === null || title === undefined ? "" : String(title);
}

/** A column (or a coupled group, by its first column) changed on both devices. */
export async function recordColumnConflict(
  context: MergeContext,
  entry: SyncTableEntry,
  local: SyncRow,
  column: string,
  loser: ConflictSide,
  winner: ConflictSide,
  remoteWon: boolean,
): Promise<void> {
  const caseCode = caseOfColumn(entry, column);
  const localSide = remoteWon ? loser : winner;
  const remoteSide = remoteWon ? winner : loser;
  const rowId = String(local.id);
  const message =
    caseCode === "C-9"
      ? CONFLICT_MESSAGES.concurrentVault(titleOf(local))
      : caseCode === "C-10"
        ? CONFLICT_MESSAGES.concurrentVersion
        : CONFLICT_MESSAGES.concurrentColumn(column);
  await recordConflict(context, {
    caseCode,
    tableName: entry.name,
    rowId,
    columnName: column,
    winner: remoteWon ? "remote" : "local",
    settledBy: context.openCases.has(caseCode) ? "open" : "rule",
    localClock: localSide.clock,
    remoteClock: remoteSide.clock,
    localValue: valueText(localSide.value),
    remoteValue: valueText(remoteSide.value),
    message,
  });

  const vault = entry.name === "vault_entry";
  if (vault && column === "sealed_payload" && loser.row) {
    const lost = loser.row;
    await insertIfAbsent(
      context,
      "vault_entry_history",
      {
        id: deterministicId("vault-conflict-history", rowId, loser.clock[0], loser.clock[1]),
        vault_entry_id: rowId,
        sealed_payload: lost.sealed_payload ?? loser.value,
        seal_nonce: lost.seal_nonce ?? new Uint8Array(ZERO_NONCE_BYTES),
        key_version: lost.key_version ?? 1,
        reason: "sync_conflict",
        replaced_device_id: loser.clock[1],
      },
      winner.clock,
    );
  }

  const activityId = deterministicId("activity-lost-value", entry.name, rowId, column, loser.clock[0], loser.clock[1]);
  if (vault) {
    await writeRuleActivity(
      context,
      activityId,
      winner.clock,
      RULE_ACTIONS.lostValue,
      entry.name,
      rowId,
      `Vault entry "${titleOf(local)}": displaced concurrent edit saved to entry history`,
      { table: entry.name, column, replaced_device: loser.clock[1] },
    );
  } else {
    await writeRuleActivity(
      context,
      activityId,
      winner.clock,
      RULE_ACTIONS.lostValue,
      entry.name,
      rowId,
      `Column "${column}" concurrent edit resolved by LWW`,
      {
        table: entry.name,
        column,
        lost_value: valueText(loser.value),
        kept_value: valueText(winner.value),
        lost_device: loser.clock[1],
        kept_device: winner.clock[1],
      },
    );
  }
}

/** An incoming edit or move met a row trashed here. */
export async function recordEditOnTrashed(
  context: MergeContext,
  entry: SyncTableEntry,
  id: string,
  column: string,
  localClock: FieldClock,
  remoteClock: FieldClock,
): Promise<void> {
  const move = MOVE_COLUMNS.has(column);
  await recordConflict(context, {
    caseCode: move ? "C-4" : "C-3",
    tableName: entry.name,
    rowId: id,
    columnName: column,
    winner: "both",
    settledBy: "rule",
    localClock,
    remoteClock,
    message: move ? CONFLICT_MESSAGES.moveOnTrashed : CONFLICT_MESSAGES.editOnTrashed,
  });
}

/** An incoming trash met a row edited (or moved) here. */
export async function recordTrashOnEdited(
  context: MergeContext,
  entry: SyncTableEntry,
  id: string,
  editedColumns: readonly string[],
  localClock: FieldClock,
  remoteClock: FieldClock,
): Promise<void> {
  const moved = editedColumns.some((column) => MOVE_COLUMNS.has(column));
  await recordConflict(context, {
    caseCode: moved ? "C-4" : "C-3",
    tableName: entry.name,
    rowId: id,
    columnName: moved ? "folder_id" : editedColumns[0],
    winner: "both",
    settledBy: "rule",
    localClock,
    remoteClock,
    message: moved ? CONFLICT_MESSAGES.trashOnMoved : CONFLICT_MESSAGES.trashOnEdited,
  });
}

/** A purge met an edit: the purge wins and the edit is reported as dropped. */
export async function recordDeleteWins(
  context: MergeContext,
  entry: SyncTableEntry | undefined,
  id: string,
  clock: FieldClock,
): Promise<void> {
  if (!entry || entry.system) return;
  await recordConflict(context, {
    caseCode: "C-8",
    tableName: entry.name,
    rowId: id,
    columnName: null,
    winner: "remote",
    settledBy: "rule",
    remoteClock: clock,
    message: CONFLICT_MESSAGES.deleteWins,
  });
  await writeRuleActivity(
    context,
    deterministicId("activity-c8-dropped", entry.name, id),
    clock,
    RULE_ACTIONS.editDropped,
    entry.name,
    id,
    "Concurrent edit dropped because record was permanently deleted",
    { table: entry.name, row_id: id, purged_on_device: clock[1] },
  );
}

// What importing a peer's batch answers, shared by the carriers that hand a batch to the merge
// engine (the sync file and the LAN exchange) and the engine itself.

import type { DbHandle } from "../../store/db_handle";
import type { DeltaBatch } from "../capture/export_batch";
import type { SyncOptions } from "../sync_options";

export interface ConflictSummary {
  id: string;
  caseCode: string;
  tableName: string;
  rowId: string;
  columnName: string | null;
  winner: "local" | "remote" | "both" | null;
  settledBy: "rule" | "person" | "open";
  needsPerson: boolean;
  localDeviceId: string;
  remoteDeviceId: string;
  localUpdatedAt: number | null;
  remoteUpdatedAt: number | null;
  localValue: string | null;
  remoteValue: string | null;
  message: string;
}

export interface PendingItem {
  tableName: string;
  rowId: string;
  reason: string;
  error: string | null;
}

export interface ImportResult {
  runId: string;
  received: number;
  applied: number;
  skipped: number;
  pending: number;
  conflicts: ConflictSummary[];
  pendingItems: PendingItem[];
  reindexedDocumentIds: string[];
}

export type ImportTransport = "network" | "sync_file_in";

export interface ImportOptions extends SyncOptions {
  transport?: ImportTransport;
  requirePairedPeer?: boolean;
  localSchemaVersion?: number | null;
  openCases?: Iterable<string> | null;
}

/** The merge engine's entry: applies a peer's batch to this store. */
export type ImportDeltaBatch = (db: DbHandle, batch: DeltaBatch, options: ImportOptions) => Promise<ImportResult>;

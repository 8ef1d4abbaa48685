// The Settings place's sync line: the local time of the last sync, or a blank time before one.
import { timeAt } from "../../../foundation/local_dates";
import type { SyncStatusRecord } from "../../../foundation/records";

export const NO_SYNC_TIME = "--:--";

export function lastSyncedTime(state: SyncStatusRecord, offsetMinutes: number): string {
  return state.lastSyncedAt ? timeAt(state.lastSyncedAt, offsetMinutes) : NO_SYNC_TIME;
}

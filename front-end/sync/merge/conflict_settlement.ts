// Conflicts the rules leave open wait for a person: they are listed for the sync dialog, and the
// user's choice is settled here in one transaction whose writes go to the phone as this device's.

import type { DbHandle, Row } from "../../store/db_handle";
import { parseValueText } from "../capture/change_codec";
import { captureLocalChanges } from "../capture/change_capture";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { storedSchemaVersion } from "../capture/export_batch";
import { updateColumns } from "./merge_context";
import { reindexDocument } from "./search_refresh";
import { ShadowStore } from "../capture/shadow_store";
import { SyncError } from "../sync_error";
import { clockOf, suiteOf, suiteUuid7, type SyncOptions } from "../sync_options";
import { syncTableRegistry, trackedColumns } from "../capture/synced_tables";

/** "local", "remote", "trash" (C-5 only), "keep"; any other text keeps both. */
export type SettlementChoice = string;

const SQL = {
  open: `SELECT * FROM sync_conflict WHERE settled_by = 'open' AND settled_at IS NULL ORDER BY detected_at, id`,
  conflict: "SELECT * FROM sync_conflict WHERE id = ?",
  liveSubFolders: "SELECT id FROM folder WHERE parent_id = ? AND deleted_at IS NULL ORDER BY rowid",
  liveDocuments: "SELECT id FROM document WHERE folder_id = ? AND deleted_at IS NULL ORDER BY rowid",
  folderLive: "SELECT 1 AS found FROM folder WHERE id = ? AND deleted_at IS NULL",
  trashDocument: "UPDATE document SET deleted_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  trashFolder: "UPDATE folder SET deleted_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  insertTrashEntry: `INSERT INTO trash_entry (id, record_type, record_id, trash_group_id, old_path, deleted_on_device, restored_at,
    created_at, updated_at, deleted_at, updated_by_device) VALUES (?, ?, ?, ?, NULL, ?, NULL, ?, ?, NULL, ?)`,
  settle: "UPDATE sync_conflict SET settled_by = 'person', settled_at = ?, winner = ? WHERE id = ?",
} as const;

export function listOpenConflicts(db: DbHandle): Promise<Row[]> {
  return db.all(SQL.open);
}

function winnerOf(choice: SettlementChoice): "local" | "remote" | "both" {
  if (choice === "local" || choice === "trash") return "local";
  if (choice === "remote" || choice === "keep") return "remote";
  return "both";
}

export async function settleConflict(db: DbHandle, id: string, choice: SettlementChoice, options: SyncOptions = {}): Promise<void> {
  const now = clockOf(options.now)();
  const suite = suiteOf(options.crypto);
  const identity = await ensureDeviceIdentity(db, { crypto: suite, now: () => now });
  const schemaVersion = await storedSchemaVersion(db);
  const shadow = new ShadowStore(db);
  const me = identity.deviceId;

  await db.exclusiveTx(async () => {
    await captureLocalChanges(db, shadow, me, schemaVersion, now);
    const conflict = await db.first(SQL.conflict, [id]);
    if (!conflict) throw new SyncError("not_found", `Sync conflict not found: ${id}`);
    const caseCode = String(conflict.case_code);
    const table = String(conflict.table_name);
    const column = conflict.column_name === null ? null : String(conflict.column_name);

    if (caseCode === "C-5" && choice === "trash") {
      const group = await suiteUuid7(suite, now);
      const visited = new Set<string>();
      const trashEntry = async (recordType: string, recordId: string, idTime: number) => {
        await db.run(SQL.insertTrashEntry, [await suiteUuid7(suite, idTime), recordType, recordId, group, me, now, now, me]);
      };
      const visit = async (folderId: string): Promise<void> => {
        if (visited.has(folderId)) return;
        visited.add(folderId);
        for (const sub of await db.all(SQL.liveSubFolders, [folderId])) await visit(String(sub.id));
        for (const document of await db.all(SQL.liveDocuments, [folderId])) {
          await db.run(SQL.trashDocument, [now, now, me, document.id]);
          await trashEntry("document", String(document.id), now + 1);
        }
        // A folder trashed meanwhile keeps its one trash entry.
        if (!(await db.first(SQL.folderLive, [folderId]))) return;
        await db.run(SQL.trashFolder, [now, now, me, folderId]);
        await trashEntry("folder", folderId, now + 2);
      };
      await visit(String(conflict.row_id));
    } else if (caseCode !== "C-5" && (choice === "local" || choice === "remote") && column !== null) {
      // The conflict row names a table and column; only a synced table's tracked column is written.
      const entry = syncTableRegistry.entry(table);
      const stored = choice === "local" ? conflict.local_value : conflict.remote_value;
      if (entry && trackedColumns(entry).includes(column) && stored !== null) {
        const rowId = String(conflict.row_id);
        await updateColumns(db, entry, rowId, new Map([[column, parseValueText(String(stored))]]), [now, me]);
        if (entry.name === "document") await reindexDocument(db, rowId);
      }
    }

    await db.run(SQL.settle, [now, winnerOf(choice), id]);
    await captureLocalChanges(db, shadow, me, schemaVersion, now);
  });
}

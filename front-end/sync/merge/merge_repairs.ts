// After a batch is merged, four repairs put the store back into a shape both devices agree on: no
// live document hidden in a trashed folder, one tag or starter folder where two were made, one
// document where the same file was filed twice into a folder, and no doubled link rows.

import type { Row } from "../../store/db_handle";
import { laterClock, type FieldClock, type SyncValue } from "../capture/change_codec";
import { appendLocalChange } from "../capture/change_capture";
import { recordConflict } from "./conflict_cases";
import { deleteRow, readRow, requireEntry, shadowRemove, stampOf, type MergeContext } from "./merge_context";
import { insertIfAbsent, markForReindex, ruleUpdate } from "./rule_writes";
import { deterministicId } from "../crypto/sync_codecs";

export const REPAIR_MESSAGES = {
  folderRestored:
    "A document was filed into a folder that was trashed on the other device; the folder was restored so the document stays visible.",
  tagMerged: (name: string) => `Tag "${name}" was created on both devices and merged into a single tag.`,
  templateFolderMerged: "Identical starter template folder created on both devices was merged.",
  siblingFolders: (name: string) => `Two sibling folders named "${name}" were created independently; both are kept.`,
  documentsMerged:
    "Identical file bytes were filed into the same folder on both devices; merged into one document with combined tags and links.",
  linkDeduplicated: (table: string) => `Duplicate ${table} row created on both devices was deduplicated.`,
} as const;

const SQL = {
  folders: "SELECT id, parent_id, deleted_at, updated_at, updated_by_device FROM folder",
  filedDocuments:
    "SELECT id, folder_id, updated_at, updated_by_device FROM document WHERE deleted_at IS NULL AND folder_id IS NOT NULL ORDER BY rowid",
  openFolderTrash: "SELECT id FROM trash_entry WHERE record_type = 'folder' AND record_id = ? AND restored_at IS NULL ORDER BY rowid",
  liveTags: "SELECT id, name, updated_at, updated_by_device FROM tag WHERE deleted_at IS NULL",
  linksOfTag: "SELECT id, target_type, target_id, updated_at, updated_by_device FROM tag_link WHERE tag_id = ? ORDER BY rowid",
  liveTemplateFolders: `SELECT id, parent_id, template_node_id, updated_at, updated_by_device FROM folder
    WHERE deleted_at IS NULL AND template_node_id IS NOT NULL`,
  documentsOfFolder: "SELECT id, updated_at, updated_by_device FROM document WHERE folder_id = ? ORDER BY rowid",
  childFolders: "SELECT id, updated_at, updated_by_device FROM folder WHERE parent_id = ? ORDER BY rowid",
  favouritesOf: "SELECT id, updated_at, updated_by_device FROM favourite WHERE target_type = ? AND target_id = ? ORDER BY rowid",
  liveFolders: "SELECT id, parent_id, name FROM folder WHERE deleted_at IS NULL",
  siblingReported: "SELECT 1 AS found FROM sync_conflict WHERE case_code = 'BS-01' AND table_name = 'folder' AND row_id = ? LIMIT 1",
  filedCopies: `SELECT d.id, d.folder_id, f.sha256, d.updated_at, d.updated_by_device FROM document d
    JOIN document_version v ON v.id = d.current_version_id
    JOIN stored_file f ON f.id = v.stored_file_id
    WHERE d.deleted_at IS NULL AND d.merged_into_id IS NULL`,
  documentTagLinks:
    "SELECT id, updated_at, updated_by_device FROM tag_link WHERE target_type = 'document' AND target_id = ? ORDER BY rowid",
  recordLinksOf: `SELECT id, a_type, a_id, b_type, b_id, updated_at, updated_by_device FROM record_link
    WHERE (a_type = 'document' AND a_id = ?) OR (b_type = 'document' AND b_id = ?) ORDER BY rowid`,
} as const;

/** Live rows of each link table and the columns that make two of them the same link. */
const LINK_TABLES: readonly { table: string; key: readonly string[] }[] = [
  { table: "tag_link", key: ["tag_id", "target_type", "target_id"] },
  { table: "record_link", key: ["a_type", "a_id", "b_type", "b_id"] },
  { table: "favourite", key: ["target_type", "target_id"] },
];

function text(value: SyncValue | undefined): string | null {
  return value === null || value === undefined ? null : String(value);
}

function nameKey(value: SyncValue | undefined): string {
  return String(value ?? "")
    .trim()
    .toLowerCase();
}

function groupRows(rows: Row[], keyOf: (row: Row) => string): Row[][] {
  const groups = new Map<string, Row[]>();
  for (const row of rows) {
    const key = keyOf(row);
    const group = groups.get(key);
    if (group) group.push(row);
    else groups.set(key, [row]);
  }
  return [...groups.values()].filter((group) => group.length > 1);
}

/** Ids sorted as texts; the first is kept. */
function byId(group: Row[]): Row[] {
  return [...group].sort((a, b) => (String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0));
}

export async function runRepairs(context: MergeContext): Promise<void> {
  await restoreTrashedFolders(context);
  await mergeDuplicateTagsAndFolders(context);
  await mergeIdenticalDocuments(context);
  await dedupeLinkRows(context);
}

/** A live document must never sit unseen in a trashed folder: its trashed ancestors come back. */
export async function restoreTrashedFolders(context: MergeContext): Promise<void> {
  const folders = new Map((await context.db.all(SQL.folders)).map((row) => [String(row.id), row]));
  for (const document of await context.db.all(SQL.filedDocuments)) {
    const documentStamp = stampOf(document);
    const passed = new Set<string>();
    let folderId = text(document.folder_id);
    while (folderId !== null && !passed.has(folderId)) {
      passed.add(folderId);
      const folder = folders.get(folderId);
      if (!folder) break;
      if (folder.deleted_at !== null) {
        const folderStamp = stampOf(folder);
        const stamp = laterClock(documentStamp, folderStamp);
        await ruleUpdate(context, "folder", folderId, { deleted_at: null }, stamp);
        for (const entry of await context.db.all(SQL.openFolderTrash, [folderId])) {
          await ruleUpdate(context, "trash_entry", String(entry.id), { restored_at: stamp[0] }, stamp);
        }
        folder.deleted_at = null;
        await recordConflict(context, {
          caseCode: "C-5",
          tableName: "folder",
          rowId: folderId,
          columnName: "deleted_at",
          winner: "remote",
          settledBy: "open",
          localClock: folderStamp,
          remoteClock: documentStamp,
          message: REPAIR_MESSAGES.folderRestored,
        });
      }
      folderId = text(folder.parent_id);
    }
  }
}

/** Moves rows that point at `from` to `to`, each at the later of the repair's clock and its own stamp. */
async function repoint(context: MergeContext, table: string, rows: Row[], column: string, to: string, clock: FieldClock): Promise<void> {
  for (const row of rows) {
    await ruleUpdate(context, table, String(row.id), { [column]: to }, laterClock(clock, stampOf(row)));
  }
}

export async function mergeDuplicateTagsAndFolders(context: MergeContext): Promise<void> {
  const db = context.db;
  for (const group of groupRows(await db.all(SQL.liveTags), (row) => nameKey(row.name))) {
    const [kept, ...others] = byId(group);
    const keptId = String(kept.id);
    for (const other of others) {
      const otherId = String(other.id);
      const stamp = laterClock(stampOf(kept), stampOf(other));
      for (const link of await db.all(SQL.linksOfTag, [otherId])) {
        await ruleUpdate(context, "tag_link", String(link.id), { tag_id: keptId }, laterClock(stamp, stampOf(link)));
        markForReindex(context, "tag_link", String(link.id), link);
      }
      await ruleUpdate(context, "tag", otherId, { deleted_at: stamp[0] }, stamp);
      await recordConflict(context, {
        caseCode: "BS-01",
        tableName: "tag",
        rowId: otherId,
        columnName: "name",
        winner: "both",
        settledBy: "rule",
        localClock: stampOf(kept),
        remoteClock: stampOf(other),
        message: REPAIR_MESSAGES.tagMerged(nameKey(other.name)),
      });
    }
  }

  const templateGroups = groupRows(await db.all(SQL.liveTemplateFolders), (row) =>
    JSON.stringify([text(row.parent_id), text(row.template_node_id)]),
  );
  for (const group of templateGroups) {
    const [kept, ...others] = byId(group);
    const keptId = String(kept.id);
    for (const other of others) {
      const otherId = String(other.id);
      const stamp = laterClock(stampOf(kept), stampOf(other));
      await repoint(context, "document", await db.all(SQL.documentsOfFolder, [otherId]), "folder_id", keptId, stamp);
      await repoint(context, "folder", await db.all(SQL.childFolders, [otherId]), "parent_id", keptId, stamp);
      await repoint(context, "favourite", await db.all(SQL.favouritesOf, ["folder", otherId]), "target_id", keptId, stamp);
      await ruleUpdate(context, "folder", otherId, { deleted_at: stamp[0] }, stamp);
      await recordConflict(context, {
        caseCode: "BS-01",
        tableName: "folder",
        rowId: otherId,
        columnName: "template_node_id",
        winner: "both",
        settledBy: "rule",
        localClock: stampOf(kept),
        remoteClock: stampOf(other),
        message: REPAIR_MESSAGES.templateFolderMerged,
      });
    }
  }

  // Same-named siblings may be meant apart: they are reported once for a person and never merged.
  for (const group of groupRows(await db.all(SQL.liveFolders), (row) => JSON.stringify([text(row.parent_id), nameKey(row.name)]))) {
    const key = byId(group)
      .map((row) => String(row.id))
      .join("|");
    if (await db.first(SQL.siblingReported, [key])) continue;
    await recordConflict(context, {
      caseCode: "BS-01",
      tableName: "folder",
      rowId: key,
      columnName: "name",
      winner: "both",
      settledBy: "open",
      message: REPAIR_MESSAGES.siblingFolders(nameKey(group[0].name)),
    });
  }
}

type RecordRef = readonly [string, string];

function orderSides(a: RecordRef, b: RecordRef): [RecordRef, RecordRef] {
  const above = a[0] > b[0] || (a[0] === b[0] && a[1] > b[1]);
  return above ? [b, a] : [a, b];
}

/** The same file filed twice into one folder becomes one document holding both's tags and links. */
export async function mergeIdenticalDocuments(context: MergeContext): Promise<void> {
  const db = context.db;
  const copies = await db.all(SQL.filedCopies);
  for (const group of groupRows(copies, (row) => JSON.stringify([text(row.folder_id), text(row.sha256)]))) {
    const [kept, ...others] = byId(group);
    const keptId = String(kept.id);
    for (const other of others) {
      const otherId = String(other.id);
      const stamp = laterClock(stampOf(kept), stampOf(other));
      await repoint(context, "tag_link", await db.all(SQL.documentTagLinks, [otherId]), "target_id", keptId, stamp);
      await repoint(context, "favourite", await db.all(SQL.favouritesOf, ["document", otherId]), "target_id", keptId, stamp);

      for (const link of await db.all(SQL.recordLinksOf, [otherId, otherId])) {
        const swap = (type: SyncValue, id: SyncValue): RecordRef =>
          [String(type), type === "document" && id === otherId ? keptId : String(id)] as const;
        const [a, b] = orderSides(swap(link.a_type, link.a_id), swap(link.b_type, link.b_id));
        const linkStamp = laterClock(stamp, stampOf(link));
        if (a[0] === b[0] && a[1] === b[1]) {
          await deleteRowWithTombstone(context, "record_link", String(link.id), linkStamp);
        } else {
          await ruleUpdate(context, "record_link", String(link.id), { a_type: a[0], a_id: a[1], b_type: b[0], b_id: b[1] }, linkStamp);
        }
      }

      await ruleUpdate(context, "document", otherId, { deleted_at: stamp[0], merged_into_id: keptId }, stamp);
      markForReindex(context, "document", keptId);
      markForReindex(context, "document", otherId);
      await recordConflict(context, {
        caseCode: "C-6",
        tableName: "document",
        rowId: otherId,
        columnName: null,
        winner: "both",
        settledBy: "rule",
        localClock: stampOf(kept),
        remoteClock: stampOf(other),
        message: REPAIR_MESSAGES.documentsMerged,
      });
    }
  }
}

/** Link rows made twice for the same link: one stays, the others go with a tombstone. */
export async function dedupeLinkRows(context: MergeContext): Promise<void> {
  for (const { table, key } of LINK_TABLES) {
    const entry = requireEntry(table);
    const rows = await context.db.all(
      `SELECT id, ${key.join(", ")}, updated_at, updated_by_device FROM ${entry.name} WHERE deleted_at IS NULL`,
    );
    for (const group of groupRows(rows, (row) => JSON.stringify(key.map((column) => text(row[column]))))) {
      const [kept, ...others] = byId(group);
      for (const other of others) {
        const otherId = String(other.id);
        await deleteRowWithTombstone(context, entry.name, otherId, laterClock(stampOf(kept), stampOf(other)));
        await recordConflict(context, {
          caseCode: "BS-02",
          tableName: entry.name,
          rowId: otherId,
          columnName: null,
          winner: "both",
          settledBy: "rule",
          localClock: stampOf(kept),
          remoteClock: stampOf(other),
          message: REPAIR_MESSAGES.linkDeduplicated(entry.name),
        });
      }
    }
  }
}

/**
 * Removes a row for good as this device's change, leaving the tombstone both devices derive alike
 * for it, so the peer's own copy of the removal meets this one.
 */
export async function deleteRowWithTombstone(context: MergeContext, table: string, id: string, clock: FieldClock): Promise<void> {
  const entry = requireEntry(table);
  const row = await readRow(context.db, entry, id);
  if (!row) return;
  await deleteRow(context.db, entry, id);
  await shadowRemove(context, entry.name, id);
  await appendLocalChange(context.db, context.localDeviceId, context.schemaVersion, context.nowFn(), {
    t: entry.name,
    id,
    op: "D",
    at: clock[0],
    row: { ...row },
    fc: clock,
  });
  await insertIfAbsent(
    context,
    "sync_tombstone",
    {
      id: deterministicId("tombstone", entry.name, id),
      table_name: entry.name,
      row_id: id,
      purged_at: clock[0],
      purged_on_device: clock[1],
    },
    clock,
  );
}

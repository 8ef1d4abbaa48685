// The first start's seed as it was, one statement per row and per search row, kept for the tests
// as the reference the batched seed must match row for row.
import type { DemoDataset } from "../../foundation/demo_data";
import type { ByteSource } from "../../foundation/random_bytes";
import type { SignRequestRecord } from "../../foundation/records";
import { uuid7 } from "../../foundation/uuid7";
import type { DbHandle } from "../db_handle";
import { ensurePlaceChain, folderTypeToColumn, parseTime, parseTimeOrNull, SYNC_STATE_KEY } from "../document_repository";
import { indexDocument } from "../search_index";

const SQL = {
  countRows: "SELECT (SELECT count(*) FROM folder) + (SELECT count(*) FROM document) AS n",
  wordIndexState: "SELECT EXISTS (SELECT 1 FROM search_fts) AS indexed, EXISTS (SELECT 1 FROM document WHERE deleted_at IS NULL) AS live",
  insertFolder:
    "INSERT INTO folder (id, parent_id, name, folder_type, location_id, sort_order, last_opened_at, created_at, updated_at, deleted_at, updated_by_device) " +
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
  insertContact:
    "INSERT INTO contact (id, kind, given_name, organisation_name, created_at, updated_at, deleted_at, updated_by_device) " +
    "VALUES (?, 'person', ?, ?, ?, ?, ?, ?)",
  insertDocument:
    "INSERT INTO document (id, kind, title, folder_id, location_id, expiry_on, filed_at, last_opened_at, pdf_key, page_count, " +
    "created_at, updated_at, deleted_at, updated_by_device, source, received_via, sign_status, wanted_back_on) " +
    "VALUES (?, 'document', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
  insertFavourite:
    "INSERT INTO favourite (id, target_type, target_id, created_at, updated_at, updated_by_device) VALUES (?, 'document', ?, ?, ?, ?)",
  insertSignRequest:
    "INSERT INTO sign_request (id, document_id, from_contact_id, channel, received_at, wanted_by, fields_json, status, " +
    "created_at, updated_at, deleted_at, updated_by_device) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
  writeSetting: "INSERT OR REPLACE INTO setting (key, value, updated_at) VALUES (?, ?, ?)",
} as const;

function rowTimes(record: { createdAt: string; updatedAt: string; deletedAt: string | null; updatedByDevice: string }) {
  return [parseTime(record.createdAt), parseTime(record.updatedAt), parseTimeOrNull(record.deletedAt), record.updatedByDevice];
}

/** Loads a demonstration dataset into the store in one transaction, row by row. */
export async function seedDemoWorkspaceByRow(db: DbHandle, dataset: DemoDataset, random: ByteSource): Promise<void> {
  await db.tx(async () => {
    for (const folder of dataset.folders) {
      const locationId = await ensurePlaceChain(db, folder.place, parseTime(folder.createdAt), folder.updatedByDevice, random);
      await db.run(SQL.insertFolder, [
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

    for (const contact of dataset.contacts) {
      await db.run(SQL.insertContact, [contact.id, contact.name, contact.organisation, ...rowTimes(contact)]);
    }

    const requestOf = new Map<string, SignRequestRecord>();
    for (const request of dataset.signRequests) requestOf.set(request.fileId, request);

    for (const file of dataset.files) {
      const locationId = await ensurePlaceChain(db, file.place, parseTime(file.createdAt), file.updatedByDevice, random);
      const request = requestOf.get(file.id);
      await db.run(SQL.insertDocument, [
        file.id,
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
        await db.run(SQL.insertFavourite, [uuid7(at, random), file.id, at, at, file.updatedByDevice]);
      }
      await indexDocument(db, file.id);
    }

    for (const request of dataset.signRequests) {
      await db.run(SQL.insertSignRequest, [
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
    }

    const syncedAt = dataset.sync.lastSyncedAt === null ? 0 : parseTime(dataset.sync.lastSyncedAt);
    await db.run(SQL.writeSetting, [SYNC_STATE_KEY, JSON.stringify(dataset.sync), syncedAt]);
  });
}

// The bookkeeping of files between this device and a peer: one `file_transfer` row per peer,
// file and direction, and the list of stored files the peer still lacks.

import type { DbHandle } from "../../store/db_handle";
import type { BlobStore } from "../../store/ipc_blob_store";
import { deterministicId } from "../crypto/sync_codecs";

export type TransferDirection = "send" | "receive";
export type TransferState = "waiting" | "running" | "paused" | "done" | "rejected_hash" | "failed";

/** A file the peer still needs. */
export interface MissingFile {
  fileId: string;
  sha256: string;
  byteSize: number;
  mimeType: string;
}

export interface FileTransferRecord {
  peerDeviceId: string;
  fileId: string;
  direction: TransferDirection;
  sha256: string;
  totalBytes: number;
  bytesDone?: number;
  state: TransferState;
  error?: string | null;
  nowMs?: number;
}

const SQL = {
  upsert: `INSERT INTO file_transfer (id, peer_device_id, direction, sha256, total_bytes, bytes_done, transfer_ref, temp_path, state, started_at, updated_at, error)
    VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?)
    ON CONFLICT (id) DO UPDATE SET
      bytes_done = excluded.bytes_done,
      state = excluded.state,
      updated_at = excluded.updated_at,
      error = excluded.error`,
  candidates: `SELECT f.id, f.sha256, f.byte_size, f.mime_type, b.state AS blob_state
    FROM stored_file f LEFT JOIN blob b ON b.sha256 = f.sha256
    WHERE f.deleted_at IS NULL
      AND NOT EXISTS (SELECT 1 FROM file_transfer t WHERE t.peer_device_id = ? AND t.transfer_ref = f.id AND t.state = 'done')
    ORDER BY f.created_at, f.id`,
} as const;

export function fileTransferId(peerDeviceId: string, fileId: string, direction: TransferDirection): string {
  return deterministicId("file-transfer", peerDeviceId, fileId, direction);
}

/** Inserts the transfer, or moves an existing one on; answers its id. */
export async function recordFileTransfer(db: DbHandle, record: FileTransferRecord): Promise<string> {
  const id = fileTransferId(record.peerDeviceId, record.fileId, record.direction);
  const now = record.nowMs ?? Date.now();
  await db.run(SQL.upsert, [
    id,
    record.peerDeviceId,
    record.direction,
    record.sha256,
    record.totalBytes,
    record.bytesDone ?? 0,
    record.fileId,
    record.state,
    now,
    now,
    record.error ?? null,
  ]);
  return id;
}

/** Live stored files not yet done with this peer whose bytes this device holds. */
export async function filesToSend(db: DbHandle, peerDeviceId: string, blobStore?: BlobStore | null): Promise<MissingFile[]> {
  const rows = await db.all(SQL.candidates, [peerDeviceId]);
  const files: MissingFile[] = [];
  for (const row of rows) {
    const sha256 = String(row.sha256);
    const held = row.blob_state === "present" || (blobStore ? await blobStore.has(sha256) : false);
    if (held) files.push({ fileId: String(row.id), sha256, byteSize: Number(row.byte_size), mimeType: String(row.mime_type) });
  }
  return files;
}

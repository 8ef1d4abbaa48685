// The sync file carried by hand when the office network keeps the devices apart: a header, then
// frames sealed one by one under a key derived from the pairing key, so only the paired peer can
// read it and any cut, reordering, replay or change is found.

import type { DbHandle } from "../../store/db_handle";
import type { BlobStore } from "../../store/ipc_blob_store";
import { SYNC_STATE_KEY } from "../../store/document_repository";
import type { PacketSealCrypto } from "../crypto/crypto_suites";
import { decodeChange, encodeChange, type SyncChange } from "../capture/change_codec";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { buildDeltaBatch, type DeltaBatch } from "../capture/export_batch";
import { recordFileTransfer, type MissingFile } from "../capture/file_transfers";
import type { ImportDeltaBatch, ImportResult } from "../merge/import_types";
import { importDeltaBatch } from "../merge/merge_engine";
import { recordPeerKnowledge, type KnowledgeVector } from "../capture/knowledge_vectors";
import { MemoryBlobStore } from "./memory_blob_store";
import { requireActivePeer } from "../pairing/pairing";
import { SETTING_KEYS, readSettingText, writeSettingJson, writeSettingText } from "../sync_settings";
import { clockOf, suiteOf, suiteUuid7, type SyncOptions } from "../sync_options";
import {
  SYNC_LABELS,
  concatBytes,
  constantTimeEqual,
  hmacKdf,
  readU32be,
  readU64be,
  sha256HexOf,
  u32be,
  u64be,
  utf8Decode,
  utf8Encode,
  wipe,
} from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

export const PACKET_MAGIC = "ZLTSYNC1";
export const PACKET_FORMAT_VERSION = 1;
export const PACKET_FORMAT = "zeltor-zltsync-v1";
export const PACKET_EXTENSION = ".zltsync";
export const HEADER_BYTES = 114;
export const DEFAULT_CHUNK_BYTES = 262_144;
export const CHANGES_PER_FRAME = 500;

const ID_FIELD_BYTES = 36;
const KEY_ID_BYTES = 8;
const SALT_BYTES = 16;
const LENGTH_BYTES = 4;

const OFFSET = { version: 8, sender: 9, recipient: 45, keyId: 81, seq: 89, nonceLength: 97, salt: 98 } as const;

export const FRAME_TYPE = { manifest: 1, changes: 2, fileDescriptor: 3, fileChunk: 4, end: 9 } as const;

const MESSAGES = {
  short: "Encrypted .zltsync packet is shorter than header",
  notPacket: "Input is not a valid Zeltor .zltsync v1 packet",
  wrongRecipient: (recipient: string, own: string) => `Packet is addressed to ${recipient}, not ${own}`,
  keyId: "Packet key identifier does not match paired peer secret",
  nonceLength: "Packet nonce length does not match cipher configuration",
  trailing: "Malformed trailing bytes in .zltsync packet",
  truncatedFrame: "Truncated frame in .zltsync packet",
  aead: "AEAD authentication failed on .zltsync frame",
  emptyFrame: "Empty plaintext frame in .zltsync packet",
  noEnd: "Missing authenticated end-of-packet sentinel frame",
  replayed: (seq: number, last: number) => `Rejected replayed or out-of-order .zltsync packet seq ${seq} (last accepted: ${last})`,
  manifestFirst: "First .zltsync frame must be the manifest",
  manifestMismatch: "Manifest metadata does not match authenticated header",
  badManifest: "Malformed .zltsync manifest",
  badChanges: "Malformed .zltsync change frame",
  badDescriptor: "Malformed .zltsync file descriptor",
  hashFailed: "SHA-256 verification failed on .zltsync import",
} as const;

export interface PacketManifest {
  format: typeof PACKET_FORMAT;
  packetId: string;
  packetSeq: number;
  schemaVersion: number;
  senderDeviceId: string;
  senderDeviceName: string;
  recipientDeviceId: string;
  createdAt: number;
  vector: KnowledgeVector;
  changeCount: number;
  files: MissingFile[];
}

export interface PacketKeys {
  packetKey: Uint8Array;
  keyId: Uint8Array;
}

export async function derivePacketKeys(
  suite: PacketSealCrypto,
  pairingKey: Uint8Array,
  senderId: string,
  recipientId: string,
  salt: Uint8Array,
): Promise<PacketKeys> {
  const fullKeyId = await suite.kdf(SYNC_LABELS.keyId, pairingKey);
  const keyId = fullKeyId.slice(0, KEY_ID_BYTES);
  wipe(fullKeyId);
  const packetKey = await suite.kdf(SYNC_LABELS.packetKey, pairingKey, salt, utf8Encode(`${senderId}>${recipientId}`));
  return { packetKey, keyId };
}

export function frameNonce(salt: Uint8Array, index: number, nonceLength: number): Uint8Array {
  return hmacKdf(SYNC_LABELS.nonce, salt, u64be(index)).slice(0, nonceLength);
}

export function frameAad(header: Uint8Array, index: number, final: boolean): Uint8Array {
  return concatBytes(header, u64be(index), Uint8Array.of(final ? 1 : 0));
}

function idField(id: string): Uint8Array {
  const bytes = utf8Encode(id.padEnd(ID_FIELD_BYTES, " ").slice(0, ID_FIELD_BYTES));
  const field = new Uint8Array(ID_FIELD_BYTES).fill(0x20);
  field.set(bytes.subarray(0, ID_FIELD_BYTES));
  return field;
}

function buildHeader(sender: string, recipient: string, keyId: Uint8Array, seq: number, nonceLength: number, salt: Uint8Array): Uint8Array {
  const header = new Uint8Array(HEADER_BYTES);
  header.set(utf8Encode(PACKET_MAGIC), 0);
  header[OFFSET.version] = PACKET_FORMAT_VERSION;
  header.set(idField(sender), OFFSET.sender);
  header.set(idField(recipient), OFFSET.recipient);
  header.set(keyId, OFFSET.keyId);
  header.set(u64be(seq), OFFSET.seq);
  header[OFFSET.nonceLength] = nonceLength;
  header.set(salt, OFFSET.salt);
  return header;
}

export function packetFileName(deviceId: string, seq: number, createdAt: number): string {
  const stamp = new Date(createdAt).toISOString().replace(/[:.]/g, "-");
  return `sync-${deviceId.slice(0, 8)}-seq${seq}-${stamp}${PACKET_EXTENSION}`;
}

async function storedSeq(db: DbHandle, key: string): Promise<number> {
  const text = await readSettingText(db, key);
  const value = text === null ? 0 : Number(text);
  return Number.isFinite(value) ? value : 0;
}

const SQL = {
  insertRun: `INSERT INTO sync_run (id, peer_device_id, transport, started_at, ended_at, outcome, changes_sent, files_sent)
    VALUES (?, ?, 'sync_file_out', ?, ?, 'ok', ?, ?)`,
  runFiles: "UPDATE sync_run SET files_received = ?, files_rejected = ? WHERE id = ?",
  upsertBlob: `INSERT INTO blob (sha256, byte_size, rel_path, sealed, state, stored_at, last_verified_at) VALUES (?, ?, ?, 0, ?, ?, ?)
    ON CONFLICT (sha256) DO UPDATE SET
      state = excluded.state,
      stored_at = COALESCE(excluded.stored_at, blob.stored_at),
      last_verified_at = excluded.last_verified_at`,
} as const;

function blobRelPath(sha256: string): string {
  return `files/${sha256.slice(0, 2)}/${sha256}`;
}

// ---- Writing ---------------------------------------------------------------------------------

export interface WritePacketOptions extends SyncOptions {
  blobStore?: BlobStore | null;
  schemaVersion?: number | null;
  fileChunkBytes?: number;
  advancePeerWatermarkOnExport?: boolean;
}

export interface WrittenPacket {
  bytes: Uint8Array;
  fileName: string;
  manifest: PacketManifest;
}

/** The file's bytes in chunks that follow its recorded size; an empty file is one empty chunk. */
async function fileChunks(blobStore: BlobStore, file: MissingFile, chunkBytes: number): Promise<Uint8Array[]> {
  if (file.byteSize === 0) return [new Uint8Array(0)];
  const chunks: Uint8Array[] = [];
  const whole = typeof blobStore.readChunk === "function" ? null : await blobStore.getBytes(file.sha256);
  if (typeof blobStore.readChunk !== "function" && whole === null) throw new Error(`Blob ${file.sha256} is not in the store`);
  for (let offset = 0; offset < file.byteSize; offset += chunkBytes) {
    const length = Math.min(chunkBytes, file.byteSize - offset);
    chunks.push(whole ? whole.slice(offset, offset + length) : await blobStore.readChunk(file.sha256, offset, length));
  }
  return chunks;
}

/** The header and every sealed frame of one packet, joined. */
async function sealPacket(
  suite: PacketSealCrypto,
  pairingKey: Uint8Array,
  senderId: string,
  peerId: string,
  seq: number,
  manifest: PacketManifest,
  changes: readonly SyncChange[],
  files: readonly MissingFile[],
  blobStore: BlobStore | null,
  chunkBytes: number,
): Promise<Uint8Array> {
  const salt = (await suite.randomBytes(SALT_BYTES)).slice(0, SALT_BYTES);
  const keys = await derivePacketKeys(suite, pairingKey, senderId, peerId, salt);
  const header = buildHeader(senderId, peerId, keys.keyId, seq, suite.nonceBytes, salt);
  const parts: Uint8Array[] = [header];
  try {
    let index = 0;
    const seal = async (type: number, content: Uint8Array, final = false) => {
      const plaintext = concatBytes(Uint8Array.of(type), content);
      const sealed = await suite.seal(keys.packetKey, frameNonce(salt, index, suite.nonceBytes), plaintext, frameAad(header, index, final));
      parts.push(u32be(sealed.length), sealed);
      index += 1;
    };
    const json = (value: unknown) => utf8Encode(JSON.stringify(value));

    await seal(FRAME_TYPE.manifest, json(manifest));
    for (let start = 0; start < changes.length; start += CHANGES_PER_FRAME) {
      await seal(FRAME_TYPE.changes, json(changes.slice(start, start + CHANGES_PER_FRAME).map(encodeChange)));
    }
    const sent = new Set<string>();
    for (const file of files) {
      await seal(
        FRAME_TYPE.fileDescriptor,
        json({ fileId: file.fileId, sha256: file.sha256, byteSize: file.byteSize, mimeType: file.mimeType }),
      );
      if (sent.has(file.sha256)) continue;
      sent.add(file.sha256);
      for (const chunk of await fileChunks(blobStore!, file, chunkBytes)) await seal(FRAME_TYPE.fileChunk, chunk);
    }
    await seal(FRAME_TYPE.end, new Uint8Array(0), true);
  } finally {
    wipe(keys.packetKey);
  }
  return concatBytes(...parts);
}

export async function writeSyncPacket(db: DbHandle, peerId: string, options: WritePacketOptions = {}): Promise<WrittenPacket> {
  const now = clockOf(options.now)();
  const suite = suiteOf(options.crypto);
  const clock = () => now;
  const identity = await ensureDeviceIdentity(db, { crypto: suite, now: clock });
  const peer = await requireActivePeer(db, peerId);
  const pairingKey = peer.bundle_secret_wrapped.slice();
  wipe(peer.bundle_secret_wrapped);
  const chunkBytes = options.fileChunkBytes ?? DEFAULT_CHUNK_BYTES;
  if (!Number.isSafeInteger(chunkBytes) || chunkBytes < 1) throw new RangeError(`Invalid file chunk size: ${chunkBytes}`);
  const blobStore = options.blobStore ?? null;

  try {
    const batch = await buildDeltaBatch(
      db,
      { peerDeviceId: peerId, schemaVersion: options.schemaVersion, blobStore },
      { crypto: suite, now: clock },
    );
    const seqKey = SETTING_KEYS.packetOutSeqPrefix + peerId;
    const files: MissingFile[] = [];
    if (blobStore) for (const file of batch.missingFiles) if (await blobStore.has(file.sha256)) files.push(file);
    const runId = await suiteUuid7(suite, now);

    // The sequence is taken inside the transaction that stores it, so two exports never share one;
    // a failure while sealing rolls it back with everything else.
    let written: { bytes: Uint8Array; seq: number; manifest: PacketManifest } | null = null;
    await db.exclusiveTx(async () => {
      const seq = (await storedSeq(db, seqKey)) + 1;
      const manifest: PacketManifest = {
        format: PACKET_FORMAT,
        packetId: batch.batchId,
        packetSeq: seq,
        schemaVersion: batch.schemaVersion,
        senderDeviceId: identity.deviceId,
        senderDeviceName: identity.deviceName,
        recipientDeviceId: peerId,
        createdAt: now,
        vector: batch.vector,
        changeCount: batch.changes.length,
        files,
      };
      const bytes = await sealPacket(
        suite,
        pairingKey,
        identity.deviceId,
        peerId,
        seq,
        manifest,
        batch.changes,
        files,
        blobStore,
        chunkBytes,
      );
      await writeSettingText(db, seqKey, String(seq), now);
      await db.run(SQL.insertRun, [runId, peerId, now, now, batch.changes.length, files.length]);
      if (options.advancePeerWatermarkOnExport ?? true) {
        await recordPeerKnowledge(db, peerId, batch.vector, now);
        for (const file of files) {
          await recordFileTransfer(db, {
            peerDeviceId: peerId,
            fileId: file.fileId,
            direction: "send",
            sha256: file.sha256,
            totalBytes: file.byteSize,
            bytesDone: file.byteSize,
            state: "done",
            nowMs: now,
          });
        }
      }
      written = { bytes, seq, manifest };
    });
    const { bytes, seq, manifest } = written!;
    return { bytes, fileName: packetFileName(identity.deviceId, seq, now), manifest };
  } finally {
    wipe(pairingKey);
  }
}

// ---- Reading ---------------------------------------------------------------------------------

export interface ReadPacketOptions extends SyncOptions {
  blobStore?: BlobStore | null;
  localSchemaVersion?: number | null;
  openCases?: Iterable<string> | null;
  /** Stands in for the merge engine's import of a peer's batch. */
  importBatch?: ImportDeltaBatch | null;
}

export interface ReadPacket {
  manifest: PacketManifest;
  applyResult: ImportResult;
  filesReceived: number;
  filesRejected: string[];
}

interface Frame {
  type: number;
  content: Uint8Array;
}

const SHA_PATTERN = /^[0-9a-f]{64}$/;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(bytes: Uint8Array, message: string): unknown {
  try {
    return JSON.parse(utf8Decode(bytes)) as unknown;
  } catch {
    throw new SyncError("invalid_packet", message);
  }
}

function isCount(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

function fileDescriptor(value: unknown, message: string): MissingFile {
  if (
    !isRecord(value) ||
    typeof value.fileId !== "string" ||
    typeof value.sha256 !== "string" ||
    !SHA_PATTERN.test(value.sha256) ||
    !isCount(value.byteSize) ||
    typeof value.mimeType !== "string"
  ) {
    throw new SyncError("invalid_packet", message);
  }
  return { fileId: value.fileId, sha256: value.sha256, byteSize: value.byteSize, mimeType: value.mimeType };
}

function parseManifest(bytes: Uint8Array): PacketManifest {
  const value = parseJson(bytes, MESSAGES.badManifest);
  if (
    !isRecord(value) ||
    typeof value.senderDeviceId !== "string" ||
    typeof value.recipientDeviceId !== "string" ||
    typeof value.packetId !== "string" ||
    typeof value.senderDeviceName !== "string" ||
    typeof value.packetSeq !== "number" ||
    typeof value.schemaVersion !== "number" ||
    typeof value.createdAt !== "number" ||
    !isRecord(value.vector) ||
    !Array.isArray(value.files)
  ) {
    throw new SyncError("invalid_packet", MESSAGES.badManifest);
  }
  return {
    ...(value as unknown as PacketManifest),
    files: value.files.map((file) => fileDescriptor(file, MESSAGES.badManifest)),
  };
}

/** Opens every frame; answers them in order once the end sentinel has authenticated. */
async function openFrames(
  suite: PacketSealCrypto,
  bytes: Uint8Array,
  header: Uint8Array,
  keys: PacketKeys,
  salt: Uint8Array,
  nonceLength: number,
): Promise<Frame[]> {
  const frames: Frame[] = [];
  let offset = HEADER_BYTES;
  let index = 0;
  let ended = false;
  while (offset < bytes.length) {
    if (ended || bytes.length - offset < LENGTH_BYTES) throw new SyncError("tampered_packet", MESSAGES.trailing);
    const length = readU32be(bytes, offset);
    const start = offset + LENGTH_BYTES;
    if (length > bytes.length - start) throw new SyncError("truncated_packet", MESSAGES.truncatedFrame);
    const sealed = bytes.subarray(start, start + length);
    const nonce = frameNonce(salt, index, nonceLength);
    let plaintext = await suite.open(keys.packetKey, nonce, sealed, frameAad(header, index, false));
    let final = false;
    if (plaintext === null) {
      plaintext = await suite.open(keys.packetKey, nonce, sealed, frameAad(header, index, true));
      if (plaintext === null || plaintext.length === 0 || plaintext[0] !== FRAME_TYPE.end)
        throw new SyncError("tampered_packet", MESSAGES.aead);
      final = true;
    } else if (plaintext.length === 0) {
      throw new SyncError("tampered_packet", MESSAGES.emptyFrame);
    }
    if (final) ended = true;
    else frames.push({ type: plaintext[0], content: plaintext.subarray(1) });
    offset = start + length;
    index += 1;
  }
  if (!ended) throw new SyncError("truncated_packet", MESSAGES.noEnd);
  return frames;
}

interface ArrivingFile {
  descriptor: MissingFile;
  chunks: Uint8Array[];
}

// Imports into one store run one after another, so the replay check of one always sees the
// sequence the one before it stored.
const importChains = new WeakMap<DbHandle, Promise<unknown>>();

export function readSyncPacket(db: DbHandle, bytes: Uint8Array, options: ReadPacketOptions = {}): Promise<ReadPacket> {
  const previous = importChains.get(db) ?? Promise.resolve();
  const run = previous.then(
    () => readOnePacket(db, bytes, options),
    () => readOnePacket(db, bytes, options),
  );
  // Each caller sees its own import's failure; the chain only keeps the order.
  importChains.set(
    db,
    run.catch(() => undefined),
  );
  return run;
}

async function readOnePacket(db: DbHandle, bytes: Uint8Array, options: ReadPacketOptions): Promise<ReadPacket> {
  const importBatch = options.importBatch ?? importDeltaBatch;
  if (!(bytes instanceof Uint8Array) || bytes.length < HEADER_BYTES) throw new SyncError("invalid_packet", MESSAGES.short);
  if (!constantTimeEqual(bytes.subarray(0, 8), utf8Encode(PACKET_MAGIC)) || bytes[OFFSET.version] !== PACKET_FORMAT_VERSION) {
    throw new SyncError("invalid_packet", MESSAGES.notPacket);
  }
  const header = bytes.slice(0, HEADER_BYTES);
  const sender = utf8Decode(header.subarray(OFFSET.sender, OFFSET.sender + ID_FIELD_BYTES)).trim();
  const recipient = utf8Decode(header.subarray(OFFSET.recipient, OFFSET.recipient + ID_FIELD_BYTES)).trim();
  const keyId = header.subarray(OFFSET.keyId, OFFSET.keyId + KEY_ID_BYTES);
  const seq = readU64be(header, OFFSET.seq);
  const nonceLength = header[OFFSET.nonceLength];
  const salt = header.subarray(OFFSET.salt, OFFSET.salt + SALT_BYTES);

  const now = clockOf(options.now)();
  const clock = () => now;
  const suite = suiteOf(options.crypto);
  const identity = await ensureDeviceIdentity(db, { crypto: suite, now: clock });
  if (recipient !== identity.deviceId) throw new SyncError("wrong_recipient", MESSAGES.wrongRecipient(recipient, identity.deviceId));

  const peer = await requireActivePeer(db, sender);
  const pairingKey = peer.bundle_secret_wrapped.slice();
  wipe(peer.bundle_secret_wrapped);
  let frames: Frame[];
  let keys: PacketKeys | null = null;
  try {
    keys = await derivePacketKeys(suite, pairingKey, sender, recipient, salt);
    if (!constantTimeEqual(keys.keyId, keyId)) throw new SyncError("tampered_packet", MESSAGES.keyId);
    if (nonceLength !== suite.nonceBytes) throw new SyncError("tampered_packet", MESSAGES.nonceLength);
    frames = await openFrames(suite, bytes, header, keys, salt, nonceLength);
  } finally {
    wipe(pairingKey, keys?.packetKey);
  }

  const inSeqKey = SETTING_KEYS.packetInSeqPrefix + sender;
  const last = await storedSeq(db, inSeqKey);
  if (!Number.isSafeInteger(seq) || seq <= last) throw new SyncError("replayed_packet", MESSAGES.replayed(seq, last));

  if (frames.length === 0 || frames[0].type !== FRAME_TYPE.manifest) throw new SyncError("tampered_packet", MESSAGES.manifestFirst);
  const manifest = parseManifest(frames[0].content);
  if (manifest.senderDeviceId !== sender || manifest.recipientDeviceId !== recipient || manifest.packetSeq !== seq) {
    throw new SyncError("tampered_packet", MESSAGES.manifestMismatch);
  }

  // Everything the peer wrote is read and checked before anything is written.
  const changes: SyncChange[] = [];
  const arriving: ArrivingFile[] = [];
  let open: ArrivingFile | null = null;
  for (const frame of frames.slice(1)) {
    if (frame.type === FRAME_TYPE.changes) {
      const list = parseJson(frame.content, MESSAGES.badChanges);
      if (!Array.isArray(list)) throw new SyncError("invalid_packet", MESSAGES.badChanges);
      for (const entry of list) changes.push(decodeChange(entry));
    } else if (frame.type === FRAME_TYPE.fileDescriptor) {
      open = { descriptor: fileDescriptor(parseJson(frame.content, MESSAGES.badDescriptor), MESSAGES.badDescriptor), chunks: [] };
      arriving.push(open);
    } else if (frame.type === FRAME_TYPE.fileChunk && open) {
      open.chunks.push(frame.content);
    }
  }

  const batch: DeltaBatch = {
    batchId: manifest.packetId,
    schemaVersion: manifest.schemaVersion,
    fromDeviceId: sender,
    fromDeviceName: manifest.senderDeviceName,
    generatedAt: manifest.createdAt,
    vector: manifest.vector,
    changes,
    missingFiles: manifest.files,
  };
  const applyResult = await importBatch(db, batch, {
    transport: "sync_file_in",
    localSchemaVersion: options.localSchemaVersion,
    openCases: options.openCases,
    now: clock,
    crypto: suite,
  });

  const blobStore = options.blobStore ?? new MemoryBlobStore();
  let filesReceived = 0;
  const filesRejected: string[] = [];
  for (const file of arriving) {
    const { descriptor } = file;
    const transfer = {
      peerDeviceId: sender,
      fileId: descriptor.fileId,
      direction: "receive" as const,
      sha256: descriptor.sha256,
      totalBytes: descriptor.byteSize,
      nowMs: now,
    };
    if (await blobStore.has(descriptor.sha256)) {
      await recordFileTransfer(db, { ...transfer, bytesDone: descriptor.byteSize, state: "done" });
      continue;
    }
    const joined = concatBytes(...file.chunks);
    const good = joined.length === descriptor.byteSize && constantTimeEqual(utf8Encode(sha256HexOf(joined)), utf8Encode(descriptor.sha256));
    if (good) {
      await blobStore.putBytes(descriptor.sha256, joined);
      filesReceived += 1;
    } else {
      filesRejected.push(descriptor.sha256);
    }
    await db.exclusiveTx(async () => {
      await recordFileTransfer(
        db,
        good
          ? { ...transfer, bytesDone: descriptor.byteSize, state: "done" }
          : { ...transfer, bytesDone: 0, state: "rejected_hash", error: MESSAGES.hashFailed },
      );
      await db.run(SQL.upsertBlob, [
        descriptor.sha256,
        descriptor.byteSize,
        blobRelPath(descriptor.sha256),
        good ? "present" : "rejected",
        good ? now : null,
        now,
      ]);
    });
  }

  await db.exclusiveTx(async () => {
    // Checked again where it is stored: another copy of the program may have taken it meanwhile.
    const latest = await storedSeq(db, inSeqKey);
    if (seq <= latest) throw new SyncError("replayed_packet", MESSAGES.replayed(seq, latest));
    await writeSettingText(db, inSeqKey, String(seq), now);
    await recordPeerKnowledge(db, sender, manifest.vector, now);
    await db.run(SQL.runFiles, [filesReceived, filesRejected.length, applyResult.runId]);
    await writeSettingJson(
      db,
      SYNC_STATE_KEY,
      { pairedWith: peer.device_name, status: "in-sync", lastSyncedAt: new Date(now).toISOString() },
      now,
    );
  });

  return { manifest, applyResult, filesReceived, filesRejected };
}

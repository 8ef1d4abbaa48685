// The front-end's server for the phone's requests that the relay hands over: it owns the desktop's
// active pairing offer, answers the phone's pairing answer (`/v1/pair`) and its sealed exchanges of
// changes and files (`/v1/sync-exchange`), and turns every failure into a refusal with an HTTP
// status and a JSON body. A phone is trusted for exchanges only once the user has confirmed its
// comparison code and the service has recorded it; until then it has no paired-device row.

import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import { toBase64Padded } from "../../foundation/strict_base64";
import type { DbHandle } from "../../store/db_handle";
import type { BlobStore } from "../../store/ipc_blob_store";
import { SYNC_STATE_KEY } from "../../store/document_repository";
import { decodeChange, encodeChange, type SyncChange } from "../capture/change_codec";
import { webCryptoSuite, type PacketSealCrypto } from "../crypto/crypto_suites";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { buildDeltaBatch, changePrefixWithin, type DeltaBatch } from "../capture/export_batch";
import { recordFileTransfer, type MissingFile } from "../capture/file_transfers";
import type { ImportDeltaBatch, ImportResult } from "../merge/import_types";
import { recordPeerKnowledge, type KnowledgeVector } from "../capture/knowledge_vectors";
import {
  DEFAULT_FILE_BUDGET_BYTES,
  jsonEntryBytes,
  packFiles,
  packedFileIds,
  receiveFiles,
  type FileDescriptor,
  type ReceivedFiles,
} from "./lan_file_exchange";
import {
  LAN_LABELS,
  LAN_PROTOCOL,
  lanDirectionKey,
  openLanEnvelope,
  parseLanEnvelope,
  sealLanEnvelope,
  type LanEnvelopeHeader,
  type ParsedLanEnvelope,
} from "./lan_sync_envelope";
import { LanSyncError, toLanError } from "./lan_sync_error";
import { importDeltaBatch } from "../merge/merge_engine";
import { acceptPairing, checkRecordablePeer, makePairingOffer, type PairingOffer } from "../pairing/pairing";
import { SETTING_KEYS, readSettingText, writeSettingJson, writeSettingText } from "../sync_settings";
import { clockOf, realTime, type SyncClock } from "../sync_options";
import { constantTimeEqual, fromBase64Url, hmacSha256, toHex, utf8Encode, wipe } from "../crypto/sync_codecs";

export { toBase64Padded };

export const LAN_SERVICE_ID = "zltr1";
export const LAN_CLOCK_TOLERANCE_MS = 300_000;
/** The most the relay carries back in one answer. */
export const RELAY_MAX_ANSWER_BYTES = 67_108_864;
const PAIR_OK_PROTOCOL = "zeltor-lan-pair-ok-v1";
const REPLAYED_SEQUENCE = "Sequence is not above the last one accepted from this device";
const PAIRING_KEY_BYTES = 32;
const JSON_TYPE = "application/json";
const BINARY_TYPE = "application/octet-stream";

const ROUTES = { ping: "/v1/ping", pair: "/v1/pair", exchange: "/v1/sync-exchange" } as const;

const TOKEN_PATTERN = /^[0-9a-fA-F]{32}$/;

// Peer text that is not valid UTF-8 is refused rather than patched.
const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

// ---- Addresses -------------------------------------------------------------------------------

const DOTTED_GROUP = /^[0-9]{1,3}$/;

export function parseDottedIPv4(text: string): [number, number, number, number] | null {
  if (typeof text !== "string") return null;
  const groups = text.split(".");
  if (groups.length !== 4) return null;
  const octets: number[] = [];
  for (const group of groups) {
    if (!DOTTED_GROUP.test(group) || (group.length > 1 && group.startsWith("0"))) return null;
    const value = Number(group);
    if (value > 255) return null;
    octets.push(value);
  }
  return octets as [number, number, number, number];
}

/** Private IPv4 peers (and this machine itself when loopback is allowed). */
export function isAllowedLanPeer(address: unknown, options: { allowLoopback?: boolean } = {}): boolean {
  if (typeof address !== "string") return false;
  let text = address.trim().toLowerCase();
  if (text.startsWith("::ffff:")) text = text.slice("::ffff:".length);
  const octets = parseDottedIPv4(text);
  if (!octets) return false;
  const [a, b, c, d] = octets;
  if (a === 10) return true;
  if (a === 172 && b >= 16 && b <= 31) return true;
  if (a === 192 && b === 168) return true;
  if (a === 169 && b === 254) return true;
  return (options.allowLoopback ?? true) && a === 127 && b === 0 && c === 0 && d === 1;
}

// ---- Requests and answers --------------------------------------------------------------------

export interface LanRequest {
  method?: string | null;
  path?: string | null;
  headers?: readonly (readonly [string, string])[] | null;
  body?: Uint8Array | null;
  remoteIp?: string | null;
}

export interface LanResponse {
  status: number;
  body: Uint8Array;
  headers: Record<string, string>;
  /** To run once the answer has reached the phone: what it carried then counts as sent. */
  delivered?: () => Promise<void>;
}

/** A request as the relay hands it over (`sync_server_poll_requests`). */
export interface RelayedRequest {
  requestId: number;
  method?: unknown;
  path?: unknown;
  headers?: unknown;
  bodyB64?: unknown;
  /** The body as it is, when the poll's bytes form carried it; then `bodyB64` is absent. */
  body?: unknown;
  remoteIp?: unknown;
}

export interface RelayAnswer {
  requestId: number;
  status: number;
  ok: boolean;
  headers: [string, string][];
  body: Uint8Array;
  /** The body as Base64, made when first asked for (the answer's JSON form). */
  readonly bodyB64: string;
  /** As the handler's: run once `sync_server_respond` has handed the answer over. */
  delivered?: () => Promise<void>;
}

function jsonAnswer(status: number, value: unknown): LanResponse {
  return { status, body: utf8Encode(JSON.stringify(value)), headers: { "content-type": JSON_TYPE } };
}

function errorAnswer(error: unknown): LanResponse {
  const lan = toLanError(error);
  return jsonAnswer(lan.status, { ok: false, error: lan.code, message: lan.message });
}

/** The request target up to its first "?". */
export function pathOf(path: unknown): string {
  const text = typeof path === "string" ? path : "";
  const query = text.indexOf("?");
  return query < 0 ? text : text.slice(0, query);
}

// ---- Pairing ---------------------------------------------------------------------------------

/** What a successful pairing answer leaves for the user's confirmation. Whoever drops it wipes its key. */
export interface PendingPairing {
  peerDeviceId: string;
  peerDeviceName: string;
  peerPlatform: string;
  peerCertFingerprint: string | null;
  peerLanAddresses: string[];
  peerPort: number | null;
  pairingKey: Uint8Array;
  sasCode: string;
  expiresAt: number;
  answeredAt: number;
}

export interface PairedPeerSummary {
  deviceId: string;
  deviceName: string;
  platform: string;
  pairedAt: number;
}

export interface NewPairingOffer {
  qrText: string;
  payload: PairingOffer;
  expiresAt: number;
}

/** The active offer, without its ephemeral secret (the store keeps that until the offer is used). */
interface ActiveOffer {
  token: string;
  deviceId: string;
  expiresAt: number;
}

export function dropPendingPairing(pending: PendingPairing | null | undefined): void {
  if (pending) wipe(pending.pairingKey);
}

// ---- Exchange --------------------------------------------------------------------------------

const SQL = {
  sender: `SELECT device_id, device_name, platform, addresses, port, bundle_secret_wrapped
    FROM paired_device WHERE device_id = ? AND removed_at IS NULL`,
  liveFiles: "SELECT id, sha256, byte_size, mime_type FROM stored_file WHERE deleted_at IS NULL ORDER BY created_at ASC, id ASC",
} as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];
}

/** The phone's batch from the sealed head; its changes are decoded strictly before anything is written. */
function requestBatch(value: unknown, sender: string): DeltaBatch {
  if (!isRecord(value) || !Array.isArray(value.changes) || !isRecord(value.vector)) {
    throw new LanSyncError("bad_request", "Invalid delta batch in sealed frame");
  }
  const changes: SyncChange[] = value.changes.map((change) => decodeChange(change));
  return {
    batchId: String(value.batchId),
    schemaVersion: Number(value.schemaVersion),
    fromDeviceId: sender,
    fromDeviceName: typeof value.fromDeviceName === "string" ? value.fromDeviceName : "",
    generatedAt: Number(value.generatedAt),
    vector: value.vector as KnowledgeVector,
    changes,
    missingFiles: [],
  };
}

// Magic, header length, nonce length byte, sealed frame's head length, and the seal's tag.
const ENVELOPE_FIXED_BYTES = 8 + 4 + 1 + 4;
const SEAL_TAG_BYTES = 16;
// Kept free in every answer, so a miscount of a few bytes can never pass the relay's limit.
const ANSWER_MARGIN_BYTES = 4096;

function sealedOverheadBytes(headerBytes: number, nonceBytes: number): number {
  return ENVELOPE_FIXED_BYTES + headerBytes + nonceBytes + SEAL_TAG_BYTES + ANSWER_MARGIN_BYTES;
}

function recordSent(db: DbHandle, peerDeviceId: string, fileId: string, sha256: string, bytes: number, now: number): Promise<string> {
  return recordFileTransfer(db, {
    peerDeviceId,
    fileId,
    direction: "send",
    sha256,
    totalBytes: bytes,
    bytesDone: bytes,
    state: "done",
    nowMs: now,
  });
}

async function storedInSeq(db: DbHandle, peer: string): Promise<number> {
  const text = await readSettingText(db, SETTING_KEYS.lanInSeqPrefix + peer);
  const value = text === null ? 0 : Number(text);
  return Number.isFinite(value) ? value : 0;
}

/** The phone's opened request: its sealed head, the file bytes after it, and its decoded batch. */
interface OpenedRequest {
  peer: string;
  head: Record<string, unknown>;
  body: Uint8Array;
  batch: DeltaBatch;
}

interface TakenRequest {
  imported: ImportResult | null;
  files: ReceivedFiles;
}

/** What the sealed answer is made of. */
interface AnswerParts {
  header: LanEnvelopeHeader;
  ownDeviceId: string;
  pairingKey: Uint8Array;
  answerBatch: DeltaBatch;
  taken: TakenRequest;
  candidates: MissingFile[];
  now: number;
}

// ---- The handler -----------------------------------------------------------------------------

export interface LanSyncHandlerOptions {
  db: DbHandle;
  blobStore: BlobStore;
  crypto?: PacketSealCrypto | null;
  now?: SyncClock | null;
  allowLoopback?: boolean;
  fileBudgetBytes?: number;
  /** The largest sealed answer; the relay's limit by default. */
  answerCapBytes?: number;
  deviceName?: string | null;
  openCases?: Iterable<string> | null;
  /** The merge engine's import; the engine's own by default. */
  importBatch?: ImportDeltaBatch | null;
}

export class LanSyncHandler {
  private readonly db: DbHandle;
  private readonly blobStore: BlobStore;
  private readonly suite: PacketSealCrypto;
  private readonly clock: SyncClock;
  private readonly allowLoopback: boolean;
  private readonly fileBudgetBytes: number;
  private readonly answerCapBytes: number;
  private readonly deviceName: string | null;
  private readonly openCases: string[] | null;
  private readonly importBatch: ImportDeltaBatch;

  private activeOffer: ActiveOffer | null = null;
  private sasCode: string | null = null;
  private pairedPeer: PairedPeerSummary | null = null;
  private pending: PendingPairing | null = null;
  private tail: Promise<unknown> = Promise.resolve();

  constructor(options: LanSyncHandlerOptions) {
    this.db = options.db;
    this.blobStore = options.blobStore;
    this.suite = options.crypto ?? webCryptoSuite();
    this.clock = clockOf(options.now ?? realTime);
    this.allowLoopback = options.allowLoopback ?? true;
    this.fileBudgetBytes = options.fileBudgetBytes ?? DEFAULT_FILE_BUDGET_BYTES;
    this.answerCapBytes = options.answerCapBytes ?? RELAY_MAX_ANSWER_BYTES;
    this.deviceName = options.deviceName ?? null;
    this.openCases = options.openCases ? [...options.openCases] : null;
    this.importBatch = options.importBatch ?? importDeltaBatch;
  }

  async newPairingOffer(addresses: readonly unknown[], port: number): Promise<NewPairingOffer> {
    const lanAddresses = (Array.isArray(addresses) ? addresses : []).filter((address): address is string =>
      isAllowedLanPeer(address, { allowLoopback: this.allowLoopback }),
    );
    const made = await makePairingOffer(this.db, {
      lanAddresses,
      port,
      crypto: this.suite,
      now: this.clock,
      allowLoopback: this.allowLoopback,
      deviceName: this.deviceName,
      platform: DESKTOP_DEVICE,
    });
    // The store keeps the ephemeral secret for the answer; the page needs only the token.
    wipe(made.ephemeralSecretKey, made.tokenBytes);
    this.activeOffer = { token: made.payload.token, deviceId: made.payload.deviceId, expiresAt: made.expiresAt };
    this.sasCode = null;
    this.dropPending();
    return { qrText: made.qrJson, payload: made.payload, expiresAt: made.expiresAt };
  }

  getSasCode(): string | null {
    return this.sasCode;
  }

  getPairedPeer(): PairedPeerSummary | null {
    return this.pairedPeer ? { ...this.pairedPeer } : null;
  }

  /** Hands the waiting pairing over; the taker owns its key from then on. */
  takePendingPairing(): PendingPairing | null {
    const pending = this.pending;
    this.pending = null;
    return pending;
  }

  async handle(request: LanRequest): Promise<LanResponse> {
    try {
      if (!isAllowedLanPeer(request.remoteIp, { allowLoopback: this.allowLoopback })) {
        throw new LanSyncError("forbidden_remote", "Only private LAN peers may talk to this desktop");
      }
      const method = typeof request.method === "string" ? request.method.toUpperCase() : "";
      const path = pathOf(request.path);
      const body = request.body instanceof Uint8Array ? request.body : new Uint8Array(0);
      switch (path) {
        case ROUTES.ping:
          if (method !== "GET") throw new LanSyncError("method_not_allowed", "Use GET");
          return jsonAnswer(200, { ok: true, service: LAN_SERVICE_ID });
        case ROUTES.pair:
          if (method !== "POST") throw new LanSyncError("method_not_allowed", "Use POST");
          return await this.queued(() => this.pair(body));
        case ROUTES.exchange:
          if (method !== "POST") throw new LanSyncError("method_not_allowed", "Use POST");
          return await this.queued(() => this.exchange(body));
        default:
          throw new LanSyncError("not_found", `No route ${path}`);
      }
    } catch (error) {
      return errorAnswer(error);
    }
  }

  /** Pairings and exchanges run one after another in arrival order, whatever the previous one did. */
  private queued<T>(work: () => Promise<T>): Promise<T> {
    const run = this.tail.then(work, work);
    this.tail = run.catch(() => undefined);
    return run;
  }

  private dropPending(): void {
    dropPendingPairing(this.pending);
    this.pending = null;
  }

  private async pair(body: Uint8Array): Promise<LanResponse> {
    let request: unknown;
    try {
      request = JSON.parse(strictUtf8.decode(body)) as unknown;
    } catch {
      throw new LanSyncError("bad_request", "Pairing body must be JSON");
    }
    if (!isRecord(request) || typeof request.offerToken !== "string" || !TOKEN_PATTERN.test(request.offerToken)) {
      throw new LanSyncError("invalid_token", "Pairing token missing or malformed");
    }
    const offer = this.activeOffer;
    if (!offer) throw new LanSyncError("no_active_offer", "No active pairing offer on this desktop");
    const now = this.clock();
    if (now > offer.expiresAt) {
      this.activeOffer = null;
      throw new LanSyncError("pairing_expired", "Pairing offer expired");
    }
    const offerToken = request.offerToken.toLowerCase();
    if (!constantTimeEqual(utf8Encode(offer.token), utf8Encode(offerToken))) {
      throw new LanSyncError("invalid_token", "Pairing token does not match the active offer");
    }

    const accept = await acceptPairing(this.db, request, { crypto: this.suite, now: () => now });
    try {
      checkRecordablePeer(accept.peerDeviceId, accept.peerCertFingerprint);

      this.activeOffer = null;
      this.dropPending();
      this.pending = {
        peerDeviceId: accept.peerDeviceId,
        peerDeviceName: accept.peerDeviceName,
        peerPlatform: accept.peerPlatform,
        peerCertFingerprint: accept.peerCertFingerprint,
        peerLanAddresses: texts(request.responderLanAddresses),
        peerPort: typeof request.responderPort === "number" ? request.responderPort : null,
        pairingKey: accept.pairingKey.slice(),
        sasCode: accept.sasCode,
        expiresAt: offer.expiresAt,
        answeredAt: now,
      };
      this.sasCode = accept.sasCode;
      this.pairedPeer = { deviceId: accept.peerDeviceId, deviceName: accept.peerDeviceName, platform: accept.peerPlatform, pairedAt: now };

      const confirmTag = toHex(
        hmacSha256(accept.pairingKey, utf8Encode(`${LAN_LABELS.pairConfirm}${offer.deviceId}|${accept.peerDeviceId}|${offer.token}`)),
      );
      return jsonAnswer(200, { ok: true, protocol: PAIR_OK_PROTOCOL, desktopDeviceId: offer.deviceId, confirmTag });
    } finally {
      wipe(accept.pairingKey);
    }
  }

  private async exchange(body: Uint8Array): Promise<LanResponse> {
    const envelope = parseLanEnvelope(body);
    const { header } = envelope;
    const db = this.db;
    const suite = this.suite;
    const now = this.clock();
    const clock = () => now;
    const identity = await ensureDeviceIdentity(db, { crypto: suite, now: clock, deviceName: this.deviceName, platform: DESKTOP_DEVICE });
    wipe(identity.secretKey);

    this.checkAddressing(header, identity.deviceId);
    const peer = header.from;
    const sender = await this.activeSender(peer);
    const pairingKey = sender.pairingKey;
    try {
      await this.checkFreshness(header, peer, now);
      const request = await this.openRequest(envelope, pairingKey, identity.deviceId);
      const taken = await this.takeRequest(request, header.seq, now);
      const answerBatch = await buildDeltaBatch(
        db,
        { vector: request.batch.vector, peerDeviceId: peer, blobStore: this.blobStore },
        { now: clock, crypto: suite },
      );
      const candidates = await this.filesToAnswer(request.head, answerBatch, taken.files, peer, now);
      const syncState = { pairedWith: sender.deviceName, status: "in-sync", lastSyncedAt: new Date(now).toISOString() };
      await writeSettingJson(db, SYNC_STATE_KEY, syncState, now);
      return await this.sealAnswer({ header, ownDeviceId: identity.deviceId, pairingKey, answerBatch, taken, candidates, now });
    } finally {
      wipe(pairingKey);
    }
  }

  private checkAddressing(header: LanEnvelopeHeader, ownDeviceId: string): void {
    const suite = this.suite;
    if (header.dir !== "req") throw new LanSyncError("malformed_envelope", "Expected a request envelope");
    if (header.suite !== suite.id)
      throw new LanSyncError("crypto_suite_mismatch", `Crypto suite ${header.suite} does not match ${suite.id}`);
    if (header.to !== ownDeviceId) throw new LanSyncError("wrong_recipient", "Envelope addressed to another device");
  }

  /** The sender's paired-device row and a copy of its pairing key; the stored bytes are wiped. */
  private async activeSender(peer: string): Promise<{ deviceName: string; pairingKey: Uint8Array }> {
    const sender = await this.db.first(SQL.sender, [peer]);
    const storedKey = sender?.bundle_secret_wrapped;
    if (!sender || !(storedKey instanceof Uint8Array) || storedKey.length !== PAIRING_KEY_BYTES) {
      throw new LanSyncError("unpaired_peer", "Sender is not an actively paired device");
    }
    const pairingKey = storedKey.slice();
    wipe(storedKey);
    return { deviceName: String(sender.device_name), pairingKey };
  }

  private async checkFreshness(header: LanEnvelopeHeader, peer: string, now: number): Promise<void> {
    const last = await storedInSeq(this.db, peer);
    // Refused before the envelope is opened, so the text tells an unknown sender nothing stored.
    if (header.seq <= last) throw new LanSyncError("replay_detected", REPLAYED_SEQUENCE);
    if (Math.abs(header.ts - now) > LAN_CLOCK_TOLERANCE_MS) {
      throw new LanSyncError("clock_skew", "Request timestamp outside tolerated clock skew");
    }
  }

  private async openRequest(envelope: ParsedLanEnvelope, pairingKey: Uint8Array, ownDeviceId: string): Promise<OpenedRequest> {
    const peer = envelope.header.from;
    const requestKey = await lanDirectionKey(this.suite, pairingKey, peer, ownDeviceId);
    try {
      const opened = await openLanEnvelope(this.suite, requestKey, envelope);
      const head = opened.head;
      if (!isRecord(head) || head.kind !== "exchange-req") throw new LanSyncError("bad_request", "Unexpected sealed frame kind");
      return { peer, head, body: opened.body, batch: requestBatch(head.batch, peer) };
    } finally {
      wipe(requestKey);
    }
  }

  /** Takes in what the phone sent: its sequence, its changes, its files and what it holds. */
  private async takeRequest(request: OpenedRequest, seq: number, now: number): Promise<TakenRequest> {
    const db = this.db;
    const { peer, batch } = request;
    // Stored before anything is applied, so a request whose import fails cannot be replayed.
    await writeSettingText(db, SETTING_KEYS.lanInSeqPrefix + peer, String(seq), now);

    let imported: ImportResult | null = null;
    if (batch.changes.length > 0) {
      imported = await this.importBatch(db, batch, { transport: "network", openCases: this.openCases, now: () => now, crypto: this.suite });
    }
    const files = await receiveFiles(db, this.blobStore, peer, request.head.files, request.body, now);
    await recordPeerKnowledge(db, peer, batch.vector, now);
    return { imported, files };
  }

  /** The files to send: those the phone lacks and has not described, then those it asks for by hash. */
  private async filesToAnswer(
    head: Record<string, unknown>,
    answerBatch: DeltaBatch,
    files: ReceivedFiles,
    peer: string,
    now: number,
  ): Promise<MissingFile[]> {
    const db = this.db;
    // Files the phone says it holds count as sent, whether or not an earlier answer reached it.
    const held = new Set(texts(head.haveSha));
    const have = new Set([...held, ...files.described]);
    for (const file of answerBatch.missingFiles) {
      if (!held.has(file.sha256)) continue;
      await recordSent(db, peer, file.fileId, file.sha256, file.byteSize, now);
    }
    const candidates: MissingFile[] = answerBatch.missingFiles.filter((file) => !have.has(file.sha256));
    const wanted = new Set(texts(head.wantSha));
    if (wanted.size > 0) {
      const chosen = new Set(candidates.map((file) => file.fileId));
      for (const row of await db.all(SQL.liveFiles)) {
        const fileId = String(row.id);
        const sha256 = String(row.sha256);
        if (!wanted.has(sha256) || chosen.has(fileId)) continue;
        chosen.add(fileId);
        candidates.push({ fileId, sha256, byteSize: Number(row.byte_size), mimeType: String(row.mime_type) });
      }
    }
    return candidates;
  }

  private async sealAnswer(answer: AnswerParts): Promise<LanResponse> {
    const { header, ownDeviceId, pairingKey, answerBatch, taken, candidates, now } = answer;
    const { imported, files } = taken;
    const db = this.db;
    const suite = this.suite;
    const peer = header.from;
    const answerHeader: LanEnvelopeHeader = {
      p: LAN_PROTOCOL,
      dir: "res",
      suite: suite.id,
      from: ownDeviceId,
      to: peer,
      seq: header.seq,
      ts: now,
      reqNonce: header.reqNonce,
    };
    const responseHead = {
      kind: "exchange-res",
      batch: {
        batchId: answerBatch.batchId,
        schemaVersion: answerBatch.schemaVersion,
        fromDeviceName: answerBatch.fromDeviceName,
        generatedAt: answerBatch.generatedAt,
        vector: answerBatch.vector,
        changes: [] as unknown[],
      },
      remote: {
        received: imported?.received ?? 0,
        applied: imported?.applied ?? 0,
        skipped: imported?.skipped ?? 0,
        pending: imported?.pending ?? 0,
        filesReceived: files.received,
        filesRejected: files.rejected,
      },
      remoteConflicts: imported?.conflicts ?? [],
      files: [] as FileDescriptor[],
    };

    // The sealed answer must stay within what the relay carries: files first, within the file
    // budget and the room left, then as many changes as still fit, the rest next time.
    const room =
      this.answerCapBytes -
      sealedOverheadBytes(utf8Encode(JSON.stringify(answerHeader)).length, suite.nonceBytes) -
      utf8Encode(JSON.stringify(responseHead)).length;
    const packed = await packFiles(this.blobStore, candidates, this.fileBudgetBytes, room);
    const filesBytes = packed.body.length + packed.descriptors.reduce((sum, descriptor) => sum + jsonEntryBytes(descriptor), 0);
    const logOrder = answerBatch.logOrder ?? answerBatch.changes;
    const changes = changePrefixWithin(logOrder, room - filesBytes, (change) => jsonEntryBytes(encodeChange(change)));
    responseHead.batch.changes = changes.map(encodeChange);
    responseHead.files = packed.descriptors;

    const answerKey = await lanDirectionKey(suite, pairingKey, ownDeviceId, peer);
    let sealed: Uint8Array;
    try {
      sealed = await sealLanEnvelope(suite, answerKey, answerHeader, responseHead, packed.body);
    } finally {
      wipe(answerKey);
    }
    // The files count as sent only once the relay has handed the answer to the phone.
    const delivered = async () => {
      for (const descriptor of packed.descriptors) {
        for (const fileId of packedFileIds(descriptor)) {
          await recordSent(db, peer, fileId, descriptor.sha256, descriptor.length, now);
        }
      }
    };
    return { status: 200, body: sealed, headers: { "content-type": BINARY_TYPE }, delivered };
  }
}

export function createLanSyncHandler(options: LanSyncHandlerOptions): LanSyncHandler {
  return new LanSyncHandler(options);
}

// ---- The relay bridge ------------------------------------------------------------------------

function relayedHeaders(value: unknown): [string, string][] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (pair): pair is [string, string] =>
      Array.isArray(pair) && pair.length === 2 && typeof pair[0] === "string" && typeof pair[1] === "string",
  );
}

function relayAnswer(answer: Omit<RelayAnswer, "bodyB64">): RelayAnswer {
  let text: string | null = null;
  return {
    ...answer,
    get bodyB64() {
      return (text ??= toBase64Padded(answer.body));
    },
  };
}

/**
 * The poll's bytes form: one line of JSON, the requests with `bodyBytes` in place of `bodyB64`,
 * then their bodies one after another. The requests come back with `body` set.
 */
export function readPolledRequests(answer: unknown): unknown[] {
  if (Array.isArray(answer)) return answer;
  if (!(answer instanceof Uint8Array)) throw new Error("The relay's poll answer is neither requests nor bytes");
  const lineEnd = answer.indexOf(0x0a);
  const malformed = () => new Error("The relay's poll answer is malformed");
  if (lineEnd < 0) throw malformed();
  const heads: unknown = JSON.parse(new TextDecoder().decode(answer.subarray(0, lineEnd)));
  if (!Array.isArray(heads)) throw malformed();
  let offset = lineEnd + 1;
  const requests = heads.map((head: unknown) => {
    const length = (head as { bodyBytes?: unknown } | null)?.bodyBytes;
    if (typeof length !== "number" || !Number.isSafeInteger(length) || length < 0 || offset + length > answer.length) throw malformed();
    const body = answer.subarray(offset, offset + length);
    offset += length;
    return { ...(head as object), body };
  });
  if (offset !== answer.length) throw malformed();
  return requests;
}

export async function relayToHandler(handler: LanSyncHandler, relayed: RelayedRequest): Promise<RelayAnswer> {
  const requestId = relayed.requestId;
  let body: Uint8Array;
  try {
    body = relayed.body instanceof Uint8Array ? relayed.body : fromBase64Url(typeof relayed.bodyB64 === "string" ? relayed.bodyB64 : "");
  } catch {
    const refusal = utf8Encode(JSON.stringify({ ok: false, error: "bad_request", message: "Request body is not valid Base64" }));
    return relayAnswer({ requestId, status: 400, ok: false, headers: [["content-type", JSON_TYPE]], body: refusal });
  }
  const answer = await handler.handle({
    method: typeof relayed.method === "string" ? relayed.method : "",
    path: typeof relayed.path === "string" ? relayed.path : "",
    headers: relayedHeaders(relayed.headers),
    body,
    remoteIp: typeof relayed.remoteIp === "string" ? relayed.remoteIp : "",
  });
  return relayAnswer({
    requestId,
    status: answer.status,
    ok: answer.status >= 200 && answer.status <= 299,
    headers: Object.entries(answer.headers),
    body: answer.body,
    delivered: answer.delivered,
  });
}

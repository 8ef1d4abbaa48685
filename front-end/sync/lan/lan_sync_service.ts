// The desktop's phone-sync service in the page: it runs the relay, keeps the pairing offer current,
// long-polls the relay for the phone's requests and answers each through the LAN handler, holds a
// phone's pairing until the user confirms the comparison code, and keeps the snapshot the sync
// dialog shows.

import { DESKTOP_DEVICE } from "../../foundation/desktop_device";
import { errorText, type Invoke } from "../../foundation/invoke";
import { localOffsetMinutes } from "../../foundation/local_dates";
import { toBase64Padded } from "../../foundation/strict_base64";
import type { DbHandle } from "../../store/db_handle";
import { IpcBlobStore, type BlobStore } from "../../store/ipc_blob_store";
import { settleConflict } from "../merge/conflict_settlement";
import { sodiumSuite, type PacketSealCrypto } from "../crypto/crypto_suites";
import { SyncError } from "../sync_error";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { LanSyncError, toLanError } from "./lan_sync_error";
import {
  createLanSyncHandler,
  dropPendingPairing,
  isAllowedLanPeer,
  pathOf,
  readPolledRequests,
  relayToHandler,
  type LanSyncHandler,
  type PendingPairing,
  type RelayedRequest,
} from "./lan_sync_handler";
import { DEFAULT_PHONE_LABEL, readConflictViews, readPairedDevice, type ConflictView, type PairedDeviceView } from "./lan_sync_views";
import { importDeltaBatch } from "../merge/merge_engine";
import { recordPairedPeer, unpairPeer } from "../pairing/pairing";
import { readSyncPacket, writeSyncPacket, type ReadPacket, type WrittenPacket } from "../sync_file/sync_packet";
import { realTime, type SyncClock } from "../sync_options";
import { constantTimeEqual, toHex, utf8Encode, wipe } from "../crypto/sync_codecs";

export type { ConflictSideView, ConflictView, PairedDeviceView } from "./lan_sync_views";

export const DEFAULT_SERVICE_DEVICE_NAME = "Zeltor Windows PC";
export const IDENTITY_KEY_NAME = "device_identity_v1";
export const DEFAULT_POLL_WAIT_MS = 800;
export const POLL_FAILURE_PAUSE_MS = 40;

const LOOPBACK = "127.0.0.1";
const ROUTE_PAIR = "/v1/pair";
const ROUTE_EXCHANGE = "/v1/sync-exchange";
const NO_PAIRED_PHONE = "No paired phone is active on this desktop";
const PEER_NOT_RECORDED = "The phone could not be recorded as paired. Refresh the code and pair the phone again.";
const UNDELIVERED = "The answer did not reach the phone in time; what it carried is offered again at the next exchange";

export interface LanSyncServiceOptions {
  invoke: Invoke;
  db: DbHandle;
  crypto?: PacketSealCrypto | null;
  now?: SyncClock | null;
  allowLoopback?: boolean;
  bindLoopbackOnly?: boolean;
  preferredPort?: number | null;
  pollWaitMs?: number;
  offsetMinutes?: number;
  deviceName?: string;
  openCases?: Iterable<string> | null;
  onStateChange?: ((snapshot: LanSyncSnapshot) => void) | null;
}

export interface SyncProgress {
  active: boolean;
  phase: string;
}

export interface LanSyncSnapshot {
  running: boolean;
  port: number;
  lanAddresses: string[];
  pairingQrPayload: string;
  sasCode: string | null;
  pairedDevice: PairedDeviceView | null;
  syncProgress: SyncProgress | null;
  conflicts: ConflictView[];
  lastError: string | null;
}

export type SnapshotListener = (snapshot: LanSyncSnapshot) => void;

/** "keep-pc", "keep-phone", "keep-both"; any other text goes to the settlement unchanged. */
export type ConflictChoice = string;

const CHOICES: Record<string, string> = { "keep-pc": "local", "keep-phone": "remote", "keep-both": "keep_both" };

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

interface RelayStatus {
  running: boolean;
  port: number;
}

function relayStatus(answer: unknown): RelayStatus {
  const status = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const port = status.port;
  return {
    running: status.running === true,
    port: typeof port === "number" && Number.isInteger(port) && port >= 0 && port <= 65535 ? port : 0,
  };
}

function isRelayedRequest(value: unknown): value is RelayedRequest {
  if (typeof value !== "object" || value === null) return false;
  const id = (value as Record<string, unknown>).requestId;
  return typeof id === "number" && Number.isSafeInteger(id) && id >= 0;
}

function copyConflict(view: ConflictView): ConflictView {
  return { ...view, phone: { ...view.phone }, pc: { ...view.pc } };
}

export class LanSyncService {
  readonly blobStore: BlobStore;
  readonly crypto: PacketSealCrypto;

  private readonly invoke: Invoke;
  private readonly db: DbHandle;
  private readonly clock: SyncClock;
  private readonly allowLoopback: boolean;
  private readonly bindLoopbackOnly: boolean;
  private readonly preferredPort: number | null;
  private readonly pollWaitMs: number;
  private readonly offsetMinutes: number;
  private readonly openCases: string[] | null;
  private readonly onStateChange: ((snapshot: LanSyncSnapshot) => void) | null;
  private readonly handler: LanSyncHandler;

  private running = false;
  private stopped = false;
  private port = 0;
  private lanAddresses: string[] = [];
  private pairingQrPayload = "";
  private sasCode: string | null = null;
  private pairedDevice: PairedDeviceView | null = null;
  private syncProgress: SyncProgress | null = null;
  private conflicts: ConflictView[] = [];
  private lastError: string | null = null;
  private deviceName: string;
  private pollGeneration = 0;
  private starting: Promise<LanSyncSnapshot> | null = null;
  private pollLoop: Promise<void> | null = null;
  private readonly subscribers = new Set<SnapshotListener>();
  private pending: PendingPairing | null = null;

  constructor(options: LanSyncServiceOptions) {
    this.invoke = options.invoke;
    this.db = options.db;
    this.crypto = options.crypto ?? sodiumSuite();
    this.clock = options.now ?? realTime;
    this.allowLoopback = options.allowLoopback ?? true;
    this.bindLoopbackOnly = options.bindLoopbackOnly ?? false;
    this.preferredPort = options.preferredPort ?? null;
    this.pollWaitMs = options.pollWaitMs ?? DEFAULT_POLL_WAIT_MS;
    this.offsetMinutes = options.offsetMinutes ?? localOffsetMinutes();
    this.deviceName = options.deviceName ?? DEFAULT_SERVICE_DEVICE_NAME;
    this.openCases = options.openCases ? [...options.openCases] : null;
    this.onStateChange = options.onStateChange ?? null;
    this.blobStore = new IpcBlobStore(options.invoke);
    this.handler = createLanSyncHandler({
      db: this.db,
      blobStore: this.blobStore,
      crypto: this.crypto,
      deviceName: this.deviceName,
      allowLoopback: this.allowLoopback,
      openCases: this.openCases,
      now: this.clock,
      importBatch: importDeltaBatch,
    });
  }

  // ---- Snapshot ------------------------------------------------------------------------------

  getState(): LanSyncSnapshot {
    return {
      running: this.running,
      port: this.port,
      lanAddresses: [...this.lanAddresses],
      pairingQrPayload: this.pairingQrPayload,
      sasCode: this.sasCode,
      pairedDevice: this.pairedDevice ? { ...this.pairedDevice } : null,
      syncProgress: this.syncProgress ? { ...this.syncProgress } : null,
      conflicts: this.conflicts.map(copyConflict),
      lastError: this.lastError,
    };
  }

  subscribe(listener: SnapshotListener): () => void {
    this.subscribers.add(listener);
    return () => {
      this.subscribers.delete(listener);
    };
  }

  private notify(): void {
    const snapshot = this.getState();
    // A failing listener must not stop the service, nor keep the others from hearing of it.
    try {
      this.onStateChange?.(snapshot);
    } catch {
      // The listener's own fault: the service and the other listeners go on.
    }
    for (const listener of [...this.subscribers]) {
      try {
        listener(snapshot);
      } catch {
        // The listener's own fault: the service and the other listeners go on.
      }
    }
  }

  private async reread(): Promise<void> {
    this.pairedDevice = await readPairedDevice(this.db, this.offsetMinutes);
    this.conflicts = await readConflictViews(this.db, {
      offsetMinutes: this.offsetMinutes,
      now: this.clock(),
      phoneLabel: this.pairedDevice?.deviceName ?? DEFAULT_PHONE_LABEL,
      pcLabel: this.deviceName,
    });
  }

  // ---- Start and stop ------------------------------------------------------------------------

  start(): Promise<LanSyncSnapshot> {
    if (this.running) return Promise.resolve(this.getState());
    if (this.starting) return this.starting;
    const starting = this.runStart().finally(() => {
      if (this.starting === starting) this.starting = null;
    });
    this.starting = starting;
    return starting;
  }

  private async runStart(): Promise<LanSyncSnapshot> {
    try {
      this.stopped = false;
      await this.ensureIdentity();
      await this.startRelay();
      this.lanAddresses = await this.listAddresses();
      await this.reread();
      if (this.lanAddresses.length > 0 && this.port > 0) await this.makeOffer();
      this.lastError = null;
      this.startPollLoop();
      this.notify();
      return this.getState();
    } catch (error) {
      this.running = false;
      this.lastError = errorText(error);
      this.notify();
      throw error;
    }
  }

  async stop(): Promise<void> {
    this.stopped = true;
    this.running = false;
    this.pollGeneration += 1;
    this.syncProgress = null;
    try {
      await this.invoke("sync_server_stop", {});
    } catch {
      // The relay is gone either way for this service.
    }
    try {
      await this.pollLoop;
    } catch {
      // The loop records its own failures; stopping only waits for it to end.
    }
    this.port = 0;
    this.notify();
  }

  async refreshQr(): Promise<string> {
    this.lanAddresses = await this.listAddresses();
    if (!this.running || this.port === 0) {
      await this.startRelay();
      this.stopped = false;
      this.startPollLoop();
    }
    await this.makeOffer();
    this.lastError = null;
    this.notify();
    return this.pairingQrPayload;
  }

  async refreshState(): Promise<LanSyncSnapshot> {
    await this.reread();
    this.notify();
    return this.getState();
  }

  private async startRelay(): Promise<void> {
    const args: Record<string, unknown> = { bindLoopbackOnly: this.bindLoopbackOnly };
    if (this.preferredPort !== null) args.preferredPort = this.preferredPort;
    const status = relayStatus(await this.invoke("sync_server_start", args));
    this.port = status.port;
    this.running = status.running;
  }

  /** The identity, and once a sealed copy of its secret in the user's account; the copy is never read back. */
  private async ensureIdentity(): Promise<void> {
    const identity = await ensureDeviceIdentity(this.db, {
      deviceName: this.deviceName,
      platform: DESKTOP_DEVICE,
      crypto: this.crypto,
      now: this.clock,
    });
    try {
      this.deviceName = identity.deviceName;
      let sealed = false;
      try {
        const opened = await this.invoke("dpapi_open_key", { name: IDENTITY_KEY_NAME });
        sealed = typeof opened === "string" && opened !== "";
      } catch {
        // Nothing sealed to open: the key is sealed below.
        sealed = false;
      }
      if (!sealed) {
        try {
          await this.invoke("dpapi_seal_key", { name: IDENTITY_KEY_NAME, secretHex: toHex(identity.secretKey) });
        } catch {
          // A missing sealed copy is made again at the next start.
        }
      }
    } finally {
      wipe(identity.secretKey);
    }
  }

  private async listAddresses(): Promise<string[]> {
    let answer: unknown = [];
    try {
      answer = await this.invoke("net_local_ipv4_addresses", {});
    } catch {
      // No list from the host: the offer names no LAN address.
      answer = [];
    }
    const kept: string[] = [];
    for (const entry of Array.isArray(answer) ? answer : []) {
      if (typeof entry !== "string") continue;
      const address = entry.trim();
      if (isAllowedLanPeer(address, { allowLoopback: this.allowLoopback }) && !kept.includes(address)) kept.push(address);
    }
    if (this.allowLoopback && !kept.includes(LOOPBACK)) kept.push(LOOPBACK);
    return kept;
  }

  private dropPending(): void {
    dropPendingPairing(this.pending);
    this.pending = null;
  }

  private async makeOffer(): Promise<void> {
    this.dropPending();
    this.sasCode = null;
    this.pairingQrPayload = (await this.handler.newPairingOffer(this.lanAddresses, this.port)).qrText;
  }

  // ---- Polling -------------------------------------------------------------------------------

  private startPollLoop(): void {
    this.pollGeneration += 1;
    const generation = this.pollGeneration;
    // Each failure inside the loop is recorded there; its end needs no word.
    this.pollLoop = this.poll(generation).catch(() => undefined);
  }

  private polling(generation: number): boolean {
    return !this.stopped && this.running && this.pollGeneration === generation;
  }

  private async poll(generation: number): Promise<void> {
    while (this.polling(generation)) {
      let answer: unknown;
      try {
        // Where the host takes bytes, the bodies cross as they are.
        answer = this.invoke.bytes
          ? readPolledRequests(await this.invoke.bytes("sync_server_poll_requests", { waitMs: this.pollWaitMs }))
          : await this.invoke("sync_server_poll_requests", { waitMs: this.pollWaitMs });
      } catch (error) {
        if (!this.polling(generation)) return;
        this.lastError = errorText(error);
        this.notify();
        await pause(POLL_FAILURE_PAUSE_MS);
        continue;
      }
      if (!this.polling(generation)) return;
      const requests = Array.isArray(answer) ? answer : [];

      if (requests.length === 0) {
        // The relay stops itself after a long quiet spell; an empty poll is when to notice.
        let status: RelayStatus | null = null;
        let failure: string | null = null;
        try {
          status = relayStatus(await this.invoke("sync_server_status", {}));
        } catch (error) {
          failure = errorText(error);
        }
        if (!this.polling(generation)) return;
        if (failure !== null || !status?.running) {
          this.running = false;
          this.port = 0;
          this.syncProgress = null;
          if (failure !== null) this.lastError = failure;
          this.notify();
          return;
        }
        continue;
      }

      for (const request of requests) {
        if (!this.polling(generation)) return;
        if (isRelayedRequest(request)) await this.answer(request);
      }
    }
  }

  private async answer(request: RelayedRequest): Promise<void> {
    const path = pathOf(request.path);
    const isPair = path === ROUTE_PAIR;
    const isExchange = path === ROUTE_EXCHANGE;
    if (isExchange) {
      this.syncProgress = { active: true, phase: "receiving" };
      this.notify();
    }
    try {
      const answer = await relayToHandler(this.handler, request);
      const handedOver = await this.respond(answer.requestId, answer.status, answer.body);
      if (isExchange) this.syncProgress = null;
      if (handedOver !== true) {
        // The relay's wait ran out or the phone went away: nothing of this answer counts as sent.
        this.lastError = UNDELIVERED;
        this.notify();
        return;
      }
      await answer.delivered?.();
      if (answer.ok && (isPair || isExchange)) {
        this.lastError = null;
        if (isPair) {
          const taken = this.handler.takePendingPairing();
          if (taken !== this.pending) this.dropPending();
          this.pending = taken;
          this.sasCode = this.handler.getSasCode();
        }
        await this.reread();
        this.notify();
      } else if (isExchange) {
        this.notify();
      }
    } catch (error) {
      if (isExchange) this.syncProgress = null;
      this.lastError = errorText(error);
      const body = utf8Encode(JSON.stringify({ ok: false, error: "server_error", message: this.lastError }));
      try {
        await this.respond(request.requestId, 500, body);
      } catch {
        // The phone's connection has gone; nothing more to tell it.
      }
      this.notify();
    }
  }

  private respond(requestId: number, status: number, body: Uint8Array): Promise<unknown> {
    if (this.invoke.bytes) return this.invoke.bytes("sync_server_respond", { requestId, status }, body);
    return this.invoke("sync_server_respond", { requestId, status, bodyB64: toBase64Padded(body) });
  }

  // ---- Pairing -------------------------------------------------------------------------------

  async confirmPairing(sasCode: string): Promise<PairedDeviceView> {
    const pending = this.pending;
    if (!pending) throw new LanSyncError("no_active_offer", "No active pairing offer on this desktop");
    const release = () => {
      dropPendingPairing(pending);
      if (this.pending === pending) this.pending = null;
    };
    if (this.clock() > pending.expiresAt) {
      release();
      this.sasCode = null;
      this.notify();
      throw new LanSyncError("pairing_expired", "Pairing offer expired");
    }
    const given = utf8Encode(typeof sasCode === "string" ? sasCode : "");
    if (!constantTimeEqual(given, utf8Encode(pending.sasCode))) {
      throw new LanSyncError("sas_rejected", "The 6-digit SAS code does not match. Check both screens and try again.");
    }
    try {
      await recordPairedPeer(this.db, {
        deviceId: pending.peerDeviceId,
        deviceName: pending.peerDeviceName,
        platform: pending.peerPlatform,
        certFingerprint: pending.peerCertFingerprint,
        lanAddresses: pending.peerLanAddresses,
        port: pending.peerPort,
        pairingKey: pending.pairingKey,
        now: this.clock,
      });
    } catch (error) {
      release();
      this.notify();
      // The engine's refusals say what was wrong; a store failure's own text means nothing to the user.
      throw error instanceof SyncError ? toLanError(error) : new LanSyncError("server_error", PEER_NOT_RECORDED);
    }
    release();
    await this.reread();
    this.notify();
    if (!this.pairedDevice) throw new LanSyncError("server_error", "The paired phone could not be read back");
    return { ...this.pairedDevice };
  }

  async unpair(deviceId?: string | null): Promise<boolean> {
    const target = deviceId || this.pairedDevice?.deviceId || (await readPairedDevice(this.db, this.offsetMinutes))?.deviceId || null;
    const removed = target ? await unpairPeer(this.db, target, { now: this.clock }) : false;
    this.sasCode = null;
    this.pairedDevice = null;
    if (this.running && this.port > 0 && this.lanAddresses.length > 0) await this.makeOffer();
    await this.reread();
    this.notify();
    return removed;
  }

  // ---- Conflicts and sync files --------------------------------------------------------------

  async resolveConflict(conflictId: string, choice: ConflictChoice): Promise<void> {
    await settleConflict(this.db, conflictId, CHOICES[choice] ?? choice, { crypto: this.crypto, now: this.clock });
    await this.reread();
    this.notify();
  }

  async exportSyncPacket(deviceId?: string | null): Promise<WrittenPacket> {
    let peer = deviceId || this.pairedDevice?.deviceId || null;
    if (!peer) {
      const found = await readPairedDevice(this.db, this.offsetMinutes);
      if (found) {
        this.pairedDevice = found;
        peer = found.deviceId;
      }
    }
    if (!peer) throw new Error(NO_PAIRED_PHONE);
    const written = await writeSyncPacket(this.db, peer, { blobStore: this.blobStore, crypto: this.crypto, now: this.clock });
    await this.reread();
    this.notify();
    return written;
  }

  async exportSyncPacketBytes(deviceId?: string | null): Promise<Uint8Array> {
    return (await this.exportSyncPacket(deviceId)).bytes;
  }

  async importSyncPacketBytes(bytes: Uint8Array): Promise<ReadPacket> {
    const result = await readSyncPacket(this.db, bytes, {
      blobStore: this.blobStore,
      crypto: this.crypto,
      openCases: this.openCases,
      now: this.clock,
      importBatch: importDeltaBatch,
    });
    this.lastError = null;
    await this.reread();
    this.notify();
    return result;
  }
}

export function createLanSyncService(options: LanSyncServiceOptions): LanSyncService {
  return new LanSyncService(options);
}

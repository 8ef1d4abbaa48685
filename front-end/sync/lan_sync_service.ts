// The desktop's phone-sync service in the page: it runs the relay, keeps the pairing offer current,
// long-polls the relay for the phone's requests and answers each through the LAN handler, holds a
// phone's pairing until the user confirms the comparison code, and keeps the snapshot the sync
// dialog shows.

import type { Invoke } from "../foundation/invoke";
import { localOffsetMinutes } from "../foundation/local_dates";
import type { DbHandle } from "../store/db_handle";
import { IpcBlobStore, type BlobStore } from "../store/ipc_blob_store";
import { sodiumSuite, type PacketSealCrypto } from "./crypto_suites";
import type { ReadPacket, WrittenPacket } from "./sync_packet";
import type { SyncClock } from "./sync_options";

export const DEFAULT_SERVICE_DEVICE_NAME = "Zeltor Windows PC";
export const IDENTITY_KEY_NAME = "device_identity_v1";
export const DEFAULT_POLL_WAIT_MS = 800;
export const POLL_FAILURE_PAUSE_MS = 40;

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

export interface PairedDeviceView {
  deviceId: string;
  deviceName: string;
  platform: string;
  pairedAt: string;
  pairedAtMs: number;
  lastSyncedIso: string | null;
  lastSyncedAt: string | null;
  sameWifi: true;
}

export interface ConflictSideView {
  title: string;
  folderName: string;
  placeText: string;
  updatedAt: string;
  deviceLabel: string;
  summary: string;
}

export interface ConflictView {
  id: string;
  recordTitle: string;
  fieldLabel?: string;
  phone: ConflictSideView;
  pc: ConflictSideView;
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

const NOT_READY = "LanSyncService is not ready yet";

export class LanSyncService {
  readonly blobStore: BlobStore;
  readonly crypto: PacketSealCrypto;

  constructor(private readonly options: LanSyncServiceOptions) {
    this.blobStore = new IpcBlobStore(options.invoke);
    this.crypto = options.crypto ?? sodiumSuite();
    void (options.offsetMinutes ?? localOffsetMinutes());
  }

  async start(): Promise<LanSyncSnapshot> {
    throw new Error(NOT_READY);
  }

  async stop(): Promise<void> {
    throw new Error(NOT_READY);
  }

  async refreshQr(): Promise<string> {
    throw new Error(NOT_READY);
  }

  async refreshState(): Promise<LanSyncSnapshot> {
    throw new Error(NOT_READY);
  }

  getState(): LanSyncSnapshot {
    return {
      running: false,
      port: 0,
      lanAddresses: [],
      pairingQrPayload: "",
      sasCode: null,
      pairedDevice: null,
      syncProgress: null,
      conflicts: [],
      lastError: null,
    };
  }

  subscribe(listener: SnapshotListener): () => void {
    void listener;
    return () => {};
  }

  async confirmPairing(sasCode: string): Promise<PairedDeviceView> {
    void sasCode;
    throw new Error(NOT_READY);
  }

  async unpair(deviceId?: string | null): Promise<boolean> {
    void deviceId;
    throw new Error(NOT_READY);
  }

  async resolveConflict(conflictId: string, choice: ConflictChoice): Promise<void> {
    void conflictId;
    void choice;
    throw new Error(NOT_READY);
  }

  async exportSyncPacket(deviceId?: string | null): Promise<WrittenPacket> {
    void deviceId;
    throw new Error(NOT_READY);
  }

  async exportSyncPacketBytes(deviceId?: string | null): Promise<Uint8Array> {
    return (await this.exportSyncPacket(deviceId)).bytes;
  }

  async importSyncPacketBytes(bytes: Uint8Array): Promise<ReadPacket> {
    void bytes;
    throw new Error(NOT_READY);
  }
}

export function createLanSyncService(options: LanSyncServiceOptions): LanSyncService {
  return new LanSyncService(options);
}

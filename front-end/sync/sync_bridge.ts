// How the desktop page reaches phone sync: the bridge the shell and its sync dialog use, the window
// hook for whoever drives the window from outside, and the boot's step that starts both.

import { fromBase64, toBase64Padded } from "../foundation/strict_base64";
import type { Invoke } from "../foundation/invoke";
import type { DbHandle } from "../store/db_handle";
import type { LanSyncService, LanSyncServiceOptions, LanSyncSnapshot, PairedDeviceView } from "./lan/lan_sync_service";

export const LAN_SYNC_FAILED = "Zeltor LAN sync listener failed to start:";
export const SYNC_FILE_TYPE = "application/octet-stream";
/** How long the download's temporary address outlives the click. */
export const DOWNLOAD_URL_LIFETIME_MS = 1000;

/** What the bridge needs of the service; the real one is the LanSyncService. */
export type SyncService = Pick<
  LanSyncService,
  | "start"
  | "refreshState"
  | "refreshQr"
  | "getState"
  | "subscribe"
  | "resolveConflict"
  | "unpair"
  | "confirmPairing"
  | "exportSyncPacket"
  | "exportSyncPacketBytes"
  | "importSyncPacketBytes"
>;

/** A copy of the service's paired-device record. */
export type BridgeDevice = { readonly [K in keyof PairedDeviceView]: PairedDeviceView[K] };

export interface BridgeSnapshot {
  pairedDevice: BridgeDevice | null;
  pairingQrPayload: string;
  /** The comparison code of the pairing waiting for the user's confirmation, or "". */
  expectedSasCode: string;
  /** The relay is not running and an error is recorded: the phone cannot reach this PC. */
  lanBlocked: boolean;
  conflicts: LanSyncSnapshot["conflicts"];
  syncProgress: LanSyncSnapshot["syncProgress"];
}

export interface SyncBridge {
  subscribe(listener: () => void): () => void;
  getSnapshot(): BridgeSnapshot;
  onOpenSyncDialog(): Promise<void>;
  onRefreshQr(): void;
  onSyncNow(): Promise<void>;
  onResolveConflict(conflictId: string, choice: string): Promise<void>;
  onUnpairDevice(): Promise<void>;
  onPairConfirm(confirmation: { sasCode: string; qrPayload: string }): Promise<BridgeDevice>;
  onExportSyncFile(): Promise<string>;
  onImportSyncFile(file: Blob): Promise<{ appliedChanges: number }>;
}

export interface SyncWindowHook {
  getState(): LanSyncSnapshot;
  refreshQr(): Promise<string>;
  exportSyncPacketBase64(): Promise<string>;
  importSyncPacketBase64(base64: string): Promise<unknown>;
}

declare global {
  interface Window {
    __ZELTOR_SYNC__?: SyncWindowHook;
  }
}

/** Hands bytes to the user as a download; the real one goes through a temporary link. */
export type SaveDownload = (bytes: Uint8Array, fileName: string) => void;

export interface SyncBridgeOptions {
  /** The real time in milliseconds, against which an offer's expiry is judged. */
  now?: () => number;
  saveDownload?: SaveDownload;
}

function copyDevice(device: PairedDeviceView | null): BridgeDevice | null {
  return device ? { ...device } : null;
}

/** An offer that is missing, unreadable or past its expiry needs replacing. */
function offerNeedsReplacing(text: string, now: number): boolean {
  if (!text) return true;
  let offer: unknown;
  try {
    offer = JSON.parse(text);
  } catch {
    // An offer that does not parse cannot be shown: a new one replaces it.
    return true;
  }
  const expiresAt = (offer as { expiresAt?: unknown } | null)?.expiresAt;
  return typeof expiresAt === "number" && expiresAt <= now;
}

export function saveDownloadThroughLink(bytes: Uint8Array, fileName: string): void {
  const address = URL.createObjectURL(new Blob([bytes as BlobPart], { type: SYNC_FILE_TYPE }));
  const link = document.createElement("a");
  try {
    link.href = address;
    link.download = fileName;
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_URL_LIFETIME_MS);
  }
}

export function createSyncBridge(service: SyncService, options: SyncBridgeOptions = {}): SyncBridge {
  const now = options.now ?? Date.now;
  const saveDownload = options.saveDownload ?? saveDownloadThroughLink;

  return {
    subscribe: (listener) => service.subscribe(() => listener()),

    getSnapshot: () => {
      const state = service.getState();
      return {
        pairedDevice: copyDevice(state.pairedDevice),
        pairingQrPayload: state.pairingQrPayload,
        expectedSasCode: state.sasCode ?? "",
        lanBlocked: !state.running && state.lastError !== null,
        conflicts: state.conflicts.map((conflict) => ({ ...conflict })),
        syncProgress: state.syncProgress ? { ...state.syncProgress } : null,
      };
    },

    onOpenSyncDialog: async () => {
      try {
        const state = service.getState();
        if (!state.running) await service.start();
        else if (state.pairedDevice) await service.refreshState();
        else if (offerNeedsReplacing(state.pairingQrPayload, now())) await service.refreshQr();
      } catch {
        // The dialog shows whatever the next snapshot holds; the service has recorded the error.
      }
    },

    onRefreshQr: () => {
      // A failed refresh leaves the offer shown; the user may ask again.
      service.refreshQr().catch(() => undefined);
    },

    onSyncNow: async () => {
      if (service.getState().running) await service.refreshState();
      else await service.start();
    },

    onResolveConflict: async (conflictId, choice) => {
      await service.resolveConflict(conflictId, choice);
    },

    onUnpairDevice: async () => {
      await service.unpair();
    },

    // Only the user's confirmation in the dialog reaches here; the service compares the code with
    // the waiting pairing's own and refuses anything else.
    onPairConfirm: async ({ sasCode }) => copyDevice(await service.confirmPairing(sasCode)) as BridgeDevice,

    onExportSyncFile: async () => {
      const packet = await service.exportSyncPacket();
      saveDownload(packet.bytes, packet.fileName);
      return packet.fileName;
    },

    onImportSyncFile: async (file) => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const result = await service.importSyncPacketBytes(bytes);
      return { appliedChanges: result.applyResult.applied };
    },
  };
}

/** A deep copy of the snapshot's own fields only, so the hook never passes on more than the dialog sees. */
function hookState(state: LanSyncSnapshot): LanSyncSnapshot {
  const { running, port, lanAddresses, pairingQrPayload, sasCode, pairedDevice, syncProgress, conflicts, lastError } = state;
  return structuredClone({ running, port, lanAddresses, pairingQrPayload, sasCode, pairedDevice, syncProgress, conflicts, lastError });
}

export function createSyncWindowHook(service: SyncService): SyncWindowHook {
  return {
    getState: () => hookState(service.getState()),
    refreshQr: () => service.refreshQr(),
    exportSyncPacketBase64: async () => toBase64Padded(await service.exportSyncPacketBytes()),
    importSyncPacketBase64: async (base64) => {
      if (typeof base64 !== "string") throw new Error("Sync file must be given as Base64 text");
      return service.importSyncPacketBytes(fromBase64(base64));
    },
  };
}

export type CreateSyncService = (options: Pick<LanSyncServiceOptions, "invoke" | "db" | "offsetMinutes">) => SyncService;

export interface DesktopSyncInputs {
  invoke: Invoke;
  db: DbHandle;
  offsetMinutes: number;
  createService: CreateSyncService;
  target?: Window;
  bridgeOptions?: SyncBridgeOptions;
}

/**
 * The boot's sync step: the service, the window hook, then the awaited start. A failed start is
 * logged and the boot goes on, the snapshot then showing the blocked state; a failure to create the
 * service or set the hook is the caller's.
 */
export async function startDesktopSync(inputs: DesktopSyncInputs): Promise<SyncBridge> {
  const { invoke, db, offsetMinutes } = inputs;
  const service = inputs.createService({ invoke, db, offsetMinutes });
  (inputs.target ?? window).__ZELTOR_SYNC__ = createSyncWindowHook(service);
  try {
    await service.start();
  } catch (error) {
    console.error(LAN_SYNC_FAILED, error);
  }
  return createSyncBridge(service, inputs.bridgeOptions);
}

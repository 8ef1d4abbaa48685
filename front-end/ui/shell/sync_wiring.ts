// What the shell knows of phone sync: the bridge the desktop boot hands it, and the demonstration
// records the plain page pairs with when there is no bridge.

export interface PairedDevice {
  deviceId: string;
  deviceName: string;
  /** HH:MM or null. */
  lastSyncedAt: string | null;
  sameWifi?: boolean;
  [other: string]: unknown;
}

export interface SyncSnapshot {
  pairedDevice: PairedDevice | null;
  pairingQrPayload: string;
  expectedSasCode: string;
  lanBlocked: boolean;
  conflicts: unknown[];
  syncProgress: unknown;
}

export interface PairConfirmation {
  sasCode: string;
  qrPayload: string;
}

export interface SyncBridge {
  subscribe?(listener: () => void): () => void;
  getSnapshot?(): SyncSnapshot;
  onOpenSyncDialog?(): unknown;
  onRefreshQr?(): unknown;
  onPairConfirm?(confirmation: PairConfirmation): Promise<PairedDevice | null | undefined>;
  onSyncNow?(): Promise<unknown>;
  onResolveConflict?(id: string, choice: string): Promise<unknown>;
  onUnpairDevice?(): Promise<unknown>;
  onExportSyncFile?(): Promise<unknown>;
  onImportSyncFile?(file: File): Promise<unknown>;
  getLocalIpv4Addresses?(): Promise<string[]>;
  pairedDevice?: PairedDevice | null;
  pairingQrPayload?: string;
  expectedSasCode?: string;
  lanBlocked?: boolean;
  conflicts?: unknown[];
  syncProgress?: unknown;
}

export function hasSnapshot(bridge: SyncBridge | undefined): bridge is SyncBridge & Required<Pick<SyncBridge, "subscribe" | "getSnapshot">> {
  return typeof bridge?.subscribe === "function" && typeof bridge?.getSnapshot === "function";
}

export const DEMO_PAIRING_PORT = 5331;
export const DEMO_SAS_CODE = "482913";
const DEMO_FINGERPRINT = "ZLT-7F3A";

export function demoPairingText(address = "192.168.1.24"): string {
  return `zeltor://pair?host=${address}&port=${DEMO_PAIRING_PORT}&fp=${DEMO_FINGERPRINT}`;
}

export function demoPhone(lastSyncedAt: string | null, sameWifi: boolean): PairedDevice {
  return { deviceId: "demo-phone-0001", deviceName: "Zeltor Phone", lastSyncedAt, sameWifi };
}

/** The comparison code as shown: three digits, a blank, the rest. */
export function spacedCode(code: string): string {
  const digits = code.replace(/\D/g, "").slice(0, 6);
  return digits.length <= 3 ? digits : `${digits.slice(0, 3)} ${digits.slice(3)}`;
}

// What the shell takes as its `sync` prop: the desktop's SyncBridge, whose snapshot it follows, or
// a stand-in without a snapshot that carries the same state as plain fields (the plain page's
// demonstration bridge is one).
import type { SyncBridge } from "../../sync/sync_bridge";
import type { PairedDevice } from "../sync_dialog/sync_dialog";

/** A stand-in's state, read as it is when the bridge has no snapshot. */
export interface PlainSyncState {
  pairedDevice?: PairedDevice | null;
  pairingQrPayload?: string;
  expectedSasCode?: string;
  lanBlocked?: boolean;
  conflicts?: readonly unknown[];
  syncProgress?: unknown;
  getLocalIpv4Addresses?(): Promise<string[]>;
}

export type ShellSyncSource = Partial<SyncBridge> & PlainSyncState;

export function hasSnapshot(
  bridge: ShellSyncSource | undefined,
): bridge is ShellSyncSource & Required<Pick<SyncBridge, "subscribe" | "getSnapshot">> {
  return typeof bridge?.subscribe === "function" && typeof bridge?.getSnapshot === "function";
}

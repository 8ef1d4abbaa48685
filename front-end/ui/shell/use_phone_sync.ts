// The shell's phone sync: the bridge's snapshot followed while it has one, and the sync dialog's
// answers. A bridge with a snapshot keeps the pairing itself and the shell only reads again after
// it; without one (the plain page) the shell pairs for demonstration and records that state. The
// branch is chosen once, at the top, by whether there is a snapshot.
import { useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";
import type { AppClock } from "../../foundation/app_clock";
import { timeAt } from "../../foundation/local_dates";
import type { SyncStatusRecord } from "../../foundation/records";
import { readOwnTopLevel, type OverlayRepository } from "../../session/overlay_repository";
import { nextStamp } from "../../session/overlay_store";
import type { ActionOutcome, ShellActions } from "../../session/shell_actions";
import type { PairConfirmation, PairedDevice, SyncConflictEntry, SyncDialogProps } from "../sync_dialog/sync_dialog";
import type { ShellData } from "./shell_data";
import type { ShellStrings } from "./shell_strings";
import { demoPairingText, demoPhone, DEMO_SAS_CODE } from "../../foundation/demo_pairing";
import { spacedCode } from "../sync_dialog/sync_dialog_rules";
import type { BridgeSnapshot } from "../../sync/sync_bridge";
import { hasSnapshot, type ShellSyncSource } from "./sync_wiring";

/** What the sync dialog is answered with. */
export interface SyncHandlers {
  onPairConfirm(confirmation: PairConfirmation): Promise<PairedDevice | null>;
  onSyncNow(): Promise<void>;
  onResolveConflict(id: string, choice: string): Promise<void>;
  onUnpairDevice(): Promise<void>;
  onImportSyncFile(file: File): Promise<unknown>;
}

export interface SyncDialogInputs extends SyncHandlers {
  pairedDevice: PairedDevice | null;
  pairingQrPayload: string;
  expectedSasCode: string;
  lanBlocked: boolean;
  conflicts: SyncConflictEntry[];
  syncProgress: SyncDialogProps["syncProgress"];
  onRefreshQr?: () => unknown;
  onExportSyncFile?: () => Promise<unknown>;
}

export interface PhoneSync {
  dialog: SyncDialogInputs;
  /** Opens the sync dialog, telling the bridge first. */
  openSync(): void;
}

export interface PhoneSyncInputs {
  bridge: ShellSyncSource | undefined;
  repo: OverlayRepository;
  /** The subscription is renewed when the language changes. */
  lang: string;
  clock: AppClock;
  actions: ShellActions;
  refresh(): void;
  show(outcome: ActionOutcome): ActionOutcome;
  showToast(message: (s: ShellStrings) => string): void;
  openDialog(): void;
}

// With a snapshot the bridge records everything: the shell clears its own sync state and reads again.
function liveHandlers(
  bridge: ShellSyncSource | undefined,
  snapshot: BridgeSnapshot,
  afterBridge: () => void,
  unpaired: () => void,
): SyncHandlers {
  return {
    onPairConfirm: async (confirmation) => {
      const answer = bridge?.onPairConfirm ? await bridge.onPairConfirm(confirmation) : undefined;
      afterBridge();
      return answer ?? snapshot.pairedDevice;
    },
    onSyncNow: async () => {
      await bridge?.onSyncNow?.();
      afterBridge();
    },
    onResolveConflict: async (id, choice) => {
      await bridge?.onResolveConflict?.(id, choice);
      afterBridge();
    },
    onUnpairDevice: async () => {
      await bridge?.onUnpairDevice?.();
      unpaired();
      afterBridge();
    },
    onImportSyncFile: async (file) => {
      const result = await bridge?.onImportSyncFile?.(file);
      afterBridge();
      return result;
    },
  };
}

interface DemoSteps {
  stamp(): string;
  offsetMinutes: number;
  lanBlocked: boolean;
  setPairedDevice: Dispatch<SetStateAction<PairedDevice | null | undefined>>;
  record(state: SyncStatusRecord): Promise<void>;
}

// Without a snapshot the shell pairs for demonstration and records the state it shows.
function demoHandlers(bridge: ShellSyncSource | undefined, steps: DemoSteps): SyncHandlers {
  const { stamp, offsetMinutes, lanBlocked, setPairedDevice, record } = steps;
  return {
    onPairConfirm: async (confirmation) => {
      const answer = bridge?.onPairConfirm ? await bridge.onPairConfirm(confirmation) : undefined;
      const at = stamp();
      const device = answer ?? demoPhone(timeAt(at, offsetMinutes), !lanBlocked);
      setPairedDevice(device);
      await record({ pairedWith: "phone", status: "in-sync", lastSyncedAt: at });
      return device;
    },
    onSyncNow: async () => {
      await bridge?.onSyncNow?.();
      const at = stamp();
      setPairedDevice((device) => (device ? { ...device, lastSyncedAt: timeAt(at, offsetMinutes) } : device));
      await record({ pairedWith: "phone", status: "in-sync", lastSyncedAt: at });
    },
    onResolveConflict: async (id, choice) => {
      await bridge?.onResolveConflict?.(id, choice);
    },
    onUnpairDevice: async () => {
      await bridge?.onUnpairDevice?.();
      setPairedDevice(null);
      await record({ pairedWith: null, status: "not-paired", lastSyncedAt: null });
    },
    onImportSyncFile: async (file) => {
      const answer = bridge?.onImportSyncFile?.(file);
      const at = stamp();
      await record({ pairedWith: "phone", status: "in-sync", lastSyncedAt: at });
      return answer;
    },
  };
}

/** The phone as the shell last heard of it: the bridge's snapshot, the paired device, the pairing text. */
export interface PhoneState {
  snapshot: BridgeSnapshot | null;
  setSnapshot(snapshot: BridgeSnapshot | null): void;
  pairedDevice: PairedDevice | null | undefined;
  setPairedDevice: Dispatch<SetStateAction<PairedDevice | null | undefined>>;
  pairingText: string;
  setPairingText(text: string): void;
  /** The last comparison code announced in the toast. */
  announcedCode: RefObject<string | null>;
  /** The data load's sync state names the demonstration phone while no bridge has named one. */
  noteLoaded(data: ShellData): void;
}

export function usePhoneState(bridge: ShellSyncSource | undefined, clock: AppClock): PhoneState {
  const [snapshot, setSnapshot] = useState<BridgeSnapshot | null>(() => (hasSnapshot(bridge) ? bridge.getSnapshot() : null));
  const [pairedDevice, setPairedDevice] = useState<PairedDevice | null | undefined>(() => snapshot?.pairedDevice ?? bridge?.pairedDevice);
  const [pairingText, setPairingText] = useState(() => snapshot?.pairingQrPayload || bridge?.pairingQrPayload || demoPairingText());
  const announcedCode = useRef<string | null>(snapshot?.expectedSasCode || null);
  const noteLoaded = useCallback(
    (data: ShellData) =>
      setPairedDevice((current) => {
        if (current !== undefined) return current;
        const state: SyncStatusRecord = data.syncState;
        if (state.status === "not-paired" || state.pairedWith === null) return null;
        return demoPhone(state.lastSyncedAt ? timeAt(state.lastSyncedAt, clock.offsetMinutes) : null, true);
      }),
    [clock.offsetMinutes],
  );
  return { snapshot, setSnapshot, pairedDevice, setPairedDevice, pairingText, setPairingText, announcedCode, noteLoaded };
}

/** Follows the bridge's snapshot and answers the sync dialog; `phone` is the state of usePhoneState. */
export function usePhoneSync(phone: PhoneState, inputs: PhoneSyncInputs): PhoneSync {
  const { bridge, repo, lang, clock, actions, refresh, show, showToast, openDialog } = inputs;
  const { snapshot, setSnapshot, pairedDevice, setPairedDevice, pairingText, setPairingText, announcedCode } = phone;

  // The phone's state, whenever the bridge says it changed.
  useEffect(() => {
    if (!hasSnapshot(bridge)) {
      setSnapshot(null);
      if (bridge?.pairedDevice !== undefined) setPairedDevice(bridge.pairedDevice);
      if (bridge?.pairingQrPayload) setPairingText(bridge.pairingQrPayload);
      return;
    }
    let subscribed = true;
    const listener = () => {
      if (!subscribed) return;
      const next = bridge.getSnapshot();
      setSnapshot(next);
      setPairedDevice(next.pairedDevice);
      if (next.pairingQrPayload) setPairingText(next.pairingQrPayload);
      repo.store.syncOverride = null;
      const code = next.expectedSasCode;
      if (code && code !== announcedCode.current) {
        announcedCode.current = code;
        const name = next.pairedDevice?.deviceName || "Phone";
        showToast((texts) => texts.pairedToast(name, spacedCode(code)));
      } else if (!code) {
        announcedCode.current = null;
      }
      readOwnTopLevel(repo).then(
        () => refresh(),
        () => refresh(),
      );
    };
    const unsubscribe = bridge.subscribe(listener);
    listener();
    return () => {
      subscribed = false;
      unsubscribe();
    };
  }, [bridge, repo, lang, refresh, showToast, setSnapshot, setPairedDevice, setPairingText, announcedCode]);

  const openSync = useCallback(() => {
    if (bridge?.onOpenSyncDialog) {
      // The bridge keeps the dialog's state itself; a failed open leaves the screen as it was.
      void Promise.resolve()
        .then(() => bridge.onOpenSyncDialog?.())
        .catch(() => undefined);
    } else if (bridge?.getLocalIpv4Addresses) {
      bridge.getLocalIpv4Addresses().then(
        (addresses) => {
          if (addresses[0]) setPairingText(demoPairingText(addresses[0]));
        },
        () => undefined,
      );
    }
    openDialog();
  }, [bridge, openDialog, setPairingText]);

  const lanBlocked = snapshot?.lanBlocked ?? bridge?.lanBlocked ?? false;
  const handlers = useMemo(() => {
    if (snapshot) {
      const afterBridge = () => {
        repo.store.syncOverride = null;
        refresh();
      };
      return liveHandlers(bridge, snapshot, afterBridge, () => setPairedDevice(null));
    }
    return demoHandlers(bridge, {
      stamp: () => nextStamp(repo.store, clock).iso,
      offsetMinutes: clock.offsetMinutes,
      lanBlocked,
      setPairedDevice,
      record: async (state) => {
        show(await actions.recordDemoSyncState(state));
      },
    });
  }, [bridge, snapshot, repo, refresh, clock, lanBlocked, actions, show, setPairedDevice]);

  const dialog: SyncDialogInputs = {
    ...handlers,
    pairedDevice: pairedDevice ?? null,
    pairingQrPayload: pairingText,
    expectedSasCode: snapshot ? snapshot.expectedSasCode : (bridge?.expectedSasCode ?? DEMO_SAS_CODE),
    lanBlocked,
    conflicts: (snapshot?.conflicts ?? bridge?.conflicts ?? []) as SyncConflictEntry[],
    syncProgress: (snapshot ? snapshot.syncProgress : bridge?.syncProgress) ?? null,
    onRefreshQr: bridge?.onRefreshQr,
    onExportSyncFile: bridge?.onExportSyncFile,
  };
  return { dialog, openSync };
}

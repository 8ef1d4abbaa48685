// The plain page's phone sync: no phone and no service stand behind it, only a fixed pairing link
// and comparison code the user can pair with for demonstration. It takes the stand-in form of the
// shell's sync bridge, which carries its state as plain fields instead of a snapshot.

export const DEMO_PAIRING_PORT = 5331;
export const DEMO_SAS_CODE = "482913";
const DEMO_FINGERPRINT = "ZLT-7F3A";
const DEMO_ADDRESS = "192.168.1.24";

/** The demonstration phone's record, shaped as the sync dialog shows a paired device. */
export type DemoPhone = {
  deviceId: string;
  deviceName: string;
  /** HH:MM or null. */
  lastSyncedAt: string | null;
  sameWifi: boolean;
};

export function demoPairingText(address = DEMO_ADDRESS): string {
  return `zeltor://pair?host=${address}&port=${DEMO_PAIRING_PORT}&fp=${DEMO_FINGERPRINT}`;
}

export function demoPhone(lastSyncedAt: string | null, sameWifi: boolean): DemoPhone {
  return { deviceId: "demo-phone-0001", deviceName: "Zeltor Phone", lastSyncedAt, sameWifi };
}

/**
 * The demonstration bridge: the offer and code the plain page shows, nothing blocked and nothing
 * waiting. It has no hand-offs, so the shell's own demonstration paths pair and sync; the paired
 * phone is left to the shell, which reads it from the register's sync state.
 */
export interface DemoSyncBridge {
  readonly pairingQrPayload: string;
  readonly expectedSasCode: string;
  readonly lanBlocked: boolean;
  readonly conflicts: readonly never[];
  readonly syncProgress: null;
}

export const DEMO_SYNC_BRIDGE: DemoSyncBridge = Object.freeze({
  pairingQrPayload: demoPairingText(),
  expectedSasCode: DEMO_SAS_CODE,
  lanBlocked: false,
  conflicts: Object.freeze([]),
  syncProgress: null,
});

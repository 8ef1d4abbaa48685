import { afterEach, describe, expect, it, vi } from "vitest";
import { fromBase64 } from "../foundation/strict_base64";
import type { DbHandle } from "../store/db_handle";
import type { LanSyncSnapshot, PairedDeviceView } from "./lan/lan_sync_service";
import { LanSyncError } from "./lan/lan_sync_error";
import { createSyncBridge, createSyncWindowHook, LAN_SYNC_FAILED, startDesktopSync, type SyncService } from "./sync_bridge";

const NOW = 1_790_000_000_000;

const PHONE: PairedDeviceView = {
  deviceId: "0193a1b2-0000-7000-8000-00000000a001",
  deviceName: "Galaxy A55",
  platform: "android",
  pairedAt: "2026-11-30T02:20:00.000Z",
  pairedAtMs: 1_796_000_400_000,
  lastSyncedIso: null,
  lastSyncedAt: null,
  sameWifi: true,
};

const offer = (expiresAt: unknown) => JSON.stringify({ v: 1, token: "ab".repeat(16), expiresAt });

function snapshot(patch: Partial<LanSyncSnapshot> = {}): LanSyncSnapshot {
  return {
    running: true,
    port: 40123,
    lanAddresses: ["192.168.1.20", "127.0.0.1"],
    pairingQrPayload: offer(NOW + 60_000),
    sasCode: null,
    pairedDevice: null,
    syncProgress: null,
    conflicts: [],
    lastError: null,
    ...patch,
  };
}

/** A service that records each call and fails the operations a test names. */
function fakeService(state: LanSyncSnapshot = snapshot(), failing: Record<string, unknown> = {}) {
  const calls: unknown[][] = [];
  const listeners = new Set<(s: LanSyncSnapshot) => void>();
  const step = async (name: string, ...args: unknown[]) => {
    calls.push([name, ...args]);
    if (name in failing) throw failing[name];
  };
  const service = {
    state,
    calls,
    listeners,
    async start() {
      await step("start");
      return service.state;
    },
    async refreshState() {
      await step("refreshState");
      return service.state;
    },
    async refreshQr() {
      await step("refreshQr");
      return "new offer";
    },
    getState: () => service.state,
    subscribe(listener: (s: LanSyncSnapshot) => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async resolveConflict(id: string, choice: string) {
      await step("resolveConflict", id, choice);
    },
    async unpair(id?: string | null) {
      await step("unpair", id);
      return true;
    },
    async confirmPairing(code: string) {
      await step("confirmPairing", code);
      if (code !== "604213")
        throw new LanSyncError("sas_rejected", "The 6-digit SAS code does not match. Check both screens and try again.");
      return PHONE;
    },
    async exportSyncPacket() {
      await step("exportSyncPacket");
      return { bytes: new Uint8Array([90, 76, 84, 0, 255]), fileName: "Zeltor_Sync_phone.zltsync", manifest: {} as never };
    },
    async exportSyncPacketBytes() {
      return (await service.exportSyncPacket()).bytes;
    },
    async importSyncPacketBytes(bytes: Uint8Array) {
      await step("importSyncPacketBytes", [...bytes]);
      return { manifest: {} as never, applyResult: { applied: 7 } as never, filesReceived: 0, filesRejected: [] };
    },
  };
  return service satisfies SyncService;
}

describe("the sync bridge's snapshot", () => {
  it("is a new record from the service's state, with the comparison code or the empty text", () => {
    const service = fakeService(snapshot({ pairedDevice: PHONE, sasCode: "604213" }));
    const bridge = createSyncBridge(service);
    const first = bridge.getSnapshot();
    expect(first).toEqual({
      pairedDevice: PHONE,
      pairingQrPayload: service.state.pairingQrPayload,
      expectedSasCode: "604213",
      lanBlocked: false,
      conflicts: [],
      syncProgress: null,
    });
    expect(first.pairedDevice).not.toBe(PHONE);
    expect(bridge.getSnapshot()).not.toBe(first);

    service.state = snapshot({ sasCode: null });
    expect(bridge.getSnapshot().expectedSasCode).toBe("");
  });

  it.each([
    ["running, no error", true, null, false],
    ["running with an error", true, "poll failed", false],
    ["stopped without an error", false, null, false],
    ["stopped with an error", false, "address in use", true],
  ])("is blocked only when the relay is not running and an error is recorded: %s", (_, running, lastError, blocked) => {
    expect(createSyncBridge(fakeService(snapshot({ running, lastError }))).getSnapshot().lanBlocked).toBe(blocked);
  });

  it("calls a subscriber with no argument on every change, until it unsubscribes", () => {
    const service = fakeService();
    const seen: unknown[][] = [];
    const unsubscribe = createSyncBridge(service).subscribe((...args) => seen.push(args));
    for (const listener of service.listeners) listener(service.state);
    expect(seen).toEqual([[]]);
    unsubscribe();
    expect(service.listeners.size).toBe(0);
  });
});

describe("opening the sync dialog", () => {
  it.each([
    ["not running: starts the service", snapshot({ running: false }), ["start"]],
    ["running and paired: re-reads the state", snapshot({ pairedDevice: PHONE, pairingQrPayload: "" }), ["refreshState"]],
    ["no offer text: a new offer", snapshot({ pairingQrPayload: "" }), ["refreshQr"]],
    ["an offer that is not JSON: a new offer", snapshot({ pairingQrPayload: "zeltor://pair" }), ["refreshQr"]],
    ["an offer expiring at this very moment: a new offer", snapshot({ pairingQrPayload: offer(NOW) }), ["refreshQr"]],
    ["an expired offer: a new offer", snapshot({ pairingQrPayload: offer(NOW - 1) }), ["refreshQr"]],
    ["a live offer: nothing", snapshot({ pairingQrPayload: offer(NOW + 1) }), []],
    ["an offer without a numeric expiry: nothing", snapshot({ pairingQrPayload: offer("soon") }), []],
  ])("%s", async (_, state, expected) => {
    const service = fakeService(state);
    await createSyncBridge(service, { now: () => NOW }).onOpenSyncDialog();
    expect(service.calls.map(([name]) => name)).toEqual(expected);
  });

  it("swallows a failed start or refresh", async () => {
    const stopped = fakeService(snapshot({ running: false }), { start: "address in use" });
    await expect(createSyncBridge(stopped).onOpenSyncDialog()).resolves.toBeUndefined();
    const stale = fakeService(snapshot({ pairingQrPayload: "" }), { refreshQr: new Error("no address") });
    await expect(createSyncBridge(stale).onOpenSyncDialog()).resolves.toBeUndefined();
  });
});

describe("the dialog's hand-offs", () => {
  it("asks for a new offer without waiting for it or reporting its failure", async () => {
    let release: () => void = () => undefined;
    const service = fakeService();
    service.refreshQr = () => new Promise((_, reject) => (release = () => reject(new Error("no address"))));
    const bridge = createSyncBridge(service);
    expect(bridge.onRefreshQr()).toBeUndefined();
    release();
    await new Promise((done) => setTimeout(done, 0));
  });

  it("syncs now by re-reading a running service or starting a stopped one, and passes failures on", async () => {
    const running = fakeService();
    await createSyncBridge(running).onSyncNow();
    const stopped = fakeService(snapshot({ running: false }));
    await createSyncBridge(stopped).onSyncNow();
    expect([running.calls, stopped.calls]).toEqual([[["refreshState"]], [["start"]]]);

    const failing = fakeService(snapshot({ running: false }), { start: "sync_server_start: address in use" });
    await expect(createSyncBridge(failing).onSyncNow()).rejects.toBe("sync_server_start: address in use");
  });

  it("hands a conflict choice and an unpairing to the service and waits for them", async () => {
    const service = fakeService();
    const bridge = createSyncBridge(service);
    await bridge.onResolveConflict("c-17", "keep-phone");
    await bridge.onUnpairDevice();
    expect(service.calls).toEqual([
      ["resolveConflict", "c-17", "keep-phone"],
      ["unpair", undefined],
    ]);

    const failing = fakeService(snapshot(), { resolveConflict: new Error("Conflict c-17 is already settled") });
    await expect(createSyncBridge(failing).onResolveConflict("c-17", "keep-pc")).rejects.toThrow("already settled");
  });

  it("confirms a pairing with the entered code only, answering the service's record", async () => {
    const service = fakeService(snapshot({ sasCode: "604213" }));
    const device = await createSyncBridge(service).onPairConfirm({ sasCode: "604213", qrPayload: "anything" });
    expect(device).toEqual(PHONE);
    expect(service.calls).toEqual([["confirmPairing", "604213"]]);
  });

  it("passes the service's refusal of a wrong code on unchanged", async () => {
    const service = fakeService(snapshot({ sasCode: "604213" }));
    const refusal = await createSyncBridge(service)
      .onPairConfirm({ sasCode: "604214", qrPayload: "" })
      .catch((error: unknown) => error);
    expect(refusal).toBeInstanceOf(LanSyncError);
    expect(refusal).toMatchObject({ code: "sas_rejected", status: 401 });
  });

  it("hands the exported sync file to the user under its own name and answers that name", async () => {
    const saved: Array<[number[], string]> = [];
    const service = fakeService(snapshot({ pairedDevice: PHONE }));
    const bridge = createSyncBridge(service, { saveDownload: (bytes, name) => saved.push([[...bytes], name]) });
    expect(await bridge.onExportSyncFile()).toBe("Zeltor_Sync_phone.zltsync");
    expect(saved).toEqual([[[90, 76, 84, 0, 255], "Zeltor_Sync_phone.zltsync"]]);
  });

  it("imports a chosen file's bytes and answers the number of applied changes", async () => {
    const service = fakeService();
    const answer = await createSyncBridge(service).onImportSyncFile(new Blob([new Uint8Array([1, 2, 3])]));
    expect(answer).toEqual({ appliedChanges: 7 });
    expect(service.calls).toEqual([["importSyncPacketBytes", [1, 2, 3]]]);

    const failing = fakeService(snapshot(), { importSyncPacketBytes: new Error("Sync file is truncated") });
    await expect(createSyncBridge(failing).onImportSyncFile(new Blob([]))).rejects.toThrow("truncated");
  });
});

describe("the window hook", () => {
  it("gives a copy of the service's state, with nothing beyond the snapshot's fields", () => {
    const service = fakeService(snapshot({ sasCode: "604213" }));
    (service.state as unknown as Record<string, unknown>).pendingPairing = { pairingKey: new Uint8Array(32) };
    const state = createSyncWindowHook(service).getState();
    expect(Object.keys(state).sort()).toEqual([
      "conflicts",
      "lanAddresses",
      "lastError",
      "pairedDevice",
      "pairingQrPayload",
      "port",
      "running",
      "sasCode",
      "syncProgress",
    ]);
    state.lanAddresses.push("10.0.0.9");
    expect(service.state.lanAddresses).toEqual(["192.168.1.20", "127.0.0.1"]);
  });

  it("moves sync files as padded Base64 both ways and refreshes the offer", async () => {
    const service = fakeService();
    const hook = createSyncWindowHook(service);
    expect(await hook.exportSyncPacketBase64()).toBe("WkxUAP8=");
    await hook.importSyncPacketBase64("AQID");
    expect(await hook.refreshQr()).toBe("new offer");
    expect(service.calls.slice(1)).toEqual([["importSyncPacketBytes", [1, 2, 3]], ["refreshQr"]]);
    await expect(hook.importSyncPacketBase64("not base64!")).rejects.toThrow("Invalid base64 string");
    expect([...fromBase64(await hook.exportSyncPacketBase64())]).toEqual([90, 76, 84, 0, 255]);
  });
});

describe("the boot's sync step", () => {
  afterEach(() => vi.restoreAllMocks());
  const db = {} as DbHandle;
  const invoke = async () => null;

  it("creates the service over invoke, the database and the offset, sets the hook, then waits for the start", async () => {
    const order: string[] = [];
    const service = fakeService();
    const target = {} as Window;
    let finishStart: () => void = () => undefined;
    service.start = () => {
      order.push(`start, hook ${target.__ZELTOR_SYNC__ ? "set" : "missing"}`);
      return new Promise((done) => (finishStart = () => done(service.state)));
    };
    const step = startDesktopSync({
      invoke,
      db,
      offsetMinutes: 420,
      target,
      createService: (options) => {
        order.push(`create ${options.invoke === invoke} ${options.db === db} ${options.offsetMinutes}`);
        return service;
      },
    });
    let done = false;
    void step.then(() => (done = true));
    await new Promise((settle) => setTimeout(settle, 0));
    expect([order, done]).toEqual([["create true true 420", "start, hook set"], false]);
    finishStart();
    const bridge = await step;
    expect(bridge.getSnapshot().lanBlocked).toBe(false);
  });

  it("logs a failed start and still answers a bridge, which shows the blocked state", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const service = fakeService(snapshot({ running: false, port: 0, lastError: "sync_server_start failed" }), {
      start: "sync_server_start failed",
    });
    const bridge = await startDesktopSync({ invoke, db, offsetMinutes: 0, target: {} as Window, createService: () => service });
    expect(logged.mock.calls).toEqual([[LAN_SYNC_FAILED, "sync_server_start failed"]]);
    expect(bridge.getSnapshot().lanBlocked).toBe(true);
  });

  it("leaves a failure to create the service to the boot", async () => {
    await expect(
      startDesktopSync({
        invoke,
        db,
        offsetMinutes: 0,
        target: {} as Window,
        createService: () => {
          throw new Error("no crypto suite");
        },
      }),
    ).rejects.toThrow("no crypto suite");
  });
});

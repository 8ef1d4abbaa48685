import { describe, expect, it } from "vitest";
import { lastSyncedTime } from "./settings_model";

describe("the last-synced time", () => {
  it("is the local HH:MM of the last sync, or --:-- without one", () => {
    expect(lastSyncedTime({ pairedWith: "phone", status: "in-sync", lastSyncedAt: "2026-11-30T01:12:00.000Z" }, 420)).toBe("08:12");
    expect(lastSyncedTime({ pairedWith: "phone", status: "in-sync", lastSyncedAt: "2026-11-30T20:05:00.000Z" }, 420)).toBe("03:05");
    expect(lastSyncedTime({ pairedWith: null, status: "not-paired", lastSyncedAt: null }, 420)).toBe("--:--");
  });
});

import { afterEach, describe, expect, it } from "vitest";

import { hostBridgePresent, invoke } from "./invoke";

// The host's injected bridge as the page sees it: it takes the name and the argument text.
function installBridge(answer: (cmd: string, argsJson: string) => Promise<unknown>) {
  const sent: Array<[string, string]> = [];
  (globalThis as { window?: unknown }).window = {
    __ZELTOR_BRIDGE__: {
      invoke: (cmd: string, argsJson: string) => {
        sent.push([cmd, argsJson]);
        return answer(cmd, argsJson);
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("invoke", () => {
  it("sends the name and the arguments as JSON, leaving out undefined keys, and resolves with the value", async () => {
    const sent = installBridge(async () => ({ changes: 1, lastId: 7 }));
    await expect(invoke("db_run", { sql: "SELECT 1", params: undefined })).resolves.toEqual({ changes: 1, lastId: 7 });
    await expect(invoke("db_open")).resolves.toEqual({ changes: 1, lastId: 7 });
    expect(sent).toEqual([
      ["db_run", '{"sql":"SELECT 1"}'],
      ["db_open", "{}"],
    ]);
  });

  it.each([
    ["the host's text", "store lock poisoned", "store lock poisoned"],
    ["an Error object", new Error("bridge went away"), "bridge went away"],
    ["some other value", 42, "42"],
  ])("rejects with a plain text when the bridge rejects with %s", async (_label, reason, text) => {
    installBridge(() => Promise.reject(reason));
    const rejection = await invoke("db_begin").then(
      () => "resolved",
      (r: unknown) => r,
    );
    expect(rejection).toBe(text);
    expect(typeof rejection).toBe("string");
  });

  it("rejects with a text when the page has no host bridge", async () => {
    (globalThis as { window?: unknown }).window = {};
    expect(hostBridgePresent()).toBe(false);
    await expect(invoke("db_open")).rejects.toBe("Zeltor host bridge is not available");
  });

  it("offers the bytes form only while the host's bridge has one", async () => {
    expect(invoke.bytes).toBeUndefined();
    installBridge(async () => "json");
    expect(invoke.bytes).toBeUndefined();

    const seen: unknown[] = [];
    (globalThis as { window?: unknown }).window = {
      __ZELTOR_BRIDGE__: {
        invoke: async () => "json",
        invokeBytes: async (cmd: string, argsJson: string, bytes?: Uint8Array) => (seen.push([cmd, argsJson, bytes]), Uint8Array.of(1)),
      },
    };
    expect(typeof invoke.bytes).toBe("function");
    await expect(invoke.bytes!("fs_store_blob", { sha256Hex: "ab" }, Uint8Array.of(5))).resolves.toEqual(Uint8Array.of(1));
    expect(seen).toEqual([["fs_store_blob", '{"sha256Hex":"ab"}', Uint8Array.of(5)]]);
  });
});

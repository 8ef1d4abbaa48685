import { describe, expect, it } from "vitest";
import { ActionGate } from "./action_gate";

// An action that finishes only when the test releases it.
function held<T>() {
  let release!: (value: T) => void;
  let fail!: (reason: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    release = resolve;
    fail = reject;
  });
  return { action: () => promise, release, fail };
}

function manualClock(start = 1_000) {
  let now = start;
  return { now: () => now, advance: (ms: number) => (now += ms) };
}

describe("ActionGate", () => {
  it("refuses a second run of a running key and counts it, while another key runs at once", async () => {
    const gate = new ActionGate();
    const first = held<string>();
    const running = gate.run(first.action, "sign-1");
    let secondCalled = false;
    const refused = await gate.run(async () => (secondCalled = true), "sign-1");
    expect(refused).toEqual({ executed: false, reason: "already_in_flight" });
    expect(secondCalled).toBe(false);
    expect(gate.ignoredCount("sign-1")).toBe(1);
    expect(await gate.run(async () => 7, "sign-2")).toEqual({ executed: true, value: 7 });
    expect(gate.activeKeys()).toEqual(["sign-1"]);
    first.release("done");
    expect(await running).toEqual({ executed: true, value: "done" });
    expect(gate.isBusy()).toBe(false);
    expect(await gate.run(async () => "again", "sign-1")).toEqual({ executed: true, value: "again" });
  });

  it("marks a key running before the action is awaited, so two runs started in one turn see each other", async () => {
    const gate = new ActionGate();
    let calls = 0;
    const [a, b] = await Promise.all([gate.run(async () => ++calls), gate.run(async () => ++calls)]);
    expect(a).toEqual({ executed: true, value: 1 });
    expect(b).toEqual({ executed: false, reason: "already_in_flight" });
    expect(calls).toBe(1);
  });

  it("cools a key down after a success, and not after a failure", async () => {
    const clock = manualClock();
    const gate = new ActionGate({ cooldownMs: 1_000, now: clock.now });
    await gate.run(async () => 1, "k");
    expect(await gate.run(async () => 2, "k")).toEqual({ executed: false, reason: "cooldown_active" });
    expect(gate.isBusy("k")).toBe(true);
    expect(gate.isBusy()).toBe(true);
    clock.advance(999);
    expect(await gate.run(async () => 3, "k")).toEqual({ executed: false, reason: "cooldown_active" });
    clock.advance(1);
    expect(gate.isBusy()).toBe(false);
    await expect(gate.run(async () => Promise.reject(new Error("offline")), "k")).rejects.toThrow("offline");
    expect(await gate.run(async () => 4, "k")).toEqual({ executed: true, value: 4 });
    expect(gate.ignoredCount("k")).toBe(2);
  });

  it("passes a failure through, a thrown one included, and frees the key", async () => {
    const gate = new ActionGate({ cooldownMs: 500 });
    const failing = held<number>();
    const running = gate.run(failing.action);
    failing.fail("store lock poisoned");
    await expect(running).rejects.toBe("store lock poisoned");
    await expect(
      gate.run(() => {
        throw new TypeError("bad");
      }),
    ).rejects.toThrow(TypeError);
    expect(gate.isBusy()).toBe(false);
    expect(gate.activeKeys()).toEqual([]);
  });

  it.each([
    [-5, "counts as no cool-down"],
    [Number.NaN, "counts as no cool-down"],
    [Number.POSITIVE_INFINITY, "counts as no cool-down"],
  ])("a cool-down of %d %s", async (cooldownMs) => {
    const gate = new ActionGate({ cooldownMs });
    await gate.run(async () => 1);
    expect(await gate.run(async () => 2)).toEqual({ executed: true, value: 2 });
  });

  it("lists running keys in start order and counts refusals per key and in all", async () => {
    const gate = new ActionGate();
    const a = held<void>();
    const b = held<void>();
    const runA = gate.run(a.action, "a");
    const runB = gate.run(b.action, "b");
    const runDefault = gate.run(held<void>().action);
    await gate.run(async () => 0, "b");
    await gate.run(async () => 0, "b");
    await gate.run(async () => 0, "a");
    expect(gate.activeKeys()).toEqual(["a", "b", "__default__"]);
    expect([gate.ignoredCount("a"), gate.ignoredCount("b"), gate.ignoredCount("c"), gate.ignoredCount()]).toEqual([1, 2, 0, 3]);
    gate.reset("b");
    expect(gate.ignoredCount()).toBe(1);
    expect(gate.isBusy("b")).toBe(false);
    a.release();
    b.release();
    await Promise.all([runA, runB]);
    gate.reset();
    expect([gate.activeKeys(), gate.ignoredCount(), gate.isBusy()]).toEqual([[], 0, false]);
    void runDefault;
  });

  it("forgets cool-downs on reset", async () => {
    const gate = new ActionGate({ cooldownMs: 60_000 });
    await gate.run(async () => 1, "k");
    gate.reset("k");
    expect(await gate.run(async () => 2, "k")).toEqual({ executed: true, value: 2 });
  });

  it("keeps a newer run of a key marked when an older run ends after a reset", async () => {
    const gate = new ActionGate();
    const older = held<void>();
    const olderRun = gate.run(older.action, "k");
    gate.reset("k");
    const newer = held<void>();
    const newerRun = gate.run(newer.action, "k");
    older.release();
    await olderRun;
    expect(gate.isBusy("k")).toBe(true);
    expect(await gate.run(async () => 0, "k")).toEqual({ executed: false, reason: "already_in_flight" });
    newer.release();
    await newerRun;
  });
});

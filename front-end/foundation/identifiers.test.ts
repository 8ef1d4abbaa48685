import { afterEach, describe, expect, it, vi } from "vitest";
import { randomBytes, seededRandomBytes } from "./random_bytes";
import { uuid7 } from "./uuid7";

describe("seededRandomBytes", () => {
  // Worked out apart from the code, from the mulberry32 steps in exact integer arithmetic.
  it.each([
    [0, [68, 0, 57, 37, 119, 139, 157, 166]],
    [20261130, [130, 116, 127, 76, 102, 138, 41, 117]],
    [-1, [229, 48, 183, 241, 216, 138, 174, 121]],
    [2 ** 32 + 5, [176, 197, 56, 159, 21, 151, 184, 117]],
  ])("seed %d begins with %j", (seed, bytes) => {
    expect(Array.from(seededRandomBytes(seed)(8))).toEqual(bytes);
  });

  it("continues one sequence across calls, and two sources of one seed agree", () => {
    const whole = seededRandomBytes(7)(40);
    const pieces = seededRandomBytes(7);
    const joined = [...pieces(3), ...pieces(0), ...pieces(37)];
    expect(joined).toEqual(Array.from(whole));
  });
});

describe("randomBytes", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("fills large requests from the secure source in slices of at most 65,536 bytes", () => {
    const sizes: number[] = [];
    const getRandomValues = <T extends ArrayBufferView | null>(view: T): T => {
      const bytes = view as unknown as Uint8Array;
      if (bytes.length > 65_536) throw new Error("QuotaExceededError");
      sizes.push(bytes.length);
      bytes.fill(0xab);
      return view;
    };
    vi.stubGlobal("crypto", { getRandomValues });
    const bytes = randomBytes(150_000);
    expect(sizes).toEqual([65_536, 65_536, 18_928]);
    expect(bytes.length).toBe(150_000);
    expect(bytes.every((byte) => byte === 0xab)).toBe(true);
  });

  it("falls back to the pseudo-random fraction when there is no secure source", () => {
    vi.stubGlobal("crypto", undefined);
    vi.spyOn(Math, "random").mockReturnValue(0.999);
    expect(Array.from(randomBytes(3))).toEqual([255, 255, 255]);
  });

  it("answers new bytes of the count asked", () => {
    expect(randomBytes(0).length).toBe(0);
    const first = randomBytes(32);
    expect(first.length).toBe(32);
    expect(Array.from(randomBytes(32))).not.toEqual(Array.from(first));
  });
});

describe("uuid7", () => {
  const zeros = () => new Uint8Array(16);
  const ones = () => new Uint8Array(16).fill(0xff);

  it.each([
    ["0 with zero bytes", 0, zeros, "00000000-0000-7000-8000-000000000000"],
    ["0 with all-ones bytes", 0, ones, "00000000-0000-7fff-bfff-ffffffffffff"],
    ["the demonstration instant", Date.parse("2026-11-30T02:26:00.000Z"), zeros, "01a22a45-fec0-7000-8000-000000000000"],
  ])("at %s writes the time, version 7 and the variant", (_name, time, source, expected) => {
    expect(uuid7(time, source)).toBe(expected);
  });

  it("writes the floor of the time in 48 big-endian bits, keeping the low 48 bits of larger times", () => {
    expect(uuid7(0x0123456789ab + 0.9, zeros).slice(0, 13)).toBe("01234567-89ab");
    expect(uuid7(2 ** 48 + 5, zeros).slice(0, 13)).toBe("00000000-0005");
  });

  it("is 36 lower-case characters in groups of 8, 4, 4, 4 and 12", () => {
    const id = uuid7();
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    [-1, "-1"],
    [Number.NaN, "NaN"],
    [Number.POSITIVE_INFINITY, "Infinity"],
    ["5", "5"],
  ])("refuses the time %s", (time, printed) => {
    expect(() => uuid7(time as number, zeros)).toThrow(
      new RangeError(`uuid7 timestamp ms must be a finite non-negative number, got ${printed}`),
    );
  });
});

import { describe, expect, it } from "vitest";
import { fromBase64, toBase64Padded } from "./strict_base64";

const bytes = (...values: number[]) => new Uint8Array(values);
const ascii = (text: string) => new TextEncoder().encode(text);

describe("toBase64Padded", () => {
  it.each([
    ["", ""],
    ["f", "Zg=="],
    ["fo", "Zm8="],
    ["foo", "Zm9v"],
    ["foob", "Zm9vYg=="],
    ["fooba", "Zm9vYmE="],
    ["foobar", "Zm9vYmFy"],
  ])("encodes %j as %j", (plain, encoded) => {
    expect(toBase64Padded(ascii(plain))).toBe(encoded);
    expect(fromBase64(encoded)).toEqual(ascii(plain));
  });

  it("uses the standard alphabet with padding", () => {
    expect(toBase64Padded(bytes(0xff))).toBe("/w==");
    expect(toBase64Padded(bytes(0xfb, 0xff, 0xbf))).toBe("+/+/");
  });

  it("agrees with Node's encoder on every byte value and on a large buffer", () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    expect(toBase64Padded(all)).toBe(Buffer.from(all).toString("base64"));
    const large = Uint8Array.from({ length: 300_001 }, (_, i) => (i * 2654435761) >>> 24);
    const encoded = toBase64Padded(large);
    expect(encoded).toBe(Buffer.from(large).toString("base64"));
    expect(Buffer.from(fromBase64(encoded)).equals(Buffer.from(large))).toBe(true);
  });
});

describe("fromBase64", () => {
  it.each([
    ["_w", [0xff]],
    ["_w==", [0xff]],
    ["/w", [0xff]],
    ["/w==", [0xff]],
    [" \n/w==\t ", [0xff]],
    ["", []],
    ["AAE=", [0, 1]],
    ["AB==", [0]],
  ])("reads %j", (text, expected) => {
    expect(fromBase64(text)).toEqual(new Uint8Array(expected));
  });

  it.each(["abcde", "A", "AA==AAAA", "A AA", "AA*A", "AAé="])("refuses %j", (text) => {
    expect(() => fromBase64(text)).toThrow("Invalid base64 string");
  });
});

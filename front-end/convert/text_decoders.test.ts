import { describe, expect, it } from "vitest";
import { decodeUtf16le, decodeUtf8, decodeWindows1252 } from "./text_decoders";

const units = (text: string) => [...text].map((c) => c.codePointAt(0));

describe("UTF-8 without validation", () => {
  const cases: Array<[string, number[], string]> = [
    ["skips a leading byte order mark", [0xef, 0xbb, 0xbf, 0x41], "A"],
    ["reads two-, three- and four-byte forms", [0xc3, 0xb3, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80], "ó€😀"],
    ["does not refuse an overlong form", [0xc0, 0x81], "\u0001"],
    ["does not check continuation bytes", [0xc3, 0x41], "\u00c1"],
    ["replaces a stray continuation byte and consumes only it", [0x80, 0x41], "\ufffdA"],
    ["replaces a lead byte without enough bytes left", [0x41, 0xe2, 0x82], "A\ufffd\ufffd"],
    ["replaces bytes that lead nothing", [0xf8, 0xff, 0x42], "\ufffd\ufffdB"],
  ];
  it.each(cases)("%s", (_, bytes, text) => {
    expect(decodeUtf8(Uint8Array.from(bytes))).toBe(text);
  });

  it("never throws on four-byte forms past U+10FFFF", () => {
    expect(decodeUtf8(Uint8Array.from([0xf7, 0xbf, 0xbf, 0xbf])).length).toBe(2);
  });

  it("decodes long texts in one piece", () => {
    const text = "Łódź €100 ".repeat(20_000);
    expect(decodeUtf8(new TextEncoder().encode(text))).toBe(text);
  });
});

describe("UTF-16LE and Windows-1252", () => {
  it("UTF-16LE skips FF FE, keeps lone surrogates and drops an odd last byte", () => {
    expect(units(decodeUtf16le(Uint8Array.from([0xff, 0xfe, 0x41, 0x00, 0x00, 0xd8, 0x42])))).toEqual([0x41, 0xd800]);
  });

  it("Windows-1252 maps the high range and replaces its five unassigned bytes", () => {
    expect(decodeWindows1252(Uint8Array.from([0x80, 0x81, 0x8d, 0x8f, 0x90, 0x9d, 0x93, 0x94, 0x95, 0x96, 0x9f, 0xa0, 0xe9, 0x41]))).toBe(
      "€\ufffd\ufffd\ufffd\ufffd\ufffd“”•–Ÿ\u00a0éA",
    );
  });
});

import { constants, deflateRawSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { inflateRaw, MAX_INFLATED_BYTES } from "./inflate_decoder";
import { DeflateBits } from "./testing/deflate_bits";
import { expectSameBytes } from "./testing/same_bytes";
import { deflateRaw } from "./testing/zip_writer";

function pseudoRandom(length: number, seed = 7): Uint8Array {
  const out = new Uint8Array(length);
  let state = seed;
  for (let i = 0; i < length; i++) {
    state = (state * 1103515245 + 12345) >>> 0;
    out[i] = state >>> 24;
  }
  return out;
}

const prose = new TextEncoder().encode("Surat perjanjian sewa gedung kantor, pasal demi pasal. ".repeat(4000) + "Ł ó ź € — the end.");
const mixed = new Uint8Array([...pseudoRandom(70_000), ...prose, ...new Uint8Array(5000), ...pseudoRandom(3000, 99)]);

describe("inflating streams that real compressors write", () => {
  const cases: Array<[string, Uint8Array, Parameters<typeof deflateRawSync>[1]]> = [
    ["an empty input, stored", new Uint8Array(0), { level: 0 }],
    ["random bytes in stored blocks", pseudoRandom(150_000), { level: 0 }],
    ["prose at the fastest level", prose, { level: 1 }],
    ["prose at the default level", prose, { level: 6 }],
    ["mixed data at the best level", mixed, { level: 9 }],
    ["mixed data with the fixed code only", mixed, { strategy: constants.Z_FIXED }],
    ["mixed data with Huffman coding only", mixed, { strategy: constants.Z_HUFFMAN_ONLY }],
    ["mixed data with run-length matches", mixed, { strategy: constants.Z_RLE }],
  ];
  it.each(cases)("%s", (_, data, options) => {
    expectSameBytes(inflateRaw(deflateRawSync(data, options)), data);
  });

  it("reads what the page's CompressionStream writes", async () => {
    expectSameBytes(inflateRaw(await deflateRaw(mixed)), mixed);
  });

  it("repeats the output when a copy's distance is shorter than its length", () => {
    // Fixed block: literal "ab", then length 10 at distance 2.
    const stream = new DeflateBits()
      .bits(1, 1)
      .bits(1, 2)
      .fixedSymbol(0x61)
      .fixedSymbol(0x62)
      .fixedSymbol(264)
      .code(1, 5)
      .fixedSymbol(256)
      .result();
    expect(new TextDecoder().decode(inflateRaw(stream))).toBe("abababababab");
  });

  it("stops after the final block and ignores what follows", () => {
    const stream = new Uint8Array([...deflateRawSync(prose), 0xff, 0xff, 0xff]);
    expectSameBytes(inflateRaw(stream), prose);
  });

  it("inflates an entry of exactly the size limit and refuses one byte more", () => {
    expect(inflateRaw(deflateRawSync(new Uint8Array(MAX_INFLATED_BYTES))).length).toBe(MAX_INFLATED_BYTES);
    expect(() => inflateRaw(deflateRawSync(new Uint8Array(MAX_INFLATED_BYTES + 1)))).toThrow(
      "Decompressed ZIP entry exceeds maximum allowed size",
    );
  });
});

/** A dynamic block header whose code-length code is given per code-length symbol. */
function dynamicHeader(bits: DeflateBits, codeLengthLengths: Record<number, number>, final = 1): DeflateBits {
  const order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  const used = Math.max(4, ...Object.keys(codeLengthLengths).map((symbol) => order.indexOf(Number(symbol)) + 1));
  bits
    .bits(final, 1)
    .bits(2, 2)
    .bits(0, 5)
    .bits(0, 5)
    .bits(used - 4, 4);
  for (let i = 0; i < used; i++) bits.bits(codeLengthLengths[order[i]] ?? 0, 3);
  return bits;
}

// Code-length code with four symbols of two bits: 0 -> 00, 16 -> 01, 17 -> 10, 18 -> 11.
const fourSymbols = { 0: 2, 16: 2, 17: 2, 18: 2 };

describe("refusing damaged streams", () => {
  const cases: Array<[string, Uint8Array, string]> = [
    ["an empty input", new Uint8Array(0), "Unexpected end of Deflate stream"],
    ["a stream cut short", deflateRawSync(prose).subarray(0, 500), "Unexpected end of Deflate stream"],
    [
      "a stream that ends without a final block",
      new DeflateBits().bits(0, 1).bits(0, 2).rawBytes([0, 0, 0xff, 0xff]).result(),
      "Unexpected end of Deflate stream",
    ],
    [
      "a stored block with a short header",
      new DeflateBits().bits(1, 1).bits(0, 2).rawBytes([5, 0, 0xfa]).result(),
      "Truncated stored block header in Deflate stream",
    ],
    [
      "a stored block whose length complement is wrong",
      new DeflateBits().bits(1, 1).bits(0, 2).rawBytes([5, 0, 0xfa, 0xfe, 1, 2, 3, 4, 5]).result(),
      "Corrupt stored block length complement in Deflate stream",
    ],
    [
      "a stored block shorter than its length",
      new DeflateBits().bits(1, 1).bits(0, 2).rawBytes([5, 0, 0xfa, 0xff, 1, 2]).result(),
      "Truncated stored block payload in Deflate stream",
    ],
    ["block type 3", new DeflateBits().bits(1, 1).bits(3, 2).result(), "Invalid Deflate block type 3"],
    [
      "literal/length symbol 286",
      new DeflateBits().bits(1, 1).bits(1, 2).fixedSymbol(286).result(),
      "Invalid Deflate literal/length symbol",
    ],
    [
      "distance symbol 30",
      new DeflateBits().bits(1, 1).bits(1, 2).fixedSymbol(0x61).fixedSymbol(257).code(30, 5).result(),
      "Invalid Deflate distance symbol",
    ],
    [
      "a distance before the first output byte",
      new DeflateBits().bits(1, 1).bits(1, 2).fixedSymbol(0x61).fixedSymbol(257).code(1, 5).result(),
      "Deflate distance points before start of output",
    ],
    [
      "repeat code 16 before any length",
      dynamicHeader(new DeflateBits(), fourSymbols).code(1, 2).bits(0, 2).result(),
      "Invalid repeat code 16 at start of dynamic Huffman table",
    ],
    [
      "a repeat 16 past the code count",
      // 1 + 138 + 117 lengths, then six repeats would pass 258.
      dynamicHeader(new DeflateBits(), fourSymbols)
        .code(0, 2)
        .code(3, 2)
        .bits(127, 7)
        .code(3, 2)
        .bits(106, 7)
        .code(1, 2)
        .bits(3, 2)
        .result(),
      "Dynamic Huffman repeat overflows code count",
    ],
    [
      "a zero-repeat 17 past the code count",
      dynamicHeader(new DeflateBits(), fourSymbols).code(3, 2).bits(127, 7).code(3, 2).bits(106, 7).code(2, 2).bits(7, 3).result(),
      "Dynamic Huffman zero-repeat 17 overflows code count",
    ],
    [
      "a zero-repeat 18 past the code count",
      dynamicHeader(new DeflateBits(), fourSymbols).code(3, 2).bits(127, 7).code(3, 2).bits(127, 7).result(),
      "Dynamic Huffman zero-repeat 18 overflows code count",
    ],
    [
      "a literal code without any symbol",
      // 0 -> "0", 18 -> "1": 138 + 120 zero lengths, then a literal is needed.
      dynamicHeader(new DeflateBits(), { 0: 1, 18: 1 }).code(1, 1).bits(127, 7).code(1, 1).bits(109, 7).bits(0, 8).result(),
      "Invalid empty Huffman tree in Deflate stream",
    ],
    [
      "a code that matches no symbol",
      dynamicHeader(new DeflateBits(), { 18: 1 }).code(1, 1).bits(0, 8).result(),
      "Invalid Huffman symbol in Deflate stream",
    ],
  ];
  it.each(cases)("%s", (_, stream, message) => {
    expect(() => inflateRaw(stream)).toThrow(new Error(message));
  });
});

// Raw Deflate: stored, fixed-Huffman and dynamic-Huffman blocks, no wrapper, no checksum.

export const MAX_INFLATED_BYTES = 67_108_864;

const MIN_START_CAPACITY = 256;
const MAX_START_CAPACITY = 1_048_576;
const MAX_CODE_BITS = 15;

const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DISTANCE_BASE = [
  1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385,
  24577,
];
const DISTANCE_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

/** A canonical Huffman code: how many codes each length has, and the symbols in code order. */
interface HuffmanCode {
  counts: Uint16Array;
  symbols: Uint16Array;
  maxLength: number;
  size: number;
}

function buildCode(lengths: ArrayLike<number>): HuffmanCode {
  const counts = new Uint16Array(MAX_CODE_BITS + 1);
  let maxLength = 0;
  let size = 0;
  for (let symbol = 0; symbol < lengths.length; symbol++) {
    const length = lengths[symbol];
    if (length > MAX_CODE_BITS) throw new Error("Deflate Huffman code length exceeds 15 bits");
    if (length === 0) continue;
    counts[length]++;
    size++;
    if (length > maxLength) maxLength = length;
  }
  const offsets = new Uint16Array(MAX_CODE_BITS + 2);
  for (let length = 1; length <= MAX_CODE_BITS; length++) offsets[length + 1] = offsets[length] + counts[length];
  const symbols = new Uint16Array(size);
  for (let symbol = 0; symbol < lengths.length; symbol++) {
    const length = lengths[symbol];
    if (length !== 0) symbols[offsets[length]++] = symbol;
  }
  return { counts, symbols, maxLength, size };
}

const FIXED_LITERAL_CODE = buildCode(Array.from({ length: 288 }, (_, s) => (s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8)));
const FIXED_DISTANCE_CODE = buildCode(new Array<number>(32).fill(5));

class BitReader {
  private position = 0;
  private bitBuffer = 0;
  private bitCount = 0;

  constructor(private readonly input: Uint8Array) {}

  bits(count: number): number {
    let value = this.bitBuffer;
    while (this.bitCount < count) {
      if (this.position >= this.input.length) throw new Error("Unexpected end of Deflate stream");
      value |= this.input[this.position++] << this.bitCount;
      this.bitCount += 8;
    }
    this.bitBuffer = value >>> count;
    this.bitCount -= count;
    return value & ((1 << count) - 1);
  }

  /** Drops the rest of the current byte and hands out the reader's byte position. */
  alignToByte(): number {
    this.bitBuffer = 0;
    this.bitCount = 0;
    return this.position;
  }

  skipBytes(count: number): void {
    this.position += count;
  }

  get remaining(): number {
    return this.input.length - this.position;
  }
}

class OutputBuffer {
  bytes: Uint8Array;
  length = 0;

  constructor(
    compressedSize: number,
    private readonly allowance?: InflateAllowance,
  ) {
    const start = Math.min(MAX_START_CAPACITY, Math.max(MIN_START_CAPACITY, compressedSize * 4));
    this.bytes = new Uint8Array(Math.min(start, MAX_INFLATED_BYTES));
  }

  reserve(extra: number): void {
    const needed = this.length + extra;
    if (needed > MAX_INFLATED_BYTES) throw new Error("Decompressed ZIP entry exceeds maximum allowed size");
    if (this.allowance && needed > this.allowance.bytes) throw this.allowance.exceeded();
    if (needed <= this.bytes.length) return;
    let capacity = this.bytes.length;
    while (capacity < needed) capacity *= 2;
    const grown = new Uint8Array(Math.min(capacity, MAX_INFLATED_BYTES));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }

  result(): Uint8Array {
    return this.bytes.slice(0, this.length);
  }
}

function decodeSymbol(reader: BitReader, code: HuffmanCode): number {
  if (code.size === 0) throw new Error("Invalid empty Huffman tree in Deflate stream");
  // Bit by bit: the first code of each length is where the previous length's codes end.
  let value = 0;
  let first = 0;
  let index = 0;
  for (let length = 1; length <= code.maxLength; length++) {
    value |= reader.bits(1);
    const count = code.counts[length];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  throw new Error("Invalid Huffman symbol in Deflate stream");
}

function copyStored(reader: BitReader, input: Uint8Array, out: OutputBuffer): void {
  const start = reader.alignToByte();
  if (input.length - start < 4) throw new Error("Truncated stored block header in Deflate stream");
  const length = input[start] | (input[start + 1] << 8);
  const complement = input[start + 2] | (input[start + 3] << 8);
  if (length !== (~complement & 0xffff)) throw new Error("Corrupt stored block length complement in Deflate stream");
  reader.skipBytes(4);
  if (reader.remaining < length) throw new Error("Truncated stored block payload in Deflate stream");
  out.reserve(length);
  out.bytes.set(input.subarray(start + 4, start + 4 + length), out.length);
  out.length += length;
  reader.skipBytes(length);
}

function readDynamicCodes(reader: BitReader): [HuffmanCode, HuffmanCode] {
  const literalCount = reader.bits(5) + 257;
  const distanceCount = reader.bits(5) + 1;
  const codeLengthCount = reader.bits(4) + 4;
  const codeLengthLengths = new Uint8Array(19);
  for (let i = 0; i < codeLengthCount; i++) codeLengthLengths[CODE_LENGTH_ORDER[i]] = reader.bits(3);
  const codeLengthCode = buildCode(codeLengthLengths);

  const total = literalCount + distanceCount;
  const lengths = new Uint8Array(total);
  let filled = 0;
  while (filled < total) {
    const symbol = decodeSymbol(reader, codeLengthCode);
    if (symbol < 16) {
      lengths[filled++] = symbol;
    } else if (symbol === 16) {
      if (filled === 0) throw new Error("Invalid repeat code 16 at start of dynamic Huffman table");
      const repeat = 3 + reader.bits(2);
      if (filled + repeat > total) throw new Error("Dynamic Huffman repeat overflows code count");
      lengths.fill(lengths[filled - 1], filled, filled + repeat);
      filled += repeat;
    } else if (symbol === 17) {
      const repeat = 3 + reader.bits(3);
      if (filled + repeat > total) throw new Error("Dynamic Huffman zero-repeat 17 overflows code count");
      filled += repeat;
    } else if (symbol === 18) {
      const repeat = 11 + reader.bits(7);
      if (filled + repeat > total) throw new Error("Dynamic Huffman zero-repeat 18 overflows code count");
      filled += repeat;
    } else {
      throw new Error("Invalid code length symbol in dynamic Huffman table");
    }
  }
  return [buildCode(lengths.subarray(0, literalCount)), buildCode(lengths.subarray(literalCount))];
}

function inflateCodes(reader: BitReader, out: OutputBuffer, literals: HuffmanCode, distances: HuffmanCode): void {
  for (;;) {
    const symbol = decodeSymbol(reader, literals);
    if (symbol < 256) {
      out.reserve(1);
      out.bytes[out.length++] = symbol;
      continue;
    }
    if (symbol === 256) return;
    if (symbol > 285) throw new Error("Invalid Deflate literal/length symbol");
    const lengthIndex = symbol - 257;
    const length = LENGTH_BASE[lengthIndex] + reader.bits(LENGTH_EXTRA[lengthIndex]);
    const distanceSymbol = decodeSymbol(reader, distances);
    if (distanceSymbol > 29) throw new Error("Invalid Deflate distance symbol");
    const distance = DISTANCE_BASE[distanceSymbol] + reader.bits(DISTANCE_EXTRA[distanceSymbol]);
    if (distance > out.length) throw new Error("Deflate distance points before start of output");
    out.reserve(length);
    const bytes = out.bytes;
    let from = out.length - distance;
    let to = out.length;
    // Byte by byte, so a distance shorter than the length repeats what was just written.
    for (let k = 0; k < length; k++) bytes[to++] = bytes[from++];
    out.length = to;
  }
}

/** A smaller limit than the entry's own, from a budget several entries share. */
export interface InflateAllowance {
  bytes: number;
  exceeded(): Error;
}

export function inflateRaw(input: Uint8Array, allowance?: InflateAllowance): Uint8Array {
  const reader = new BitReader(input);
  const out = new OutputBuffer(input.length, allowance);
  let final = 0;
  while (!final) {
    final = reader.bits(1);
    const type = reader.bits(2);
    if (type === 0) copyStored(reader, input, out);
    else if (type === 1) inflateCodes(reader, out, FIXED_LITERAL_CODE, FIXED_DISTANCE_CODE);
    else if (type === 2) inflateCodes(reader, out, ...readDynamicCodes(reader));
    else throw new Error("Invalid Deflate block type 3");
  }
  return out.result();
}

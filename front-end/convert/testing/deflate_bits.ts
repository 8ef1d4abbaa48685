// Writes Deflate bit streams by hand, for streams no compressor would produce.

export class DeflateBits {
  private readonly bytes: number[] = [];
  private bitCount = 0;

  /** Plain values, least significant bit first (header fields, extra bits). */
  bits(value: number, count: number): this {
    for (let i = 0; i < count; i++) this.bit((value >> i) & 1);
    return this;
  }

  /** A Huffman code, most significant bit first. */
  code(value: number, length: number): this {
    for (let i = length - 1; i >= 0; i--) this.bit((value >> i) & 1);
    return this;
  }

  rawBytes(values: number[]): this {
    this.bitCount = 0;
    this.bytes.push(...values);
    return this;
  }

  /** Fixed-code literal or length symbol. */
  fixedSymbol(symbol: number): this {
    if (symbol < 144) return this.code(0x30 + symbol, 8);
    if (symbol < 256) return this.code(0x190 + symbol - 144, 9);
    if (symbol < 280) return this.code(symbol - 256, 7);
    return this.code(0xc0 + symbol - 280, 8);
  }

  result(): Uint8Array {
    return Uint8Array.from(this.bytes);
  }

  private bit(value: number): void {
    if (this.bitCount === 0) this.bytes.push(0);
    this.bytes[this.bytes.length - 1] |= value << this.bitCount;
    this.bitCount = (this.bitCount + 1) % 8;
  }
}

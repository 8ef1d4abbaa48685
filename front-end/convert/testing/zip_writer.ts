// Builds small ZIP containers for the .docx tests, with ways to damage them.

export interface ZipEntryInput {
  name: string;
  data?: Uint8Array | string;
  /** 0 stores, 8 deflates through CompressionStream; any other number is written as given. */
  method?: number;
  /** Payload written as is (already compressed), instead of compressing `data`. */
  payload?: Uint8Array;
  /** Local header offset written into the central record instead of the real one. */
  localHeaderOffset?: number;
  /** Compressed size written into the central record instead of the real one. */
  compressedSize?: number;
}

export interface ZipOptions {
  /** Leave out the central directory and its end record. */
  withoutCentralDirectory?: boolean;
  /** Overwrite the central directory's offset in the end record. */
  centralDirectoryOffset?: number;
  comment?: string;
}

const encoder = new TextEncoder();

export function bytesOf(data: Uint8Array | string | undefined): Uint8Array {
  if (data === undefined) return new Uint8Array(0);
  return typeof data === "string" ? encoder.encode(data) : data;
}

export async function deflateRaw(data: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([data as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

class ByteWriter {
  private readonly parts: Uint8Array[] = [];
  length = 0;

  bytes(data: Uint8Array): void {
    this.parts.push(data);
    this.length += data.length;
  }

  u16(value: number): void {
    this.bytes(new Uint8Array([value & 0xff, (value >> 8) & 0xff]));
  }

  u32(value: number): void {
    this.bytes(new Uint8Array([value & 0xff, (value >>> 8) & 0xff, (value >>> 16) & 0xff, (value >>> 24) & 0xff]));
  }

  result(): Uint8Array {
    const out = new Uint8Array(this.length);
    let at = 0;
    for (const part of this.parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }
}

export async function buildZip(entries: ZipEntryInput[], options: ZipOptions = {}): Promise<Uint8Array> {
  const out = new ByteWriter();
  const central: Array<{ entry: ZipEntryInput; name: Uint8Array; method: number; size: number; rawSize: number; offset: number }> = [];
  for (const entry of entries) {
    const method = entry.method ?? 8;
    const raw = bytesOf(entry.data);
    const payload = entry.payload ?? (method === 8 ? await deflateRaw(raw) : raw);
    const name = encoder.encode(entry.name);
    const offset = out.length;
    out.u32(0x04034b50);
    out.u16(20);
    out.u16(0);
    out.u16(method);
    out.u32(0);
    out.u32(0);
    out.u32(payload.length);
    out.u32(raw.length);
    out.u16(name.length);
    out.u16(0);
    out.bytes(name);
    out.bytes(payload);
    central.push({ entry, name, method, size: payload.length, rawSize: raw.length, offset });
  }
  if (options.withoutCentralDirectory) return out.result();
  const directoryStart = out.length;
  for (const { entry, name, method, size, rawSize, offset } of central) {
    out.u32(0x02014b50);
    out.u16(20);
    out.u16(20);
    out.u16(0);
    out.u16(method);
    out.u32(0);
    out.u32(0);
    out.u32(entry.compressedSize ?? size);
    out.u32(rawSize);
    out.u16(name.length);
    out.u16(0);
    out.u16(0);
    out.u16(0);
    out.u16(0);
    out.u32(0);
    out.u32(entry.localHeaderOffset ?? offset);
    out.bytes(name);
  }
  const directorySize = out.length - directoryStart;
  const comment = encoder.encode(options.comment ?? "");
  out.u32(0x06054b50);
  out.u16(0);
  out.u16(0);
  out.u16(central.length);
  out.u16(central.length);
  out.u32(directorySize);
  out.u32(options.centralDirectoryOffset ?? directoryStart);
  out.u16(comment.length);
  out.bytes(comment);
  return out.result();
}

// OLE2 compound files. Every chain is cut at its first repeated sector and at the file's end,
// and a stream is read only when asked for, so damaged or hostile files stay bounded by their
// own size.

import { decodeUtf16le } from "./text_decoders";
import { u16, u32 } from "./little_endian";

const HEADER_SIZE = 512;
const SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const HEADER_DIFAT_ENTRIES = 109;
const DIRECTORY_ENTRY_SIZE = 128;
const LAST_REGULAR_SECTOR = 0xfffffffa;
const STREAM = 2;
const ROOT = 5;

function isMarker(sector: number): boolean {
  return sector > LAST_REGULAR_SECTOR;
}

function u32Entries(bytes: Uint8Array): Uint32Array {
  const entries = new Uint32Array(bytes.length >> 2);
  for (let i = 0; i < entries.length; i++) entries[i] = u32(bytes, i * 4);
  return entries;
}

interface DirectoryEntry {
  name: string;
  type: number;
  start: number;
  size: number;
}

/** Stream name → bytes, streams of every storage in one map, each read on first use. */
export class CompoundFile {
  private readonly streams = new Map<string, DirectoryEntry>();
  private readonly cache = new Map<DirectoryEntry, Uint8Array>();
  private readonly fat: Uint32Array;
  private readonly miniStream: Uint8Array;
  private readonly miniFat: Uint32Array;
  private readonly sectorSize: number;
  private readonly miniSectorSize: number;
  private readonly miniCutoff: number;

  constructor(private readonly data: Uint8Array) {
    if (data.length < HEADER_SIZE) throw new Error("Truncated OLE2 Compound File Binary header");
    if (SIGNATURE.some((byte, i) => data[i] !== byte)) throw new Error("Invalid OLE2 Compound File Binary magic signature");
    const sectorShift = u16(data, 30);
    const miniShift = u16(data, 32);
    if (sectorShift < 7 || sectorShift > 16 || miniShift < 4 || miniShift > sectorShift) {
      throw new Error("Invalid sector shift values in OLE2 header");
    }
    this.sectorSize = 2 ** sectorShift;
    this.miniSectorSize = 2 ** miniShift;
    this.miniCutoff = u32(data, 56);
    const sectorCount = Math.ceil(data.length / this.sectorSize);
    const fatCount = Math.min(u32(data, 44), sectorCount);
    const miniFatCount = Math.min(u32(data, 64), sectorCount);
    const difatCount = Math.min(u32(data, 72), sectorCount);

    this.fat = this.readFat(this.fatSectors(fatCount, difatCount));

    const directory = this.readChain(u32(data, 48));
    let root: DirectoryEntry | undefined;
    for (let at = 0; at + DIRECTORY_ENTRY_SIZE <= directory.length; at += DIRECTORY_ENTRY_SIZE) {
      const type = directory[at + 66];
      if (type === 0) continue;
      const nameLength = Math.min(u16(directory, at + 64), 64);
      const entry: DirectoryEntry = {
        name: decodeUtf16le(directory.subarray(at, at + nameLength)).replace(/\0+$/, ""),
        type,
        start: u32(directory, at + 116),
        size: u32(directory, at + 120),
      };
      if (type === ROOT && !root) root = entry;
      if (type === STREAM) this.streams.set(entry.name, entry);
    }

    this.miniStream = root && !isMarker(root.start) ? this.readChain(root.start, root.size > 0 ? root.size : undefined) : new Uint8Array(0);
    const miniFatStart = u32(data, 60);
    this.miniFat =
      !isMarker(miniFatStart) && miniFatCount > 0
        ? u32Entries(this.readChain(miniFatStart, miniFatCount * this.sectorSize))
        : new Uint32Array(0);
  }

  get streamNames(): string[] {
    return [...this.streams.keys()];
  }

  /** The exact name first, then the first stream whose name matches ignoring letter case. */
  stream(name: string): Uint8Array | undefined {
    let entry = this.streams.get(name);
    if (!entry) {
      const wanted = name.toLowerCase();
      for (const [candidate, found] of this.streams) {
        if (candidate.toLowerCase() === wanted) {
          entry = found;
          break;
        }
      }
    }
    if (!entry) return undefined;
    let bytes = this.cache.get(entry);
    if (!bytes) {
      bytes = this.readStream(entry);
      this.cache.set(entry, bytes);
    }
    return bytes;
  }

  private sectorInside(sector: number): boolean {
    return (sector + 1) * this.sectorSize + this.sectorSize <= this.data.length;
  }

  private fatSectors(fatCount: number, difatCount: number): number[] {
    const sectors: number[] = [];
    for (let i = 0; i < HEADER_DIFAT_ENTRIES && sectors.length < fatCount; i++) {
      const sector = u32(this.data, 76 + i * 4);
      if (!isMarker(sector)) sectors.push(sector);
    }
    const visited = new Set<number>();
    let difat = u32(this.data, 68);
    const perSector = this.sectorSize / 4;
    while (sectors.length < fatCount && !isMarker(difat) && !visited.has(difat) && visited.size < difatCount && this.sectorInside(difat)) {
      visited.add(difat);
      const base = (difat + 1) * this.sectorSize;
      for (let i = 0; i < perSector - 1 && sectors.length < fatCount; i++) {
        const sector = u32(this.data, base + i * 4);
        if (!isMarker(sector)) sectors.push(sector);
      }
      difat = u32(this.data, base + (perSector - 1) * 4);
    }
    return sectors;
  }

  private readFat(sectors: number[]): Uint32Array {
    const perSector = this.sectorSize / 4;
    let readable = 0;
    while (readable < sectors.length && this.sectorInside(sectors[readable])) readable++;
    const fat = new Uint32Array(readable * perSector);
    for (let k = 0; k < readable; k++) {
      const base = (sectors[k] + 1) * this.sectorSize;
      for (let i = 0; i < perSector; i++) fat[k * perSector + i] = u32(this.data, base + i * 4);
    }
    return fat;
  }

  /** A FAT chain's bytes, cut at the first repeat, at the file's end and at the size when given. */
  private readChain(start: number, size?: number): Uint8Array {
    if (isMarker(start) || size === 0) return new Uint8Array(0);
    const wanted = size === undefined ? Infinity : Math.ceil(size / this.sectorSize);
    const taken: number[] = [];
    const seen = new Set<number>();
    let sector = start;
    while (!isMarker(sector) && !seen.has(sector) && (sector + 1) * this.sectorSize < this.data.length && taken.length < wanted) {
      seen.add(sector);
      taken.push(sector);
      sector = sector < this.fat.length ? this.fat[sector] : LAST_REGULAR_SECTOR + 2;
    }
    return this.copySectors(this.data, taken, this.sectorSize, (sector) => (sector + 1) * this.sectorSize, size);
  }

  private readMiniChain(start: number, size: number): Uint8Array {
    const wanted = Math.ceil(size / this.miniSectorSize);
    const taken: number[] = [];
    const seen = new Set<number>();
    let sector = start;
    while (!isMarker(sector) && !seen.has(sector) && sector * this.miniSectorSize < this.miniStream.length && taken.length < wanted) {
      seen.add(sector);
      taken.push(sector);
      sector = sector < this.miniFat.length ? this.miniFat[sector] : LAST_REGULAR_SECTOR + 2;
    }
    return this.copySectors(this.miniStream, taken, this.miniSectorSize, (sector) => sector * this.miniSectorSize, size);
  }

  private copySectors(
    source: Uint8Array,
    sectors: number[],
    sectorSize: number,
    offsetOf: (sector: number) => number,
    size?: number,
  ): Uint8Array {
    let total = 0;
    const pieces: Uint8Array[] = [];
    for (const sector of sectors) {
      const from = offsetOf(sector);
      let piece = source.subarray(from, Math.min(from + sectorSize, source.length));
      if (size !== undefined && total + piece.length > size) piece = piece.subarray(0, size - total);
      pieces.push(piece);
      total += piece.length;
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const piece of pieces) {
      out.set(piece, at);
      at += piece.length;
    }
    return out;
  }

  private readStream(entry: DirectoryEntry): Uint8Array {
    if (entry.size === 0) return new Uint8Array(0);
    if (entry.size < this.miniCutoff && this.miniStream.length > 0 && this.miniFat.length > 0) {
      if (isMarker(entry.start)) return new Uint8Array(0);
      return this.readMiniChain(entry.start, entry.size);
    }
    return this.readChain(entry.start, entry.size);
  }
}

export function readCompoundFile(data: Uint8Array): CompoundFile {
  return new CompoundFile(data);
}

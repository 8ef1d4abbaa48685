// Hand-built OLE2 compound files (512-byte sectors, 64-byte mini sectors) for the .doc tests.

export const END_OF_CHAIN = 0xfffffffe;
export const FREE_SECTOR = 0xffffffff;
const FAT_SECTOR = 0xfffffffd;
const SECTOR = 512;
const MINI_SECTOR = 64;

export interface StreamInput {
  name: string;
  data: Uint8Array;
  /** Directory size field written instead of the data's length. */
  declaredSize?: number;
  /** Point the entry at another stream's sectors instead of writing data of its own. */
  sharesSectorsOf?: string;
}

export interface CompoundOptions {
  /** Streams below this size go into the mini stream; 0 keeps every stream in regular sectors. */
  miniCutoff?: number;
  /** Extra unused directory entries before the streams, to spread the directory over sectors. */
  paddingEntries?: number;
}

export interface CompoundLayout {
  bytes: Uint8Array;
  directorySectors: number[];
  fatSectors: number[];
  streamSectors: Map<string, number[]>;
}

function writeU16(bytes: Uint8Array, at: number, value: number): void {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >> 8) & 0xff;
}

export function writeU32(bytes: Uint8Array, at: number, value: number): void {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >>> 8) & 0xff;
  bytes[at + 2] = (value >>> 16) & 0xff;
  bytes[at + 3] = (value >>> 24) & 0xff;
}

export function readU32(bytes: Uint8Array, at: number): number {
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

export function sectorOffset(sector: number): number {
  return (sector + 1) * SECTOR;
}

/** Rewrites one FAT entry of a built file (all FAT sectors are listed in the header). */
export function setFatEntry(layout: CompoundLayout, sector: number, next: number): void {
  const perSector = SECTOR / 4;
  const fatSector = layout.fatSectors[Math.floor(sector / perSector)];
  writeU32(layout.bytes, sectorOffset(fatSector) + (sector % perSector) * 4, next);
}

function directoryEntry(name: string, type: number, start: number, size: number, child = FREE_SECTOR): Uint8Array {
  const entry = new Uint8Array(128);
  for (let i = 0; i < name.length; i++) writeU16(entry, i * 2, name.charCodeAt(i));
  writeU16(entry, 64, (name.length + 1) * 2);
  entry[66] = type;
  entry[67] = 1;
  writeU32(entry, 68, FREE_SECTOR);
  writeU32(entry, 72, FREE_SECTOR);
  writeU32(entry, 76, child);
  writeU32(entry, 116, start);
  writeU32(entry, 120, size);
  return entry;
}

export function buildCompoundFile(streams: StreamInput[], options: CompoundOptions = {}): CompoundLayout {
  const miniCutoff = options.miniCutoff ?? 4096;
  const sectors: Uint8Array[] = [];
  const fat: number[] = [];
  const allocate = (data: Uint8Array): number[] => {
    const taken: number[] = [];
    for (let at = 0; at < data.length; at += SECTOR) {
      const sector = new Uint8Array(SECTOR);
      sector.set(data.subarray(at, at + SECTOR));
      taken.push(sectors.length);
      sectors.push(sector);
      fat.push(END_OF_CHAIN);
    }
    for (let i = 0; i + 1 < taken.length; i++) fat[taken[i]] = taken[i + 1];
    return taken;
  };

  const streamSectors = new Map<string, number[]>();
  const miniParts: Uint8Array[] = [];
  const miniFat: number[] = [];
  const starts = new Map<StreamInput, number>();
  for (const stream of streams) {
    if (stream.sharesSectorsOf !== undefined) continue;
    if (stream.data.length > 0 && stream.data.length < miniCutoff) {
      const first = miniFat.length;
      const count = Math.ceil(stream.data.length / MINI_SECTOR);
      for (let i = 0; i < count; i++) {
        const part = new Uint8Array(MINI_SECTOR);
        part.set(stream.data.subarray(i * MINI_SECTOR, (i + 1) * MINI_SECTOR));
        miniParts.push(part);
        miniFat.push(i + 1 < count ? first + i + 1 : END_OF_CHAIN);
      }
      starts.set(stream, first);
    } else if (stream.data.length === 0) {
      starts.set(stream, END_OF_CHAIN);
    } else {
      const taken = allocate(stream.data);
      streamSectors.set(stream.name, taken);
      starts.set(stream, taken[0]);
    }
  }

  for (const stream of streams) {
    if (stream.sharesSectorsOf !== undefined) starts.set(stream, (streamSectors.get(stream.sharesSectorsOf) ?? [END_OF_CHAIN])[0]);
  }

  const miniStream = new Uint8Array(miniParts.length * MINI_SECTOR);
  miniParts.forEach((part, i) => miniStream.set(part, i * MINI_SECTOR));
  const miniStreamSectors = allocate(miniStream);
  const miniFatBytes = new Uint8Array(miniFat.length * 4);
  miniFat.forEach((next, i) => writeU32(miniFatBytes, i * 4, next));
  const miniFatSectors = allocate(miniFatBytes);

  const entries: Uint8Array[] = [
    directoryEntry("Root Entry", 5, miniStreamSectors[0] ?? END_OF_CHAIN, miniStream.length, 1),
    ...Array.from({ length: options.paddingEntries ?? 0 }, () => new Uint8Array(128)),
    ...streams.map((stream) => directoryEntry(stream.name, 2, starts.get(stream) as number, stream.declaredSize ?? stream.data.length)),
  ];
  const directory = new Uint8Array(Math.ceil(entries.length / 4) * SECTOR);
  entries.forEach((entry, i) => directory.set(entry, i * 128));
  const directorySectors = allocate(directory);

  // The FAT must also describe its own sectors.
  let fatSectorCount = 1;
  while (Math.ceil((sectors.length + fatSectorCount) / (SECTOR / 4)) > fatSectorCount) fatSectorCount++;
  const fatSectors: number[] = [];
  for (let i = 0; i < fatSectorCount; i++) {
    fatSectors.push(sectors.length);
    sectors.push(new Uint8Array(SECTOR));
    fat.push(FAT_SECTOR);
  }
  if (fatSectorCount > 109) throw new Error("fixture too large for a header-only DIFAT");

  const bytes = new Uint8Array(SECTOR * (sectors.length + 1));
  const header = bytes.subarray(0, SECTOR);
  header.set([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  writeU16(header, 24, 0x3e);
  writeU16(header, 26, 3);
  writeU16(header, 28, 0xfffe);
  writeU16(header, 30, 9);
  writeU16(header, 32, 6);
  writeU32(header, 44, fatSectorCount);
  writeU32(header, 48, directorySectors[0]);
  writeU32(header, 56, miniCutoff);
  writeU32(header, 60, miniFatSectors[0] ?? END_OF_CHAIN);
  writeU32(header, 64, miniFatSectors.length);
  writeU32(header, 68, END_OF_CHAIN);
  writeU32(header, 72, 0);
  for (let i = 0; i < 109; i++) writeU32(header, 76 + i * 4, i < fatSectors.length ? fatSectors[i] : FREE_SECTOR);
  sectors.forEach((sector, i) => bytes.set(sector, sectorOffset(i)));
  const layout: CompoundLayout = { bytes, directorySectors, fatSectors, streamSectors };
  const perSector = SECTOR / 4;
  for (let i = 0; i < fatSectors.length * perSector; i++) setFatEntry(layout, i, i < fat.length ? fat[i] : FREE_SECTOR);
  return layout;
}

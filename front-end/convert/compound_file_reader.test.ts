import { describe, expect, it } from "vitest";
import { readCompoundFile } from "./compound_file_reader";
import { buildCompoundFile, END_OF_CHAIN, FREE_SECTOR, readU32, sectorOffset, setFatEntry, writeU32 } from "./testing/compound_file_writer";
import { expectSameBytes } from "./testing/same_bytes";

function filled(length: number, seed: number): Uint8Array {
  return Uint8Array.from({ length }, (_, i) => (i * 31 + seed) & 0xff);
}

describe("the compound file header", () => {
  const valid = () => buildCompoundFile([{ name: "WordDocument", data: filled(600, 1) }]).bytes;
  const patched = (at: number, value: number) => {
    const bytes = valid();
    bytes[at] = value & 0xff;
    bytes[at + 1] = value >> 8;
    return bytes;
  };
  const cases: Array<[string, Uint8Array, string]> = [
    ["shorter than 512 bytes", valid().subarray(0, 511), "Truncated OLE2 Compound File Binary header"],
    ["a wrong signature", patched(6, 0x0000), "Invalid OLE2 Compound File Binary magic signature"],
    ["a sector shift of 6", patched(30, 6), "Invalid sector shift values in OLE2 header"],
    ["a sector shift of 17", patched(30, 17), "Invalid sector shift values in OLE2 header"],
    ["a mini sector shift of 3", patched(32, 3), "Invalid sector shift values in OLE2 header"],
    ["a mini sector shift above the sector shift", patched(32, 10), "Invalid sector shift values in OLE2 header"],
  ];
  it.each(cases)("refuses %s", (_, bytes, message) => {
    expect(() => readCompoundFile(bytes)).toThrow(new Error(message));
  });
});

describe("reading streams", () => {
  it("reads streams from regular sectors and from the mini stream, by exact name or ignoring case", () => {
    const big = filled(5000, 3);
    const small = filled(300, 4);
    const file = readCompoundFile(
      buildCompoundFile([
        { name: "WordDocument", data: big },
        { name: "1Table", data: small },
        { name: "Empty", data: new Uint8Array(0) },
      ]).bytes,
    );
    expect(file.streamNames).toEqual(["WordDocument", "1Table", "Empty"]);
    expectSameBytes(file.stream("WordDocument") as Uint8Array, big);
    expectSameBytes(file.stream("1table") as Uint8Array, small);
    expect(file.stream("Empty")?.length).toBe(0);
    expect(file.stream("Missing")).toBeUndefined();
  });

  it("prefers the exact name and lets a later stream of one name replace an earlier one", () => {
    const file = readCompoundFile(
      buildCompoundFile([
        { name: "wordDocument", data: filled(10, 1) },
        { name: "WordDocument", data: filled(20, 2) },
        { name: "WordDocument", data: filled(30, 3) },
      ]).bytes,
    );
    expect(file.stream("WordDocument")?.length).toBe(30);
    expect(file.stream("worddocument")?.length).toBe(10);
  });

  it("reads FAT sectors listed through the DIFAT chain and stops at a DIFAT loop", () => {
    const data = filled(3000, 5);
    const layout = buildCompoundFile([{ name: "WordDocument", data }], { miniCutoff: 0 });
    const bytes = new Uint8Array(layout.bytes.length + 512);
    bytes.set(layout.bytes);
    const difat = bytes.length / 512 - 2;
    for (let i = 0; i < 128; i++) writeU32(bytes, sectorOffset(difat) + i * 4, FREE_SECTOR);
    layout.fatSectors.forEach((sector, i) => writeU32(bytes, sectorOffset(difat) + i * 4, sector));
    writeU32(bytes, sectorOffset(difat) + 127 * 4, difat);
    for (let i = 0; i < 109; i++) writeU32(bytes, 76 + i * 4, FREE_SECTOR);
    writeU32(bytes, 68, difat);
    writeU32(bytes, 72, 5);
    expectSameBytes(readCompoundFile(bytes).stream("WordDocument") as Uint8Array, data);
  });
});

describe("damaged chains", () => {
  it("reads a directory whose chain loops back on itself, with the entries found before the loop", () => {
    const layout = buildCompoundFile(
      [
        { name: "WordDocument", data: filled(700, 1) },
        { name: "Data", data: filled(700, 2) },
      ],
      { paddingEntries: 3 },
    );
    expect(layout.directorySectors.length).toBe(2);
    setFatEntry(layout, layout.directorySectors[1], layout.directorySectors[0]);
    expect(readCompoundFile(layout.bytes).streamNames).toEqual(["WordDocument", "Data"]);

    // A loop after the first sector leaves only that sector's entries (the root and padding).
    setFatEntry(layout, layout.directorySectors[0], layout.directorySectors[0]);
    expect(readCompoundFile(layout.bytes).streamNames).toEqual([]);
  });

  it("cuts a stream at a loop and at a sector past the end of the file", () => {
    const data = filled(2048, 7);
    const layout = buildCompoundFile([{ name: "WordDocument", data }], { miniCutoff: 0 });
    const [first, second, third] = layout.streamSectors.get("WordDocument") as number[];

    setFatEntry(layout, third, first);
    expectSameBytes(readCompoundFile(layout.bytes).stream("WordDocument") as Uint8Array, data.subarray(0, 1536));

    setFatEntry(layout, second, layout.bytes.length / 512 - 1);
    expectSameBytes(readCompoundFile(layout.bytes).stream("WordDocument") as Uint8Array, data.subarray(0, 1024));
  });

  it("never allocates a stream's declared size beyond what its chain holds", () => {
    const data = filled(1500, 9);
    const file = readCompoundFile(buildCompoundFile([{ name: "WordDocument", data, declaredSize: 0xfffffff0 }], { miniCutoff: 0 }).bytes);
    expectSameBytes(file.stream("WordDocument") as Uint8Array, new Uint8Array([...data, ...new Uint8Array(36)]));
  });

  it("cuts a mini stream chain at a loop", () => {
    const data = filled(200, 11);
    const layout = buildCompoundFile([{ name: "WordDocument", data }]);
    const miniFat = readU32(layout.bytes, 60);
    writeU32(layout.bytes, sectorOffset(miniFat) + 4 * 3, 0);
    expectSameBytes(readCompoundFile(layout.bytes).stream("WordDocument") as Uint8Array, data.subarray(0, 200));
    writeU32(layout.bytes, sectorOffset(miniFat) + 4 * 1, 0);
    expectSameBytes(readCompoundFile(layout.bytes).stream("WordDocument") as Uint8Array, data.subarray(0, 128));
    writeU32(layout.bytes, sectorOffset(miniFat), END_OF_CHAIN);
    expectSameBytes(readCompoundFile(layout.bytes).stream("WordDocument") as Uint8Array, data.subarray(0, 64));
  });

  it("reads only the streams asked for, so many entries sharing one large chain stay cheap", () => {
    const data = filled(2 * 1024 * 1024, 13);
    const layout = buildCompoundFile(
      [
        { name: "WordDocument", data },
        ...Array.from({ length: 4000 }, (_, i) => ({ name: `copy${i}`, data, sharesSectorsOf: "WordDocument" })),
      ],
      { miniCutoff: 0 },
    );
    const file = readCompoundFile(layout.bytes);
    expect(file.streamNames.length).toBe(4001);
    expect(file.stream("copy3999")?.length).toBe(data.length);
  });
});

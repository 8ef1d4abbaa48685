import { describe, expect, it } from "vitest";

import {
  compareClocks,
  decodeChange,
  encodeChange,
  fromWireRow,
  fromWireValue,
  laterClock,
  parseChangeset,
  parseValueText,
  toWireRow,
  valueText,
  valuesEqual,
  type FieldClock,
  type SyncChange,
} from "./change_codec";
import { utf8Encode } from "../crypto/sync_codecs";

const DEVICE = "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b";
const ROW_ID = "0190a1b2-c3d4-7e5f-8a6b-000000000001";

function change(overrides: Partial<SyncChange> = {}): SyncChange {
  return { o: DEVICE, s: 3, t: "folder", id: ROW_ID, op: "U", at: 1000, cols: { name: ["Old", "New"] }, sv: 5, ...overrides };
}

describe("field clocks", () => {
  it.each([
    [[1000, "b"], [1000, "a"], 1],
    [[999, "z"], [1000, "a"], -1],
    [[1000, "a"], [1000, "a"], 0],
    [[1000, "B"], [1000, "a"], -1],
    [[2, ""], [10, ""], -1],
  ] as [FieldClock, FieldClock, number][])("compareClocks(%j, %j) has the sign %i", (a, b, sign) => {
    expect(Math.sign(compareClocks(a, b))).toBe(sign);
  });

  it("laterClock keeps its first argument on a tie", () => {
    const first: FieldClock = [5, "x"];
    const second: FieldClock = [5, "x"];
    expect(laterClock(first, second)).toBe(first);
    expect(laterClock([4, "z"], second)).toBe(second);
  });
});

describe("values", () => {
  it.each([
    [null, undefined, true],
    [0, null, false],
    [1, "1", false],
    ["a", "a", true],
    [Uint8Array.of(1, 2), Uint8Array.of(1, 2), true],
    [Uint8Array.of(1, 2), Uint8Array.of(1, 3), false],
    [Uint8Array.of(), null, false],
    [Uint8Array.of(49), "1", false],
  ])("valuesEqual(%j, %j) is %s", (a, b, equal) => {
    expect(valuesEqual(a, b)).toBe(equal);
    expect(valuesEqual(b, a)).toBe(equal);
  });

  it.each([
    [12, "i:12"],
    ["12", "s:12"],
    [null, "n:"],
    [undefined, "n:"],
    [Uint8Array.of(0xff), "b:_w"],
    [-1.5, "i:-1.5"],
    ["", "s:"],
  ])("valueText(%j) is %j", (value, text) => {
    expect(valueText(value)).toBe(text);
  });

  it.each([
    ["s:x", "x"],
    ["i:12", 12],
    ["n:", null],
    ["b:_w", Uint8Array.of(0xff)],
    ["s:", ""],
  ])("parseValueText(%j) is %j", (text, value) => {
    expect(parseValueText(text)).toEqual(value);
  });

  it("orders typed texts so a text beats a null, a null a number and a number bytes", () => {
    const sorted = ["s:a", "n:", "i:9", "b:AA"].sort();
    expect(sorted).toEqual(["b:AA", "i:9", "n:", "s:a"]);
    expect(valueText(10) < valueText(9)).toBe(true);
  });

  it("carries bytes as a $b object and leaves other values as they are", () => {
    const row = { a: Uint8Array.of(1, 2, 3), b: Uint8Array.of(), c: null, d: 7, e: "text" };
    const wire = toWireRow(row);
    expect(wire).toEqual({ a: { $b: "AQID" }, b: { $b: "" }, c: null, d: 7, e: "text" });
    expect(JSON.parse(JSON.stringify(wire))).toEqual(wire);
    expect(fromWireRow(JSON.parse(JSON.stringify(wire)))).toEqual(row);
    expect(toWireRow(undefined)).toBeUndefined();
    expect(fromWireRow(undefined)).toBeUndefined();
    expect(fromWireValue(undefined)).toBeNull();
  });
});

describe("encodeChange and decodeChange", () => {
  it("writes the keys in their fixed order and leaves out what is absent", () => {
    const full = change({ i: 2, op: "I", row: { id: ROW_ID, name: "A" }, cols: { name: [null, "A"] }, fc: [1000, DEVICE] });
    expect(Object.keys(encodeChange(full))).toEqual(["o", "s", "i", "t", "id", "op", "at", "row", "cols", "sv", "fc"]);
    expect(Object.keys(encodeChange(change({ cols: undefined })))).toEqual(["o", "s", "t", "id", "op", "at", "sv"]);
  });

  it("writes no i for the first change of a changeset and gives it its position back", () => {
    const first = encodeChange(change({ i: 0 }));
    expect("i" in first).toBe(false);
    const [decoded] = parseChangeset(JSON.stringify([first]), DEVICE, 3, 5);
    expect(decoded.i).toBe(0);
  });

  it("writes a change for an old table name under the canonical one, and reads a peer's likewise", () => {
    expect(encodeChange(change({ t: "calendar_event" })).t).toBe("event");
    expect(decodeChange({ ...encodeChange(change()), t: "specimen" }).t).toBe("signature_specimen");
    expect(decodeChange({ ...encodeChange(change()), t: "no_such_table" }).t).toBe("no_such_table");
  });

  it("brings a BLOB back byte for byte, an empty one included, through the JSON text", () => {
    const original = change({
      op: "I",
      row: { id: ROW_ID, sealed_payload: Uint8Array.of(0, 255, 128, 7), seal_nonce: Uint8Array.of() },
      cols: { sealed_payload: [Uint8Array.of(1), Uint8Array.of(0, 255)] },
      fc: [1234, DEVICE],
      i: 4,
    });
    const wire = JSON.stringify(encodeChange(original));
    expect(wire).toContain('"seal_nonce":{"$b":""}');
    expect(decodeChange(JSON.parse(wire))).toEqual(original);
  });

  it("reads a missing sv as the current schema version, and keeps a missing origin empty for the changeset to fill", () => {
    const decoded = decodeChange({ t: "tag", id: ROW_ID, op: "D", at: 5 });
    expect(decoded).toEqual({ o: "", s: 0, t: "tag", id: ROW_ID, op: "D", at: 5, sv: 5 });
  });

  it.each([
    ["not an object", ["I"]],
    ["an unknown op", { t: "tag", id: ROW_ID, op: "X", at: 1 }],
    ["a missing time", { t: "tag", id: ROW_ID, op: "I" }],
    ["a text time", { t: "tag", id: ROW_ID, op: "I", at: "1" }],
    ["a missing table", { id: ROW_ID, op: "I", at: 1 }],
    ["a numeric id", { t: "tag", id: 7, op: "I", at: 1 }],
    ["a fractional sequence", { t: "tag", id: ROW_ID, op: "I", at: 1, s: 1.5 }],
    ["a negative position", { t: "tag", id: ROW_ID, op: "I", at: 1, i: -1 }],
    ["a text origin of another type", { o: 5, t: "tag", id: ROW_ID, op: "I", at: 1 }],
    ["a row that is a list", { t: "tag", id: ROW_ID, op: "I", at: 1, row: [1] }],
    ["a boolean column value", { t: "tag", id: ROW_ID, op: "I", at: 1, row: { name: true } }],
    ["a nested object value", { t: "tag", id: ROW_ID, op: "I", at: 1, row: { name: { x: 1 } } }],
    ["a $b that is not a text", { t: "tag", id: ROW_ID, op: "I", at: 1, row: { name: { $b: 5 } } }],
    ["a $b beside other keys", { t: "tag", id: ROW_ID, op: "I", at: 1, row: { name: { $b: "", x: 1 } } }],
    ["a column change that is not a pair", { t: "tag", id: ROW_ID, op: "U", at: 1, cols: { name: ["only"] } }],
    ["cols that are a list", { t: "tag", id: ROW_ID, op: "U", at: 1, cols: [] }],
    ["a clock of another shape", { t: "tag", id: ROW_ID, op: "U", at: 1, fc: [1, 2] }],
  ])("refuses %s as a malformed change", (_case, input) => {
    expect(() => decodeChange(input)).toThrow(expect.objectContaining({ name: "SyncError", code: "invalid_packet" }));
  });

  it("refuses a bad $b text as invalid base64url", () => {
    const input = { t: "tag", id: ROW_ID, op: "I", at: 1, row: { name: { $b: "abcde" } } };
    expect(() => decodeChange(input)).toThrow(expect.objectContaining({ code: "invalid_packet", message: "Invalid base64url string" }));
  });

  it("keeps a column named like an Object member as a plain column", () => {
    const decoded = decodeChange(JSON.parse('{"t":"tag","id":"x","op":"I","at":1,"row":{"__proto__":"p","name":"n"}}'));
    expect(Object.getPrototypeOf(decoded.row)).toBe(Object.prototype);
    expect(Object.keys(decoded.row!)).toEqual(["__proto__", "name"]);
  });
});

describe("parseChangeset", () => {
  it("fills origin, sequence, position and schema version from the log row where the entries lack them", () => {
    const text = JSON.stringify([
      { t: "tag", id: "a", op: "I", at: 1, row: { name: "x" }, sv: 0 },
      { o: "other", s: 9, i: 7, t: "tag", id: "b", op: "U", at: 2, cols: {}, sv: 4 },
      { s: 0, t: "tag", id: "c", op: "D", at: 3 },
    ]);
    const changes = parseChangeset(utf8Encode(text), DEVICE, 12, 3);
    expect(changes.map(({ o, s, i, sv }) => ({ o, s, i, sv }))).toEqual([
      { o: DEVICE, s: 12, i: 0, sv: 3 },
      { o: "other", s: 9, i: 7, sv: 4 },
      { o: DEVICE, s: 12, i: 2, sv: 5 },
    ]);
  });

  it("accepts an object holding the changes, and a single change", () => {
    const one = encodeChange(change());
    expect(parseChangeset(JSON.stringify({ changes: [one, one] }), DEVICE, 3, 5)).toHaveLength(2);
    expect(parseChangeset(JSON.stringify({ changes: null }), DEVICE, 3, 5)).toEqual([]);
    const single = parseChangeset(JSON.stringify(one), DEVICE, 3, 5);
    expect(single).toHaveLength(1);
    expect(single[0]).toMatchObject({ t: "folder", op: "U", i: 0 });
  });

  it("reads back what capture stores: each change encoded in a JSON array", () => {
    const changes = [change({ i: 0 }), change({ i: 1, op: "D", row: { id: ROW_ID, name: "Old" }, cols: undefined })];
    const stored = utf8Encode(JSON.stringify(changes.map(encodeChange)));
    expect(parseChangeset(stored, "ignored", 99, 1)).toEqual(changes);
  });

  it("fails with the parser's error on text that is not JSON", () => {
    expect(() => parseChangeset("[{", DEVICE, 1, 5)).toThrow(SyntaxError);
  });
});

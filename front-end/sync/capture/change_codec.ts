// Field clocks, the rules for comparing and printing column values, and the JSON form of a change:
// the wire form inside LAN envelopes and sync files and the stored form in `change_log`.
// Decoding reads what a peer wrote, so every field's type is checked and anything else refused.

import { currentSchemaVersion } from "../../store/schema_migrator";
import { constantTimeEqual, fromBase64Url, toBase64Url, utf8Decode } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";
import { canonicalTable } from "./synced_tables";

/** [time in milliseconds, device id]: who wrote a column's value last, and when. */
export type FieldClock = readonly [number, string];

/** A column value as the database bridge gives it. */
export type SyncValue = null | number | string | Uint8Array;

export type SyncRow = Record<string, SyncValue>;

export type ChangeOp = "I" | "U" | "D";

export interface SyncChange {
  /** Origin device: where the change was made. */
  o: string;
  /** The origin device's counter for the changeset carrying the change. */
  s: number;
  /** Position inside the changeset. */
  i?: number;
  /** Canonical table name. */
  t: string;
  id: string;
  op: ChangeOp;
  at: number;
  /** "I": the whole row; "D": the row as the origin last knew it. */
  row?: SyncRow;
  /** "U": column → [old, new]; empty for a stamp-only change. */
  cols?: Record<string, readonly [SyncValue, SyncValue]>;
  /** The origin's schema version when it recorded the change. */
  sv: number;
  fc?: FieldClock;
}

/** Bytes on the wire: the unpadded base64url text under the only key `$b`. */
export type WireValue = null | number | string | { $b: string };

export type WireRow = Record<string, WireValue>;

/** A change as JSON: the same keys, with rows, column changes and the clock in wire form. */
export type EncodedChange = Omit<SyncChange, "row" | "cols" | "fc"> & {
  row?: WireRow;
  cols?: Record<string, [WireValue, WireValue]>;
  fc?: [number, string];
};

/** Times first, then device ids by code-unit order. */
export function compareClocks(a: FieldClock, b: FieldClock): number {
  if (a[0] !== b[0]) return a[0] < b[0] ? -1 : 1;
  if (a[1] === b[1]) return 0;
  return a[1] < b[1] ? -1 : 1;
}

/** Keeps the first clock on a tie. */
export function laterClock(a: FieldClock, b: FieldClock): FieldClock {
  return compareClocks(a, b) >= 0 ? a : b;
}

/** Bytes equal only bytes; otherwise a missing value is null and type and value must match. */
export function valuesEqual(a: SyncValue | undefined, b: SyncValue | undefined): boolean {
  if (a instanceof Uint8Array || b instanceof Uint8Array) {
    return a instanceof Uint8Array && b instanceof Uint8Array && constantTimeEqual(a, b);
  }
  return (a ?? null) === (b ?? null);
}

/**
 * The typed text used for tie-breaks and conflict records. Compared as plain texts, so a text beats
 * a null, a null a number, a number bytes, and numbers compare as digit strings.
 */
export function valueText(value: SyncValue | undefined): string {
  if (value instanceof Uint8Array) return `b:${toBase64Url(value)}`;
  if (value === null || value === undefined) return "n:";
  if (typeof value === "number") return `i:${String(value)}`;
  return `s:${value}`;
}

export function parseValueText(text: string): SyncValue {
  if (text.startsWith("n:")) return null;
  if (text.startsWith("i:")) return Number(text.slice(2));
  if (text.startsWith("b:")) return fromBase64Url(text.slice(2));
  return text.slice(2);
}

const MALFORMED = "Malformed sync change";

function malformed(detail: string): SyncError {
  return new SyncError("invalid_packet", `${MALFORMED}: ${detail}`);
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Uint8Array);
}

export function toWireValue(value: SyncValue | undefined): WireValue {
  if (value instanceof Uint8Array) return { $b: toBase64Url(value) };
  return value ?? null;
}

export function fromWireValue(value: unknown): SyncValue {
  if (value === null || value === undefined) return null;
  if (typeof value === "number") {
    if (!Number.isFinite(value)) throw malformed("a column value is not a finite number");
    return value;
  }
  if (typeof value === "string") return value;
  if (isPlainObject(value) && Object.hasOwn(value, "$b")) {
    const text = value.$b;
    if (typeof text !== "string" || Object.keys(value).length !== 1) throw malformed("a byte value is not one $b text");
    return fromBase64Url(text);
  }
  throw malformed("a column value is neither null, a number, a text nor bytes");
}

// Rows are built with defined properties, so a column named like an Object member stays a column.
function mapRow<In, Out>(row: Record<string, In>, convert: (value: In) => Out): Record<string, Out> {
  const out: Record<string, Out> = {};
  for (const column of Object.keys(row)) {
    const value = convert(row[column]);
    if (column === "__proto__") Object.defineProperty(out, column, { value, enumerable: true, writable: true, configurable: true });
    else out[column] = value;
  }
  return out;
}

export function toWireRow(row: SyncRow): WireRow;
export function toWireRow(row: SyncRow | undefined | null): WireRow | undefined;
export function toWireRow(row: SyncRow | undefined | null): WireRow | undefined {
  return row ? mapRow(row, toWireValue) : undefined;
}

export function fromWireRow(row: unknown): SyncRow | undefined {
  if (row === null || row === undefined) return undefined;
  if (!isPlainObject(row)) throw malformed("a row is not an object");
  return mapRow(row, fromWireValue);
}

export function encodeChange(change: SyncChange): EncodedChange {
  const encoded: EncodedChange = { o: change.o, s: change.s } as EncodedChange;
  if (change.i !== undefined && change.i > 0) encoded.i = change.i;
  encoded.t = canonicalTable(change.t);
  encoded.id = change.id;
  encoded.op = change.op;
  encoded.at = change.at;
  if (change.row) encoded.row = toWireRow(change.row);
  if (change.cols) {
    encoded.cols = Object.fromEntries(
      Object.entries(change.cols).map(([column, [before, after]]) => [column, [toWireValue(before), toWireValue(after)]]),
    );
  }
  encoded.sv = change.sv;
  if (change.fc) encoded.fc = [change.fc[0], change.fc[1]];
  return encoded;
}

function optionalText(value: unknown, field: string): string {
  if (value === undefined || value === null) return "";
  if (typeof value !== "string") throw malformed(`${field} is not a text`);
  return value;
}

function requiredText(value: unknown, field: string): string {
  if (typeof value !== "string" || value.length === 0) throw malformed(`${field} is not a text`);
  return value;
}

function count(value: unknown, field: string): number | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 0) {
    throw malformed(`${field} is not a whole number`);
  }
  return value;
}

const OPS: readonly string[] = ["I", "U", "D"];

/** Reads one encoded change; missing `o`, `s` and `i` are left for the changeset to fill in. */
export function decodeChange(input: unknown): SyncChange {
  if (!isPlainObject(input)) throw malformed("not an object");
  const op = input.op;
  if (typeof op !== "string" || !OPS.includes(op)) throw malformed("op is not I, U or D");
  const at = input.at;
  if (typeof at !== "number" || !Number.isFinite(at)) throw malformed("at is not a number");

  const change: SyncChange = {
    o: optionalText(input.o, "o"),
    s: count(input.s, "s") ?? 0,
    t: canonicalTable(requiredText(input.t, "t")),
    id: requiredText(input.id, "id"),
    op: op as ChangeOp,
    at,
    sv: count(input.sv, "sv") ?? currentSchemaVersion,
  };
  const position = count(input.i, "i");
  if (position !== undefined) change.i = position;

  const row = fromWireRow(input.row);
  if (row) change.row = row;

  if (input.cols !== undefined && input.cols !== null) {
    if (!isPlainObject(input.cols)) throw malformed("cols is not an object");
    change.cols = mapRow(input.cols, (pair) => {
      if (!Array.isArray(pair) || pair.length !== 2) throw malformed("a column change is not an [old, new] pair");
      return [fromWireValue(pair[0]), fromWireValue(pair[1])] as const;
    });
  }

  if (input.fc !== undefined && input.fc !== null) {
    const clock = input.fc;
    if (
      !Array.isArray(clock) ||
      clock.length !== 2 ||
      typeof clock[0] !== "number" ||
      !Number.isFinite(clock[0]) ||
      typeof clock[1] !== "string"
    ) {
      throw malformed("fc is not a [time, device] clock");
    }
    change.fc = [clock[0], clock[1]];
  }
  return change;
}

/**
 * The changes of one `change_log` changeset: an array, an object holding `changes`, or a single
 * change. Entries take the origin, the sequence, their list position and the schema version from
 * the log row where they do not carry their own.
 */
export function parseChangeset(input: Uint8Array | string, originDevice: string, originSeq: number, schemaVersion: number): SyncChange[] {
  const parsed: unknown = JSON.parse(typeof input === "string" ? input : utf8Decode(input));
  let list: unknown[];
  if (Array.isArray(parsed)) {
    list = parsed;
  } else if (isPlainObject(parsed) && Object.hasOwn(parsed, "changes")) {
    const changes = parsed.changes;
    if (changes === null || changes === undefined) list = [];
    else if (Array.isArray(changes)) list = changes;
    else throw malformed("changes is not a list");
  } else {
    list = [parsed];
  }

  return list.map((entry, position) => {
    const change = decodeChange(entry);
    if (!change.o) change.o = originDevice;
    if (!change.s) change.s = originSeq;
    if (change.i === undefined) change.i = position;
    if (!change.sv) change.sv = schemaVersion;
    return change;
  });
}

import { describe, expect, it } from "vitest";

import { orderChangesForApply } from "./apply_order";
import type { ChangeOp, SyncChange, SyncRow } from "./change_codec";

function change(t: string, id: string, op: ChangeOp, row?: SyncRow): SyncChange {
  return { o: "phone", s: 1, t, id, op, at: 1, sv: 5, ...(row ? { row } : {}) };
}

const summary = (changes: SyncChange[]) => changes.map((entry) => `${entry.t}:${entry.id}:${entry.op}`);

describe("the apply order", () => {
  it("inserts a folder before its sub-folder even when the child comes first", () => {
    const ordered = orderChangesForApply([
      change("folder", "child", "I", { parent_id: "parent" }),
      change("folder", "grandchild", "I", { parent_id: "child" }),
      change("folder", "parent", "I", { parent_id: null }),
    ]);
    expect(summary(ordered)).toEqual(["folder:parent:I", "folder:child:I", "folder:grandchild:I"]);
  });

  it("orders locations by the depth of inserted parents, else by their level, and rows without an insert last", () => {
    const ordered = orderChangesForApply([
      change("location", "edited", "U"),
      change("location", "shelf", "I", { parent_id: "elsewhere", level: 2 }),
      change("location", "box", "I", { parent_id: "shelf", level: 3 }),
      change("location", "room", "I", { parent_id: null, level: 1 }),
    ]);
    expect(summary(ordered)).toEqual(["location:room:I", "location:shelf:I", "location:box:I", "location:edited:U"]);
  });

  it("survives a parent chain that loops", () => {
    const ordered = orderChangesForApply([
      change("document_version", "a", "I", { parent_version_id: "b" }),
      change("document_version", "b", "I", { parent_version_id: "a" }),
    ]);
    expect(summary(ordered).sort()).toEqual(["document_version:a:I", "document_version:b:I"]);
  });

  it("puts a row's insert before its other changes, in every table", () => {
    const ordered = orderChangesForApply([
      change("tag", "t1", "U"),
      change("tag", "t2", "I", {}),
      change("tag", "t1", "I", {}),
      change("folder", "f", "U"),
      change("folder", "f", "I", { parent_id: null }),
    ]);
    expect(summary(ordered)).toEqual(["folder:f:I", "folder:f:U", "tag:t1:I", "tag:t1:U", "tag:t2:I"]);
  });

  it("takes tables in registry order with unknown tables after them, in the order they appeared", () => {
    const ordered = orderChangesForApply([
      change("zeta_table", "z", "I", {}),
      change("document", "d", "U"),
      change("alpha_table", "a", "U"),
      change("calendar_event", "e", "U"),
      change("location", "l", "U"),
    ]);
    expect(summary(ordered)).toEqual(["location:l:U", "document:d:U", "event:e:U", "zeta_table:z:I", "alpha_table:a:U"]);
  });

  it("deletes children before parents, unknown tables first, then applies tombstones in input order", () => {
    const ordered = orderChangesForApply([
      change("sync_tombstone", "t2", "I", {}),
      change("document", "d", "D"),
      change("folder", "f", "D"),
      change("document_text", "x", "D"),
      change("mystery", "m", "D"),
      change("sync_tombstone", "t1", "D"),
      change("tag", "g", "I", {}),
    ]);
    expect(summary(ordered)).toEqual([
      "tag:g:I",
      "mystery:m:D",
      "document_text:x:D",
      "document:d:D",
      "folder:f:D",
      "sync_tombstone:t2:I",
      "sync_tombstone:t1:D",
    ]);
  });

  it("answers a new list and leaves the input as it was", () => {
    const input = [change("calendar_event", "e", "U")];
    const ordered = orderChangesForApply(input);
    expect(ordered[0].t).toBe("event");
    expect(input[0].t).toBe("calendar_event");
  });
});

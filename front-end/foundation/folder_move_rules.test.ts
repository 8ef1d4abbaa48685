import { describe, expect, it } from "vitest";
import { checkFolderMove, restoreTarget, wouldCreateCycle, type FolderLink, type RestoreOptions } from "./folder_move_rules";

const T = "2026-11-30T02:26:00.000Z";

// root → child → grandchild; root → trashedKid (deleted) → orphanKid; loopA ⇄ loopB; dangling → (missing);
// brokenTop (deleted) → brokenMid → brokenLow.
const folders: FolderLink[] = [
  { id: "root", parentId: null, deletedAt: null },
  { id: "child", parentId: "root", deletedAt: null },
  { id: "grandchild", parentId: "child" },
  { id: "trashedKid", parentId: "root", deletedAt: T },
  { id: "orphanKid", parentId: "trashedKid", deletedAt: null },
  { id: "loopA", parentId: "loopB", deletedAt: null },
  { id: "loopB", parentId: "loopA", deletedAt: null },
  { id: "dangling", parentId: "missing", deletedAt: null },
  { id: "brokenTop", parentId: null, deletedAt: T },
  { id: "brokenMid", parentId: "brokenTop", deletedAt: null },
  { id: "brokenLow", parentId: "brokenMid", deletedAt: T },
  { id: "other", parentId: null, deletedAt: null },
];

describe("wouldCreateCycle", () => {
  it.each([
    ["root", null, false],
    ["root", "root", true],
    ["root", "grandchild", true],
    ["root", "child", true],
    ["grandchild", "root", false],
    ["child", "other", false],
    ["child", "dangling", false],
    ["other", "loopA", true],
    ["root", "missing", false],
  ])("moving %s under %s: %s", (folderId, parentId, expected) => {
    expect(wouldCreateCycle(folderId, parentId, folders)).toBe(expected);
  });
});

describe("checkFolderMove", () => {
  it.each([
    ["root", "grandchild", { ok: false, reason: "descendant_cycle" }],
    ["root", "root", { ok: false, reason: "self_parent" }],
    ["root", null, { ok: true }],
    ["child", "other", { ok: true }],
    ["nowhere", "root", { ok: false, reason: "source_not_found" }],
    ["trashedKid", null, { ok: false, reason: "source_trashed" }],
    ["child", "missing", { ok: false, reason: "target_not_found" }],
    ["child", "trashedKid", { ok: false, reason: "target_trashed" }],
    ["other", "loopA", { ok: false, reason: "descendant_cycle" }],
    ["orphanKid", "other", { ok: true }],
  ])("moving %s under %s answers %j", (folderId, parentId, expected) => {
    expect(checkFolderMove(folderId, parentId, folders)).toEqual(expected);
  });

  it("takes the folders as a list, a map or a record by id, a later duplicate winning in a list", () => {
    const asMap = new Map(folders.map((folder) => [folder.id, folder]));
    const asRecord = Object.fromEntries(folders.map((folder) => [folder.id, folder]));
    expect(checkFolderMove("root", "grandchild", asMap)).toEqual({ ok: false, reason: "descendant_cycle" });
    expect(checkFolderMove("child", "trashedKid", asRecord)).toEqual({ ok: false, reason: "target_trashed" });
    const revived = [...folders, { id: "trashedKid", parentId: "root", deletedAt: null }];
    expect(checkFolderMove("child", "trashedKid", revived)).toEqual({ ok: true });
  });
});

describe("restoreTarget", () => {
  it.each([
    ["a paper from the top level", null, {}, { parentId: null, relocated: false, reason: "kept_original_root" }],
    ["a paper whose folder is gone", "missing", {}, { parentId: null, relocated: true, reason: "relocated_to_root_parent_missing" }],
    ["a paper whose folder is live", "grandchild", {}, { parentId: "grandchild", relocated: false, reason: "kept_active_parent" }],
    ["a paper whose folder is trashed", "trashedKid", {}, { parentId: "root", relocated: true, reason: "relocated_to_active_ancestor" }],
    [
      "the same with the root fallback",
      "trashedKid",
      { fallback: "root" },
      { parentId: null, relocated: true, reason: "relocated_to_root_parent_trashed" },
    ],
    [
      "a paper under a trashed folder's child",
      "orphanKid",
      {},
      { parentId: "root", relocated: true, reason: "relocated_to_active_ancestor" },
    ],
    [
      "the same with the root fallback",
      "orphanKid",
      { fallback: "root" },
      { parentId: null, relocated: true, reason: "relocated_to_root_broken_ancestor_chain" },
    ],
    ["a paper in a loop", "loopA", {}, { parentId: null, relocated: true, reason: "relocated_to_root_broken_ancestor_chain" }],
    [
      "a paper whose folder hangs from a missing one",
      "dangling",
      {},
      { parentId: null, relocated: true, reason: "relocated_to_root_broken_ancestor_chain" },
    ],
    ["a paper with no live ancestor", "brokenLow", {}, { parentId: null, relocated: true, reason: "relocated_to_root_parent_trashed" }],
    [
      "an unknown fallback, taken as the nearest live ancestor",
      "trashedKid",
      { fallback: "elsewhere" },
      { parentId: "root", relocated: true, reason: "relocated_to_active_ancestor" },
    ],
  ])("%s (%s, %j)", (_name, formerParentId, options, expected) => {
    expect(restoreTarget(formerParentId, folders, options as RestoreOptions)).toEqual(expected);
  });

  it("never restores a folder under itself or its own subtree", () => {
    // child is the folder being restored; a chain that runs through it is not live.
    expect(restoreTarget("grandchild", folders, { restoringFolderId: "child" })).toEqual({
      parentId: null,
      relocated: true,
      reason: "relocated_to_root_broken_ancestor_chain",
    });
    expect(restoreTarget("root", folders, { restoringFolderId: "child" })).toEqual({
      parentId: "root",
      relocated: false,
      reason: "kept_active_parent",
    });
  });
});

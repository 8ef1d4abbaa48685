import { describe, expect, it } from "vitest";
import { flattenTree, folderTreeOf, type FolderEntry } from "../../foundation/folder_trees";
import type { SmartView } from "../../session/shell_records";
import {
  breadcrumbChain,
  locationGroupsOf,
  menuPosition,
  placeLineOf,
  rangeSelection,
  subFoldersOf,
  tagGroupsOf,
  UNTAGGED_GROUP,
  visibleDocuments,
  type FolderPaper,
} from "./folder_model";
import { folderStrings } from "./folder_strings";

const en = folderStrings("en");

function folder(id: string, parentId: string | null, position?: number, extra: Partial<FolderEntry> = {}): FolderEntry {
  return { id, name: id.toUpperCase(), folderType: "Folder", place: null, parentId, position, ...extra };
}

function paper(id: string, extra: Partial<FolderPaper> = {}): FolderPaper {
  return {
    id,
    title: id,
    folderId: null,
    folderName: "",
    place: null,
    line: "",
    missing: false,
    pdfKey: null,
    pageCount: 1,
    favourite: false,
    tags: [],
    filedAt: "2026-11-01T00:00:00.000Z",
    lastOpenedAt: "",
    ...extra,
  };
}

const flatIds = (folders: FolderEntry[], expanded?: Set<string>) =>
  flattenTree(folderTreeOf(folders), expanded).map(({ node, depth }) => `${node.folder.id}@${depth}`);

describe("the folder tree", () => {
  it("orders each level by position (missing counts as 0) and lists children under their parent, depth first", () => {
    const folders = [folder("b", null, 2), folder("a", null, 1), folder("b2", "b", 2), folder("b1", "b", 1), folder("z", null)];
    expect(flatIds(folders)).toEqual(["z@0", "a@0", "b@0", "b1@1", "b2@1"]);
  });

  it("puts a folder whose parent is not listed at the top, and a repeated id only once", () => {
    const folders = [folder("orphan", "gone", 1), folder("a", null, 2), folder("a", null, 3), folder("c", "a", 1)];
    expect(flatIds(folders)).toEqual(["orphan@0", "a@0", "c@1"]);
  });

  it("walks only into the expanded folders when asked to", () => {
    const folders = [folder("a", null, 1), folder("a1", "a", 1), folder("b", null, 2), folder("b1", "b", 1)];
    expect(flatIds(folders, new Set(["b"]))).toEqual(["a@0", "b@0", "b1@1"]);
  });
});

describe("the smart view groups", () => {
  const rows = [
    paper("1", { tags: ["Tax", "Audit"], place: { levels: [" Rak B ", "Ordner 1"] } }),
    paper("2", { tags: ["Audit"], place: { levels: ["Lemari A"] } }),
    paper("3", { place: { levels: ["Rak B"] } }),
    paper("4", { place: { levels: ["  "] } }),
  ];

  it("counts tags in the order first met and the rows without tags apart", () => {
    expect(tagGroupsOf(rows)).toEqual({
      tags: [
        { name: "Tax", count: 1 },
        { name: "Audit", count: 2 },
      ],
      untagged: 2,
    });
    expect(tagGroupsOf([paper("x")])).toEqual({ tags: [], untagged: 1 });
  });

  it("groups by the trimmed first place level; rows without one count nowhere", () => {
    expect(locationGroupsOf(rows)).toEqual([
      { name: "Rak B", count: 2 },
      { name: "Lemari A", count: 1 },
    ]);
  });
});

describe("the documents a view shows", () => {
  const rows = [
    paper("in-a", { folderId: "a", tags: ["Tax"], place: { levels: ["Rak B"] }, lastOpenedAt: "2026-11-03T00:00:00.000Z" }),
    paper("in-a1", { folderId: "a1", filedAt: "2026-11-05T00:00:00.000Z" }),
    paper("top", { tags: ["Audit"], place: { levels: ["Lemari A"] }, lastOpenedAt: "2026-11-04T00:00:00.000Z" }),
  ];
  const ids = (view: SmartView | null, folderId: string | null = null) => visibleDocuments(rows, folderId, view).map((row) => row.id);

  it.each<[string, SmartView | null, string | null, string[]]>([
    ["no folder and no view: every row", null, null, ["in-a", "in-a1", "top"]],
    ["a folder: only its own documents, not its sub-folders'", null, "a", ["in-a"]],
    ["tags, no group: rows with a tag", { kind: "tag", group: null }, null, ["in-a", "top"]],
    ["one tag", { kind: "tag", group: "Audit" }, null, ["top"]],
    ["untagged", { kind: "tag", group: UNTAGGED_GROUP }, null, ["in-a1"]],
    ["places, no group: rows with a place", { kind: "location", group: null }, null, ["in-a", "top"]],
    ["one first level", { kind: "location", group: "Rak B" }, null, ["in-a"]],
    [
      "recent: last opened, else filed, newest first; the folder does not matter",
      { kind: "recent", group: null },
      "a",
      ["in-a1", "top", "in-a"],
    ],
  ])("%s", (_, view, folderId, expected) => {
    expect(ids(view, folderId)).toEqual(expected);
  });

  it("lists no sub-folders under a smart view, else the current folder's children by position", () => {
    const folders = [folder("a", null, 1), folder("a2", "a", 5), folder("a1", "a", 2), folder("b", null, 2)];
    expect(subFoldersOf(folders, "a", null).map((entry) => entry.id)).toEqual(["a1", "a2"]);
    expect(subFoldersOf(folders, null, null).map((entry) => entry.id)).toEqual(["a", "b"]);
    expect(subFoldersOf(folders, "a", { kind: "recent", group: null })).toEqual([]);
  });
});

describe("the breadcrumb", () => {
  it("runs from the top down to the current folder and stops at a repeat", () => {
    const plain = new Map([folder("a", null), folder("b", "a"), folder("c", "b")].map((entry) => [entry.id, entry]));
    expect(breadcrumbChain(plain, "c").map((entry) => entry.id)).toEqual(["a", "b", "c"]);
    const looped = new Map([folder("x", "y"), folder("y", "x")].map((entry) => [entry.id, entry]));
    expect(breadcrumbChain(looped, "x").map((entry) => entry.id)).toEqual(["y", "x"]);
    expect(breadcrumbChain(plain, null)).toEqual([]);
  });
});

describe("a row's place line", () => {
  const placed = folder("a", null, 1, { place: { levels: ["Rak B", "Ordner 2"] } });
  const map = new Map([[placed.id, placed]]);

  it.each<[string, Partial<FolderPaper>, FolderEntry | null, { text: string; missing: boolean }]>([
    ["its own line first", { line: "No place", missing: true, place: { levels: ["X"] } }, null, { text: "No place", missing: true }],
    ["else its own levels", { place: { levels: ["Lemari A", "Rak 1"] } }, null, { text: "Lemari A, Rak 1", missing: false }],
    ["else its folder's place", { folderId: "a" }, null, { text: "Folder place: Rak B, Ordner 2", missing: false }],
    ["without a folder, the current folder's place", {}, placed, { text: "Folder place: Rak B, Ordner 2", missing: false }],
    ["else no place yet, shown as missing", { folderId: "gone" }, placed, { text: "No place for the paper yet", missing: true }],
  ])("%s", (_, row, current, expected) => {
    expect(placeLineOf(paper("p", row), map, current, en)).toEqual(expected);
  });
});

describe("the row menu's position", () => {
  it.each<[number, number, number | undefined, number | undefined, { x: number; y: number }]>([
    [1250, 780, 1280, 800, { x: 1044, y: 510 }],
    [5, 5, 1280, 800, { x: 12, y: 12 }],
    [400, 300, 1280, 800, { x: 400, y: 300 }],
    [400, 300, 200, 250, { x: 12, y: 12 }],
    [1250, 780, undefined, undefined, { x: 1044, y: 510 }],
  ])("(%d, %d) in a %s × %s window", (x, y, width, height, expected) => {
    expect(menuPosition(x, y, width, height)).toEqual(expected);
  });
});

describe("range selection", () => {
  const shown = ["a", "b", "c", "d"];

  it("runs from the first row without an anchor, or when the anchor is not shown", () => {
    expect([...rangeSelection(shown, null, "c", new Set(["d"]), false)]).toEqual(["a", "b", "c"]);
    expect([...rangeSelection(shown, "hidden", "b", new Set(), false)]).toEqual(["a", "b"]);
  });

  it("runs backwards from the anchor and adds to the selection when asked", () => {
    expect([...rangeSelection(shown, "d", "b", new Set(["a"]), true)].sort()).toEqual(["a", "b", "c", "d"]);
  });
});

describe("the folder summary", () => {
  it("says folders and files in the plural unless there is exactly one", () => {
    expect(en.folderSummary(2, 1)).toBe("2 folders, 1 file");
    expect(en.folderSummary(1, 0)).toBe("1 folder, 0 files");
    expect(folderStrings("id").folderSummary(2, 1)).toBe("2 folder, 1 file");
  });
});

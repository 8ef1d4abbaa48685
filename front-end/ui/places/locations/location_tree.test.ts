import { describe, expect, it } from "vitest";
import {
  addedLocation,
  addFormFor,
  DEMO_LOCATIONS,
  editedLocation,
  locationPath,
  treeOrder,
  withLevel,
  type LocationNode,
} from "./location_tree";

const node = (id: string) => DEMO_LOCATIONS.find((candidate) => candidate.id === id)!;

describe("the location tree", () => {
  it("orders shelves under their cabinet and binders under their shelf, and names each by its path", () => {
    expect(treeOrder(DEMO_LOCATIONS).map((entry) => entry.id)).toEqual(DEMO_LOCATIONS.map((entry) => entry.id));
    expect(locationPath(node("loc-2-1-1"), DEMO_LOCATIONS)).toBe("Rak B / Shelf Pajak / Ordner 12");
  });

  it("leaves out nodes whose parent is missing or not one level up; the path stops at a missing parent", () => {
    const odd: LocationNode[] = [
      ...DEMO_LOCATIONS,
      { id: "x-1", parentId: "gone", level: 2, name: "Lost shelf", paperCount: 0, photoCaption: "" },
      { id: "x-2", parentId: "loc-1", level: 3, name: "Skipped binder", paperCount: 0, photoCaption: "" },
    ];
    const shown = treeOrder(odd).map((entry) => entry.id);
    expect(shown).not.toContain("x-1");
    expect(shown).not.toContain("x-2");
    expect(locationPath(odd[odd.length - 2], odd)).toBe("Lost shelf");
  });

  it("the add form starts at level 1 under a binder and one level down under a cabinet", () => {
    expect(addFormFor(node("loc-1-1-1"))).toEqual({ level: 1, parentId: "", name: "", caption: "" });
    expect(addFormFor(node("loc-2"))).toEqual({ level: 2, parentId: "loc-2", name: "", caption: "" });
  });

  it("changing the level picks the first node of the level above, or none", () => {
    const form = addFormFor(node("loc-2"));
    expect(withLevel(form, 3, DEMO_LOCATIONS).parentId).toBe("loc-1-1");
    expect(withLevel(form, 1, DEMO_LOCATIONS).parentId).toBe("");
  });

  it("a level-2 node added with no level-1 node has no parent and is not shown", () => {
    const alone = DEMO_LOCATIONS.filter((entry) => entry.level === 3);
    const form = withLevel({ level: 1, parentId: "", name: " Rak Baru ", caption: "" }, 2, alone);
    const added = addedLocation(form, alone, "Local shelf photo");
    expect(added).toEqual({
      id: "loc-new-5",
      parentId: null,
      level: 2,
      name: "Rak Baru",
      paperCount: 0,
      photoCaption: "Local shelf photo",
    });
    expect(treeOrder([...alone, added!])).toEqual([]);
  });

  it("an edit renames, keeps the caption when it is left empty and never moves the node", () => {
    const edited = editedLocation(node("loc-2-1"), { level: 1, parentId: "", name: " Shelf Pajak 2 ", caption: " " });
    expect(edited).toEqual({ ...node("loc-2-1"), name: "Shelf Pajak 2" });
    expect(editedLocation(node("loc-2-1"), { level: 2, parentId: "", name: "  ", caption: "x" })).toBeNull();
  });
});

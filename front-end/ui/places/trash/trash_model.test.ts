import { describe, expect, it } from "vitest";
import { DEMO_TRASH, shownTrashItem, trashDateLabel, trashList } from "./trash_model";

const byId = (id: string) => DEMO_TRASH.find((item) => item.id === id)!;

describe("the trash list", () => {
  it("in Indonesian rewrites the known path texts and the phone's name", () => {
    expect(shownTrashItem(byId("tr-2"), "id").oldPath).toBe("Dokumen Legal / Lemari A, Rak 3");
    expect(shownTrashItem(byId("tr-3"), "id")).toMatchObject({ oldPath: "Kontak / Organisasi", deletedDevice: "Ponsel Android" });
    expect(shownTrashItem(byId("tr-7"), "id").oldPath).toBe("Kata Sandi / Brankas");
    expect(shownTrashItem(byId("tr-1"), "id")).toEqual(byId("tr-1"));
    expect(shownTrashItem(byId("tr-2"), "en")).toEqual(byId("tr-2"));
  });

  it("rewrites only the first occurrence of a text", () => {
    const doubled = { ...byId("tr-2"), oldPath: "Shelf 3 / Shelf 3" };
    expect(shownTrashItem(doubled, "id").oldPath).toBe("Rak 3 / Shelf 3");
  });

  it("filters by category and labels rows with the date alone", () => {
    expect(trashList(DEMO_TRASH, "specimens", "en").map((item) => item.id)).toEqual(["tr-5"]);
    expect(trashList(DEMO_TRASH, "all", "en")).toHaveLength(7);
    expect(trashDateLabel(byId("tr-1"))).toBe("29 Nov 2026");
  });
});

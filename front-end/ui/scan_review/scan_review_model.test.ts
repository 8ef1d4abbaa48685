import { describe, expect, it } from "vitest";
import { DEFAULT_QUAD } from "./scan_quad";
import {
  applyAll,
  applyFolder,
  fieldsFrom,
  hasEdits,
  reviewResult,
  suggestedDatesText,
  suggestedFolderName,
  withTag,
  type ScanFields,
  type ScanInitial,
} from "./scan_review_model";
import { shellScanReviewInputs } from "./shell_scan_review";

const INITIAL: ScanInitial = {
  quad: DEFAULT_QUAD,
  title: "Faktur",
  folderId: "f1",
  tags: ["Pajak"],
  wantedBackDate: null,
  expiryDate: "2027-01-31",
};
const FOLDERS = [
  { id: "f1", name: "Finance" },
  { id: "f2", name: "Legal" },
];

describe("whether the review has edits", () => {
  const fresh = () => fieldsFrom(INITIAL);
  it.each<[string, (fields: ScanFields) => ScanFields]>([
    ["the title", (f) => ({ ...f, title: "Faktur " })],
    ["the folder", (f) => ({ ...f, folderId: null })],
    ["a tag added", (f) => ({ ...f, tags: [...f.tags, "x"] })],
    ["a wanted-back date", (f) => ({ ...f, wantedBackDate: "2026-12-01" })],
    ["the expiry date cleared", (f) => ({ ...f, expiryDate: "" })],
    ["one corner number", (f) => ({ ...f, quad: { ...f.quad, bottomLeft: { x: 0.08, y: 0.9 } } })],
  ])("counts %s as an edit", (_, change) => {
    expect(hasEdits(change(fresh()), INITIAL, false)).toBe(true);
  });

  it("has none at the start, nor after a change undone, but a near-duplicate press counts", () => {
    expect(hasEdits(fresh(), INITIAL, false)).toBe(false);
    const undone = { ...fresh(), title: "Other" };
    expect(hasEdits({ ...undone, title: "Faktur" }, INITIAL, false)).toBe(false);
    const twoTags = { ...INITIAL, tags: ["a", "b"] };
    expect(hasEdits({ ...fieldsFrom(twoTags), tags: ["b", "a"] }, twoTags, false)).toBe(true);
    expect(hasEdits(fresh(), INITIAL, true)).toBe(true);
  });

  it("starts from a copy, so edits never reach the initial values", () => {
    const fields = fieldsFrom(INITIAL);
    fields.tags.push("x");
    fields.quad.topLeft.x = 0.5;
    expect(INITIAL.tags).toEqual(["Pajak"]);
    expect(DEFAULT_QUAD.topLeft.x).toBe(0.08);
  });
});

describe("tags", () => {
  it("adds a trimmed tag once, keeps tags that differ only in case, and refuses blanks", () => {
    expect(withTag(["Pajak"], "  Kontrak ")).toEqual(["Pajak", "Kontrak"]);
    expect(withTag(["Pajak"], "Pajak")).toEqual(["Pajak"]);
    expect(withTag(["Pajak"], " Pajak ")).toEqual(["Pajak"]);
    expect(withTag(["Pajak"], "pajak")).toEqual(["Pajak", "pajak"]);
    expect(withTag(["Pajak"], "   ")).toEqual(["Pajak"]);
  });
});

describe("suggestions", () => {
  it("names the folder by its suggested name, else by the listed folder, else by its id", () => {
    expect(suggestedFolderName({ folderId: "f2", folderName: "Given" }, FOLDERS)).toBe("Given");
    expect(suggestedFolderName({ folderId: "f2" }, FOLDERS)).toBe("Legal");
    expect(suggestedFolderName({ folderId: "gone" }, FOLDERS)).toBe("gone");
    expect(suggestedFolderName({ folderId: null }, FOLDERS)).toBeNull();
    expect(suggestedFolderName({}, FOLDERS)).toBeNull();
  });

  it("applies a null folder suggestion as unfiled, and leaves the folder alone without the key", () => {
    const fields = fieldsFrom(INITIAL);
    expect(applyFolder(fields, { folderId: null, folderName: "Home" }).folderId).toBeNull();
    expect(applyFolder(fields, { folderName: "Home" }).folderId).toBe("f1");
  });

  it("applies everything suggested at once: title, folder, new tags in order, both dates", () => {
    const fields = { ...fieldsFrom(INITIAL), title: "", tags: ["Pajak"] };
    const next = applyAll(fields, {
      title: "Faktur Desember",
      folderId: "f2",
      tags: ["Pajak", " Scan ", "", "pajak"],
      wantedBackDate: "2026-12-10",
      expiryDate: "2027-06-30",
    });
    expect(next).toMatchObject({
      title: "Faktur Desember",
      folderId: "f2",
      tags: ["Pajak", "Scan", "pajak"],
      wantedBackDate: "2026-12-10",
      expiryDate: "2027-06-30",
    });
    const nothing = applyAll(fields, {});
    expect(nothing).toEqual(fields);
  });

  it("joins the suggested dates present with a slash", () => {
    expect(suggestedDatesText({ wantedBackDate: "2026-12-10", expiryDate: "2027-06-30" })).toBe("2026-12-10 / 2027-06-30");
    expect(suggestedDatesText({ expiryDate: "2027-06-30" })).toBe("2027-06-30");
  });
});

describe("the result handed to the save", () => {
  it("trims the title and dates, empties dates to null, and names the duplicate choice only when one was shown", () => {
    const fields = { ...fieldsFrom(INITIAL), title: "  Faktur  ", wantedBackDate: " 2026-12-01 ", expiryDate: "" };
    expect(reviewResult(fields, null)).toEqual({
      title: "Faktur",
      folderId: "f1",
      tags: ["Pajak"],
      wantedBackDate: "2026-12-01",
      expiryDate: null,
      quad: DEFAULT_QUAD,
      duplicateMode: null,
    });
    expect(reviewResult(fields, "separate").duplicateMode).toBe("separate");
  });
});

describe("the shell's opening of the review", () => {
  const opening = {
    fileName: "receipt.png",
    initialTitle: "Receipt",
    initialFolderId: null,
    initialTags: [],
    initialWantedBackDate: "2026-12-05",
  };

  it("suggests the form's values, the first folder when none was chosen, and the tag Scan when none was given", () => {
    const inputs = shellScanReviewInputs(opening, FOLDERS);
    expect(inputs).toMatchObject({
      scanLabel: "receipt.png",
      quality: "sharp",
      ocrLines: ["Receipt", "receipt.png"],
      initialFolderId: null,
      initialTags: [],
      suggestions: {
        title: "Receipt",
        folderId: "f1",
        folderName: "Finance",
        tags: ["Scan"],
        wantedBackDate: "2026-12-05",
      },
    });
  });

  it("keeps the chosen folder and tags, and suggests no folder when there are none", () => {
    expect(shellScanReviewInputs({ ...opening, initialFolderId: "f2", initialTags: ["A"] }, FOLDERS).suggestions).toMatchObject({
      folderId: "f2",
      folderName: "Legal",
      tags: ["A"],
    });
    expect(shellScanReviewInputs(opening, []).suggestions).toMatchObject({ folderId: null, folderName: null });
  });
});

import { describe, expect, it } from "vitest";
import { cleanedPlace } from "./edit_place_dialog";
import { moveTargets } from "./move_to_folder_dialog";
import { folderOptions } from "./upload_dialog";
import {
  addTagDraft,
  intakeKindOf,
  pdfPageCount,
  placeFromLevels,
  readFileBytes,
  titleFromFileName,
  UNREADABLE_FILE,
} from "./upload_intake";

const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));

describe("the kind of a chosen file", () => {
  it.each<[string, string, string | null]>([
    ["Scan.JPEG", "", "image"],
    ["notes.txt", "text/plain", null],
    ["report.pdf", "image/png", "pdf"],
    ["blob", "application/pdf", "pdf"],
    ["Contract.DOCX", "", "docx"],
    ["letter", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"],
    ["old.doc", "", "doc"],
    ["memo", "application/msword", "doc"],
    ["photo.tiff", "", "image"],
    ["photo", "image/heic", "image"],
    ["archive.zip", "application/zip", null],
  ])("%s (%s) is %s", (name, type, kind) => {
    expect(intakeKindOf(name, type)).toBe(kind);
  });

  it("suggests the name without its last extension", () => {
    expect(titleFromFileName("Contract.final.docx")).toBe("Contract.final");
    expect(titleFromFileName("README")).toBe("README");
  });
});

describe("adding tags", () => {
  it("drops leading #, ignores a tag listed in another case, and empties the draft either way", () => {
    let state = { tags: [] as string[], draft: "" };
    for (const draft of ["#Tax", "tax", "##Invoice "]) {
      state = addTagDraft(state.tags, draft);
      expect(state.draft).toBe("");
    }
    expect(state.tags).toEqual(["Tax", "Invoice"]);
  });

  it("keeps a draft of only # and blanks as typed", () => {
    expect(addTagDraft(["Tax"], " ## ")).toEqual({ tags: ["Tax"], draft: " ## " });
  });
});

describe("places from three inputs", () => {
  it("keeps the filled inputs in order, trimmed; nothing filled is no place", () => {
    expect(placeFromLevels(["", " Rak 1 ", ""])).toEqual({ levels: ["Rak 1"] });
    expect(placeFromLevels(["Lemari A", "", "Ordner 2"])).toEqual({ levels: ["Lemari A", "Ordner 2"] });
    expect(placeFromLevels(["  ", "", ""])).toBeNull();
  });

  it("the place dialog also cleans each level, and blank inputs clear the place", () => {
    expect(cleanedPlace(["Lemari\u200B A", "Rak\t 1", "\u0007"])).toEqual({ levels: ["Lemari A", "Rak 1"] });
    expect(cleanedPlace(["", " ", ""])).toBeNull();
  });
});

describe("counting a PDF's pages", () => {
  it.each<[string, string, number]>([
    ["three page objects and one page tree", "/Type /Page /Type/Page /Type\n/Page\n/Type /Pages", 3],
    ["none", "%PDF-1.4 nothing here", 1],
    ["a name that merely starts with Page", "/Type /PageLabel /Type /Page_x", 1],
    ["a page object at the very end", "/Type /Pages /Type /Page", 1],
  ])("%s", (_, text, pages) => {
    expect(pdfPageCount(latin1(text))).toBe(pages);
  });

  it("counts one page for no bytes and reads only the first 262,144 bytes", () => {
    expect(pdfPageCount(new Uint8Array(0))).toBe(1);
    const head = "/Type /Page ".repeat(2);
    const filler = " ".repeat(262_144 - head.length - 4);
    expect(pdfPageCount(latin1(head + filler + "/Type /Page /Type /Page"))).toBe(2);
  });
});

describe("reading a file's bytes", () => {
  it("reads them through the file's own reader", async () => {
    expect([...(await readFileBytes(new Blob([new Uint8Array([1, 2, 3])])))]).toEqual([1, 2, 3]);
  });

  it("gives no bytes for a reader that answers something else, and passes a reader's failure on", async () => {
    const odd = { bytes: async () => "not bytes" } as unknown as Blob;
    expect((await readFileBytes(odd)).length).toBe(0);
    const failing = { arrayBuffer: () => Promise.reject(new Error("disk gone")) } as unknown as Blob;
    await expect(readFileBytes(failing)).rejects.toThrow("disk gone");
    const silent = { arrayBuffer: () => Promise.reject(undefined) } as unknown as Blob;
    await expect(readFileBytes(silent)).rejects.toThrow(UNREADABLE_FILE);
  });
});

describe("the folder choices", () => {
  it("lists the folders as a tree in list order, deeper ones indented two blanks a level", () => {
    const options = folderOptions([
      { id: "b", name: "Beta", parentId: null },
      { id: "a", name: "Alpha", parentId: null },
      { id: "a1", name: "Inner", parentId: "a" },
      { id: "a11", name: "Deep", parentId: "a1" },
    ]);
    expect(options.map((option) => option.label)).toEqual(["Beta", "Alpha", "  / Inner", "    / Deep"]);
  });

  it("the move dialog offers the folders under the top or under a listed folder, not those in a loop", () => {
    const entry = (id: string, parentId: string | null) => ({ id, name: id, folderType: "Folder", place: null, parentId });
    const targets = moveTargets([entry("a", null), entry("a1", "a"), entry("lost", "gone"), entry("x", "y"), entry("y", "x")]);
    expect(targets.map((folder) => folder.id)).toEqual(["a", "a1"]);
  });
});

import { describe, expect, it } from "vitest";

import { inLanguage } from "./language_pick";

describe("the language picker", () => {
  it.each([
    ["id", "Unggah"],
    ["en", "Upload"],
    ["", "Upload"],
    ["ID", "Upload"],
    ["id-ID", "Upload"],
    ["fr", "Upload"],
  ])("for %j shows %j: Indonesian only for exactly id", (lang, shown) => {
    expect(inLanguage(lang, { en: "Upload", id: "Unggah" })).toBe(shown);
  });
});

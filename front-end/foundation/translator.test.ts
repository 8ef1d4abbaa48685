import { describe, expect, it } from "vitest";
import { BASE_STRINGS, en, id, isSupportedLanguage } from "./language_tables";
import { createTranslator, fillPlaceholders } from "./translator";

describe("language tables", () => {
  it("hold the same 117 keys in English and Indonesian", () => {
    expect(Object.keys(en)).toHaveLength(117);
    expect(Object.keys(id).sort()).toEqual(Object.keys(en).sort());
  });

  it("hold every family at its size", () => {
    const sizes: Record<string, number> = {};
    for (const key of Object.keys(en)) {
      const family = key.slice(0, key.indexOf("."));
      sizes[family] = (sizes[family] ?? 0) + 1;
    }
    expect(sizes).toEqual({
      app: 1,
      mark: 1,
      menu: 8,
      lang: 2,
      sync: 2,
      search: 1,
      today: 13,
      queue: 1,
      expiry: 3,
      channel: 2,
      action: 5,
      page: 2,
      files: 7,
      place: 4,
      preview: 5,
      nav: 5,
      camera: 1,
      wordIntake: 8,
      folderType: 6,
      date: 40,
    });
  });

  it("leave no text empty and use the same placeholders in both languages", () => {
    const names = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
    for (const key of Object.keys(en)) {
      expect(en[key], key).not.toBe("");
      expect(id[key], key).not.toBe("");
      expect(names(id[key]), key).toEqual(names(en[key]));
    }
  });

  it.each([
    ["date.weekday.0", "Sunday", "Minggu"],
    ["date.weekday.6", "Saturday", "Sabtu"],
    ["date.weekdayShort.3", "Wed", "Rab"],
    ["date.month.0", "January", "Januari"],
    ["date.month.11", "December", "Desember"],
    ["date.monthShort.7", "Aug", "Agu"],
    ["folderType.Ring Binder", "Ring Binder", "Ring Binder"],
    ["today.fromLine", "From {org}, received by {channel} at {time}.", "Dari {org}, diterima lewat {channel} pukul {time}."],
  ])("%s reads %s and %s", (key, english, indonesian) => {
    expect(BASE_STRINGS.en[key]).toBe(english);
    expect(BASE_STRINGS.id[key]).toBe(indonesian);
  });

  it.each([
    ["en", true],
    ["id", true],
    ["EN", false],
    ["fr", false],
    ["", false],
    [undefined, false],
    ["constructor", false],
  ])("supports the code %s: %s", (code, supported) => {
    expect(isSupportedLanguage(code)).toBe(supported);
  });
});

describe("Translator", () => {
  it.each([
    ["id", "menu.help", undefined, "Bantuan"],
    ["fr", "menu.help", undefined, "Help & Feedback"],
    ["en", "no.such.key", undefined, "no.such.key"],
    ["id", "no.such.key", undefined, "no.such.key"],
    ["en", "page.of", { page: 2 }, "Page 2 of {pages}"],
    ["id", "page.of", { page: 2, pages: 4 }, "Halaman 2 dari 4"],
    ["en", "constructor", undefined, "constructor"],
    ["en", "toString", undefined, "toString"],
    ["constructor", "menu.help", undefined, "Help & Feedback"],
    ["__proto__", "menu.trash", undefined, "Trash"],
  ])("in %s, t(%s, %j) is %s", (lang, key, vars, expected) => {
    expect(createTranslator(lang).t(key, vars)).toBe(expected);
  });

  it("keeps the code it was made for, even one without a table", () => {
    expect(createTranslator("fr").lang).toBe("fr");
  });

  it.each([
    ["en", 1, "One signature, on page 3."],
    ["en", 2, "2 signatures, on page 3."],
    ["en", 0, "0 signatures, on page 3."],
    ["en", "1", "1 signatures, on page 3."],
    ["en", 1.0000001, "1.0000001 signatures, on page 3."],
    ["id", 1, "Satu tanda tangan, di halaman 3."],
    ["id", 5, "5 tanda tangan, di halaman 3."],
  ])("plural of today.signatures in %s for %j", (lang, n, expected) => {
    expect(createTranslator(lang).plural("today.signatures", n, { page: 3 })).toBe(expected);
  });

  it.each([
    ["en", 1, "in 1 day"],
    ["en", 12, "in 12 days"],
    ["id", 1, "1 hari lagi"],
  ])("plural of expiry.inDays in %s for %d", (lang, n, expected) => {
    expect(createTranslator(lang).plural("expiry.inDays", n)).toBe(expected);
  });

  it("lets an n inside vars win over the count", () => {
    expect(createTranslator("en").plural("expiry.inDays", 1, { n: "one" })).toBe("in one day");
  });

  it("answers a plural key that neither table has with that key", () => {
    expect(createTranslator("en").plural("no.such", 2)).toBe("no.such.other");
  });
});

describe("placeholder filling", () => {
  it.each([
    ["{a}-{a}", { a: 1 }, "1-1"],
    ["{a} {b}", { a: "x" }, "x {b}"],
    ["{not a name} {a-b} {}", { "not a name": 1, "a-b": 2 }, "{not a name} {a-b} {}"],
    ["{{a}}", { a: "x" }, "{x}"],
    ["{toString}", {}, "{toString}"],
    ["{n_1}", { n_1: 0.5 }, "0.5"],
    ["{v}", { v: null }, "null"],
  ])("fills %s from %j", (template, vars, expected) => {
    expect(fillPlaceholders(template, vars)).toBe(expected);
  });

  it("fills only own entries of vars", () => {
    const vars = Object.create({ a: "inherited" }) as Record<string, unknown>;
    expect(fillPlaceholders("{a}", vars)).toBe("{a}");
  });
});

import { describe, expect, it } from "vitest";
import { estimateWidth, mapWinAnsi, pdfStringLiteral } from "./win_ansi";

const bytes = (text: string) => mapWinAnsi(text);
const ascii = (text: string) => [...text].map((c) => c.charCodeAt(0));

describe("mapping text to WinAnsi bytes", () => {
  const cases: Array<[string, string, number[]]> = [
    ["Łódź keeps ó and drops the accents it cannot show", "Łódź", [...ascii("L"), 0xf3, ...ascii("dz")]],
    ["a Chinese character is a question mark", "東", ascii("?")],
    ["a character outside the basic plane is one question mark", "😀", ascii("?")],
    ["a no-break space is a space", "a\u00a0b", ascii("a b")],
    ["the right arrow is a hyphen and a greater-than sign", "\u2192", ascii("->")],
    ["arrows and comparisons", "\u2190\u2194\u21d2\u2260\u2264\u2265", ascii("<-<->=>!=<=>=")],
    ["hyphens, minus and bullets", "\u2010\u2011\u2012\u2212\u2043\u25aa\u25cf\u25e6", ascii("-----**-")],
    ["Đ and đ", "Đđ", ascii("Dd")],
    [
      "the Windows-1252 range",
      "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
      [0x80, ...Array.from({ length: 0x9f - 0x82 + 1 }, (_, i) => 0x82 + i).filter((b) => ![0x8d, 0x8f, 0x90, 0x9d].includes(b))],
    ],
    ["Latin-1 letters are their own byte", "ñ¡ÿ", [0xf1, 0xa1, 0xff]],
    ["decomposable letters lose their marks", "ő ắ ṩ", ascii("o a s")],
    ["a tab is four spaces", "a\tb", ascii("a    b")],
    ["controls and C1 characters are question marks", "\u0001\u0085\u00ad", [0x3f, 0x3f, 0xad]],
  ];
  it.each(cases)("%s", (_, text, expected) => {
    expect(bytes(text)).toEqual(expected);
  });
});

describe("PDF string literals", () => {
  it("escapes parentheses and backslashes and writes other bytes as octal", () => {
    expect(pdfStringLiteral("a(b)c\\d")).toBe("(a\\(b\\)c\\\\d)");
    expect(pdfStringLiteral("é€•\t")).toBe("(\\351\\200\\225    )");
  });
});

describe("width estimates", () => {
  const cases: Array<[string, number, boolean, number]> = [
    ["Ii.", 10, false, 3 * 2.78],
    ["frt()", 10, false, 5 * 3.33],
    ["MW", 10, false, 2 * 8.89],
    ["mw", 10, false, 2 * 7.78],
    ["AZ", 10, false, 2 * 6.84],
    ["a0é", 10, false, 3 * 5.56],
    ["M", 10, true, 8.89 * 1.05],
    ["\u2192", 10, false, 3.33 + 5.56],
  ];
  it.each(cases)("%s at %s pt, bold %s", (text, size, bold, width) => {
    expect(estimateWidth(text, size, bold)).toBeCloseTo(width, 9);
  });
});

import { describe, expect, it } from "vitest";
import { wrapRuns } from "./pdf_line_wrapper";
import { estimateWidth } from "./win_ansi";

const plain = (text: string) => [{ text, bold: false }];
const texts = (lines: ReturnType<typeof wrapRuns>) => lines.map((line) => line.map((segment) => segment.text).join(""));

describe("filling lines", () => {
  // At size 10 "a" is 5.56 wide and a space 2.78.
  const cases: Array<[string, string, number, string[]]> = [
    ["empty input gives one empty line", "", 100, [""]],
    ["words fill a line and wrap before the one that does not fit", "aaaa aaaa aaaa", 50, ["aaaa aaaa", "aaaa"]],
    ["white space at the start of a line is dropped", "aaaa    aaaa", 30, ["aaaa", "aaaa"]],
    ["line feeds, CR LF and lone CRs start new lines, blank lines kept", "a\r\nb\rc\n\nd", 100, ["a", "b", "c", "", "d"]],
    ["tabs become four spaces", "a\tb", 100, ["a    b"]],
    ["a word wider than a line is cut between characters", "aaaaaaaaaa", 30, ["aaaaa", "aaaaa"]],
    ["a long word after a short one starts its own line, the space kept", "a aaaaaaaaaa", 30, ["a ", "aaaaa", "aaaaa"]],
    ["the usable width is at least 24", "aaaaaaaaa", 1, ["aaaa", "aaaa", "a"]],
    ["a no-break space holds words together", "a aaaa\u00a0aaaa", 50, ["a ", "aaaa\u00a0aaaa"]],
  ];
  it.each(cases)("%s", (_, text, width, expected) => {
    expect(texts(wrapRuns(plain(text), 10, width))).toEqual(expected);
  });

  it("merges runs of one weight into one segment and measures bold wider", () => {
    const [line] = wrapRuns(
      [
        { text: "Bold", bold: true },
        { text: " more", bold: true },
        { text: " plain", bold: false },
      ],
      10,
      500,
    );
    expect(line).toEqual([
      {
        text: "Bold more",
        bold: true,
        width: estimateWidth("Bold", 10, true) + estimateWidth(" ", 10, true) + estimateWidth("more", 10, true),
      },
      { text: " plain", bold: false, width: estimateWidth(" ", 10, false) + estimateWidth("plain", 10, false) },
    ]);
  });

  it("an empty list of runs is one empty line", () => {
    expect(wrapRuns([], 11, 400)).toEqual([[]]);
  });
});

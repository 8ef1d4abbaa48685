import { describe, expect, it } from "vitest";
import { randomQueries } from "./random_queries";
import { tokenizeQuery, trigramMatchExpression, wordMatchExpression, type QueryToken } from "./search_query";
import { stemWord } from "./stemmer";

const TOKEN_WORD = /^[\p{L}\p{N}]+$/u;

// Reads one FTS5 string at `pos`; returns its text and the position after it.
function readString(expr: string, pos: number): [string, number] {
  if (expr[pos] !== '"') throw new Error(`expected a quote at ${pos} in ${JSON.stringify(expr)}`);
  let text = "";
  let i = pos + 1;
  for (;;) {
    if (i >= expr.length) throw new Error(`unclosed string in ${JSON.stringify(expr)}`);
    if (expr[i] === '"') {
      if (expr[i + 1] !== '"') return [text, i + 1];
      text += '"';
      i += 2;
    } else {
      text += expr[i];
      i += 1;
    }
  }
}

function expectText(expr: string, pos: number, text: string): number {
  if (!expr.startsWith(text, pos)) {
    throw new Error(`expected ${JSON.stringify(text)} at ${pos} in ${JSON.stringify(expr)}`);
  }
  return pos + text.length;
}

interface WordGroup {
  word: string;
  prefix: boolean;
  stem: string;
}

// Strict reading of a word expression: groups of (string [*] OR stems : string) joined by AND,
// nothing else anywhere outside the strings.
function parseWordExpression(expr: string): WordGroup[] {
  const groups: WordGroup[] = [];
  let pos = 0;
  for (;;) {
    pos = expectText(expr, pos, "(");
    const [word, afterWord] = readString(expr, pos);
    pos = afterWord;
    const prefix = expr[pos] === "*";
    if (prefix) pos += 1;
    pos = expectText(expr, pos, " OR stems : ");
    const [stem, afterStem] = readString(expr, pos);
    pos = expectText(expr, afterStem, ")");
    groups.push({ word, prefix, stem });
    if (pos === expr.length) return groups;
    pos = expectText(expr, pos, " AND ");
  }
}

function parseTrigramExpression(expr: string): string[] {
  const words: string[] = [];
  let pos = 0;
  for (;;) {
    const [word, after] = readString(expr, pos);
    words.push(word);
    if (after === expr.length) return words;
    pos = expectText(expr, after, " ");
  }
}

describe("tokenizeQuery", () => {
  const t = (word: string, prefix = false): QueryToken => ({ word, prefix });
  const cases: [string, boolean, QueryToken[]][] = [
    ["laporan pajak", true, [t("laporan"), t("pajak", true)]],
    ["laporan pajak ", true, [t("laporan"), t("pajak")]],
    ["laporan pajak", false, [t("laporan"), t("pajak")]],
    ["lapo* pajak ", true, [t("lapo", true), t("pajak")]],
    ["a*b", false, [t("a", true), t("b")]],
    ["pajak** ", true, [t("pajak", true)]],
    ['title:laporan NOT "pajak"', true, [t("title"), t("laporan"), t("NOT"), t("pajak", true)]],
    ["NEAR(faktur pajak, 3)", false, [t("NEAR"), t("faktur"), t("pajak"), t("3")]],
    ["Kafe\u0301 ", true, [t("Kaf\u00e9")]],
    ["pajak\u3000", true, [t("pajak")]],
    ["pajak\u{1F600}laporan\u0661\u0662 ", true, [t("pajak"), t("laporan\u0661\u0662")]],
    ["\u{10400}\u{10401}", true, [t("\u{10400}\u{10401}", true)]],
    ["***", true, []],
    ["", true, []],
    ["  \t\n", true, []],
  ];

  it.each(cases)("%j (last prefix %s)", (query, lastIsPrefix, tokens) => {
    expect(tokenizeQuery(query, lastIsPrefix)).toEqual(tokens);
  });
});

describe("wordMatchExpression", () => {
  const cases: [string, string | null][] = [
    ["laporan pajak", '("laporan" OR stems : "lapor") AND ("pajak"* OR stems : "pajak")'],
    ["Laporan", '("Laporan"* OR stems : "lapor")'],
    ["pembayaran ", '("pembayaran" OR stems : "bayar")'],
    ["lapo* pajak ", '("lapo"* OR stems : "lapo") AND ("pajak" OR stems : "pajak")'],
    [
      '"pajak" OR NOT (laporan)',
      '("pajak" OR stems : "pajak") AND ("OR" OR stems : "or") AND ("NOT" OR stems : "not") AND ("laporan"* OR stems : "lapor")',
    ],
    ["\u0130zin ", '("\u0130zin" OR stems : "i\u0307zin")'],
    ["", null],
    ["   ", null],
    ["***", null],
    ['""', null],
    ["(:^) - {}", null],
  ];

  it.each(cases)("%j gives %j", (query, expression) => {
    expect(wordMatchExpression(query)).toBe(expression);
  });
});

describe("trigramMatchExpression", () => {
  const cases: [string, string | null][] = [
    ["poran", '"poran"'],
    ["ab laporan* x ", '"laporan"'],
    ["ab cd", null],
    ["\u{10428}\u{10428}\u{10428}", '"\u{10428}\u{10428}\u{10428}"'],
    ["\u{10428}a", null],
    ["e\u0301t", null],
    ["NEAR(poran jak)", '"NEAR" "poran" "jak"'],
    ["", null],
  ];

  it.each(cases)("%j gives %j", (query, expression) => {
    expect(trigramMatchExpression(query)).toBe(expression);
  });
});

describe("match expressions of random queries", () => {
  const queries = randomQueries(30_000, 20260107);

  // One query's problem, or null when both expressions are sound.
  function problemOf(query: string, seen: Record<string, number>): string | null {
    const hasToken = /[\p{L}\p{N}]/u.test(query.normalize("NFC"));
    const tokens = tokenizeQuery(query, true);

    const word = wordMatchExpression(query);
    if ((word !== null) !== hasToken) return `word expression ${JSON.stringify(word)}`;
    if (word !== null) {
      const groups = parseWordExpression(word);
      const expected = tokens.map((t) => ({ word: t.word, prefix: t.prefix, stem: stemWord(t.word) }));
      if (JSON.stringify(groups) !== JSON.stringify(expected)) return `groups ${JSON.stringify(groups)}`;
      const bad = groups.find((g) => !TOKEN_WORD.test(g.word) || g.stem.length === 0 || g.stem.includes('"'));
      if (bad) return `group ${JSON.stringify(bad)}`;
      seen.word += 1;
      if (groups.some((g) => g.prefix)) seen.prefix += 1;
      if (groups.some((g) => /^(AND|OR|NOT|NEAR)$/.test(g.word))) seen.operator += 1;
      if (/[\u{10000}-\u{10ffff}]/u.test(word)) seen.astral += 1;
      if (/\p{M}/u.test(word)) seen.mark += 1;
    }

    const trigram = trigramMatchExpression(query);
    const long = tokens.map((t) => t.word).filter((w) => [...w].length >= 3);
    if (long.length === 0) return trigram === null ? null : `trigram expression ${JSON.stringify(trigram)}`;
    if (trigram === null) return "no trigram expression";
    if (JSON.stringify(parseTrigramExpression(trigram)) !== JSON.stringify(long)) return `trigram ${trigram}`;
    seen.trigram += 1;
    return null;
  }

  it("are always made only of quoted strings and prefix terms of the query's tokens", () => {
    const seen = { word: 0, prefix: 0, trigram: 0, operator: 0, astral: 0, mark: 0 };
    const problems: string[] = [];
    queries.forEach((query, index) => {
      let problem: string | null;
      try {
        problem = problemOf(query, seen);
      } catch (e) {
        problem = String(e);
      }
      if (problem !== null && problems.length < 5) problems.push(`query ${index} ${JSON.stringify(query)}: ${problem}`);
    });
    expect(problems).toEqual([]);

    // The generator must keep reaching the interesting shapes, or the check above proves little.
    expect(seen.word).toBeGreaterThan(15_000);
    expect(seen.prefix).toBeGreaterThan(10_000);
    expect(seen.trigram).toBeGreaterThan(10_000);
    expect(seen.operator).toBeGreaterThan(5_000);
    expect(seen.astral).toBeGreaterThan(1_000);
    expect(seen.mark).toBeGreaterThan(100);
  });

  it("come from a generator that repeats itself for one seed and differs for another", () => {
    expect(randomQueries(50, 20260107)).toEqual(queries.slice(0, 50));
    expect(randomQueries(50, 7)).not.toEqual(queries.slice(0, 50));
    expect(randomQueries(200, 3, { loneSurrogates: false }).some((q) => /\p{Cs}/u.test(q))).toBe(false);
  });
});

import { stemWord } from "./stemmer";

// Turns a typed query into FTS5 match expressions. The expressions are built only from quoted
// runs of letters and digits, so no query text can reach FTS5's own syntax (operators, column
// filters, NEAR groups) or make it fail.

export interface QueryToken {
  word: string;
  prefix: boolean;
}

const QUERY_TOKEN = /([\p{L}\p{N}]+)(\*)?/gu;
const ENDS_IN_WHITE_SPACE = /\p{White_Space}$/u;
const MIN_TRIGRAM_CODE_POINTS = 3;

export function tokenizeQuery(query: string, lastIsPrefix: boolean): QueryToken[] {
  const normalized = query.normalize("NFC");
  const tokens: QueryToken[] = [];
  for (const match of normalized.matchAll(QUERY_TOKEN)) {
    tokens.push({ word: match[1], prefix: match[2] !== undefined });
  }
  if (lastIsPrefix && tokens.length > 0 && !ENDS_IN_WHITE_SPACE.test(normalized)) {
    tokens[tokens.length - 1].prefix = true;
  }
  return tokens;
}

// An FTS5 string. Tokens never hold a double quote; doubling it keeps the string closed anyway.
function quoted(text: string): string {
  return `"${text.replaceAll('"', '""')}"`;
}

export function wordMatchExpression(query: string): string | null {
  const tokens = tokenizeQuery(query, true);
  if (tokens.length === 0) return null;
  return tokens.map((t) => `(${quoted(t.word)}${t.prefix ? "*" : ""} OR stems : ${quoted(stemWord(t.word))})`).join(" AND ");
}

export function trigramMatchExpression(query: string): string | null {
  const words = tokenizeQuery(query, false)
    .map((t) => t.word)
    .filter((w) => [...w].length >= MIN_TRIGRAM_CODE_POINTS);
  if (words.length === 0) return null;
  return words.map(quoted).join(" ");
}

// Greedy line filling over estimated widths.

import { estimateWidth } from "./win_ansi";
import type { TextRun } from "./word_document";

export interface LineSegment {
  text: string;
  bold: boolean;
  width: number;
}

export type WrappedLine = LineSegment[];

const MIN_USABLE_WIDTH = 24;
// No-break spaces hold words together, so they never count as a place to wrap.
const TOKENS = /[^\S\u00a0\u2007\u202f]+|[\S\u00a0\u2007\u202f]+/g;
const WHITE_SPACE = /^[^\S\u00a0\u2007\u202f]/;

export function wrapRuns(runs: readonly TextRun[], fontSize: number, width: number): WrappedLine[] {
  const usable = Math.max(width, MIN_USABLE_WIDTH);
  const source = runs.length > 0 ? runs : [{ text: "", bold: false }];
  const lines: WrappedLine[] = [];
  let line: WrappedLine = [];
  let lineWidth = 0;

  const endLine = () => {
    lines.push(line);
    line = [];
    lineWidth = 0;
  };
  const append = (text: string, bold: boolean, textWidth: number) => {
    const last = line[line.length - 1];
    if (last && last.bold === bold) {
      last.text += text;
      last.width += textWidth;
    } else {
      line.push({ text, bold, width: textWidth });
    }
    lineWidth += textWidth;
  };
  const appendCut = (token: string, bold: boolean) => {
    let piece = "";
    let pieceWidth = 0;
    for (const character of token) {
      const characterWidth = estimateWidth(character, fontSize, bold);
      if (piece !== "" && pieceWidth + characterWidth > usable) {
        append(piece, bold, pieceWidth);
        endLine();
        piece = "";
        pieceWidth = 0;
      }
      piece += character;
      pieceWidth += characterWidth;
    }
    if (piece !== "") append(piece, bold, pieceWidth);
  };

  for (const run of source) {
    const parts = run.text.replace(/\r\n?/g, "\n").replace(/\t/g, "    ").split("\n");
    parts.forEach((part, index) => {
      if (index > 0) endLine();
      for (const token of part.match(TOKENS) ?? []) {
        const blank = WHITE_SPACE.test(token);
        if (blank && line.length === 0) continue;
        const tokenWidth = estimateWidth(token, fontSize, run.bold);
        if (lineWidth + tokenWidth <= usable) {
          append(token, run.bold, tokenWidth);
          continue;
        }
        if (blank) {
          endLine();
          continue;
        }
        if (line.length > 0) endLine();
        if (tokenWidth <= usable) append(token, run.bold, tokenWidth);
        else appendCut(token, run.bold);
      }
    });
  }
  if (line.length > 0 || lines.length === 0) lines.push(line);
  return lines;
}

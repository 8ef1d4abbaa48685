// The block model both Word readers produce and the PDF writer lays out.

export interface TextRun {
  text: string;
  bold: boolean;
}

export interface TableCell {
  /** The cell's paragraphs joined with a line feed. */
  text: string;
  runs: TextRun[];
}

export type DocBlock =
  | { type: "heading"; level: 1 | 2 | 3; text: string; runs: TextRun[] }
  | { type: "paragraph"; text: string; runs: TextRun[] }
  | { type: "list-item"; level: number; text: string; runs: TextRun[] }
  | { type: "table"; rows: TableCell[][] };

export type WordFormat = "docx" | "doc";

export interface ParsedWordDocument {
  format: WordFormat;
  blocks: DocBlock[];
  plainText: string;
  headers: string[];
  footers: string[];
}

const WHITE_SPACE_RUNS = /\s+/g;

/** The text the search index receives: headers, one line per block or table row, footers. */
export function assemblePlainText(blocks: readonly DocBlock[], headers: readonly string[], footers: readonly string[]): string {
  const lines: string[] = [];
  const addTrimmed = (texts: readonly string[]) => {
    for (const text of texts) {
      const trimmed = text.trim();
      if (trimmed !== "") lines.push(trimmed);
    }
  };
  addTrimmed(headers);
  for (const block of blocks) {
    if (block.type !== "table") {
      lines.push(block.text);
      continue;
    }
    for (const row of block.rows) {
      const line = row.map((cell) => cell.text.replace(WHITE_SPACE_RUNS, " ").trim()).join("\t");
      if (line.trim() !== "") lines.push(line);
    }
  }
  addTrimmed(footers);
  return lines.join("\n");
}

// Lays a parsed Word document out on A4 pages and writes an uncompressed PDF 1.4 file that
// uses only Helvetica and Helvetica-Bold.

import { wrapRuns, type WrappedLine } from "./pdf_line_wrapper";
import { pdfStringLiteral } from "./win_ansi";
import type { DocBlock, ParsedWordDocument, TableCell, TextRun } from "./word_document";
import { WorkBudget } from "./work_bound";

export const PAGE_WIDTH = 595.28;
export const PAGE_HEIGHT = 841.89;
const LEFT = 54;
const TEXT_WIDTH = 487.28;
const TOP = 787.89;
const BOTTOM = 54;
const BASELINE_DROP = 0.82;

const HEADINGS = {
  1: { size: 18, step: 24, before: 10, after: 6 },
  2: { size: 14, step: 19, before: 8, after: 4 },
  3: { size: 12, step: 16.5, before: 6, after: 4 },
} as const;
const BODY_SIZE = 11;
const BODY_STEP = 15.5;
const PARAGRAPH_AFTER = 6;
const LIST_AFTER = 4;
const LIST_INDENT = 18;
const LIST_MAX_LEVEL = 4;
const BULLET_GAP = 14;
const TABLE_SIZE = 9.5;
const TABLE_STEP = 13;
const TABLE_BEFORE = 4;
const TABLE_AFTER = 8;
const TABLE_ROW_PADDING = 8;
const TABLE_MAX_LINES = 55;
const CELL_INSET = 5;
const SIDE_SIZE = 8.5;
const HEADER_BASELINE = 807.89;
const FOOTER_BASELINE = 30;

export interface PdfResult {
  pdfBytes: Uint8Array;
  pageCount: number;
}

function num(value: number): string {
  const text = value.toFixed(2);
  return text === "-0.00" ? "0.00" : text;
}

function fontOf(bold: boolean): string {
  return bold ? "/F2" : "/F1";
}

function textOperator(font: string, size: number, x: number, y: number, literal: string): string {
  return `BT ${font} ${num(size)} Tf ${num(x)} ${num(y)} Td ${literal} Tj ET`;
}

function runsOrText(runs: readonly TextRun[], text: string, bold: boolean): TextRun[] {
  return runs.length > 0 ? runs.slice() : [{ text, bold }];
}

function sideLine(texts: readonly string[]): string {
  return texts.join(" | ").replace(/\s+/g, " ").trim();
}

class PageLayout {
  readonly pages: string[][] = [[]];
  private y = TOP;

  constructor(private readonly budget: WorkBudget) {}

  private get page(): string[] {
    return this.pages[this.pages.length - 1];
  }

  private get atTop(): boolean {
    return this.y === TOP;
  }

  private hasRoom(step: number): boolean {
    return this.y - step >= BOTTOM;
  }

  private newPage(): void {
    // Checked as each page starts, so a hostile document stops long before it is laid out.
    this.budget.checkPages(this.pages.length + 1);
    this.pages.push([]);
    this.y = TOP;
  }

  private spaceBefore(space: number, firstStep: number): void {
    if (this.atTop) return;
    if (!this.hasRoom(space + firstStep)) this.newPage();
    else this.y -= space;
  }

  private drawSegments(line: WrappedLine, size: number, x: number, baseline: number): void {
    let at = x;
    for (const segment of line) {
      this.page.push(textOperator(fontOf(segment.bold), size, at, baseline, pdfStringLiteral(segment.text)));
      at += segment.width;
    }
  }

  private drawLines(lines: WrappedLine[], size: number, step: number, x: number, onFirst?: (baseline: number) => void): void {
    lines.forEach((line, index) => {
      if (!this.hasRoom(step) && !this.atTop) this.newPage();
      const baseline = this.y - size * BASELINE_DROP;
      if (index === 0) onFirst?.(baseline);
      this.drawSegments(line, size, x, baseline);
      this.y -= step;
    });
  }

  block(block: DocBlock): void {
    switch (block.type) {
      case "heading": {
        const style = HEADINGS[block.level];
        const runs = runsOrText(block.runs, block.text, true).map((run) => ({ text: run.text, bold: true }));
        this.spaceBefore(style.before, style.step);
        this.drawLines(wrapRuns(runs, style.size, TEXT_WIDTH), style.size, style.step, LEFT);
        this.y -= style.after;
        return;
      }
      case "paragraph":
        this.drawLines(wrapRuns(runsOrText(block.runs, block.text, false), BODY_SIZE, TEXT_WIDTH), BODY_SIZE, BODY_STEP, LEFT);
        this.y -= PARAGRAPH_AFTER;
        return;
      case "list-item": {
        const indent = LIST_INDENT * Math.min(Math.max(block.level, 0), LIST_MAX_LEVEL);
        const bulletX = LEFT + indent;
        const textX = bulletX + BULLET_GAP;
        const lines = wrapRuns(runsOrText(block.runs, block.text, false), BODY_SIZE, TEXT_WIDTH - indent - BULLET_GAP);
        this.drawLines(lines, BODY_SIZE, BODY_STEP, textX, (baseline) => {
          this.page.push(textOperator("/F1", BODY_SIZE, bulletX, baseline, "(\\225)"));
        });
        this.y -= LIST_AFTER;
        return;
      }
      case "table":
        this.table(block.rows);
        return;
    }
  }

  private table(rows: TableCell[][]): void {
    // Loops rather than spreads: a table may have more rows or cells than a call takes arguments.
    let columns = 1;
    for (const row of rows) columns = Math.max(columns, row.length);
    const columnWidth = TEXT_WIDTH / columns;
    if (!this.atTop) this.y -= TABLE_BEFORE;
    rows.forEach((row, rowIndex) => {
      const headerRow = rows.length > 1 && rowIndex === 0;
      const cellLines: WrappedLine[][] = [];
      for (let column = 0; column < columns; column++) {
        const cell = row[column] ?? { text: "", runs: [] };
        let runs = runsOrText(cell.runs, cell.text, false);
        if (headerRow) runs = runs.map((run) => ({ text: run.text, bold: true }));
        cellLines.push(wrapRuns(runs, TABLE_SIZE, columnWidth - 2 * CELL_INSET));
      }
      let tallest = 0;
      for (const lines of cellLines) tallest = Math.max(tallest, lines.length);
      const shown = Math.min(tallest, TABLE_MAX_LINES);
      const height = shown * TABLE_STEP + TABLE_ROW_PADDING;
      if (!this.hasRoom(height) && !this.atTop) this.newPage();
      const top = this.y;
      const bottom = top - height;
      this.page.push("q 0.55 w 0.35 0.38 0.42 RG");
      if (headerRow) this.page.push(`0.94 0.95 0.97 rg ${num(LEFT)} ${num(bottom)} ${num(TEXT_WIDTH)} ${num(height)} re f`);
      for (let column = 0; column < columns; column++) {
        this.page.push(`${num(LEFT + column * columnWidth)} ${num(bottom)} ${num(columnWidth)} ${num(height)} re S`);
      }
      this.page.push("Q");
      cellLines.forEach((lines, column) => {
        const x = LEFT + column * columnWidth + CELL_INSET;
        lines.slice(0, shown).forEach((line, t) => {
          this.drawSegments(line, TABLE_SIZE, x, top - 4 - TABLE_STEP * t - TABLE_SIZE * BASELINE_DROP);
        });
      });
      this.y = bottom;
    });
    this.y -= TABLE_AFTER;
  }

  /** Repeats the first line of the header and the footer text on every page. */
  sides(headers: readonly string[], footers: readonly string[]): void {
    const header = sideLine(headers);
    const footer = sideLine(footers);
    if (header === "" && footer === "") return;
    const firstLine = (text: string) => wrapRuns([{ text, bold: false }], SIDE_SIZE, TEXT_WIDTH)[0];
    const headerLine = firstLine(header);
    const footerLine = firstLine(footer);
    for (const page of this.pages) {
      for (const [line, baseline] of [
        [headerLine, HEADER_BASELINE],
        [footerLine, FOOTER_BASELINE],
      ] as const) {
        let x = LEFT;
        for (const segment of line) {
          page.push(textOperator("/F1", SIDE_SIZE, x, baseline, pdfStringLiteral(segment.text)));
          x += segment.width;
        }
      }
    }
  }
}

/** Collects ASCII text chunks and their running length, then joins them once. */
class PdfChunks {
  private readonly chunks: Uint8Array[] = [];
  length = 0;

  ascii(text: string): void {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    this.raw(bytes);
  }

  raw(bytes: Uint8Array): void {
    this.chunks.push(bytes);
    this.length += bytes.length;
  }

  join(): Uint8Array {
    const out = new Uint8Array(this.length);
    let at = 0;
    for (const chunk of this.chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }
}

export function writeSimplePdf(document: ParsedWordDocument, budget: WorkBudget = new WorkBudget()): PdfResult {
  const layout = new PageLayout(budget);
  for (const block of document.blocks) layout.block(block);
  layout.sides(document.headers, document.footers);
  const pages = layout.pages;

  const bodies = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    `<< /Type /Pages /Kids [${pages.map((_, k) => `${5 + 2 * k} 0 R`).join(" ")}] /Count ${pages.length} >>`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
  ];
  pages.forEach((operators, k) => {
    const content = operators.join("\n");
    bodies.push(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${PAGE_WIDTH} ${PAGE_HEIGHT}] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ${6 + 2 * k} 0 R >>`,
      `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    );
  });

  const out = new PdfChunks();
  out.ascii("%PDF-1.4\n");
  out.raw(new Uint8Array([0x25, 0xe2, 0xe3, 0xcf, 0xd3, 0x0a]));
  const offsets: number[] = [];
  bodies.forEach((body, i) => {
    offsets.push(out.length);
    out.ascii(`${i + 1} 0 obj\n${body}\nendobj\n`);
  });
  const xref = out.length;
  out.ascii(`xref\n0 ${bodies.length + 1}\n0000000000 65535 f \n`);
  out.ascii(offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join(""));
  out.ascii(`trailer\n<< /Size ${bodies.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF`);
  return { pdfBytes: out.join(), pageCount: pages.length };
}

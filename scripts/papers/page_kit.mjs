import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import fontkit from "@pdf-lib/fontkit";
import { PDFDocument, PDFHexString, PDFName, rgb } from "pdf-lib";

// The built-in papers are A4 as the office scanner and printer driver report it.
export const PAGE_WIDTH = 595.92;
export const PAGE_HEIGHT = 842.88;

// The sign-here box the demonstration requests carry, in page fractions.
export const SIGN_FIELD = { x: 112 / 214, y: 226 / 303, w: 86 / 214, h: 40 / 303 };

// Every paper claims the same fixed dates and tool names, so its bytes never change between runs.
const FIXED_DATE = new Date("2026-11-30T02:26:00.000Z");
const PRODUCER = "Zeltor paper generator";

const require = createRequire(import.meta.url);
const overpassDir = dirname(require.resolve("@expo-google-fonts/overpass/package.json"));
const faceFiles = {
  regular: ["400Regular/Overpass_400Regular.ttf", "ZLTAAA+Overpass-Regular"],
  semibold: ["600SemiBold/Overpass_600SemiBold.ttf", "ZLTAAB+Overpass-SemiBold"],
  bold: ["700Bold/Overpass_700Bold.ttf", "ZLTAAC+Overpass-Bold"],
  extrabold: ["800ExtraBold/Overpass_800ExtraBold.ttf", "ZLTAAD+Overpass-ExtraBold"],
};
const faceBytes = Object.fromEntries(Object.entries(faceFiles).map(([face, [file]]) => [face, readFileSync(join(overpassDir, file))]));

export function hex(colour) {
  const n = parseInt(colour.replace("#", ""), 16);
  return rgb(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255);
}

export const INK = hex("#1d2130");
export const MUTED = hex("#5b6070");
export const RULE = hex("#9aa0ad");

// A new document whose resource names, font names, dates and id are all fixed.
export async function newPaper({ key, title, subject, author, keywords }, { withFonts = true } = {}) {
  const doc = await PDFDocument.create({ updateMetadata: false });
  let counter = 0;
  doc.context.addRandomSuffix = (prefix) => `${prefix}${++counter}`;
  doc.registerFontkit(fontkit);
  doc.setTitle(title);
  doc.setSubject(subject);
  doc.setAuthor(author);
  doc.setKeywords(keywords ?? ["Zeltor", key]);
  doc.setCreator(PRODUCER);
  doc.setProducer(PRODUCER);
  doc.setLanguage("id-ID");
  doc.setCreationDate(FIXED_DATE);
  doc.setModificationDate(FIXED_DATE);
  const id = PDFHexString.of(Buffer.from(`zeltor-${key}`.padEnd(16, "-").slice(0, 16)).toString("hex"));
  doc.context.trailerInfo.ID = doc.context.obj([id, id]);
  const fonts = {};
  if (!withFonts) return { doc, fonts };
  for (const [face, [, name]] of Object.entries(faceFiles)) {
    fonts[face] = await doc.embedFont(faceBytes[face], { subset: true, customName: name });
  }
  return { doc, fonts };
}

export async function savePaper(doc) {
  return Buffer.from(await doc.save({ useObjectStreams: false, addDefaultPage: false }));
}

// A page drawn with top-left coordinates in points, the way the papers are laid out on paper.
export class Sheet {
  constructor(doc, fonts) {
    this.page = doc.addPage([PAGE_WIDTH, PAGE_HEIGHT]);
    this.doc = doc;
    this.fonts = fonts;
  }

  widthOf(text, { size = 10, font = "regular" } = {}) {
    return this.fonts[font].widthOfTextAtSize(text, size);
  }

  // `y` is the baseline, measured from the top of the page.
  text(text, x, y, { size = 10, font = "regular", color = INK, align = "left", width = 0, spacing = 0 } = {}) {
    const w = this.widthOf(text, { size, font }) + spacing * Math.max(0, text.length - 1);
    let left = x;
    if (align === "right") left = x + width - w;
    if (align === "center") left = x + (width - w) / 2;
    if (spacing) {
      let cursor = left;
      for (const ch of text) {
        this.page.drawText(ch, { x: cursor, y: PAGE_HEIGHT - y, size, font: this.fonts[font], color });
        cursor += this.widthOf(ch, { size, font }) + spacing;
      }
      return w;
    }
    this.page.drawText(text, { x: left, y: PAGE_HEIGHT - y, size, font: this.fonts[font], color });
    return w;
  }

  wrap(text, width, { size = 10, font = "regular" } = {}) {
    const lines = [];
    for (const paragraph of text.split("\n")) {
      let line = "";
      for (const word of paragraph.split(/\s+/).filter(Boolean)) {
        const next = line ? `${line} ${word}` : word;
        if (line && this.widthOf(next, { size, font }) > width) {
          lines.push(line);
          line = word;
        } else {
          line = next;
        }
      }
      lines.push(line);
    }
    return lines;
  }

  // A wrapped, optionally justified paragraph; answers the baseline below its last line.
  paragraph(text, x, y, width, { size = 10, font = "regular", color = INK, leading = size * 1.45, justify = false } = {}) {
    const lines = this.wrap(text, width, { size, font });
    lines.forEach((line, i) => {
      const last = i === lines.length - 1;
      const words = line.split(" ");
      if (justify && !last && words.length > 1) {
        const gap = (width - this.widthOf(words.join(""), { size, font })) / (words.length - 1);
        let cursor = x;
        for (const word of words) {
          this.text(word, cursor, y + i * leading, { size, font, color });
          cursor += this.widthOf(word, { size, font }) + gap;
        }
      } else {
        this.text(line, x, y + i * leading, { size, font, color });
      }
    });
    return y + lines.length * leading;
  }

  line(x1, y1, x2, y2, { thickness = 0.6, color = RULE, dash } = {}) {
    this.page.drawLine({
      start: { x: x1, y: PAGE_HEIGHT - y1 },
      end: { x: x2, y: PAGE_HEIGHT - y2 },
      thickness,
      color,
      dashArray: dash,
    });
  }

  rect(x, y, w, h, { fill, stroke, thickness = 0.6 } = {}) {
    this.page.drawRectangle({
      x,
      y: PAGE_HEIGHT - y - h,
      width: w,
      height: h,
      color: fill,
      borderColor: stroke,
      borderWidth: stroke ? thickness : 0,
    });
  }

  checkbox(x, y, checked, { size = 8 } = {}) {
    this.rect(x, y - size + 1, size, size, { stroke: INK, thickness: 0.7 });
    if (checked) {
      this.line(x + 1.6, y - size / 2 + 0.5, x + size * 0.42, y - 1.2, { thickness: 1.1, color: INK });
      this.line(x + size * 0.42, y - 1.2, x + size - 1.2, y - size + 2.2, { thickness: 1.1, color: INK });
    }
  }

  // Columns: {title, width, align}; rows: lists of texts, or {cells, bold, fill}. Answers the y below.
  table(
    x,
    y,
    columns,
    rows,
    { size = 9, headSize = size, rowHeight = size * 1.9, headFill = hex("#e9edf4"), headColor = INK, border = RULE, zebra } = {},
  ) {
    const totalWidth = columns.reduce((sum, c) => sum + c.width, 0);
    const pad = 4;
    const headLines = columns.map((c) => this.wrap(c.title, c.width - 2 * pad, { size: headSize, font: "bold" }));
    const headHeight = Math.max(...headLines.map((l) => l.length)) * headSize * 1.2 + headSize * 0.9;
    this.rect(x, y, totalWidth, headHeight, { fill: headFill });
    let cx = x;
    columns.forEach((c, i) => {
      const lines = headLines[i];
      const top = y + (headHeight - lines.length * headSize * 1.2) / 2 + headSize * 0.95;
      lines.forEach((l, j) =>
        this.text(l, cx + pad, top + j * headSize * 1.2, {
          size: headSize,
          font: "bold",
          color: headColor,
          align: c.align ?? "left",
          width: c.width - 2 * pad,
        }),
      );
      cx += c.width;
    });
    let cy = y + headHeight;
    rows.forEach((row, r) => {
      const cells = Array.isArray(row) ? row : row.cells;
      const font = row.bold ? "bold" : "regular";
      const wrapped = cells.map((cell, i) => this.wrap(String(cell), columns[i].width - 2 * pad, { size, font }));
      const height = Math.max(rowHeight, Math.max(...wrapped.map((l) => l.length)) * size * 1.25 + size * 0.8);
      const fill = (Array.isArray(row) ? undefined : row.fill) ?? (zebra && r % 2 === 1 ? zebra : undefined);
      if (fill) this.rect(x, cy, totalWidth, height, { fill });
      let px = x;
      wrapped.forEach((lines, i) => {
        const first = cy + (height - lines.length * size * 1.25) / 2 + size * 0.95;
        lines.forEach((l, j) =>
          this.text(l, px + pad, first + j * size * 1.25, {
            size,
            font,
            align: columns[i].align ?? "left",
            width: columns[i].width - 2 * pad,
          }),
        );
        px += columns[i].width;
      });
      cy += height;
      this.line(x, cy, x + totalWidth, cy, { thickness: 0.4, color: border });
    });
    this.rect(x, y, totalWidth, cy - y, { stroke: border, thickness: 0.7 });
    let vx = x;
    for (const c of columns.slice(0, -1)) {
      vx += c.width;
      this.line(vx, y, vx, cy, { thickness: 0.4, color: border });
    }
    return cy;
  }

  // A signature line with the signer's name and role under it; the captions sit above the box,
  // the blank space for the mark inside it.
  signatureBlock({ x, y, w, h }, { captions = [], name, role, signed }) {
    captions.forEach((caption, i) => {
      this.text(caption, x, y - 6 - (captions.length - 1 - i) * 13, {
        size: 9.5,
        font: i === captions.length - 1 ? "semibold" : "regular",
      });
    });
    const lineY = y + h * 0.64;
    this.line(x, lineY, Math.min(x + w, PAGE_WIDTH - 50), lineY, { thickness: 1.2, color: INK });
    if (signed !== undefined) this.signatureStroke(x + 24, lineY - 6, signed);
    this.text(name, x, lineY + 12, { size: 9.5, font: "bold" });
    if (role) this.text(role, x, lineY + 24, { size: 8.5, color: MUTED });
  }
}

const SIGNATURES = [
  "M 0 0 C 6 -22 14 -34 20 -26 C 26 -18 14 -2 10 4 C 24 -8 32 -24 38 -18 C 42 -12 36 -2 44 -6 C 52 -12 56 -22 62 -14 C 66 -8 66 -2 76 -8 C 86 -14 96 -16 112 -12",
  "M 0 -4 C 10 -30 20 -30 18 -12 C 16 2 8 2 14 -8 C 22 -20 30 -22 32 -10 C 34 0 40 -2 46 -12 C 50 -18 54 -16 56 -8 C 58 0 64 -2 70 -10 M 6 4 C 30 -2 60 -4 96 -2",
];

// A hand-drawn signature in blue ink, resting on the signature line.
Sheet.prototype.signatureStroke = function (x, baselineY, variant = 0) {
  this.page.drawSvgPath(SIGNATURES[variant % SIGNATURES.length], {
    x,
    y: PAGE_HEIGHT - baselineY,
    borderColor: hex("#1b2f7a"),
    borderWidth: 1.2,
  });
};

// The default sign field in points on this page size.
export function signFieldBox() {
  return {
    x: SIGN_FIELD.x * PAGE_WIDTH,
    y: SIGN_FIELD.y * PAGE_HEIGHT,
    w: SIGN_FIELD.w * PAGE_WIDTH,
    h: SIGN_FIELD.h * PAGE_HEIGHT,
  };
}

// Indonesian number format: dots between thousands, comma before decimals.
export function rupiah(value, decimals = 0) {
  const negative = value < 0;
  const fixed = Math.abs(value).toFixed(decimals);
  const [whole, fraction] = fixed.split(".");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const text = fraction ? `${grouped},${fraction}` : grouped;
  return negative ? `(${text})` : text;
}

export { PDFName };

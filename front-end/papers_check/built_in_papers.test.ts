import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import * as UPNG from "@pdf-lib/upng";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

// The built-in papers, their page pictures and the icons, checked with readers that are not
// the generator's own: poppler's tools, pdf.js and UPNG.

const repo = resolve(__dirname, "../..");
const papersDir = join(repo, "front-end/public/papers");
const pagesDir = join(repo, "front-end/public/pages");
const iconsDir = join(repo, "config/icons");

const papers: Record<string, { pages: number; scanned: boolean; words: string[] }> = {
  "doc-002": { pages: 1, scanned: true, words: [] },
  "doc-004": { pages: 4, scanned: false, words: ["LAPORAN AUDITOR INDEPENDEN", "LAPORAN POSISI KEUANGAN"] },
  "doc-006": { pages: 2, scanned: false, words: ["Surat Perikatan Audit", "Disetujui dan diterima oleh"] },
  "doc-009": { pages: 1, scanned: false, words: ["Faktur Pajak", "Pengusaha Kena Pajak", "23 Oktober 2026"] },
  "doc-011": { pages: 1, scanned: false, words: ["DAFTAR PERMINTAAN DATA AUDIT"] },
  "doc-012": { pages: 1, scanned: false, words: ["Faktur Pajak", "PT Sumber Kemasan Prima"] },
  "doc-013": { pages: 1, scanned: false, words: ["DAFTAR PENYUSUTAN ASET TETAP", "2026"] },
  "doc-017": { pages: 1, scanned: false, words: ["NERACA SALDO", "30 September 2026"] },
  "doc-022": { pages: 1, scanned: false, words: ["BUKU PENJUALAN", "Oktober 2026"] },
  "doc-024": { pages: 2, scanned: true, words: [] },
  "doc-030": { pages: 1, scanned: false, words: ["SPT MASA PPN", "Masa Pajak 10 / 2026"] },
};

const pagePictures: Array<[string, number]> = [...Object.keys(papers).map((key): [string, number] => [key, 1]), ["doc-006", 2]];

// Where the waiting sign requests and the shell's new requests put their mark.
const signedPlaces: Array<[string, number]> = [
  ["doc-002", 1],
  ["doc-006", 2],
  ["doc-009", 1],
  ["doc-011", 1],
  ["doc-030", 1],
];
const signField = { x: 112 / 214, y: 226 / 303, w: 86 / 214, h: 40 / 303 };

const paperPath = (key: string) => join(papersDir, `${key}.pdf`);

function tool(name: string, args: string[]): string {
  return execFileSync(name, args, { encoding: "latin1", maxBuffer: 1 << 28 });
}

function readNetpbm(bytes: Buffer) {
  const header = bytes
    .subarray(0, 64)
    .toString("latin1")
    .match(/^(P[56])\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error("not a binary Netpbm file");
  const channels = header[1] === "P5" ? 1 : 3;
  const width = Number(header[2]);
  const height = Number(header[3]);
  return { width, height, channels, pixels: bytes.subarray(header[0].length, header[0].length + width * height * channels) };
}

function renderPage(key: string, page: number, dpi: number, gray: boolean) {
  const args = ["-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile", ...(gray ? ["-gray"] : []), paperPath(key)];
  return readNetpbm(execFileSync("pdftoppm", args, { maxBuffer: 1 << 28 }));
}

function listFiles(dir: string): Record<string, Buffer> {
  return Object.fromEntries(
    readdirSync(dir, { recursive: true, withFileTypes: true })
      .filter((entry) => entry.isFile())
      .map((entry) => {
        const path = join(entry.parentPath, entry.name);
        return [path.slice(dir.length + 1), readFileSync(path)];
      }),
  );
}

const outputs = (root: string) => ({
  ...Object.fromEntries(Object.entries(listFiles(join(root, "front-end/public/papers"))).map(([k, v]) => [`papers/${k}`, v])),
  ...Object.fromEntries(Object.entries(listFiles(join(root, "front-end/public/pages"))).map(([k, v]) => [`pages/${k}`, v])),
  ...Object.fromEntries(Object.entries(listFiles(join(root, "config/icons"))).map(([k, v]) => [`icons/${k}`, v])),
});

describe("the generator", () => {
  const runs: string[] = [];

  beforeAll(async () => {
    const run = promisify(execFile);
    for (let i = 0; i < 2; i++) runs.push(mkdtempSync(join(tmpdir(), "zeltor-papers-test-")));
    await Promise.all(runs.map((dir) => run("node", [join(repo, "scripts/papers/generate.mjs"), dir], { maxBuffer: 1 << 24 })));
  }, 120_000);

  afterAll(() => {
    for (const dir of runs) rmSync(dir, { recursive: true, force: true });
  });

  it("writes the same bytes on every run, and those are the committed files", () => {
    const first = outputs(runs[0]);
    const second = outputs(runs[1]);
    const committed = outputs(repo);
    delete committed["papers/.gitattributes"];
    expect(Object.keys(first).sort()).toEqual(Object.keys(committed).sort());
    expect(Object.keys(first)).toHaveLength(11 + 12 + 4);
    for (const name of Object.keys(first)) {
      expect(first[name].equals(second[name]), `${name} differs between two runs`).toBe(true);
      expect(first[name].equals(committed[name]), `${name} differs from the committed file`).toBe(true);
    }
  });
});

describe("every built-in paper", () => {
  it.each(Object.entries(papers))("%s is a PDF of its page count, A4 on every page, with its fonts embedded", (key, paper) => {
    const info = tool("pdfinfo", ["-f", "1", "-l", String(paper.pages + 1), paperPath(key)]);
    expect(info).toMatch(new RegExp(`^Pages:\\s+${paper.pages}$`, "m"));
    const sizes = [...info.matchAll(/^Page\s+(\d+) size:\s+(.*)$/gm)].map((m) => [Number(m[1]), m[2].trim()]);
    expect(sizes).toEqual(Array.from({ length: paper.pages }, (_, i) => [i + 1, "595.92 x 842.88 pts (A4)"]));
    expect(info).not.toMatch(/Syntax (Error|Warning)/);

    const fonts = tool("pdffonts", [paperPath(key)])
      .trim()
      .split("\n")
      .slice(2);
    if (paper.scanned) {
      expect(fonts).toEqual([]);
    } else {
      expect(fonts.length).toBeGreaterThan(0);
      for (const line of fonts) expect(line.split(/\s+/).slice(-5, -4), line).toEqual(["yes"]);
    }
  });

  it.each(Object.entries(papers).filter(([, p]) => p.scanned))("%s carries one scanned raster on each page", (key, paper) => {
    const images = tool("pdfimages", ["-list", paperPath(key)])
      .trim()
      .split("\n")
      .slice(2)
      .map((l) => l.trim().split(/\s+/));
    expect(images.map((cols) => Number(cols[0]))).toEqual(Array.from({ length: paper.pages }, (_, i) => i + 1));
    for (const cols of images) {
      expect(cols[2]).toBe("image");
      expect(Number(cols[3])).toBeGreaterThanOrEqual(900);
      expect(cols[5]).toBe("gray");
    }
  });

  it("opens in pdf.js with the page count and size the viewer expects, and its words read as the title says", async () => {
    const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
    for (const [key, paper] of Object.entries(papers)) {
      const doc = await pdfjs.getDocument({ data: new Uint8Array(readFileSync(paperPath(key))), isEvalSupported: false, verbosity: 0 })
        .promise;
      expect(doc.numPages, key).toBe(paper.pages);
      let words = "";
      for (let n = 1; n <= doc.numPages; n++) {
        const page = await doc.getPage(n);
        expect(page.view, `${key} page ${n}`).toEqual([0, 0, 595.92, 842.88]);
        const content = await page.getTextContent();
        words += content.items.map((item) => ("str" in item ? item.str : "")).join("") + "\n";
      }
      for (const phrase of paper.words) expect(words.replace(/\s+/g, " "), key).toContain(phrase);
      if (paper.scanned) expect(words.trim(), key).toBe("");
      await doc.destroy();
    }
  });

  // A dark run across most of the sign field's width, on some row inside the field.
  function longestRuleCoverage(key: string, page: number): number {
    const dpi = 150;
    const { width, height, pixels } = renderPage(key, page, dpi, true);
    const left = Math.round(signField.x * width);
    const right = Math.min(Math.round((signField.x + signField.w) * width), Math.round(width - (50 * dpi) / 72));
    const top = Math.round(signField.y * height);
    const bottom = Math.round((signField.y + signField.h) * height);
    let best = 0;
    for (let y = top + 2; y < bottom - 2; y++) {
      let dark = 0;
      for (let x = left; x < right; x++) {
        let min = 255;
        for (let dy = -2; dy <= 2; dy++) min = Math.min(min, pixels[(y + dy) * width + x]);
        if (min < 150) dark++;
      }
      best = Math.max(best, dark / (right - left));
    }
    return best;
  }

  it.each(signedPlaces)("%s page %i shows a signature line inside the sign field", (key, page) => {
    expect(longestRuleCoverage(key, page)).toBeGreaterThan(0.95);
  });

  it("a page with only text in that place does not pass as a signature line", () => {
    expect(longestRuleCoverage("doc-004", 1)).toBeLessThan(0.9);
  });
});

describe("the page pictures", () => {
  it("are exactly the first pages, and the signed second page of the engagement letter", () => {
    expect(readdirSync(pagesDir).sort()).toEqual(pagePictures.map(([key, page]) => `${key}-p${page}.png`).sort());
  });

  it.each(pagePictures)("%s page %i decodes as a PNG of that page", (key, page) => {
    const png = UPNG.decode(new Uint8Array(readFileSync(join(pagesDir, `${key}-p${page}.png`))).buffer);
    const rgba = new Uint8Array(UPNG.toRGBA8(png)[0]);
    const reference = renderPage(key, page, 72, false);
    expect([png.width, png.height]).toEqual([reference.width, reference.height]);
    expect([png.width, png.height]).toEqual([596, 843]);
    let difference = 0;
    for (let i = 0; i < png.width * png.height; i++) {
      for (let c = 0; c < 3; c++) difference += Math.abs(rgba[i * 4 + c] - reference.pixels[i * 3 + c]);
    }
    expect(difference / (png.width * png.height * 3)).toBeLessThan(0.5);
  });

  it("differ from one another (each shows its own paper)", () => {
    const hashes = pagePictures.map(([key, page]) => readFileSync(join(pagesDir, `${key}-p${page}.png`)).toString("base64"));
    expect(new Set(hashes).size).toBe(pagePictures.length);
  });
});

describe("the icons", () => {
  const decode = (bytes: Uint8Array) => {
    const png = UPNG.decode(new Uint8Array(bytes).buffer);
    return { width: png.width, height: png.height, rgba: new Uint8Array(UPNG.toRGBA8(png)[0]) };
  };

  it.each([
    ["32x32.png", 32],
    ["128x128.png", 128],
    ["128x128@2x.png", 256],
  ])("%s is a %i-pixel RGBA picture of the mark on its tile", (file, size) => {
    const icon = decode(readFileSync(join(iconsDir, file)));
    expect([icon.width, icon.height]).toEqual([size, size]);
    const at = (x: number, y: number) => Array.from(icon.rgba.subarray((y * size + x) * 4, (y * size + x) * 4 + 4));
    expect(at(0, 0)[3]).toBe(0);
    expect(at(Math.floor(size * 0.1), Math.floor(size * 0.9))[3]).toBe(255);
    const [r, g, b] = at(Math.floor(size * 0.1), Math.floor(size * 0.9));
    expect(b).toBeGreaterThan(r + 80);
    const page = at(Math.floor(size * 0.8), Math.floor(size * 0.8));
    expect(Math.min(...page.slice(0, 3))).toBeGreaterThan(200);
    expect(g).toBeLessThan(140);
    if (size >= 128) {
      // The letter is cut out of the page: its top bar shows the blue tile, the page around it is light.
      const fromMark = (v: number) => Math.floor(size * 0.1 + (v * size * 0.8) / 64);
      const letter = at(fromMark(40), fromMark(26));
      expect(letter[2]).toBeGreaterThan(letter[0] + 80);
      const paper = at(fromMark(40), fromMark(52));
      expect(Math.min(...paper.slice(0, 3))).toBeGreaterThan(200);
    }
  });

  it("icon.ico holds the mark at 16, 24, 32, 48, 64 and 256 pixels in 32-bit colour", () => {
    const ico = readFileSync(join(iconsDir, "icon.ico"));
    expect([ico.readUInt16LE(0), ico.readUInt16LE(2)]).toEqual([0, 1]);
    const count = ico.readUInt16LE(4);
    const entries = Array.from({ length: count }, (_, k) => {
      const at = 6 + 16 * k;
      return { size: ico[at] || 256, bits: ico.readUInt16LE(at + 6), length: ico.readUInt32LE(at + 8), offset: ico.readUInt32LE(at + 12) };
    });
    expect(entries.map((e) => [e.size, e.bits])).toEqual([16, 24, 32, 48, 64, 256].map((s) => [s, 32]));
    for (const e of entries) {
      const image = ico.subarray(e.offset, e.offset + e.length);
      if (e.size === 256) {
        expect(image.equals(readFileSync(join(iconsDir, "128x128@2x.png")))).toBe(true);
      } else {
        expect([image.readUInt32LE(0), image.readInt32LE(4), image.readInt32LE(8), image.readUInt16LE(14)]).toEqual([
          40,
          e.size,
          e.size * 2,
          32,
        ]);
        expect(e.length).toBe(40 + e.size * e.size * 4 + Math.ceil(e.size / 32) * 4 * e.size);
      }
    }
    const small = entries.find((e) => e.size === 32)!;
    const bitmap = ico.subarray(small.offset + 40);
    const fromPng = decode(readFileSync(join(iconsDir, "32x32.png"))).rgba;
    for (const [x, y] of [
      [0, 0],
      [5, 28],
      [20, 20],
      [16, 8],
    ]) {
      const bmp = ((31 - y) * 32 + x) * 4;
      const png = (y * 32 + x) * 4;
      expect([bitmap[bmp + 2], bitmap[bmp + 1], bitmap[bmp], bitmap[bmp + 3]]).toEqual(Array.from(fromPng.subarray(png, png + 4)));
    }
  });
});

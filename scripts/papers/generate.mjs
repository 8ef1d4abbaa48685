// Writes the built-in papers, their page pictures and the window icons. Every output is a pure
// function of this folder and the pinned fonts, so a second run gives the same bytes.
//   node scripts/papers/generate.mjs [output root]   (default: the repository)
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState } from "pdf-lib";
import { auditReport } from "./audit_report.mjs";
import { depreciationSchedule, inputInvoice, outputInvoice, salesBook, trialBalance, vatReturn } from "./finance.mjs";
import { writeIcons } from "./icons.mjs";
import { dataRequestList, engagementLetter, receivableConfirmation, stockCountPlan } from "./letters.mjs";
import { PAGE_HEIGHT, PAGE_WIDTH, Sheet, newPaper, savePaper } from "./page_kit.mjs";
import { encodePng, readNetpbm } from "./raster_files.mjs";
import { degradeScan, embedGrayImage } from "./scanned_page.mjs";

export const PAPERS = [
  receivableConfirmation,
  auditReport,
  engagementLetter,
  outputInvoice,
  dataRequestList,
  inputInvoice,
  depreciationSchedule,
  trialBalance,
  salesBook,
  stockCountPlan,
  vatReturn,
];

// The page count of each paper, as the front-end's paper table states it.
export const PAGE_COUNTS = {
  "doc-002": 1,
  "doc-004": 4,
  "doc-006": 2,
  "doc-009": 1,
  "doc-011": 1,
  "doc-012": 1,
  "doc-013": 1,
  "doc-017": 1,
  "doc-022": 1,
  "doc-024": 2,
  "doc-030": 1,
};

// First pages of every paper, and the second page of the engagement letter (where it is signed).
export const PAGE_PICTURES = [...PAPERS.map((p) => [p.key, 1]), ["doc-006", 2]].sort((a, b) =>
  `${a[0]}-${a[1]}`.localeCompare(`${b[0]}-${b[1]}`),
);

// Page pictures are drawn at 72 dpi: one pixel per point.
export const PICTURE_DPI = 72;

async function drawVector(paper) {
  const { doc, fonts } = await newPaper(paper);
  paper.draw(() => new Sheet(doc, fonts));
  return savePaper(doc);
}

function render(pdfPath, page, dpi, { gray = false } = {}) {
  const args = ["-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile"];
  if (gray) args.push("-gray");
  return readNetpbm(execFileSync("pdftoppm", [...args, pdfPath], { maxBuffer: 1 << 28 }));
}

async function drawScanned(paper, workDir) {
  const sourcePath = join(workDir, `${paper.key}-source.pdf`);
  writeFileSync(sourcePath, await drawVector(paper));
  // A scan carries only the picture of each page, no fonts.
  const { doc } = await newPaper(paper, { withFonts: false });
  for (let n = 1; n <= PAGE_COUNTS[paper.key]; n++) {
    const clean = render(sourcePath, n, paper.scan.dpi, { gray: true });
    const scan = degradeScan(clean, { ...paper.scan, seed: paper.scan.seed * 10 + n, punchHoles: paper.key === "doc-024" });
    const page = doc.addPage([PAGE_WIDTH, PAGE_HEIGHT]);
    const name = page.node.newXObject("Scan", embedGrayImage(doc, scan));
    page.pushOperators(
      pushGraphicsState(),
      concatTransformationMatrix(PAGE_WIDTH, 0, 0, PAGE_HEIGHT, 0, 0),
      drawObject(name),
      popGraphicsState(),
    );
  }
  return savePaper(doc);
}

export function pagePicture(pdfPath, page) {
  const image = render(pdfPath, page, PICTURE_DPI);
  const { pixels } = image;
  let gray = true;
  for (let i = 0; i < pixels.length && gray; i += 3) gray = pixels[i] === pixels[i + 1] && pixels[i] === pixels[i + 2];
  if (!gray) return encodePng(image);
  const single = new Uint8Array(pixels.length / 3);
  for (let i = 0; i < single.length; i++) single[i] = pixels[i * 3];
  return encodePng({ ...image, format: "gray", pixels: single });
}

export async function generate(outRoot) {
  const papersDir = join(outRoot, "front-end/public/papers");
  const pagesDir = join(outRoot, "front-end/public/pages");
  mkdirSync(papersDir, { recursive: true });
  mkdirSync(pagesDir, { recursive: true });
  const workDir = mkdtempSync(join(tmpdir(), "zeltor-papers-"));
  try {
    for (const paper of PAPERS) {
      const bytes = paper.scan ? await drawScanned(paper, workDir) : await drawVector(paper);
      writeFileSync(join(papersDir, `${paper.key}.pdf`), bytes);
    }
    for (const [key, page] of PAGE_PICTURES) {
      writeFileSync(join(pagesDir, `${key}-p${page}.png`), pagePicture(join(papersDir, `${key}.pdf`), page));
    }
  } finally {
    rmSync(workDir, { recursive: true, force: true });
  }
  writeIcons(join(outRoot, "config/icons"));
}

const here = dirname(fileURLToPath(import.meta.url));
if (process.argv[1] && resolve(process.argv[1]) === resolve(here, "generate.mjs")) {
  const outRoot = resolve(process.argv[2] ?? join(here, "../.."));
  await generate(outRoot);
  console.log(`papers, page pictures and icons written under ${outRoot}`);
}

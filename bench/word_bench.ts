// Word conversion benchmark: a 200-page .docx and a 200-page .doc, each converted in a process of
// its own (time per run, pages per second, peak memory), beside the same work in this process and
// beside `pandoc -t plain` on the same file in the same run. pandoc reads no .doc, so the .doc's
// figure stands beside pandoc on the .docx that holds the same text.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { contractDocumentXml, contractDocx } from "../front-end/convert/testing/contract_fixture";
import { simpleDoc } from "../front-end/convert/testing/word_stream_writer";
import { convertWordToPdf } from "../front-end/convert/word_to_pdf_converter";

const args = process.argv.slice(2);
const runner = args[args.indexOf("--runner") + 1];
const runs = Number(args.includes("--runs") ? args[args.indexOf("--runs") + 1] : 5);
const sections = 232; // about 200 pages

/** The contract's text as a .doc holds it: paragraphs ended by carriage returns, cells by U+0007. */
function contractDocText(xml: string): string {
  const out: string[] = [];
  for (const block of xml.match(/<w:tbl>.*?<\/w:tbl>|<w:p[ >].*?<\/w:p>/g) ?? []) {
    const texts = (fragment: string) => [...fragment.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]).join("");
    if (block.startsWith("<w:tbl>")) {
      for (const row of block.match(/<w:tr[ >].*?<\/w:tr>/g) ?? []) {
        for (const cell of row.match(/<w:tc>.*?<\/w:tc>/g) ?? []) out.push(texts(cell), "\u0007");
        out.push("\u0007");
      }
      out.push("\r");
    } else {
      out.push(texts(block), "\r");
    }
  }
  return out.join("");
}

function inProcess(bytes: Uint8Array, name: string) {
  const start = performance.now();
  let conversion = convertWordToPdf(bytes, name);
  for (let i = 1; i < runs; i++) conversion = convertWordToPdf(bytes, name);
  return { ms: (performance.now() - start) / runs, conversion };
}

function apart(path: string) {
  return JSON.parse(execFileSync(process.execPath, [runner, path, String(runs)], { encoding: "utf8" })) as {
    ok: boolean;
    pages: number;
    textLength: number;
    pdfBytes: number;
    ms: number;
    maxRssMB: number;
  };
}

function pandoc(path: string): { ms: number; maxRssMB: number } | string {
  let best = Infinity;
  let rss = 0;
  for (let i = 0; i < runs; i++) {
    const result = spawnSync("/usr/bin/time", ["-f", "%e %M", "pandoc", "-t", "plain", path, "-o", "/dev/null"], { encoding: "utf8" });
    if (result.status !== 0) return `pandoc failed: ${(result.stderr || String(result.error)).trim().split("\n")[0]}`;
    const [seconds, kb] = result.stderr.trim().split("\n").pop()!.split(" ").map(Number);
    best = Math.min(best, seconds * 1000);
    rss = Math.max(rss, kb / 1024);
  }
  return { ms: best, maxRssMB: Math.round(rss) };
}

const dir = mkdtempSync(join(tmpdir(), "zeltor-word-bench-"));
try {
  const docx = await contractDocx(sections);
  const doc = simpleDoc(contractDocText(contractDocumentXml(sections)));
  const files = [
    { name: "contract-200.docx", bytes: docx },
    { name: "contract-200.doc", bytes: doc },
  ];
  for (const file of files) writeFileSync(join(dir, file.name), file.bytes);
  const hasPandoc = spawnSync("pandoc", ["--version"]).status === 0;
  const pandocDocx = hasPandoc ? pandoc(join(dir, "contract-200.docx")) : "pandoc is missing";

  console.log(`Word conversion, ${runs} runs each (figures per run)`);
  for (const file of files) {
    const own = apart(join(dir, file.name));
    const floor = inProcess(file.bytes, file.name);
    const pages = floor.conversion.pageCount;
    console.log(
      `\n${file.name}: ${(file.bytes.length / 1024).toFixed(0)} KB in, ${pages} pages, ${own.textLength} characters, ${(own.pdfBytes / 1024).toFixed(0)} KB of PDF out, 1 converter call`,
    );
    console.log(
      `  converter, own process:  ${own.ms} ms, ${(pages / (own.ms / 1000)).toFixed(0)} pages/s, peak ${own.maxRssMB} MB (the process's whole peak, Node included)`,
    );
    console.log(`  converter, in-process:   ${floor.ms.toFixed(0)} ms, ${(pages / (floor.ms / 1000)).toFixed(0)} pages/s (floor)`);
    const versus = file.name.endsWith(".docx") ? pandocDocx : typeof pandocDocx === "string" ? pandocDocx : pandocDocx;
    const label = file.name.endsWith(".docx")
      ? "pandoc -t plain, same file"
      : "pandoc -t plain (reads no .doc; the .docx of the same text)";
    if (typeof versus === "string") console.log(`  ${label}: ${versus}`);
    else
      console.log(
        `  ${label}: ${versus.ms.toFixed(0)} ms, ${(pages / (versus.ms / 1000)).toFixed(0)} pages/s, peak ${versus.maxRssMB} MB; converter ${(versus.ms / own.ms).toFixed(1)}x faster`,
      );
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

// Converts one file in a process of its own and prints what it cost, so that time and peak memory
// are those of the conversion alone: node convert_runner.mjs FILE [repeat]
import { readFileSync } from "node:fs";
import { convertWordToPdf } from "../word_to_pdf_converter";

const [path, repeatText] = process.argv.slice(2);
const bytes = new Uint8Array(readFileSync(path));
const repeat = Math.max(1, Number(repeatText ?? 1));
const start = performance.now();
let outcome: Record<string, unknown> = {};
for (let i = 0; i < repeat; i++) {
  try {
    const conversion = convertWordToPdf(bytes, path);
    outcome = { ok: true, pages: conversion.pageCount, textLength: conversion.plainText.length, pdfBytes: conversion.pdfBytes.length };
  } catch (error) {
    outcome = { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}
const ms = (performance.now() - start) / repeat;
console.log(JSON.stringify({ ...outcome, ms: Math.round(ms), maxRssMB: Math.round(process.resourceUsage().maxRSS / 1024) }));

// The Word intake's converter: picks the reader by the file's first bytes, never by its name.

import { readDoc } from "./doc_reader";
import { readDocx } from "./docx_reader";
import { writeSimplePdf } from "./simple_pdf_writer";
import type { DocBlock, WordFormat } from "./word_document";
import { WorkBudget } from "./work_bound";

export interface WordConversion {
  format: WordFormat;
  pdfBytes: Uint8Array;
  pageCount: number;
  plainText: string;
  blocks: DocBlock[];
  originalPreserved: true;
}

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return signature.every((byte, i) => bytes[i] === byte);
}

/** Fails with a reader's error, one of its own two, or a WorkBoundError when the file passes the bound. */
export function convertWordToPdf(bytes: Uint8Array, fileName: string, budget: WorkBudget = new WorkBudget()): WordConversion {
  budget.checkFile(bytes.length);
  if (bytes.length < 4) {
    throw new Error(`Cannot convert "${fileName}": file is too short to be a valid .docx or .doc document`);
  }
  let parsed;
  if (startsWith(bytes, [0x50, 0x4b, 0x03, 0x04])) parsed = readDocx(bytes, budget);
  else if (startsWith(bytes, [0xd0, 0xcf, 0x11, 0xe0])) parsed = readDoc(bytes, budget);
  else throw new Error(`Unsupported Word file header for "${fileName}": expected PKZIP (.docx) or OLE2 Compound File (.doc)`);
  const pdf = writeSimplePdf(parsed, budget);
  return {
    format: parsed.format,
    pdfBytes: pdf.pdfBytes,
    pageCount: pdf.pageCount,
    plainText: parsed.plainText,
    blocks: parsed.blocks,
    originalPreserved: true,
  };
}

/** The converter under the name the Word intake knows it by. */
export const WordToPdfConverter = { convert: convertWordToPdf } as const;

// Small files that ask a converter for a great deal of work: each stands for a kind of attack.

import { deflateRawSync } from "node:zlib";
import { documentXml, headerXml } from "./docx_fixture";
import { buildZip, bytesOf } from "./zip_writer";

const STANDARD_PARTS = [
  { name: "[Content_Types].xml", data: '<?xml version="1.0"?><Types/>' },
  { name: "_rels/.rels", data: '<?xml version="1.0"?><Relationships/>' },
];

/** A document part that inflates to `megabytes` MiB of empty paragraphs. */
export function zipBomb(megabytes = 200): Promise<Uint8Array> {
  const open = '<?xml version="1.0"?><w:document xmlns:w="w"><w:body><w:p><w:r><w:t>Bom ';
  const filler = new Uint8Array(megabytes * 1_048_576).fill(0x20);
  const payload = deflateRawSync(Buffer.concat([bytesOf(open), filler]), { level: 9 });
  return buildZip([...STANDARD_PARTS, { name: "word/document.xml", method: 8, payload }]);
}

/** One header part's data listed under `names` header names, and once more under its own name `times` times. */
export function partListedManyTimes(times = 100, names = 100): Promise<Uint8Array> {
  const line = "<w:p><w:r><w:t>Kop surat kantor notaris dan pejabat pembuat akta tanah</w:t></w:r></w:p>";
  const header = deflateRawSync(bytesOf(headerXml(line.repeat(8_000))));
  return buildZip([
    ...STANDARD_PARTS,
    { name: "word/document.xml", data: documentXml("<w:p><w:r><w:t>Isi</w:t></w:r></w:p>"), method: 8 },
    ...Array.from({ length: times }, () => ({ name: "word/header1.xml", method: 8, payload: header })),
    ...Array.from({ length: names }, (_, i) => ({ name: `word/header${i + 2}.xml`, method: 8, payload: header })),
  ]);
}

/** About `pages` pages: each paragraph a word and enough manual line breaks to fill a page. */
export function manyPages(pages = 15_000): Promise<Uint8Array> {
  const page = `<w:p><w:r><w:t>Halaman</w:t>${"<w:br/>".repeat(47)}</w:r></w:p>`;
  return buildZip([...STANDARD_PARTS, { name: "word/document.xml", data: documentXml(page.repeat(pages)), method: 8 }]);
}

/** Millions of empty elements in a few kilobytes. */
export function manyElements(count = 6_000_000): Promise<Uint8Array> {
  const payload = deflateRawSync(bytesOf(documentXml("<w:p/>".repeat(count))), { level: 9 });
  return buildZip([...STANDARD_PARTS, { name: "word/document.xml", method: 8, payload }]);
}

/** A document part and then `count` empty header parts, as local headers without a directory. */
export function manyParts(count = 1_000_000): Uint8Array {
  const document = bytesOf(documentXml("<w:p><w:r><w:t>Isi</w:t></w:r></w:p>"));
  const local = (name: string, data: Uint8Array) => {
    const nameBytes = bytesOf(name);
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt32LE(data.length, 18);
    header.writeUInt16LE(nameBytes.length, 26);
    return [header, nameBytes, data];
  };
  const pieces: Uint8Array[] = local("word/document.xml", document);
  for (let i = 0; i < count; i++) pieces.push(...local(`word/header${i}.xml`, new Uint8Array(0)));
  return Buffer.concat(pieces);
}

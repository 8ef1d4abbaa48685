// Reads back the writer's own PDF layout: objects by number, the cross-reference table and the
// page content streams.

export interface InspectedPdf {
  text: string;
  objects: Map<number, string>;
  offsets: Map<number, number>;
  xrefOffsets: number[];
  startxref: number;
  pageContents: string[];
}

export function latin1Text(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return text;
}

export function inspectPdf(bytes: Uint8Array): InspectedPdf {
  const text = latin1Text(bytes);
  const objects = new Map<number, string>();
  const offsets = new Map<number, number>();
  for (const match of text.matchAll(/(?<=^|\n)(\d+) 0 obj\n([\s\S]*?)\nendobj\n/g)) {
    objects.set(Number(match[1]), match[2]);
    offsets.set(Number(match[1]), match.index);
  }
  const xref = /xref\n0 (\d+)\n0000000000 65535 f \n((?:\d{10} 00000 n \n)*)trailer\n/.exec(text);
  const xrefOffsets = xref ? [...xref[2].matchAll(/(\d{10}) 00000 n \n/g)].map((m) => Number(m[1])) : [];
  const startxref = Number(/startxref\n(\d+)\n%%EOF$/.exec(text)?.[1] ?? -1);
  const pageContents: string[] = [];
  for (let number = 6; objects.has(number); number += 2) {
    const body = objects.get(number) as string;
    const stream = /^<< \/Length (\d+) >>\nstream\n([\s\S]*)\nendstream$/.exec(body);
    if (!stream || Number(stream[1]) !== stream[2].length) throw new Error(`bad content stream in object ${number}`);
    pageContents.push(stream[2]);
  }
  return { text, objects, offsets, xrefOffsets, startxref, pageContents };
}

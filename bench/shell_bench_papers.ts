// Bundled for the page by bench/shell_bench.sh: adds papers to the open store through the real
// bridge with the store's own loader (the same statements and search rows as the first start's),
// copies of the store's own papers under fresh ids in the same folders and places.
import { invoke } from "../front-end/foundation/invoke";
import { seededRandomBytes } from "../front-end/foundation/random_bytes";
import type { FileRecord } from "../front-end/foundation/records";
import { uuid7 } from "../front-end/foundation/uuid7";
import { DocumentRepository } from "../front-end/store/document_repository";
import { seedDemoWorkspace } from "../front-end/store/document_store";
import { IpcDatabase } from "../front-end/store/ipc_database";

const COPY_TITLE = / \(\d+\)$/;

// Each growth takes its own seed (the papers already there), so a store can be grown twice.
async function addPapers(count: number, seed: number): Promise<{ added: number; ms: number }> {
  const db = new IpcDatabase(invoke);
  const repository = new DocumentRepository(db);
  // The seeded papers only: a second growth copies them again, not the first growth's copies.
  const originals = (await repository.listFiles()).filter((file) => !COPY_TITLE.test(file.title));
  const sync = await repository.getSyncState();
  const random = seededRandomBytes(seed);
  const baseMs = Math.min(...originals.map((file) => Date.parse(file.createdAt)));
  const files: FileRecord[] = [];
  for (let i = 0; i < count; i++) {
    const original = originals[i % originals.length];
    const copy = Math.floor((seed + i) / originals.length) + 1;
    files.push({ ...original, id: uuid7(baseMs + i, random), title: `${original.title} (${copy})`, favourite: false });
  }
  const started = performance.now();
  await seedDemoWorkspace(db, { folders: [], contacts: [], signRequests: [], files, sync }, random);
  return { added: files.length, ms: performance.now() - started };
}

(window as unknown as { __benchAddPapers: typeof addPapers }).__benchAddPapers = addPapers;

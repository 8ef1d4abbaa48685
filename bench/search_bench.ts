// Search timings over generated registers of 415, 5,000 and 20,000 papers: the seed at first
// start, a full rebuild, and each query class end to end through IpcDatabase (the harness as
// `invoke`) against the floor, the same statements replayed in-process in C++ on the same
// SQLCipher build: searchDocuments alone, and a keystroke's whole path as the desktop shell runs
// it (the search function, the overlay's result rows and the matcher of the user's own papers),
// with its calls and the bytes of its arguments and answers. Run through bench/search_bench.sh,
// which builds both programs.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

import { DEMO_CLOCK } from "../front-end/foundation/demo_clock";
import { seededRandomBytes } from "../front-end/foundation/random_bytes";
import { uuid7 } from "../front-end/foundation/uuid7";
import type { DbHandle, SqlParam } from "../front-end/store/db_handle";
import { DocumentRepository } from "../front-end/store/document_repository";
import { DEMO_SEED_RANDOM, openDocumentStore, seedDemoWorkspace } from "../front-end/store/document_store";
import { IpcDatabase, openIpcDatabase } from "../front-end/store/ipc_database";
import { rebuildSearchIndex, searchDocuments, searchFiles, type MatchedBy } from "../front-end/store/search_index";
import { OverlayRepository } from "../front-end/session/overlay_repository";
import { createOverlayStore } from "../front-end/session/overlay_store";
import { startHarness } from "../front-end/store/testing/harness_invoke";
import type { Invoke } from "../front-end/foundation/invoke";
import { loadShellData } from "../front-end/ui/shell/shell_data";
import { runShellSearch } from "../front-end/ui/shell/shell_search";
import { CountingHandle } from "../front-end/store/testing/record_rows";
import { benchmarkQueries, generateCorpus, QUERY_CLASSES, type Corpus, type QueryClass } from "./search_corpus";

const QUERIES_PER_CLASS = 30;
const E2E_REPETITIONS = 3;
const FLOOR_REPETITIONS = 10;
const INSERT_BATCH = 400;

function option(name: string): string | undefined {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

const floorProgram = option("--floor");
const sizes = (option("--sizes") ?? "415,5000,20000").split(",").map(Number);

async function timed<T>(work: () => Promise<T>): Promise<[T, number]> {
  const start = performance.now();
  const value = await work();
  return [value, performance.now() - start];
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

const ms = (value: number) => (value < 10 ? value.toFixed(2) : value.toFixed(0));

async function insertRows(db: DbHandle, table: string, columns: string[], rows: SqlParam[][]): Promise<void> {
  const group = `(${columns.map(() => "?").join(", ")})`;
  for (let start = 0; start < rows.length; start += INSERT_BATCH) {
    const batch = rows.slice(start, start + INSERT_BATCH);
    await db.run(`INSERT INTO ${table} (${columns.join(", ")}) VALUES ${batch.map(() => group).join(", ")}`, batch.flat());
  }
}

// Page texts live in versions of stored files; the seed writes none, so they are added here.
async function addPageTexts(db: DbHandle, corpus: Corpus): Promise<void> {
  const random = seededRandomBytes(99);
  const files: SqlParam[][] = [];
  const versions: SqlParam[][] = [];
  const texts: SqlParam[][] = [];
  for (const { record, pages } of corpus.papers) {
    const at = Date.parse(record.createdAt);
    const fileId = uuid7(at, random);
    const versionId = uuid7(at, random);
    files.push([fileId, "0".repeat(64), 1000, "application/pdf", "document", at, at, "seed"]);
    versions.push([versionId, record.id, fileId, 1, "original", at, at, "seed"]);
    pages.forEach((body, index) => {
      texts.push([uuid7(at, random), record.id, versionId, index + 1, body, "ocr", "id", at, at, "seed"]);
    });
  }
  await db.tx(async () => {
    const common = ["created_at", "updated_at", "updated_by_device"];
    await insertRows(db, "stored_file", ["id", "sha256", "byte_size", "mime_type", "purpose", ...common], files);
    await insertRows(db, "document_version", ["id", "document_id", "stored_file_id", "version_no", "change_kind", ...common], versions);
    await insertRows(
      db,
      "document_text",
      ["id", "document_id", "document_version_id", "page_no", "body", "method", "language", ...common],
      texts,
    );
    await db.run("UPDATE document SET current_version_id = (SELECT v.id FROM document_version v WHERE v.document_id = document.id)");
  });
}

interface Recorded {
  class: QueryClass;
  statements: { sql: string; params: readonly SqlParam[] }[];
}

interface SizeReport {
  size: number;
  seedMs: number;
  rebuildMs: number;
  rows: {
    queryClass: QueryClass;
    matched: string;
    e2e: number[];
    floor: number[];
    keystroke: number[];
    keystrokeFloor: number[];
    calls: number[];
    bytes: number[];
  }[];
}

// Counts the calls and the bytes of their argument and answer texts, and keeps the statements.
function countedInvoke(invoke: Invoke) {
  const seen = { calls: 0, bytes: 0, statements: [] as { sql: string; params: readonly SqlParam[] }[] };
  const counted: Invoke = async (cmd, args = {}) => {
    const answer = await invoke(cmd, args);
    seen.calls += 1;
    seen.bytes += JSON.stringify(args).length + (answer === undefined ? 0 : JSON.stringify(answer).length);
    if (cmd === "db_all" || cmd === "db_first" || cmd === "db_run") {
      seen.statements.push({ sql: args.sql as string, params: (args.params as SqlParam[] | undefined) ?? [] });
    }
    return answer;
  };
  return { seen, counted };
}

// The desktop shell's keystroke: what the boot hands the shell as its search (the hits with their
// records), and the shell's own search over the overlay with the folders and rows of its data load.
async function keystrokePath(db: DbHandle, lang: string) {
  const repository = new DocumentRepository(db, "windows");
  const repo = new OverlayRepository(repository, createOverlayStore());
  const clock = DEMO_CLOCK;
  const data = await loadShellData({ repo, lang, clock, tab: "all" });
  const searchFilesOf = async (query: string) => (await searchFiles(repository, query)).files;
  return (query: string) => runShellSearch({ query, lang, repo, folders: data.folders, searchFiles: searchFilesOf, papers: data.rows });
}

async function benchmarkSize(size: number): Promise<SizeReport> {
  const corpus = generateCorpus(size);
  const harness = startHarness();
  const work = mkdtempSync(join(tmpdir(), "zeltor-search-bench-"));
  try {
    const { db } = await openIpcDatabase(harness.invoke);
    // First start with this register: migrations, then the seed of every paper with its search rows.
    const [, seedMs] = await timed(async () => {
      await openDocumentStore(db, DEMO_CLOCK, { seed: false });
      await seedDemoWorkspace(db, corpus.dataset, seededRandomBytes(DEMO_SEED_RANDOM));
    });
    await addPageTexts(db, corpus);
    const [written, rebuildMs] = await timed(() => rebuildSearchIndex(db));
    if (written !== size) throw new Error(`rebuild wrote ${written} papers, expected ${size}`);

    const repository = new DocumentRepository(db, "windows");
    const queries = benchmarkQueries(corpus, QUERIES_PER_CLASS);
    const e2e = new Map<QueryClass, number[]>(QUERY_CLASSES.map((c) => [c, []]));
    const matched = new Map<QueryClass, Map<MatchedBy, number>>(QUERY_CLASSES.map((c) => [c, new Map()]));
    const recorded: Recorded[] = [];
    const counting = new CountingHandle(db);
    const recorder = new DocumentRepository(counting, "windows");
    for (const queryClass of QUERY_CLASSES) {
      for (const query of queries[queryClass]) {
        counting.reset();
        const result = await searchDocuments(recorder, query, "en");
        const tally = matched.get(queryClass)!;
        tally.set(result.matchedBy, (tally.get(result.matchedBy) ?? 0) + 1);
        recorded.push({
          class: queryClass,
          statements: counting.statements.map((sql, i) => ({ sql, params: counting.params[i] })),
        });
      }
    }
    for (let r = 0; r < E2E_REPETITIONS; r += 1) {
      for (const queryClass of QUERY_CLASSES) {
        for (const query of queries[queryClass]) {
          const [, took] = await timed(() => searchDocuments(repository, query, "en"));
          e2e.get(queryClass)!.push(took);
        }
      }
    }

    // The keystroke path: once counted and recorded over its own IpcDatabase, then timed.
    const keystroke = new Map<QueryClass, number[]>(QUERY_CLASSES.map((c) => [c, []]));
    const calls = new Map<QueryClass, number[]>(QUERY_CLASSES.map((c) => [c, []]));
    const bytes = new Map<QueryClass, number[]>(QUERY_CLASSES.map((c) => [c, []]));
    const { seen, counted } = countedInvoke(harness.invoke);
    const countedType = await keystrokePath(new IpcDatabase(counted), "en");
    for (const queryClass of QUERY_CLASSES) {
      for (const query of queries[queryClass]) {
        seen.calls = 0;
        seen.bytes = 0;
        seen.statements = [];
        await countedType(query);
        calls.get(queryClass)!.push(seen.calls);
        bytes.get(queryClass)!.push(seen.bytes);
        recorded.push({ class: `keystroke ${queryClass}` as QueryClass, statements: seen.statements });
      }
    }
    const type = await keystrokePath(db, "en");
    for (let r = 0; r < E2E_REPETITIONS; r += 1) {
      for (const queryClass of QUERY_CLASSES) {
        for (const query of queries[queryClass]) {
          const [, took] = await timed(() => type(query));
          keystroke.get(queryClass)!.push(took);
        }
      }
    }

    let floor: Record<string, number[]> = {};
    if (floorProgram) {
      // The floor opens the same store with its sealed key, beside the harness.
      const searches = join(work, "searches.json");
      writeFileSync(searches, JSON.stringify(recorded));
      floor = JSON.parse(
        execFileSync(floorProgram, [harness.dataDir, searches, String(FLOOR_REPETITIONS)], {
          encoding: "utf8",
          env: { ...process.env, XDG_CONFIG_HOME: harness.configHome },
        }),
      ) as Record<string, number[]>;
    }
    return {
      size,
      seedMs,
      rebuildMs,
      rows: QUERY_CLASSES.map((queryClass) => ({
        queryClass,
        matched: [...matched.get(queryClass)!].map(([by, n]) => `${by} ${n}`).join(", "),
        e2e: e2e.get(queryClass)!,
        floor: floor[queryClass] ?? [],
        keystroke: keystroke.get(queryClass)!,
        keystrokeFloor: floor[`keystroke ${queryClass}`] ?? [],
        calls: calls.get(queryClass)!,
        bytes: bytes.get(queryClass)!,
      })),
    };
  } finally {
    await harness.close();
    rmSync(work, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  const demo = startHarness();
  try {
    const { db } = await openIpcDatabase(demo.invoke);
    const [opened, took] = await timed(() => openDocumentStore(db, DEMO_CLOCK, { device: "windows" }));
    console.log(`First start with the demonstration workspace (${opened.seeded ? "seeded" : "not seeded"}): ${ms(took)} ms`);
  } finally {
    await demo.close();
  }

  console.log("");
  const totals: string[] = [];
  const keystrokes: string[] = [];
  const searches: string[] = [];
  for (const size of sizes) {
    const report = await benchmarkSize(size);
    for (const row of report.rows) {
      const floorMedian = row.keystrokeFloor.length > 0 ? percentile(row.keystrokeFloor, 50) : Number.NaN;
      const e2eMedian = percentile(row.keystroke, 50);
      keystrokes.push(
        `| ${size} | ${row.queryClass} | ${row.keystrokeFloor.length ? ms(floorMedian) : "-"} | ` +
          `${row.keystrokeFloor.length ? ms(percentile(row.keystrokeFloor, 95)) : "-"} | ${ms(e2eMedian)} | ${ms(percentile(row.keystroke, 95))} | ` +
          `${row.keystrokeFloor.length ? (e2eMedian / floorMedian).toFixed(1) : "-"} | ${percentile(row.calls, 50)} / ${Math.max(...row.calls)} | ` +
          `${(percentile(row.bytes, 50) / 1024).toFixed(1)} / ${(Math.max(...row.bytes) / 1024).toFixed(1)} |`,
      );
    }
    for (const row of report.rows) {
      const floorMedian = row.floor.length > 0 ? percentile(row.floor, 50) : Number.NaN;
      const e2eMedian = percentile(row.e2e, 50);
      searches.push(
        `| ${size} | ${row.queryClass} | ${row.matched} | ${row.floor.length ? ms(floorMedian) : "-"} | ` +
          `${row.floor.length ? ms(percentile(row.floor, 95)) : "-"} | ${ms(e2eMedian)} | ${ms(percentile(row.e2e, 95))} | ` +
          `${row.floor.length ? (e2eMedian / floorMedian).toFixed(1) : "-"} |`,
      );
    }
    totals.push(`| ${size} | ${ms(report.seedMs)} | ${ms(report.rebuildMs)} |`);
  }
  console.log("A keystroke of the desktop shell: its search function, result rows and own-paper matcher");
  console.log(
    "| papers | query class | floor median | floor p95 | end to end median | end to end p95 | ratio (medians) | calls median / max | KiB median / max |",
  );
  console.log("|---:|---|---:|---:|---:|---:|---:|---:|---:|");
  for (const line of keystrokes) console.log(line);
  console.log("");
  console.log("searchDocuments alone");
  console.log("| papers | query class | matched | floor median | floor p95 | end to end median | end to end p95 | ratio (medians) |");
  console.log("|---:|---|---|---:|---:|---:|---:|---:|");
  for (const line of searches) console.log(line);
  console.log("");
  console.log("Times in milliseconds. Floor: the same statements in-process in C++; end to end: through IpcDatabase and the harness.");
  console.log("");
  console.log("| papers | first-start seed (migrations + seed with search rows) | full rebuild (with page texts) |");
  console.log("|---:|---:|---:|");
  for (const line of totals) console.log(line);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

// Boot benchmark: the real window from the request that starts its process to the home screen
// with the to-sign paper drawn, on a first start (the store is made and seeded) and on later
// starts over the same folders, with the bridge calls each start made until then.
// starts over the same folders, with the bridge calls and bytes each start made until then; then
// later starts on the same folders grown to ZELTOR_BENCH_LARGE (20,000) papers.
// Prints figures; asserts nothing.
//   node bench/boot_bench.mjs [page bundle of shell_bench_papers.ts]   (under xvfb-run, test build of the app in ZELTOR_APP)

import { readFileSync, rmSync } from "node:fs";
import { makeAppRoot, openZeltor } from "../tests/e2e/support/zeltor_app.mjs";
import { COUNTS_COMMAND, commandLine, kib, median, ms } from "./window_probe.mjs";

const reps = Number(process.env.ZELTOR_BENCH_REPS ?? 3);
const laterStarts = 2;
const large = Number(process.env.ZELTOR_BENCH_LARGE ?? 20000);
const bundle = process.argv[2];

// In the page as early as the driver lets us in: marks the moment the to-sign heading appears, the
// frame after its paper is drawn (taking the host's call count there) and the frame after the last
// of the screen's pages is drawn.
function watchBoot(countsCommand) {
  const marks = { origin: performance.timeOrigin };
  window.__bootMarks = marks;
  const now = () => performance.timeOrigin + performance.now();
  const observer = new MutationObserver(look);
  function look() {
    if (!marks.heading && document.querySelector(".today h2")) marks.heading = now();
    if (!marks.drawnSeen && document.querySelector(".today .sheetpage canvas[data-drawn='1']")) {
      marks.drawnSeen = true;
      requestAnimationFrame(() => {
        marks.drawn = now();
        window.__ZELTOR_BRIDGE__.invoke(countsCommand, "{}").then((counts) => (marks.counts = counts));
      });
    }
    if (marks.heading && !marks.allSeen && !document.querySelector("canvas[data-pdf]:not([data-drawn])")) {
      marks.allSeen = true;
      observer.disconnect();
      requestAnimationFrame(() => (marks.all = now()));
    }
  }
  observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-drawn"] });
  look();
  return { late: Boolean(marks.drawnSeen) };
}

async function oneStart(root) {
  const app = await openZeltor({ root });
  try {
    const { late } = await app.session.execute(watchBoot, COUNTS_COMMAND);
    const marks = await app.session.waitFor(() => window.__bootMarks.counts && window.__bootMarks.all && window.__bootMarks, {
      timeoutMs: 600000,
    });
    const papers = await app.session.execute(() => document.querySelectorAll(".files .grid .doc").length);
    return {
      late,
      papers,
      page: marks.origin - app.requestedAt,
      heading: marks.heading - app.requestedAt,
      drawn: marks.drawn - app.requestedAt,
      all: marks.all - app.requestedAt,
      calls: marks.counts.calls,
      bytes: marks.counts.bytesIn + marks.counts.bytesOut,
      byCommand: marks.counts.byCommand,
    };
  } finally {
    await app.close();
  }
}

const first = [];
const later = [];
for (let rep = 0; rep < reps; rep++) {
  const root = makeAppRoot();
  try {
    first.push(await oneStart(root));
    for (let i = 0; i < laterStarts; i++) later.push(await oneStart(root));
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

function report(name, runs) {
  console.log(`\n${name} (${runs.length} runs; median, then each run)`);
  const row = (label, key, fmt) =>
    console.log(`  ${label.padEnd(42)} ${fmt(median(runs.map((r) => r[key]))).padStart(9)}   ${runs.map((r) => fmt(r[key])).join("  ")}`);
  row("request -> page starts loading", "page", ms);
  row("request -> home screen in the DOM", "heading", ms);
  row("request -> to-sign paper drawn", "drawn", ms);
  row("bridge calls until then", "calls", String);
  row("answers and arguments until then", "bytes", kib);
  row("request -> every page of the screen drawn", "all", ms);
  console.log(`  papers in the home grid                      ${runs[0].papers}`);
  console.log(`  calls by command (first run)                 ${commandLine(runs[0].byCommand)}`);
  if (runs.some((r) => r.late)) console.log("  (some runs were drawn before the watch began: those times are late)");
}

console.log("Boot of the real window under Xvfb: from the session request that starts the process");
report("first start: store made and seeded", first);
report(`later start: same folders (${laterStarts} per first start)`, later);

if (bundle && large > 0) {
  const root = makeAppRoot();
  try {
    const app = await openZeltor({ root });
    await app.session.call("POST", "/timeouts", { script: 1800000 });
    await app.session.waitFor(() => document.querySelector(".today h2"), { timeoutMs: 120000 });
    const live = await app.session.executeAsync(() =>
      window.__ZELTOR_BRIDGE__.invoke("db_first", JSON.stringify({ sql: "SELECT count(*) AS n FROM document WHERE deleted_at IS NULL" })),
    );
    await app.session.call("POST", "/execute/sync", { script: readFileSync(bundle, "utf8"), args: [] });
    await app.session.executeAsync((n, seed) => window.__benchAddPapers(n, seed), large - live.n, live.n);
    await app.close();
    const grown = [];
    for (let i = 0; i < laterStarts; i++) grown.push(await oneStart(root));
    report(`later start: ${large} papers`, grown);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

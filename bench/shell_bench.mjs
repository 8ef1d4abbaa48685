// Shell benchmark: the real window over the real bridge, on the seeded store and on one grown to
// 5,000 papers: a keystroke in the top bar's search to its results drawn, and a write action
// (trash on the folder screen, then its Undo) to the refreshed screen, with the bridge calls each
// made. Timed inside the page from the input or click to the frame after the screen settled.
// Prints figures; asserts nothing.
//   node bench/shell_bench.mjs <page bundle of shell_bench_papers.ts>   (under xvfb-run, test build)

import { readFileSync, rmSync } from "node:fs";
import { makeAppRoot, openZeltor } from "../tests/e2e/support/zeltor_app.mjs";
import { commandLine, COUNTS_COMMAND, median, ms, quantile } from "./window_probe.mjs";

const bundle = process.argv[2];
if (!bundle) throw new Error("usage: node bench/shell_bench.mjs <shell_bench_papers bundle>");
const LARGE_STORE = 5000;
const WORDS = (process.env.ZELTOR_BENCH_WORDS ?? "faktur,surat,laporan,pajak,kontrak,audit").split(",");
const WRITE_REPS = Number(process.env.ZELTOR_BENCH_REPS ?? 10);
const TO_SIGN = "Surat Perikatan Audit 2026";

// The page's side: how a change settles. A change has settled once QUIET_FRAMES frames in a row
// came at the display's pace (a long task in the page breaks the run), saw every bridge call
// answered and saw the screen unchanged, every page on screen is drawn and the screen shows what
// the change must lead to (`done`: a render can pause between frames). It is timed to the
// later of the screen's last change and the first frame of the last all-answered run, and to the
// frame after its pages were drawn.
function installProbe(countsCommand) {
  const QUIET_FRAMES = 8;
  const FRAME_GAP_MS = 40;
  const LIMIT_MS = 60000;
  const counts = () => window.__ZELTOR_BRIDGE__.invoke(countsCommand, "{}");
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  async function settle(change, done = () => true) {
    const root = document.querySelector(".app");
    let lastList = null;
    let changed = false;
    const observer = new MutationObserver((records) => {
      if (records.some((r) => r.type !== "attributes")) lastList = performance.now();
      changed = true;
    });
    observer.observe(root, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["data-drawn"] });
    const before = await counts();
    const t0 = performance.now();
    change();
    let previous = t0;
    let quiet = 0;
    let answeredAt = null;
    let pagesDrawn = null;
    let after = before;
    for (;;) {
      const now = await frame();
      after = await counts();
      const idle = after.answered === after.calls;
      if (!idle) answeredAt = null;
      else if (answeredAt === null) answeredAt = now;
      const undrawn = document.querySelector(".app canvas[data-pdf]:not([data-drawn])");
      if (undrawn) pagesDrawn = null;
      else if (pagesDrawn === null) pagesDrawn = now;
      quiet = idle && !changed && now - previous < FRAME_GAP_MS ? quiet + 1 : 0;
      changed = false;
      previous = now;
      if (quiet >= QUIET_FRAMES && !undrawn && done()) break;
      if (now - t0 > LIMIT_MS) throw new Error("the screen did not settle");
    }
    observer.disconnect();
    const listed = Math.max(lastList ?? t0, answeredAt);
    const byCommand = {};
    for (const [cmd, n] of Object.entries(after.byCommand)) if (n > (before.byCommand[cmd] ?? 0)) byCommand[cmd] = n - (before.byCommand[cmd] ?? 0);
    return { listMs: listed - t0, pagesMs: Math.max(pagesDrawn, listed) - t0, calls: after.calls - before.calls, byCommand };
  }
  function setSearch(text) {
    const input = document.querySelector("header.top input[type=search]");
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  const titles = () => [...document.querySelectorAll(".files .grid .doc .dt")].map((e) => e.textContent).join("\n");
  window.__shellProbe = { settle, setSearch, frame, titles };
}

// Types each word a letter at a time, then clears the box; times every letter. A first untimed
// pass, with a long wait after each letter, learns what each letter's screen must show.
async function typeWords(words) {
  const { settle, setSearch, titles } = window.__shellProbe;
  const pause = () => new Promise((resolve) => setTimeout(resolve, 1500));
  const letters = [];
  for (const word of words) {
    const expected = [];
    for (let i = 1; i <= word.length; i++) {
      await settle(() => setSearch(word.slice(0, i)));
      await pause();
      expected.push(titles());
    }
    await settle(() => setSearch(""));
    await pause();
    const home = titles();
    for (let i = 1; i <= word.length; i++) {
      letters.push({ word, ...(await settle(() => setSearch(word.slice(0, i)), () => titles() === expected[i - 1])) });
    }
    await settle(() => setSearch(""), () => titles() === home);
  }
  return letters;
}

// Trashes the folder screen's first paper from its row menu, then undoes it from the toast; times
// both from the click on the choice or on Undo.
async function trashAndUndo(reps) {
  const { settle, frame } = window.__shellProbe;
  const listed = (id) => document.querySelector(`.folderbrowser [data-file-id="${id}"]`);
  const trash = [];
  const undo = [];
  for (let i = 0; i < reps; i++) {
    const row = document.querySelector(".folderbrowser [data-file-id]");
    const id = row.dataset.fileId;
    row.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 300, clientY: 300 }));
    while (!document.querySelector('[role=menuitem][data-choice="trash"]')) await frame();
    const toast = () => document.querySelector("[data-testid=shell-toast] .undo");
    trash.push(await settle(() => document.querySelector('[role=menuitem][data-choice="trash"]').click(), () => !listed(id) && toast()));
    if (listed(id)) throw new Error("the trashed paper is still listed");
    undo.push(await settle(() => toast().click(), () => listed(id)));
    if (!listed(id)) throw new Error("the restored paper is not listed");
  }
  return { trash, undo };
}

async function homeReady(session) {
  await session.waitFor(
    (title) =>
      [...document.querySelectorAll(".today h2")].some((h) => h.textContent === title) &&
      !document.querySelector(".app canvas[data-pdf]:not([data-drawn])"),
    { timeoutMs: 300000, args: [TO_SIGN] },
  );
  await session.execute(installProbe, COUNTS_COMMAND);
}

async function measure(session) {
  await homeReady(session);
  const papers = await session.execute(() => document.querySelectorAll(".files .grid .doc").length);
  const letters = await session.executeAsync(typeWords, WORDS);
  await session.execute(() => {
    [...document.querySelectorAll(".files .folders .dir")].find((b) => b.querySelector(".dn").textContent === "Finance & Accounting").click();
  });
  await session.waitFor(() => document.querySelector(".folderbrowser [data-file-id]"), { timeoutMs: 30000 });
  const writes = await session.executeAsync(trashAndUndo, WRITE_REPS);
  return { papers, letters, ...writes };
}

function report(name, figures) {
  console.log(`\n${name}: ${figures.papers} papers in the home grid`);
  const line = (label, runs) => {
    const list = runs.map((r) => r.listMs);
    const pages = runs.map((r) => r.pagesMs);
    const calls = runs.map((r) => r.calls);
    console.log(
      `  ${label.padEnd(30)} n=${String(runs.length).padEnd(3)} listed: median ${ms(median(list)).padStart(8)}, p95 ${ms(quantile(list, 0.95)).padStart(8)}` +
        `   pages drawn: median ${ms(median(pages)).padStart(8)}, p95 ${ms(quantile(pages, 0.95)).padStart(8)}` +
        `   bridge calls: median ${median(calls)}, max ${Math.max(...calls)}`,
    );
    return runs;
  };
  const calls = (label, run) => console.log(`    calls of ${label}: ${commandLine(run.byCommand)}`);
  line("keystroke -> results", figures.letters);
  for (const word of WORDS) line(`  "${word}"`, figures.letters.filter((l) => l.word === word));
  calls(`"${figures.letters[0].word.slice(0, 2)}"`, figures.letters[1]);
  line("trash -> screen refreshed", figures.trash);
  calls("a trash", figures.trash[0]);
  line("undo -> screen refreshed", figures.undo);
  calls("an undo", figures.undo[0]);
}

const root = makeAppRoot();
try {
  let app = await openZeltor({ root });
  await app.session.call("POST", "/timeouts", { script: 900000 });
  report("seeded store", await measure(app.session));

  // Grow the same store through the bridge, then start again on it.
  const live = await app.session.executeAsync(() =>
    window.__ZELTOR_BRIDGE__.invoke("db_first", JSON.stringify({ sql: "SELECT count(*) AS n FROM document WHERE deleted_at IS NULL" })),
  );
  await app.session.call("POST", "/execute/sync", { script: readFileSync(bundle, "utf8"), args: [] });
  const added = await app.session.executeAsync((n) => window.__benchAddPapers(n), LARGE_STORE - live.n);
  console.log(`\nadded ${added.added} papers through the bridge in ${ms(added.ms)} (${ms(added.ms / added.added)} a paper)`);
  await app.close();

  app = await openZeltor({ root });
  await app.session.call("POST", "/timeouts", { script: 900000 });
  const bootStarted = app.requestedAt;
  await homeReady(app.session);
  console.log(`the ${LARGE_STORE}-paper store's home screen settled ${ms(Date.now() - bootStarted)} after the start request`);
  report(`${LARGE_STORE}-paper store`, await measure(app.session));
  await app.close();
} finally {
  rmSync(root, { recursive: true, force: true });
}

// Shell benchmark: the real window over the real bridge, on the seeded store and on the same store
// grown to 5,000 and then 20,000 papers: a keystroke in the top bar's search to its results listed
// and to their pages drawn, and a write action (trash on the folder screen, then its Undo) to the
// refreshed screen, with the bridge calls and bytes each made, beside its floor: the statements the
// action sent, replayed in-process on the same store with the same SQLCipher build.
// Timed inside the page from the input or click. Prints figures; asserts nothing.
//   node bench/shell_bench.mjs <page bundle of shell_bench_papers.ts> <floor program>   (under xvfb-run, test build)

import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeAppRoot, openZeltor } from "../tests/e2e/support/zeltor_app.mjs";
import {
  BACKGROUND_COMMANDS,
  commandLine,
  copyStore,
  COUNTS_COMMAND,
  floorAction,
  floorTimes,
  kib,
  median,
  ms,
  quantile,
} from "./window_probe.mjs";

const [bundle, floorProgram] = process.argv.slice(2);
if (!bundle) throw new Error("usage: node bench/shell_bench.mjs <shell_bench_papers bundle> [floor program]");
const SIZES = (process.env.ZELTOR_BENCH_SIZES ?? "5000,20000").split(",").filter(Boolean).map(Number);
const WORDS = (process.env.ZELTOR_BENCH_WORDS ?? "faktur,surat,laporan,pajak,kontrak,audit").split(",");
const WRITE_REPS = Number(process.env.ZELTOR_BENCH_REPS ?? 10);
const PAGES_WAIT_MS = Number(process.env.ZELTOR_BENCH_PAGES_WAIT_MS ?? 20000);
const TO_SIGN = "Surat Perikatan Audit 2026";

// The page's side: how a change settles. The screen is listed once QUIET_FRAMES frames in a row
// came at the display's pace (a long task in the page breaks the run), saw every bridge call but
// the background ones answered and saw no element or text change, and the screen shows what the
// change must lead to (`done`: a render can pause between frames). It is timed to the later of the
// screen's last change of elements or text and the first frame of the last all-answered run. Its
// pages are drawn at the first frame with no undrawn page after that; a screen whose pages are not
// all drawn within PAGES_WAIT_MS of the listing counts as not drawn (null).
function installProbe(countsCommand, background, pagesWaitMs) {
  const DATA_MARK = "shell-data-applied";
  const QUIET_FRAMES = 8;
  const FRAME_GAP_MS = 40;
  const LIMIT_MS = 120000;
  const counts = (record) => window.__ZELTOR_BRIDGE__.invoke(countsCommand, record === undefined ? "{}" : JSON.stringify({ record }));
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  const inFlight = (c) =>
    Object.entries(c.byCommand).reduce((sum, [cmd, n]) => (background.includes(cmd) ? sum : sum + n - (c.answeredByCommand[cmd] ?? 0)), 0);
  const foreground = (c) => c.calls - background.reduce((sum, cmd) => sum + (c.byCommand[cmd] ?? 0), 0);
  async function settle(change, done = () => true, { pages = true } = {}) {
    const root = document.querySelector(".app");
    let lastList = null;
    let changed = false;
    const observer = new MutationObserver((records) => {
      if (records.some((r) => r.type !== "attributes")) {
        lastList = performance.now();
        changed = true;
      }
    });
    observer.observe(root, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["data-drawn"] });
    const before = await counts(true);
    performance.clearMarks(DATA_MARK);
    const t0 = performance.now();
    change();
    let previous = t0;
    let quiet = 0;
    let answeredAt = null;
    let listed = null;
    let pagesDrawn = null;
    let after = before;
    for (;;) {
      const now = await frame();
      after = await counts();
      const idle = inFlight(after) === 0;
      if (!idle) answeredAt = null;
      else if (answeredAt === null) answeredAt = now;
      quiet = idle && !changed && now - previous < FRAME_GAP_MS ? quiet + 1 : 0;
      changed = false;
      previous = now;
      if (listed === null && quiet >= QUIET_FRAMES && done()) listed = Math.max(lastList ?? t0, answeredAt);
      if (listed !== null) {
        if (!document.querySelector(".app canvas[data-pdf]:not([data-drawn])")) {
          pagesDrawn = now;
          break;
        }
        if (!pages || now - listed > pagesWaitMs) break;
      }
      if (now - t0 > LIMIT_MS) {
        const pending = Object.entries(after.byCommand)
          .filter(([cmd, n]) => !background.includes(cmd) && n > (after.answeredByCommand[cmd] ?? 0))
          .map(([cmd]) => cmd);
        throw new Error(
          `the screen did not settle: calls open ${JSON.stringify(pending)}, quiet frames ${quiet}, ` +
            `last change of elements ${lastList === null ? "none" : Math.round(lastList - t0)} ms, shows what it must ${Boolean(done())}`,
        );
      }
    }
    observer.disconnect();
    // The shell marks each data load it applies: up to there the write and the reads, after it the screen's work.
    const applied = performance
      .getEntriesByName(DATA_MARK)
      .filter((mark) => mark.startTime <= listed)
      .pop();
    after = await counts(false);
    const byCommand = {};
    for (const [cmd, n] of Object.entries(after.byCommand)) {
      if (!background.includes(cmd) && n > (before.byCommand[cmd] ?? 0)) byCommand[cmd] = n - (before.byCommand[cmd] ?? 0);
    }
    return {
      listMs: listed - t0,
      dataMs: applied ? applied.startTime - t0 : null,
      pagesMs: pagesDrawn === null ? null : Math.max(pagesDrawn, listed) - t0,
      calls: foreground(after) - foreground(before),
      bytes: after.bytesIn + after.bytesOut - before.bytesIn - before.bytesOut,
      byCommand,
      recorded: after.recorded ?? [],
    };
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
  const pause = () => new Promise((resolve) => setTimeout(resolve, 1000));
  const letters = [];
  for (const word of words) {
    const expected = [];
    for (let i = 1; i <= word.length; i++) {
      await settle(() => setSearch(word.slice(0, i)), undefined, { pages: false });
      await pause();
      expected.push(titles());
    }
    await settle(() => setSearch(""), undefined, { pages: false });
    await pause();
    const home = titles();
    for (let i = 1; i <= word.length; i++) {
      letters.push({
        word,
        letters: i,
        ...(await settle(
          () => setSearch(word.slice(0, i)),
          () => titles() === expected[i - 1],
        )),
      });
    }
    await settle(
      () => setSearch(""),
      () => titles() === home,
      { pages: false },
    );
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
    trash.push(
      await settle(
        () => document.querySelector('[role=menuitem][data-choice="trash"]').click(),
        () => !listed(id) && toast(),
      ),
    );
    if (listed(id)) throw new Error("the trashed paper is still listed");
    undo.push(
      await settle(
        () => toast().click(),
        () => listed(id),
      ),
    );
    if (!listed(id)) throw new Error("the restored paper is not listed");
  }
  return { trash, undo };
}

async function homeReady(session) {
  await session.waitFor(
    (title) =>
      [...document.querySelectorAll(".today h2")].some((h) => h.textContent === title) &&
      document.querySelector(".today .sheetpage canvas[data-drawn]"),
    { timeoutMs: 600000, args: [TO_SIGN] },
  );
  await session.execute(installProbe, COUNTS_COMMAND, BACKGROUND_COMMANDS, PAGES_WAIT_MS);
}

async function measure(session, work, reps, appRoot) {
  await homeReady(session);
  // The grid puts in the page only the papers near the view: the count is the tab's.
  const papers = await session.execute(() => Number(document.querySelector(".files #tab-all .n")?.textContent ?? NaN));
  // One word, and one write below, a script call each: the driver's client waits five minutes at most.
  const letters = [];
  for (const word of WORDS) letters.push(...(await session.executeAsync(typeWords, [word])));
  await session.execute(() => {
    [...document.querySelectorAll(".files .folders .dir")]
      .find((b) => b.querySelector(".dn").textContent === "Finance & Accounting")
      .click();
  });
  await session.waitFor(() => document.querySelector(".folderbrowser [data-file-id]"), { timeoutMs: 120000 });
  // The floor replays each write on the store as it was before the writes (an undo after its trash).
  const before = floorProgram ? copyStore(appRoot, work) : null;
  const writes = { trash: [], undo: [] };
  for (let i = 0; i < reps; i++) {
    const one = await session.executeAsync(trashAndUndo, 1);
    writes.trash.push(...one.trash);
    writes.undo.push(...one.undo);
  }
  const reads = [
    ...letters.map((l) => floorAction("keystroke", l.recorded)),
    ...letters.filter((l) => l.letters === 1).map((l) => floorAction("keystroke, one letter", l.recorded)),
    ...letters.filter((l) => l.letters === 2).map((l) => floorAction("keystroke, two letters", l.recorded)),
  ];
  const writeActions = [
    ...writes.trash.map((t) => floorAction("trash", t.recorded)),
    ...writes.undo.map((u, i) => floorAction("undo", u.recorded, writes.trash[i].recorded)),
  ];
  const floor = before ? floorTimes(floorProgram, work, [[before, [...reads, ...writeActions]]]) : {};
  return { papers, letters, ...writes, floor };
}

function report(name, figures) {
  console.log(`\n${name}: ${figures.papers} papers in the home grid`);
  const line = (label, runs, floor) => {
    const list = runs.map((r) => r.listMs);
    const drawn = runs.filter((r) => r.pagesMs !== null).map((r) => r.pagesMs);
    const undrawn = runs.length - drawn.length;
    const calls = runs.map((r) => r.calls);
    const bytes = runs.map((r) => r.bytes);
    console.log(
      `  ${label.padEnd(26)} n=${String(runs.length).padEnd(3)} listed: median ${ms(median(list)).padStart(8)}, p95 ${ms(quantile(list, 0.95)).padStart(8)}` +
        `   floor: median ${ms(floor ? median(floor) : undefined).padStart(8)}, p95 ${ms(floor ? quantile(floor, 0.95) : undefined).padStart(8)}` +
        `   pages drawn: median ${ms(drawn.length ? median(drawn) : undefined).padStart(8)}, p95 ${ms(drawn.length ? quantile(drawn, 0.95) : undefined).padStart(8)}` +
        (undrawn ? ` (${undrawn} not drawn within ${PAGES_WAIT_MS / 1000} s)` : "") +
        `   calls: median ${median(calls)}, max ${Math.max(...calls)}   answers and arguments: median ${kib(median(bytes))}, max ${kib(Math.max(...bytes))}`,
    );
    const data = runs.map((r) => r.dataMs).filter((t) => t !== null && t !== undefined);
    if (data.length > 0) {
      console.log(
        `    of which write and reads, to the data load applied: median ${ms(median(data))}, p95 ${ms(quantile(data, 0.95))}; ` +
          `the rest is the screen's work`,
      );
    }
  };
  const calls = (label, run) => console.log(`    calls of ${label}: ${commandLine(run.byCommand)}`);
  line("keystroke -> results", figures.letters, figures.floor.keystroke);
  line(
    "  one letter",
    figures.letters.filter((l) => l.letters === 1),
    figures.floor["keystroke, one letter"],
  );
  line(
    "  two letters",
    figures.letters.filter((l) => l.letters === 2),
    figures.floor["keystroke, two letters"],
  );
  for (const word of WORDS)
    line(
      `  "${word}"`,
      figures.letters.filter((l) => l.word === word),
    );
  calls(`"${figures.letters[0].word.slice(0, 2)}"`, figures.letters[1]);
  line("trash -> screen refreshed", figures.trash, figures.floor.trash);
  calls("a trash", figures.trash[0]);
  line("undo -> screen refreshed", figures.undo, figures.floor.undo);
  calls("an undo", figures.undo[0]);
}

const root = makeAppRoot();
const work = mkdtempSync(join(tmpdir(), "zeltor-shell-bench-"));
const open = async () => {
  const app = await openZeltor({ root });
  await app.session.call("POST", "/timeouts", { script: 1800000 });
  return app;
};
try {
  let app = await open();
  if (process.env.ZELTOR_BENCH_SEEDED !== "0") report("seeded store", await measure(app.session, work, WRITE_REPS, root));
  else await homeReady(app.session);
  for (const size of SIZES) {
    // Grow the same store through the bridge, then start again on it.
    const live = await app.session.executeAsync(() =>
      window.__ZELTOR_BRIDGE__.invoke("db_first", JSON.stringify({ sql: "SELECT count(*) AS n FROM document WHERE deleted_at IS NULL" })),
    );
    await app.session.call("POST", "/execute/sync", { script: readFileSync(bundle, "utf8"), args: [] });
    const added = await app.session.executeAsync((n, seed) => window.__benchAddPapers(n, seed), size - live.n, live.n);
    console.log(`\nadded ${added.added} papers through the bridge in ${ms(added.ms)} (${ms(added.ms / added.added)} a paper)`);
    await app.close();

    app = await open();
    const bootStarted = app.requestedAt;
    await homeReady(app.session);
    console.log(
      `the ${size}-paper store's home screen with its to-sign paper drawn ${ms(Date.now() - bootStarted)} after the start request`,
    );
    report(`${size}-paper store`, await measure(app.session, work, size >= 20000 ? Math.min(WRITE_REPS, 5) : WRITE_REPS, root));
  }
  await app.close();
} finally {
  rmSync(root, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
}

// The register in the real window under Xvfb, over the encrypted store in a fresh data folder:
// the first start seeds it and draws the home screen, the top bar searches it, a paper trashed from
// the folder screen's row menu stays trashed across a restart, and a second start seeds nothing.
// Observed from inside the page; the store is read through the bridge with read-only statements.

import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { check, finishChecks } from "./support/check_run.mjs";
import { allShown, reveal } from "./support/windowed_list.mjs";
import { makeAppRoot, openZeltor, removeAppRoot } from "./support/zeltor_app.mjs";

const TO_SIGN_TITLE = "Surat Perikatan Audit 2026";
const SEEDED_PAPERS = 415;
const BOOT_LIMIT_MS = 45000;

/** One read-only statement through the page's bridge. */
function query(session, command, sql, params = []) {
  return session.executeAsync(
    (command, sql, params) => window.__ZELTOR_BRIDGE__.invoke(command, JSON.stringify({ sql, params })),
    command,
    sql,
    params,
  );
}

const liveDocuments = async (session) =>
  (await query(session, "db_all", "SELECT id FROM document WHERE deleted_at IS NULL ORDER BY id")).map((row) => row.id);

/** Waits for the home screen with its to-sign paper drawn; answers what the panels show. */
async function homeDrawn(session) {
  const { folders } = await session.waitFor(
    (title) => {
      const heading = [...document.querySelectorAll(".today h2")].find((h) => h.textContent === title);
      const sheet = document.querySelector(".today .sheetpage canvas[data-drawn='1']");
      if (!heading || !sheet || !document.querySelector(".files .grid .doc")) return null;
      return { folders: [...document.querySelectorAll(".files .folders .dir .dn")].map((e) => e.textContent) };
    },
    { timeoutMs: BOOT_LIMIT_MS, args: [TO_SIGN_TITLE] },
  );
  return { titles: (await allShown(session, "#filespanel", ".files .grid .doc")).map((p) => p.title), folders };
}

/** Sets the search box as a paste would (React hears the input event); "" clears it. */
function setSearch(session, text) {
  return session.execute((text) => {
    const input = document.querySelector("header.top input[type=search]");
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
}

/** The home grid's titles once the folders give way to search results (or come back without one). */
async function shownTitles(session, searching) {
  await session.waitFor(
    (searching) => {
      const folders = document.querySelector(".files .folders");
      return searching !== Boolean(folders);
    },
    { timeoutMs: 10000, args: [searching] },
  );
  return { titles: (await allShown(session, "#filespanel", ".files .grid .doc")).map((p) => p.title) };
}

async function openFolderRoute(session, name) {
  await session.execute((name) => {
    [...document.querySelectorAll(".files .folders .dir")].find((b) => b.querySelector(".dn").textContent === name).click();
  }, name);
  await session.waitFor(() => document.querySelector(".folderbrowser [data-file-id]"), { timeoutMs: 10000 });
  return allShown(session, ".folderbrowser .scroll", ".folderbrowser [data-file-id]");
}

const root = makeAppRoot();
let app = await openZeltor({ root });
let session = app.session;
let firstIds = [];
let trashed = null;
let home = null;

await check("the first start seeds the encrypted store and draws the demonstration register", async () => {
  home = await homeDrawn(session);
  const header = readFileSync(join(root, "data/zeltor.db")).subarray(0, 16);
  assert.notEqual(header.toString("latin1"), "SQLite format 3\0");
  firstIds = await liveDocuments(session);
  assert.equal(firstIds.length, SEEDED_PAPERS);
  assert.ok(home.titles.length > 400, `the grid shows ${home.titles.length} papers`);
  assert.ok(home.folders.includes("Finance & Accounting"), home.folders.join(", "));
  // The sealer's master secret and the web view's profile stay in this test's folders.
  const secretFiles = readdirSync(join(root, "xdg-config"), { recursive: true }).filter((f) =>
    statSync(join(root, "xdg-config", f)).isFile(),
  );
  assert.ok(secretFiles.length > 0, "no master secret under the test's XDG_CONFIG_HOME");
  assert.ok(readdirSync(join(root, "xdg-cache")).length > 0, "no web view profile under the test's XDG_CACHE_HOME");
});

await check("pdf.js draws the to-sign paper in the page served under the content policy", async () => {
  const drawn = await session.executeAsync(async () => {
    const canvas = document.querySelector(".today .sheetpage canvas[data-drawn='1']");
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    let ink = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && (data[i] < 200 || data[i + 1] < 200 || data[i + 2] < 200)) ink++;
    const policy = (await fetch("/index.html")).headers.get("content-security-policy");
    return { pdf: canvas.dataset.pdf, label: canvas.getAttribute("aria-label"), w: canvas.width, ink, pixels: data.length / 4, policy };
  });
  assert.match(drawn.label, /^Surat Perikatan Audit 2026, Page \d of \d$/);
  assert.ok(drawn.w > 0);
  assert.ok(drawn.ink > drawn.pixels / 200, `only ${drawn.ink} of ${drawn.pixels} pixels carry ink`);
  assert.match(drawn.policy ?? "", /script-src 'self' 'wasm-unsafe-eval'/);
});

await check('searching "faktur" in the top bar lists papers from the store', async () => {
  const box = await session.findElement("header.top input[type=search]");
  await session.sendKeys(box, "faktur");
  const { titles } = await shownTitles(session, true);
  assert.ok(titles.length > 0, "no results");
  for (const title of titles) assert.match(title, /Faktur/, title);
  const inStore = await query(session, "db_first", "SELECT count(*) AS n FROM document WHERE deleted_at IS NULL AND title LIKE '%faktur%'");
  assert.equal(titles.length, Math.min(inStore.n, 50), `the store holds ${inStore.n} papers titled Faktur`);
  await setSearch(session, "");
  const back = await shownTitles(session, false);
  assert.equal(back.titles.length, home.titles.length);
});

await check("a paper trashed from its row menu on the folder screen leaves the list and is written to the store", async () => {
  const rows = await openFolderRoute(session, "Finance & Accounting");
  const counts = await query(session, "db_all", "SELECT title, count(*) AS n FROM document WHERE deleted_at IS NULL GROUP BY title");
  const once = new Set(counts.filter((row) => row.n === 1).map((row) => row.title));
  trashed = rows.find((row) => once.has(row.title));
  assert.ok(trashed, "no paper with a title of its own in the folder");
  assert.ok(
    await reveal(session, ".folderbrowser .scroll", ".folderbrowser [data-file-id]", trashed.index),
    "the paper cannot be scrolled to",
  );
  // The row menu opens on a right click; the driver's pointer actions are not needed for that.
  await session.execute((id) => {
    const row = document.querySelector(`.folderbrowser [data-file-id="${id}"]`);
    row.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 300, clientY: 300 }));
  }, trashed.id);
  await session.waitFor(() => document.querySelector('[role=menuitem][data-choice="trash"]'), { timeoutMs: 5000 });
  await session.click(await session.findElement('[role=menuitem][data-choice="trash"]'));
  const toast = await session.waitFor(
    (id) =>
      !document.querySelector(`.folderbrowser [data-file-id="${id}"]`) &&
      document.querySelector("[data-testid=shell-toast] .msg")?.textContent,
    { timeoutMs: 10000, args: [trashed.id] },
  );
  assert.ok(toast.includes(trashed.title), toast);
  const doc = await query(session, "db_first", "SELECT deleted_at FROM document WHERE id = ?", [trashed.id]);
  assert.ok(doc.deleted_at > 0);
  const entry = await query(session, "db_first", "SELECT record_type, restored_at, deleted_at FROM trash_entry WHERE record_id = ?", [
    trashed.id,
  ]);
  assert.deepEqual(entry, { record_type: "document", restored_at: null, deleted_at: null });
});

const firstStatus = await app.close();
await check("closing the window ends the first run with status 0", () => assert.equal(firstStatus, 0));
const logEmptyOrGone = () => {
  const log = join(root, "data", "zeltor.db-wal");
  if (existsSync(log)) assert.equal(statSync(log).size, 0);
};
await check("after the window closes the store's log is folded in: zeltor.db-wal is empty or gone", logEmptyOrGone);

app = await openZeltor({ root });
session = app.session;

await check("a second start on the same folders seeds nothing: the same papers, the same ids", async () => {
  home = await homeDrawn(session);
  const ids = await liveDocuments(session);
  const expected = firstIds.filter((id) => id !== trashed?.id);
  assert.equal(ids.length, expected.length);
  assert.deepEqual(ids, expected);
  const all = await query(session, "db_first", "SELECT count(*) AS n FROM document");
  assert.equal(all.n, SEEDED_PAPERS);
});

await check("after the restart the trashed paper stays out of the lists and its trash entry remains", async () => {
  assert.ok(trashed, "nothing was trashed");
  assert.ok(!home.titles.includes(trashed.title), "the home grid lists it");
  await setSearch(session, trashed.title);
  const found = await shownTitles(session, true);
  assert.ok(!found.titles.includes(trashed.title), "the search lists it");
  await setSearch(session, "");
  await shownTitles(session, false);
  const rows = await openFolderRoute(session, "Finance & Accounting");
  assert.ok(!rows.some((row) => row.id === trashed.id), "the folder lists it");
  const entries = await query(session, "db_all", "SELECT record_type, restored_at, deleted_at FROM trash_entry WHERE record_id = ?", [
    trashed.id,
  ]);
  assert.deepEqual(entries, [{ record_type: "document", restored_at: null, deleted_at: null }]);
  await session.execute(() => document.querySelector("header.top nav button").click());
  await homeDrawn(session);
});

await check("the window's picture is 1280 x 800", async () => {
  const png = await session.screenshot();
  assert.equal(png.subarray(1, 4).toString("latin1"), "PNG");
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 800]);
  if (process.env.ZELTOR_SCREENSHOT) {
    writeFileSync(process.env.ZELTOR_SCREENSHOT, png);
    console.log(`screenshot: ${process.env.ZELTOR_SCREENSHOT}`);
  }
});

const secondStatus = await app.close();
await check("closing the window ends the second run with status 0", () => assert.equal(secondStatus, 0));
await check("after the second close the store's log is empty or gone too", logEmptyOrGone);
await removeAppRoot(root);

finishChecks();

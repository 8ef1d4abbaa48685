// Word files at the bound in the real window's own engine: uploaded through the upload dialog, a
// cell paragraph of 200,000 runs is converted and filed, and a table of 200,000 rows, which lays
// out past the page bound, is refused with the bound's message and writes nothing.

import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { buildSync } from "esbuild";
import { check, finishChecks } from "./support/check_run.mjs";
import { makeAppRoot, openZeltor, removeAppRoot, repo } from "./support/zeltor_app.mjs";

// The fixtures are the unit tests' own, bundled for plain Node.
const bundleDir = mkdtempSync(join(tmpdir(), "zeltor-word-e2e-"));
buildSync({
  entryPoints: [join(repo, "front-end/convert/testing/docx_fixture.ts")],
  bundle: true,
  platform: "node",
  format: "esm",
  outfile: join(bundleDir, "fixtures.mjs"),
  logLevel: "warning",
});
const { docxOfBody } = await import(pathToFileURL(join(bundleDir, "fixtures.mjs")).href);
rmSync(bundleDir, { recursive: true, force: true });

const cell = "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>";
const runPair = "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>";
const manyRuns = await docxOfBody(`<w:tbl><w:tr><w:tc><w:p>${runPair.repeat(100_000)}</w:p></w:tc></w:tr></w:tbl>`);
const manyRows = await docxOfBody(`<w:tbl>${`<w:tr>${cell}</w:tr>`.repeat(200_000)}</w:tbl>`);

const root = makeAppRoot();
const app = await openZeltor({ root });
const session = app.session;

function query(sql, params = []) {
  return session.executeAsync((sql, params) => window.__ZELTOR_BRIDGE__.invoke("db_first", JSON.stringify({ sql, params })), sql, params);
}

/** Opens the upload dialog, gives it the file as a chooser would, saves, and answers the toast. */
async function upload(fileName, bytes) {
  await session.waitFor(() => document.querySelector("header.top button.upload"), { timeoutMs: 45000 });
  await session.execute(() => document.querySelector("[data-testid=shell-toast] button")?.click());
  await session.execute(() => document.querySelector("header.top button.upload").click());
  await session.waitFor(() => document.querySelector("[data-testid=upload-file-input]"), { timeoutMs: 10000 });
  await session.execute(
    (fileName, base64) => {
      const binary = atob(base64);
      const data = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) data[i] = binary.charCodeAt(i);
      const transfer = new DataTransfer();
      transfer.items.add(new File([data], fileName));
      const input = document.querySelector("[data-testid=upload-file-input]");
      input.files = transfer.files;
      input.dispatchEvent(new Event("change", { bubbles: true }));
    },
    fileName,
    Buffer.from(bytes).toString("base64"),
  );
  await session.waitFor(
    (fileName) =>
      document.querySelector(".dropzone .fname")?.textContent === fileName && document.querySelector("form.fdform input[type=text]")?.value,
    { timeoutMs: 10000, args: [fileName] },
  );
  await session.execute(() => document.querySelector("form.fdform button[type=submit]").click());
  return session.waitFor(() => document.querySelector("[data-testid=shell-toast] .msg")?.textContent, { timeoutMs: 120000 });
}

const count = async (title) => (await query("SELECT count(*) AS n FROM document WHERE title = ?", [title])).n;

await check("a cell paragraph of 200,000 runs is converted and filed in the window", async () => {
  const toast = await upload("Seratus ribu.docx", manyRuns);
  assert.match(toast, /^Converted "Seratus ribu" to \d+-page PDF offline/);
  assert.equal(await count("Seratus ribu"), 1);
});

await check("a table of 200,000 rows is refused with the page bound's message and nothing is filed", async () => {
  const toast = await upload("Dua ratus ribu.docx", manyRows);
  assert.equal(toast, '"Dua ratus ribu" was not filed: the Word file is too large to convert (more than 2,000 pages).');
  assert.equal(await count("Dua ratus ribu"), 0);
  assert.ok(await session.execute(() => Boolean(document.querySelector("[data-testid=upload-file-input]"))), "the upload dialog closed");
});

const status = await app.close();
await check("closing the window ends the run with status 0", () => assert.equal(status, 0));
await removeAppRoot(root);
finishChecks();

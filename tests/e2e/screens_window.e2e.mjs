// The screens in the real window under Xvfb, on fresh folders, judged by the window's own picture
// where the question is what the user sees.

import assert from "node:assert/strict";
import { check, finishChecks } from "./support/check_run.mjs";
import { decodePng, inkIn } from "./support/png_pixels.mjs";
import { makeAppRoot, openZeltor } from "./support/zeltor_app.mjs";
import { rmSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

const BOOT_LIMIT_MS = 45000;

function homeDrawn(session) {
  return session.waitFor(() => document.querySelector(".today .sheetpage canvas[data-drawn='1']") && document.querySelector(".files .grid .doc"), {
    timeoutMs: BOOT_LIMIT_MS,
  });
}

/** Rectangles of the grid's drawn and undrawn pictures in view, with their titles. */
function gridSheets(session) {
  return session.execute(() =>
    [...document.querySelectorAll(".files .grid .doc")]
      .map((doc) => {
        const canvas = doc.querySelector("canvas[data-pdf]");
        const r = (canvas ?? doc).getBoundingClientRect();
        return { title: doc.querySelector(".dt").textContent, file: Boolean(canvas), drawn: canvas?.dataset.drawn === "1", x: r.x, y: r.y, width: r.width, height: r.height };
      })
      .filter((s) => s.y >= 0 && s.y + s.height <= innerHeight),
  );
}

const root = makeAppRoot();
const app = await openZeltor({ root });
const { session } = app;

await check('after searching "faktur" every result with a file shows ink on its sheet in the window', async () => {
  await homeDrawn(session);
  // Let the home grid's first pictures finish, so the search moves drawn canvases.
  await session.waitFor(() => [...document.querySelectorAll(".files .grid .doc canvas")].slice(0, 8).every((c) => c.dataset.drawn === "1"), { timeoutMs: 30000 });
  const box = await session.findElement("header.top input[type=search]");
  await session.sendKeys(box, "faktur");
  await session.waitFor(() => !document.querySelector(".files .folders") && document.querySelector(".files .grid .doc"), { timeoutMs: 10000 });
  let sheets = [];
  for (let i = 0; i < 100; i++) {
    sheets = (await gridSheets(session)).filter((s) => s.file);
    if (sheets.length && sheets.every((s) => s.drawn)) break;
    await sleep(100);
  }
  assert.ok(sheets.length > 0, "no result with a file in view");
  await sleep(500);
  const image = decodePng(await session.screenshot());
  for (const sheet of sheets) {
    assert.match(sheet.title, /Faktur/);
    const ink = inkIn(image, sheet);
    assert.ok(ink > (sheet.width * sheet.height) / 200, `"${sheet.title}" shows ${ink} ink pixels`);
  }
});

const status = await app.close();
await check("closing the window ends the app with status 0", () => assert.equal(status, 0));
rmSync(root, { recursive: true, force: true });

finishChecks();

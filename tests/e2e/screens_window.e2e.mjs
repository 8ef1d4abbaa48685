// The screens in the real window under Xvfb, on fresh folders, judged by the window's own picture
// where the question is what the user sees.

import assert from "node:assert/strict";
import { check, finishChecks } from "./support/check_run.mjs";
import { decodePng, inkIn } from "./support/png_pixels.mjs";
import { allShown } from "./support/windowed_list.mjs";
import { makeAppRoot, openZeltor, removeAppRoot, repo } from "./support/zeltor_app.mjs";
import { join } from "node:path";
import { runnerImport } from "vite";
import { docxOf } from "./support/docx_file.mjs";
import { setTimeout as sleep } from "node:timers/promises";

const BOOT_LIMIT_MS = 45000;

function homeDrawn(session) {
  return session.waitFor(
    () => document.querySelector(".today .sheetpage canvas[data-drawn='1']") && document.querySelector(".files .grid .doc"),
    {
      timeoutMs: BOOT_LIMIT_MS,
    },
  );
}

/** Rectangles of the grid's drawn and undrawn pictures in view, with their titles. */
function gridSheets(session) {
  return session.execute(() =>
    [...document.querySelectorAll(".files .grid .doc")]
      .map((doc) => {
        const canvas = doc.querySelector("canvas[data-pdf]");
        const r = (canvas ?? doc).getBoundingClientRect();
        return {
          title: doc.querySelector(".dt").textContent,
          file: Boolean(canvas),
          drawn: canvas?.dataset.drawn === "1",
          x: r.x,
          y: r.y,
          width: r.width,
          height: r.height,
        };
      })
      .filter((s) => s.y >= 0 && s.y + s.height <= innerHeight),
  );
}

/** The signed papers of the whole home grid and the to-sign heading, once `ready` holds for the grid's titles. */
async function signedState(session, ready, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    await session.waitFor(() => document.querySelector(".files .grid .doc"), { timeoutMs: Math.max(1000, deadline - Date.now()) });
    const titles = (await allShown(session, "#filespanel", ".files .grid .doc")).map((p) => p.title);
    if (ready(titles)) {
      const toSign = await session.execute(() => document.querySelector(".today h2")?.textContent ?? null);
      return { signed: titles.filter((t) => t.endsWith("(Signed)")).sort(), toSign };
    }
    if (Date.now() > deadline) throw new Error("the home grid never showed the signed paper");
    await sleep(250);
  }
}

const root = makeAppRoot();
const app = await openZeltor({ root });
const { session } = app;

await check('after searching "faktur" every result with a file shows ink on its sheet in the window', async () => {
  await homeDrawn(session);
  // Let the home grid's first pictures finish, so the search moves drawn canvases.
  await session.waitFor(
    () => [...document.querySelectorAll(".files .grid .doc canvas")].slice(0, 8).every((c) => c.dataset.drawn === "1"),
    { timeoutMs: 30000 },
  );
  const box = await session.findElement("header.top input[type=search]");
  await session.sendKeys(box, "faktur");
  await session.waitFor(() => !document.querySelector(".files .folders") && document.querySelector(".files .grid .doc"), {
    timeoutMs: 10000,
  });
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

/** Sets the search box as a paste would (React hears the input event); "" clears it. */
function setSearch(session, text) {
  return session.execute((text) => {
    const input = document.querySelector("header.top input[type=search]");
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
}

await check("a .docx filed through the upload dialog is found by a word of its body", async () => {
  await setSearch(session, "");
  await session.waitFor(() => document.querySelector(".files .folders"), { timeoutMs: 10000 });
  await session.click(await session.findElement("button.upload"));
  await session.waitFor(() => document.querySelector('[data-testid="upload-file-input"]'), { timeoutMs: 10000 });
  const bytes = docxOf(["Perjanjian sewa gudang Cikarang", "Berlaku dua tahun sejak ditandatangani"]);
  // The file as the system's file chooser would hand it to the dialog's input.
  await session.execute((b64) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const input = document.querySelector('[data-testid="upload-file-input"]');
    const files = new DataTransfer();
    files.items.add(
      new File([data], "Sewa Gudang.docx", { type: "application/vnd.openxmlformats-officedocument.wordprocessingml.document" }),
    );
    input.files = files.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }, bytes.toString("base64"));
  await session.waitFor(
    () => [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === "Save" && !b.disabled),
    { timeoutMs: 10000 },
  );
  await session.execute(() =>
    [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === "Save").click(),
  );
  const toast = await session.waitFor(() => document.querySelector("[data-testid=shell-toast] .msg")?.textContent, { timeoutMs: 30000 });
  assert.match(toast, /Sewa Gudang/);
  await setSearch(session, "Cikarang");
  const titles = await session.waitFor(
    () => {
      if (document.querySelector(".files .folders")) return null;
      const shown = [...document.querySelectorAll(".files .grid .doc .dt")].map((e) => e.textContent);
      return shown.length ? shown : null;
    },
    { timeoutMs: 15000 },
  );
  assert.deepEqual(titles, ["Sewa Gudang"]);
  await setSearch(session, "");
});

await check("the vault locks itself once its idle time has passed", async () => {
  // The test's own shortened clock: the vault's five-minute timer runs out in a second and a half.
  await session.execute(() => {
    const set = window.setTimeout;
    window.setTimeout = (fn, ms, ...rest) => set(fn, ms >= 60000 ? 1500 : ms, ...rest);
  });
  await session.execute(() => document.querySelector("header.top button.brand").click());
  await session.waitFor(() => [...document.querySelectorAll("[role=menuitem]")].find((m) => m.textContent.trim() === "Passwords"), {
    timeoutMs: 5000,
  });
  await session.execute(() => [...document.querySelectorAll("[role=menuitem]")].find((m) => m.textContent.trim() === "Passwords").click());
  const field = await session.waitFor(() => document.querySelector('input[type="password"]'), { timeoutMs: 10000 });
  assert.ok(field);
  await session.sendKeys(await session.findElement('input[type="password"]'), "abcd");
  await session.execute(() => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Unlock").click());
  await session.waitFor(() => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Lock"), { timeoutMs: 10000 });
  const relocked = await session.waitFor(
    () => [...document.querySelectorAll("h2, h3")].find((h) => h.textContent === "Unlock password vault")?.textContent,
    { timeoutMs: 15000 },
  );
  assert.equal(relocked, "Unlock password vault");
  await session.execute(() => document.querySelector("header.top nav button").click());
  await homeDrawn(session);
});

let signedBefore = null;
await check("a paper signed on the signing screen is filed as its signed copy", async () => {
  await session.execute(() => document.querySelector(".today .sign").click());
  await session.waitFor(() => document.querySelector('.zlt-sheet canvas[data-drawn="1"]'), { timeoutMs: 30000 });
  await session.execute(() => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Apply").click());
  await session.waitFor(() => document.querySelector('[data-testid="signing-done-state"]'), { timeoutMs: 30000 });
  await session.execute(() => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Done").click());
  signedBefore = await signedState(session, (titles) => titles.includes("Surat Perikatan Audit 2026 (Signed)"), 30000);
  assert.deepEqual(signedBefore.signed, ["Surat Perikatan Audit 2026 (Signed)"]);
});

await check("the sync dialog shows this PC's code once a phone has answered the offer, and pairs on it", async () => {
  // The test phone, written in TypeScript, is loaded through Vite; it keeps its own store behind a
  // second command harness and speaks to the window's relay on loopback only.
  const { module } = await runnerImport(join(repo, "front-end/sync/testing/lan_phone.ts"), { configFile: false, logLevel: "warn" });
  const phone = await module.TestPhone.open();
  const code = () => session.execute(() => document.querySelector('[data-testid="expected-sas-code"]')?.textContent ?? null);
  try {
    await session.execute(() => document.querySelector("button.syncbtn").click());
    await session.waitFor(() => document.querySelector('[data-testid="expected-sas-code"]'), { timeoutMs: 10000 });
    // Until a phone answers there is no code to compare.
    assert.equal(await code(), "Code on this PC: ");
    // Opening the dialog starts the service again should its relay have stopped itself meanwhile.
    const state = await session.waitFor(
      () => {
        const now = window.__ZELTOR_SYNC__.getState();
        return now.running && now.pairingQrPayload ? now : null;
      },
      { timeoutMs: 10000 },
    );
    const reply = await module.post(state.port, "/v1/pair", JSON.stringify(await phone.answerOffer(state.pairingQrPayload)));
    assert.equal(reply.status, 200);
    const shown = await session.waitFor(
      () => {
        const text = document.querySelector('[data-testid="expected-sas-code"]')?.textContent ?? "";
        return /^Code on this PC: \d{3} \d{3}$/.test(text) ? text : null;
      },
      { timeoutMs: 10000 },
    );
    const digits = shown.replace(/\D/g, "");
    assert.equal((await session.execute(() => window.__ZELTOR_SYNC__.getState())).sasCode, digits);
    await session.sendKeys(
      await session.findElement('[role="dialog"] input[inputmode="numeric"]'),
      `${digits.slice(0, 3)} ${digits.slice(3)}`,
    );
    await session.execute(() =>
      [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === "Confirm 6-digit code & pair").click(),
    );
    const paired = await session.waitFor(() => window.__ZELTOR_SYNC__.getState().pairedDevice?.deviceName ?? null, { timeoutMs: 10000 });
    assert.equal(paired, "Office phone");
    await session.waitFor(() => document.querySelector('[role="dialog"]')?.textContent.includes("Office phone"), { timeoutMs: 5000 });
  } finally {
    await session.execute(() => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await phone.store.harness.close();
  }
});

const status = await app.close();
await check("closing the window ends the app with status 0", () => assert.equal(status, 0));

const again = await openZeltor({ root });
await check("after a restart the signed paper shows its signed state again", async () => {
  assert.ok(signedBefore, "nothing was signed");
  await homeDrawn(again.session).catch(() => null);
  const after = await signedState(again.session, (titles) => titles.length > 0, BOOT_LIMIT_MS);
  assert.deepEqual(after, signedBefore);
});
const againStatus = await again.close();
await check("closing the second run ends it with status 0", () => assert.equal(againStatus, 0));
await removeAppRoot(root);

finishChecks();

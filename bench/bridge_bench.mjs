// Bridge benchmark: calls through the real window's command bridge, beside a raw script-message
// round trip and a raw request to the app's scheme measured in the same run, and beside the same
// command bodies called in-process (the floor). Prints figures; asserts nothing.
//   node bench/bridge_bench.mjs <in-process bench program>   (under xvfb-run, test build of the app)

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { openZeltor } from "../tests/e2e/support/zeltor_app.mjs";
import { bridgeCounts, median, quantile } from "./window_probe.mjs";

const floorProgram = process.argv[2];
if (!floorProgram) throw new Error("usage: node bench/bridge_bench.mjs <zeltor-bridge-inprocess-bench>");

// The sync service's long poll is always in flight and polls again at once; boot has settled
// when nothing else has reached the host for a second and the first screen is drawn.
const BACKGROUND = new Set(["sync_server_poll_requests", "sync_server_status"]);
async function waitForBootToSettle(session) {
  const start = Date.now();
  let last = -1;
  let quietSince = Date.now();
  while (Date.now() - start < 120_000) {
    const counts = await bridgeCounts(session);
    let foreground = 0;
    for (const [cmd, n] of Object.entries(counts.byCommand)) if (!BACKGROUND.has(cmd)) foreground += n;
    const drawn = await session.execute(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    if (foreground !== last || !drawn) {
      last = foreground;
      quietSince = Date.now();
    } else if (Date.now() - quietSince >= 1000) {
      return { ms: Date.now() - start, calls: counts.calls };
    }
    await sleep(100);
  }
  throw new Error("boot did not settle within 120 s");
}

// In the page: `calls` sequential runs of one named action, each timed from its
// start to its answer. The actions live in the page function itself: the page's content policy
// allows no code made from text.
// With `block` above 1 the time of each run of `block` actions is divided among them: the page's
// clock ticks in whole milliseconds here, too coarse for one short call.
async function timeInPage(session, actionName, calls, block = 1) {
  return session.executeAsync(
    async (actionName, calls, block) => {
      const bridge = window.__ZELTOR_BRIDGE__;
      const handler = window.webkit.messageHandlers.zeltor;
      const b = window.__bench;
      // What the page's own code does for one action (the bundle's modules are not reachable from
      // outside). Base64 on the page is part of the cost of the JSON path.
      const actions = {
        // The cheapest message: the host refuses it at once on the main thread.
        raw: () => handler.postMessage("x").then(() => true),
        trivial: () => bridge.invoke("sync_server_status", "{}").then(() => true),
        // 100 of each sent together, as the page does while it boots: answers overlap.
        rawBurst: () => Promise.all(Array.from({ length: 100 }, () => handler.postMessage("x"))).then(() => true),
        trivialBurst: () => Promise.all(Array.from({ length: 100 }, () => bridge.invoke("sync_server_status", "{}"))).then(() => true),
        storeJson: () => {
          let text = "";
          for (let j = 0; j < b.bytes.length; j += 32768) text += String.fromCharCode.apply(null, b.bytes.subarray(j, j + 32768));
          return bridge.invoke("fs_store_blob", JSON.stringify({ sha256Hex: b.sha, dataB64: btoa(text) })).then(() => true);
        },
        readJson: async () => {
          const text = atob(await bridge.invoke("fs_read_blob", JSON.stringify({ sha256Hex: b.sha })));
          const out = new Uint8Array(text.length);
          for (let j = 0; j < text.length; j++) out[j] = text.charCodeAt(j);
          return out.length === b.bytes.length;
        },
        storeBytes: () => bridge.invokeBytes("fs_store_blob", JSON.stringify({ sha256Hex: b.sha }), b.bytes).then(() => true),
        readBytes: async () => {
          const out = await bridge.invokeBytes("fs_read_blob", JSON.stringify({ sha256Hex: b.sha }));
          return out instanceof Uint8Array && out.length === b.bytes.length;
        },
        // The scheme request alone: the same transport, and a host that only moves the bytes.
        rawBytesIn: () => bridge.invokeBytes("automation_bytes", JSON.stringify({ size: 0 }), b.bytes).then(() => true),
        rawBytesOut: async () =>
          (await bridge.invokeBytes("automation_bytes", JSON.stringify({ size: b.bytes.length }))).length === b.bytes.length,
      };
      const action = actions[actionName];
      const ms = [];
      let ok = true;
      const first = performance.now();
      for (let i = 0; i < calls; i += block) {
        const start = performance.now();
        for (let j = 0; j < block; j++) {
          try {
            if ((await action()) === false) ok = false;
          } catch {
            ok = false;
          }
        }
        ms.push((performance.now() - start) / block);
      }
      // Per block, so that totalMs / ms.length is the mean per action.
      return { ms, ok, totalMs: (performance.now() - first) / block };
    },
    actionName,
    calls,
    block,
  );
}

// The page makes the payload itself: byte i is (i * 7 + 3) mod 251, as the in-process program does.
async function preparePayload(session, size) {
  return session.executeAsync(async (size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 7 + 3) % 251;
    let b64 = "";
    for (let i = 0; i < size; i += 24576) b64 += btoa(String.fromCharCode(...bytes.subarray(i, i + 24576)));
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    const sha = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
    window.__bench = { bytes, b64, sha, storeArgs: JSON.stringify({ sha256Hex: sha, dataB64: b64 }) };
    return sha;
  }, size);
}

const floorData = mkdtempSync(join(tmpdir(), "zeltor-bench-"));
const floor = Object.fromEntries(
  execFileSync(floorProgram, [floorData], { encoding: "utf8", maxBuffer: 1 << 26 })
    .trim()
    .split("\n")
    .map((line) => JSON.parse(line))
    .map((r) => [r.case, r]),
);
rmSync(floorData, { recursive: true, force: true });

const app = await openZeltor();
let failure;
const rows = [];
const summary = {};
// The page's clock ticks in small steps, so the mean over the whole run is given beside the
// median and the 95th percentile.
const row = (name, run, inProcess, perAction) => {
  const mean = run.totalMs / run.ms.length;
  const f = inProcess ? median(inProcess.ms) : undefined;
  rows.push({
    case: name,
    "median ms": median(run.ms).toFixed(3),
    "p95 ms": quantile(run.ms, 0.95).toFixed(3),
    "mean ms": mean.toFixed(3),
    "in-process ms": f === undefined ? "" : f.toFixed(3),
    "calls/action": perAction.calls,
    "KiB/action": (perAction.bytes / 1024).toFixed(1),
    ok: run.ok,
  });
  summary[name] = { median: median(run.ms), p95: quantile(run.ms, 0.95), mean };
};
const b64Size = (n) => 4 * Math.ceil(n / 3);
try {
  const settled = await waitForBootToSettle(app.session);
  console.log(`boot settled ${settled.ms} ms after the page loaded (${settled.calls} calls)`);
  const hasBytes = await app.session.execute(() => typeof window.__ZELTOR_BRIDGE__.invokeBytes === "function");

  // Warm both paths first, then interleave so a burst of background load hits both alike.
  await timeInPage(app.session, "raw", 200, 20);
  await timeInPage(app.session, "trivial", 200, 20);
  const raw = { ms: [], ok: true, totalMs: 0 };
  const trivial = { ms: [], ok: true, totalMs: 0 };
  for (let round = 0; round < 5; round++) {
    for (const [target, source] of [
      [raw, "raw"],
      [trivial, "trivial"],
    ]) {
      const r = await timeInPage(app.session, source, 400, 20);
      target.ms.push(...r.ms);
      target.ok &&= r.ok;
      target.totalMs += r.totalMs;
    }
  }
  // Each figure of these two is the mean of a block of 20 sequential calls.
  row("raw script message round trip", raw, undefined, { calls: 1, bytes: 60 });
  row("trivial call (sync_server_status)", trivial, floor.trivial, { calls: 1, bytes: 120 });
  // Per call of a burst of 100 in flight together, interleaved the same way.
  const rawBurst = { ms: [], ok: true, totalMs: 0 };
  const trivialBurst = { ms: [], ok: true, totalMs: 0 };
  for (let round = 0; round < 5; round++) {
    for (const [target, source] of [
      [rawBurst, "rawBurst"],
      [trivialBurst, "trivialBurst"],
    ]) {
      const r = await timeInPage(app.session, source, 20);
      target.ms.push(...r.ms.map((ms) => ms / 100));
      target.ok &&= r.ok;
      target.totalMs += r.totalMs / 100;
    }
  }
  row("raw script message, 100 in flight (per call)", rawBurst, undefined, { calls: 1, bytes: 60 });
  row("trivial call, 100 in flight (per call)", trivialBurst, floor.trivial, { calls: 1, bytes: 120 });

  for (const [label, size] of [
    ["1MiB", 1 << 20],
    ["16MiB", 16 << 20],
  ]) {
    const calls = size < 4 << 20 ? 20 : 5;
    await preparePayload(app.session, size);
    const store = floor[`store ${label}`];
    const read = floor[`read ${label}`];
    row(`store ${label}, Base64 in JSON`, await timeInPage(app.session, "storeJson", calls), store, {
      calls: 1,
      bytes: b64Size(size) + 200,
    });
    row(`read ${label}, Base64 in JSON`, await timeInPage(app.session, "readJson", calls), read, {
      calls: 1,
      bytes: b64Size(size) + 100,
    });
    if (hasBytes) {
      row(`store ${label}, bytes`, await timeInPage(app.session, "storeBytes", calls), floor[`store ${label} bytes`], {
        calls: 1,
        bytes: size + 300,
      });
      row(`read ${label}, bytes`, await timeInPage(app.session, "readBytes", calls), floor[`read ${label} bytes`], {
        calls: 1,
        bytes: size + 100,
      });
      row(`raw scheme request ${label} in`, await timeInPage(app.session, "rawBytesIn", calls), undefined, {
        calls: 1,
        bytes: size + 100,
      });
      row(`raw scheme request ${label} out`, await timeInPage(app.session, "rawBytesOut", calls), undefined, {
        calls: 1,
        bytes: size + 100,
      });
    }
  }
} catch (e) {
  failure = e;
} finally {
  await app.close().catch((e) => console.error(`closing the app: ${e.message}`));
}
if (failure) throw failure;
console.table(rows);
const s = summary;
const r = s["raw script message round trip"];
const t = s["trivial call (sync_server_status)"];
console.log(
  `trivial call: median ${t.median.toFixed(3)} ms, p95 ${t.p95.toFixed(3)} ms, mean ${t.mean.toFixed(3)} ms; ` +
    `raw message: median ${r.median.toFixed(3)} ms, mean ${r.mean.toFixed(3)} ms; ` +
    `ratio (mean) ${(t.mean / r.mean).toFixed(2)}x (aim: at most 1.5x and 0.3 ms)`,
);
const rb = s["raw script message, 100 in flight (per call)"];
const tb = s["trivial call, 100 in flight (per call)"];
console.log(
  `100 in flight: trivial call ${tb.mean.toFixed(3)} ms a call, raw message ${rb.mean.toFixed(3)} ms a call ` +
    `(${(tb.mean / rb.mean).toFixed(2)}x)`,
);
for (const label of ["1MiB", "16MiB"]) {
  const rawIn = s[`raw scheme request ${label} in`];
  const rawOut = s[`raw scheme request ${label} out`];
  if (!rawIn) continue;
  console.log(
    `${label}: store ${s[`store ${label}, bytes`].median.toFixed(1)} ms vs raw in ${rawIn.median.toFixed(1)} ms ` +
      `(${(s[`store ${label}, bytes`].median / rawIn.median).toFixed(1)}x); read ${s[`read ${label}, bytes`].median.toFixed(1)} ms ` +
      `vs raw out ${rawOut.median.toFixed(1)} ms (${(s[`read ${label}, bytes`].median / rawOut.median).toFixed(1)}x); ` +
      `Base64 path: store ${s[`store ${label}, Base64 in JSON`].median.toFixed(1)} ms, read ${s[`read ${label}, Base64 in JSON`].median.toFixed(1)} ms`,
  );
}

// Bridge benchmark: calls through the real window's command bridge beside the same command
// bodies called in-process. Prints figures; asserts nothing.
//   node bench/bridge_bench.mjs <in-process bench program>   (under xvfb-run, test build of the app)

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openZeltor } from "../tests/e2e/support/zeltor_app.mjs";

const floorProgram = process.argv[2];
if (!floorProgram) throw new Error("usage: node bench/bridge_bench.mjs <zeltor-bridge-inprocess-bench>");

const quantile = (ms, q) => {
  const sorted = [...ms].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const median = (ms) => quantile(ms, 0.5);

// In the page: `calls` sequential calls, each timed from the call to its answer.
async function timeInPage(session, cmd, argsJson, calls) {
  return session.executeAsync(
    async (cmd, argsJson, calls) => {
      const bridge = window.__ZELTOR_BRIDGE__;
      const ms = [];
      let ok = true;
      const first = performance.now();
      for (let i = 0; i < calls; i++) {
        const start = performance.now();
        await bridge.invoke(cmd, argsJson).then(() => {}, () => (ok = false));
        ms.push(performance.now() - start);
      }
      return { ms, ok, totalMs: performance.now() - first };
    },
    cmd,
    argsJson,
    calls,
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
    window.__benchStoreArgs = JSON.stringify({ sha256Hex: sha, dataB64: b64 });
    return sha;
  }, size);
}

async function timeStore(session, calls) {
  return session.executeAsync(async (calls) => {
    const bridge = window.__ZELTOR_BRIDGE__;
    const ms = [];
    let ok = true;
    const first = performance.now();
    for (let i = 0; i < calls; i++) {
      const start = performance.now();
      await bridge.invoke("fs_store_blob", window.__benchStoreArgs).then(() => {}, () => (ok = false));
      ms.push(performance.now() - start);
    }
    return { ms, ok, totalMs: performance.now() - first };
  }, calls);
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
const rows = [];
// The page's clock ticks in whole milliseconds, so the mean over the whole run is given beside
// the median and the 95th percentile.
const row = (name, bridge, inProcess, bytes) => {
  const mean = bridge.totalMs / bridge.ms.length;
  const f = median(inProcess.ms);
  rows.push({
    case: name,
    "bridge median ms": median(bridge.ms).toFixed(1),
    "bridge p95 ms": quantile(bridge.ms, 0.95).toFixed(1),
    "bridge mean ms": mean.toFixed(3),
    "in-process median ms": f.toFixed(3),
    "ratio (mean / in-process)": (mean / f).toFixed(1),
    "bridge MB/s": bytes ? (bytes / 1e6 / (mean / 1000)).toFixed(1) : "",
    "value answers": `${bridge.ok}/${inProcess.ok}`,
  });
};
try {
  row("trivial call x1000", await timeInPage(app.session, "sync_server_status", "{}", 1000), floor.trivial);
  for (const [label, size] of [["1KiB", 1024], ["1MiB", 1 << 20], ["16MiB", 16 << 20]]) {
    const calls = size < 4096 ? 200 : size < 4 << 20 ? 20 : 5;
    const sha = await preparePayload(app.session, size);
    const b64Bytes = 4 * Math.ceil(size / 3);
    row(`store ${label} (Base64 in)`, await timeStore(app.session, calls), floor[`store ${label}`], b64Bytes);
    row(
      `read ${label} (Base64 out)`,
      await timeInPage(app.session, "fs_read_blob", JSON.stringify({ sha256Hex: sha }), calls),
      floor[`read ${label}`],
      b64Bytes,
    );
  }
} finally {
  await app.close();
}
console.table(rows);

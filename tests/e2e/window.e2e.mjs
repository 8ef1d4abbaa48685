// The real window under Xvfb, driven through WebKitWebDriver and observed from inside the page:
// the command bridge, its call key, the content policy, workers from the app's scheme, Web Crypto.

import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { createHash } from "node:crypto";
import { check, finishChecks } from "./support/check_run.mjs";
import { openZeltor, repo } from "./support/zeltor_app.mjs";

const policy =
  "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; font-src 'self'; " +
  "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; connect-src 'self' ipc: zeltor://ipc";

// A loopback server the page must never reach.
let loopbackHits = 0;
const loopback = createServer((req, res) => {
  loopbackHits++;
  res.setHeader("access-control-allow-origin", "*");
  res.end("reached");
});
await new Promise((r) => loopback.listen(0, "127.0.0.1", r));
const loopbackUrl = `http://127.0.0.1:${loopback.address().port}/probe`;

const app = await openZeltor();
const { session } = app;

await check("the window shows the embedded start page at 1280 x 800", async () => {
  assert.equal(await session.url(), "zeltor://app/index.html");
  assert.equal(await session.title(), "Zeltor");
  const rect = await session.windowRect();
  assert.equal(rect.width, 1280);
  assert.equal(rect.height, 800);
  const page = await session.execute(() => ({ w: innerWidth, h: innerHeight, secure: isSecureContext }));
  assert.deepEqual(page, { w: 1280, h: 800, secure: true });
});

await check("the window cannot be made smaller than 1180 x 680", async () => {
  // The window takes its new size when the display server answers; give it that time, then compare.
  const resize = async (width, height, settled) => {
    let rect = await session.setWindowRect({ width, height });
    for (let i = 0; i < 100 && !(rect.width === settled.width && rect.height === settled.height); i++) {
      await new Promise((r) => setTimeout(r, 50));
      rect = await session.windowRect();
    }
    return { width: rect.width, height: rect.height };
  };
  const smallest = { width: 1180, height: 680 };
  assert.deepEqual(await resize(800, 500, smallest), smallest);
  const usual = { width: 1280, height: 800 };
  assert.deepEqual(await resize(1280, 800, usual), usual);
});

await check("a call through the bridge is answered: value, body error and refusals as plain text", async () => {
  const bytes = Buffer.from("zeltor bridge round trip");
  const sha = createHash("sha256").update(bytes).digest("hex");
  const answers = await session.executeAsync(
    async (sha, b64) => {
      const bridge = window.__ZELTOR_BRIDGE__;
      const settle = (p) =>
        p.then(
          (value) => ({ value }),
          (error) => ({ error, type: typeof error }),
        );
      return {
        stored: await settle(bridge.invoke("fs_store_blob", JSON.stringify({ sha256Hex: sha, dataB64: b64 }))),
        read: await settle(bridge.invoke("fs_read_blob", JSON.stringify({ sha256Hex: sha }))),
        unknown: await settle(bridge.invoke("DB_OPEN", "{}")),
        nonAscii: await settle(bridge.invoke("db_öpen", "{}")),
        missing: await settle(bridge.invoke("fs_read_blob", "{}")),
      };
    },
    sha,
    bytes.toString("base64"),
  );
  assert.equal(answers.stored.value.sha256, sha);
  assert.equal(answers.stored.value.byteSize, bytes.length);
  assert.equal(answers.read.value, bytes.toString("base64"));
  assert.deepEqual(answers.unknown, { error: "command DB_OPEN not found", type: "string" });
  assert.deepEqual(answers.nonAscii, { error: "command db_öpen not found", type: "string" });
  assert.equal(answers.missing.type, "string");
  assert.match(answers.missing.error, /sha256Hex/);
  assert.match(answers.missing.error, /fs_read_blob/);
});

await check("bytes cross as they are through the bytes form, with the same answers and the same key", async () => {
  const bytes = Buffer.alloc(300_000);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + 3) % 251;
  const sha = createHash("sha256").update(bytes).digest("hex");
  const seen = await session.executeAsync(
    async (sha, b64) => {
      const bridge = window.__ZELTOR_BRIDGE__;
      const settle = (p) =>
        p.then(
          (value) => ({ value }),
          (error) => ({ error, type: typeof error }),
        );
      const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const stored = await settle(bridge.invokeBytes("fs_store_blob", JSON.stringify({ sha256Hex: sha }), data));
      const read = await settle(bridge.invokeBytes("fs_read_blob", JSON.stringify({ sha256Hex: sha.toUpperCase() })));
      const viaJson = await settle(bridge.invoke("fs_read_blob", JSON.stringify({ sha256Hex: sha })));
      const frame = (key, args) => {
        const head = new TextEncoder().encode(key + args);
        const body = new Uint8Array(4 + head.length);
        new DataView(body.buffer).setUint32(0, head.length);
        body.set(head, 4);
        return body;
      };
      const raw = async (init) => {
        const res = await fetch("zeltor://ipc/fs_read_blob", init);
        return { status: res.status, text: await res.text() };
      };
      return {
        stored,
        readSame: read.value instanceof Uint8Array && read.value.length === data.length && read.value.every((b, i) => b === data[i]),
        viaJsonSame: viaJson.value === b64,
        mismatch: await settle(bridge.invokeBytes("fs_store_blob", JSON.stringify({ sha256Hex: sha }), data.subarray(1))),
        missingKey: await settle(bridge.invokeBytes("fs_store_blob", "{}", data)),
        noBytesForm: await settle(bridge.invokeBytes("db_open", "{}")),
        unknown: await settle(bridge.invokeBytes("DB_OPEN", "{}")),
        wrongKey: await raw({ method: "POST", body: frame("0".repeat(64), JSON.stringify({ sha256Hex: sha })) }),
        noKey: await raw({ method: "POST", body: new TextEncoder().encode(JSON.stringify({ sha256Hex: sha })) }),
        get: await raw({}).catch((e) => ({ failed: String(e) })),
      };
    },
    sha,
    bytes.toString("base64"),
  );
  assert.equal(seen.stored.value.sha256, sha);
  assert.equal(seen.stored.value.byteSize, bytes.length);
  assert.equal(seen.stored.value.alreadyExisted, false);
  assert.equal(seen.readSame, true);
  assert.equal(seen.viaJsonSame, true);
  assert.equal(seen.mismatch.type, "string");
  assert.match(seen.mismatch.error, /^blob sha256 mismatch: expected /);
  assert.deepEqual(seen.missingKey, {
    error: "invalid args `sha256Hex` for command `fs_store_blob`: missing required key",
    type: "string",
  });
  assert.deepEqual(seen.noBytesForm, { error: "command db_open has no bytes form", type: "string" });
  assert.deepEqual(seen.unknown, { error: "command DB_OPEN not found", type: "string" });
  assert.deepEqual(seen.wrongKey, { status: 403, text: "call refused: missing or wrong call key" });
  assert.deepEqual(seen.noKey, { status: 403, text: "call refused: missing or wrong call key" });
  assert.deepEqual(seen.get, { status: 403, text: "call refused: a bytes call is one POST" });
});

await check("calls sent together are each answered once, with their own answer", async () => {
  // Worker answers that are ready together reach the page in one delivery, beside refusals
  // answered at once on the main thread: every promise must still get its own answer.
  const seen = await session.executeAsync(async () => {
    const bridge = window.__ZELTOR_BRIDGE__;
    const calls = [];
    for (let i = 0; i < 600; i++) {
      const kind = i % 3;
      const call =
        kind === 0
          ? bridge.invoke("fs_read_blob", JSON.stringify({ sha256Hex: "z".repeat(1 + (i % 50)) }))
          : kind === 1
            ? bridge.invoke("sync_server_status", "{}")
            : bridge.invoke(`NO_SUCH_${i}`, "{}");
      calls.push(
        call.then(
          (value) => ({ value }),
          (error) => ({ error }),
        ),
      );
    }
    return Promise.all(calls);
  });
  assert.equal(seen.length, 600);
  seen.forEach((answer, i) => {
    if (i % 3 === 0) {
      assert.deepEqual(answer, {
        error: `invalid sha256_hex length: expected 64 hex characters, got ${1 + (i % 50)}`,
      });
    } else if (i % 3 === 1) {
      assert.equal(typeof answer.value?.running, "boolean", `answer ${i}: ${JSON.stringify(answer)}`);
    } else {
      assert.deepEqual(answer, { error: `command NO_SUCH_${i} not found` });
    }
  });
});

await check("arguments nested 65,625 deep get one answer and the next call is served", async () => {
  const answers = await session.executeAsync(async () => {
    const bridge = window.__ZELTOR_BRIDGE__;
    const settle = (p) =>
      p.then(
        (value) => ({ value }),
        (error) => ({ error }),
      );
    const depth = 65625;
    const arrays = "[".repeat(depth) + "]".repeat(depth);
    const objects = '{"a":'.repeat(depth) + "1" + "}".repeat(depth);
    return {
      arrays: await settle(bridge.invoke("fs_read_blob", `{"sha256Hex":${arrays}}`)),
      objects: await settle(bridge.invoke("fs_read_blob", `{"extra":${objects},"sha256Hex":"zz"}`)),
      params: await settle(bridge.invoke("db_first", `{"sql":"SELECT 1","params":${arrays}}`)),
      next: await settle(bridge.invoke("fs_read_blob", '{"sha256Hex":"zz"}')),
    };
  });
  assert.deepEqual(answers.arrays, {
    error: "invalid args `sha256Hex` for command `fs_read_blob`: expected a string, found array",
  });
  const shortHash = { error: "invalid sha256_hex length: expected 64 hex characters, got 2" };
  assert.deepEqual(answers.objects, shortHash);
  assert.equal(typeof answers.params.error, "string");
  assert.deepEqual(answers.next, shortHash);
});

await check("a call without this run's key never reaches the dispatcher", async () => {
  const answers = await session.executeAsync(async () => {
    const handler = window.webkit.messageHandlers.zeltor;
    const settle = (p) =>
      p.then(
        (v) => v,
        (e) => ({ rejected: String(e) }),
      );
    return {
      noKey: await settle(handler.postMessage({ cmd: "fs_read_blob", args: "{}" })),
      wrongKey: await settle(handler.postMessage({ key: "0".repeat(64), cmd: "fs_read_blob", args: "{}" })),
      notACall: await settle(handler.postMessage("fs_read_blob")),
      bridgeIsFrozen: Object.isFrozen(window.__ZELTOR_BRIDGE__),
    };
  });
  // The dispatcher would have answered with the argument refusal naming sha256Hex.
  assert.deepEqual(answers.noKey, { error: "call refused: missing or wrong call key" });
  assert.deepEqual(answers.wrongKey, { error: "call refused: missing or wrong call key" });
  assert.deepEqual(answers.notACall, { error: "call refused: missing or wrong call key" });
  assert.equal(answers.bridgeIsFrozen, true);
});

await check("HTML answers carry the content policy; routes and missing papers answer the start page", async () => {
  const seen = await session.executeAsync(async () => {
    const get = async (path) => {
      const res = await fetch(path);
      return {
        status: res.status,
        type: res.headers.get("content-type"),
        csp: res.headers.get("content-security-policy"),
        text: await res.text(),
      };
    };
    const index = await get("/index.html");
    const route = await get("/folders/inbox");
    const paper = await get("/papers/doc-999.pdf");
    const font = await get("/fonts/OFL.txt");
    return { index, routeSame: route.text === index.text, paperSame: paper.text === index.text, font: { type: font.type, csp: font.csp } };
  });
  assert.equal(seen.index.status, 200);
  assert.equal(seen.index.csp, policy);
  assert.match(seen.index.type, /^text\/html/);
  assert.equal(seen.index.text, readFileSync(join(repo, "dist/index.html"), "utf8"));
  assert.equal(seen.routeSame, true);
  assert.equal(seen.paperSame, true);
  assert.deepEqual(seen.font, { type: "text/plain; charset=utf-8", csp: null });
});

await check("the policy blocks a fetch to a loopback server, which sees no request", async () => {
  const outcome = await session.executeAsync(async (url) => {
    const violations = [];
    document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
    const fetched = await fetch(url).then(
      () => "fetched",
      (e) => `blocked: ${e}`,
    );
    // The violation event comes on its own task; wait for it rather than for a fixed time.
    for (let i = 0; i < 300 && violations.length === 0; i++) await new Promise((r) => setTimeout(r, 50));
    return { fetched, violations };
  }, loopbackUrl);
  assert.match(outcome.fetched, /^blocked/);
  assert.ok(outcome.violations.includes("connect-src"), JSON.stringify(outcome.violations));
  assert.equal(loopbackHits, 0);
});

await check("a module worker starts from the app's scheme", async () => {
  const worker = readdirSync(join(repo, "dist/assets")).find((f) => /^pdf\.worker\.min-.*\.mjs$/.test(f));
  assert.ok(worker, "the PDF worker is in the build output");
  const first = await session.executeAsync(
    (path) =>
      new Promise((resolve, reject) => {
        const w = new Worker(path, { type: "module" });
        w.onmessage = (e) => {
          resolve(e.data);
          w.terminate();
        };
        w.onerror = (e) => reject(new Error(`worker failed: ${e.message}`));
        setTimeout(() => reject(new Error("worker sent nothing")), 20000);
      }),
    `/assets/${worker}`,
  );
  assert.equal(first.action, "ready");
  assert.equal(first.sourceName, "worker");
});

await check("Web Crypto is there", async () => {
  const digest = await session.executeAsync(async () => {
    const d = await crypto.subtle.digest("SHA-256", new TextEncoder().encode("abc"));
    return Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, "0")).join("");
  });
  assert.equal(digest, createHash("sha256").update("abc").digest("hex"));
});

await check("navigation away from the app's origin is refused", async () => {
  await session.execute(
    (url) => {
      location.href = url;
    },
    loopbackUrl.replace("/probe", "/away"),
  );
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await session.url(), "zeltor://app/index.html");
  assert.equal(loopbackHits, 0);
});

await check("a blob download lands in the download folder without overwriting", async () => {
  const downloads = join(app.env.HOME, "Downloads");
  const save = () =>
    session.execute(() => {
      const a = document.createElement("a");
      a.href = URL.createObjectURL(new Blob(["sync file bytes"], { type: "application/octet-stream" }));
      a.download = "office.zltsync";
      document.body.append(a);
      a.click();
      a.remove();
    });
  const waitForFiles = async (n) => {
    for (let i = 0; i < 600; i++) {
      const files = existsSync(downloads)
        ? readdirSync(downloads)
            .filter((f) => !f.endsWith(".wkdownload"))
            .sort()
        : [];
      if (files.length >= n) return files;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`fewer than ${n} downloads in ${downloads}`);
  };
  await save();
  await waitForFiles(1);
  await save();
  assert.deepEqual(await waitForFiles(2), ["office (1).zltsync", "office.zltsync"]);
  assert.equal(readFileSync(join(downloads, "office.zltsync"), "utf8"), "sync file bytes");
  assert.equal(await session.url(), "zeltor://app/index.html");
});

if (process.env.ZELTOR_SCREENSHOT) {
  writeFileSync(process.env.ZELTOR_SCREENSHOT, await session.screenshot());
  console.log(`screenshot: ${process.env.ZELTOR_SCREENSHOT}`);
}

const status = await app.close();
await check("closing the window ends the app with status 0", async () => {
  assert.equal(status, 0);
});
loopback.close();

finishChecks();

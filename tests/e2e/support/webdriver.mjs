// A small W3C WebDriver client for driving the real Zeltor window through WebKitWebDriver.
// Plain HTTP calls; no driver library.

import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function request(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await res.json();
  if (!res.ok || (answer.value && answer.value.error)) {
    const v = answer.value ?? {};
    throw new Error(`WebDriver ${method} ${path}: ${v.error ?? res.status} ${v.message ?? ""}`.trim());
  }
  return answer.value;
}

/** Starts WebKitWebDriver on a free loopback port; `env` is what the app will see. */
export async function startDriver({ env = process.env, log = false } = {}) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", log ? "inherit" : "ignore", log ? "inherit" : "ignore"],
  });
  const base = `http://127.0.0.1:${port}`;
  let exited = false;
  driver.once("exit", () => (exited = true));
  for (let i = 0; i < 200; i++) {
    if (exited) throw new Error("WebKitWebDriver exited at start");
    try {
      const status = await request(base, "GET", "/status");
      if (status.ready) break;
    } catch {
      await sleep(50);
    }
  }
  return {
    base,
    async stop() {
      if (exited) return;
      driver.kill("SIGTERM");
      await new Promise((resolve) => driver.once("exit", resolve));
    },
  };
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  /** Starts the app named by `binary` (absolute path) with `args` and opens a session on its window. */
  static async create(driver, { binary, args = ["--automation"] }) {
    const value = await request(driver.base, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
    });
    return new Session(driver.base, value.sessionId);
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  url() {
    return this.call("GET", "/url");
  }
  navigate(url) {
    return this.call("POST", "/url", { url });
  }
  title() {
    return this.call("GET", "/title");
  }
  windowRect() {
    return this.call("GET", "/window/rect");
  }
  /** Asks for a window size; answers the rectangle the window took. */
  setWindowRect(rect) {
    return this.call("POST", "/window/rect", rect);
  }
  /** Runs `fn` (a function or its source) in the page with `args`; returns its JSON-able result. */
  execute(fn, ...args) {
    return this.call("POST", "/execute/sync", { script: `return (${fn}).apply(null, arguments);`, args });
  }
  /** As execute, for a function returning a promise. */
  executeAsync(fn, ...args) {
    const script =
      "const done = arguments[arguments.length - 1];" +
      `Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))` +
      ".then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, error: String(e && e.message || e) }));";
    return this.call("POST", "/execute/async", { script, args }).then((r) => {
      if (!r.ok) throw new Error(`page script failed: ${r.error}`);
      return r.value;
    });
  }
  /** Waits until `fn` run in the page returns a truthy value. */
  async waitFor(fn, { timeoutMs = 30000, args = [] } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.execute(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${fn}`);
      await sleep(50);
    }
  }
  findElement(css) {
    return this.call("POST", "/element", { using: "css selector", value: css }).then((e) => Object.values(e)[0]);
  }
  elementText(element) {
    return this.call("GET", `/element/${element}/text`);
  }
  /** Types `text` into the element as key presses. */
  sendKeys(element, text) {
    return this.call("POST", `/element/${element}/value`, { text });
  }
  click(element) {
    return this.call("POST", `/element/${element}/click`, {});
  }
  /** The window's picture as PNG bytes. */
  async screenshot() {
    return Buffer.from(await this.call("GET", "/screenshot"), "base64");
  }
  async close() {
    await request(this.base, "DELETE", `/session/${this.id}`);
  }
}

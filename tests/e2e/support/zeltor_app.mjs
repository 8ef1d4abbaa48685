// Starts the real app under WebKitWebDriver with a private home and a fresh data folder.
// Needs a display (run under xvfb-run) and a test build of the host (ZELTOR_AUTOMATION).

import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";
import { Session, startDriver } from "./webdriver.mjs";

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const appOrigin = "zeltor://app";

/** A private home and data folder for the app; pass it to openZeltor to start again on the same folders. */
/**
 * Removes a test's folders once the web view's helper processes have let go of them; a folder still
 * being written after 30 s is left behind with a line, since every check of the run already spoke.
 */
export async function removeAppRoot(root) {
  const deadline = Date.now() + 30000;
  for (;;) {
    try {
      rmSync(root, { recursive: true, force: true });
      return;
    } catch (error) {
      if (Date.now() > deadline) {
        console.log(`left ${root} behind: ${error.message}`);
        return;
      }
      await sleep(500);
    }
  }
}

export function makeAppRoot() {
  const root = mkdtempSync(join(tmpdir(), "zeltor-e2e-"));
  for (const d of ["home", "data", "xdg-data", "xdg-cache", "xdg-config", "runtime"]) mkdirSync(join(root, d), { mode: 0o700 });
  return root;
}

/** Starts the app; with `root` (from makeAppRoot) it runs on those folders and close() leaves them. */
export async function openZeltor({
  app = process.env.ZELTOR_APP ?? join(repo, "build/zeltor"),
  logDriver = Boolean(process.env.ZELTOR_E2E_LOG),
  root: givenRoot,
} = {}) {
  if (!existsSync(app)) throw new Error(`no app at ${app}: build it first`);
  const root = givenRoot ?? makeAppRoot();
  const removeRoot = async () => {
    if (!givenRoot) await removeAppRoot(root);
  };
  const home = join(root, "home");
  const exitFile = join(root, "exit-status");
  rmSync(exitFile, { force: true });
  const env = {
    ...process.env,
    HOME: home,
    ZELTOR_DATA_DIR: join(root, "data"),
    XDG_DATA_HOME: join(root, "xdg-data"),
    XDG_CACHE_HOME: join(root, "xdg-cache"),
    XDG_CONFIG_HOME: join(root, "xdg-config"),
    XDG_RUNTIME_DIR: join(root, "runtime"),
    // The GPU's shader cache outlives the app in helper processes and races the folders' removal.
    MESA_SHADER_CACHE_DISABLE: "true",
    ZELTOR_E2E_APP: app,
    ZELTOR_E2E_EXIT_FILE: exitFile,
  };
  delete env.APPDATA;
  const binary = join(repo, "tests/e2e/support/app_with_exit_status.sh");
  // The driver waits for ever on an app that ended before its window came up; watch the exit file
  // instead. Such a start is tried once more, saying so, so a loaded machine's lost start does not
  // fail the run while a start that always fails still does.
  const startOnce = async () => {
    rmSync(exitFile, { force: true });
    const driver = await startDriver({ env, log: logDriver });
    let watching = true;
    const ended = (async () => {
      while (watching) {
        if (existsSync(exitFile)) return Number(readFileSync(exitFile, "utf8").trim());
        await sleep(100);
      }
      return null;
    })();
    const requestedAt = Date.now();
    const started = await Promise.race([
      Session.create(driver, { binary }).then((session) => ({ session })),
      ended.then((status) => ({ status })),
    ]).finally(() => {
      watching = false;
    });
    if (started.session) return { driver, session: started.session, requestedAt };
    await driver.stop();
    const said = existsSync(`${exitFile}.stderr`) ? readFileSync(`${exitFile}.stderr`, "utf8").trim() : "";
    return { status: started.status, said };
  };
  let first = await startOnce();
  if (!first.session) {
    console.log(`the app ended with status ${first.status} before its window came up (${first.said}); starting it again`);
    first = await startOnce();
    if (!first.session) {
      await removeRoot();
      throw new Error(`the app ended with status ${first.status} before its window came up: ${first.said}`);
    }
  }
  const { driver, session, requestedAt } = first;
  try {
    await session.waitFor(() => document.readyState === "complete" && location.href.startsWith("zeltor://app/"));
  } catch (e) {
    await driver.stop();
    await removeRoot();
    throw e;
  }
  return {
    session,
    root,
    requestedAt,
    env,
    /** Closes the window; resolves with the app's exit status. */
    async close() {
      await session.close();
      let status = null;
      for (let i = 0; i < 600 && status === null; i++) {
        if (existsSync(exitFile)) status = Number(readFileSync(exitFile, "utf8").trim());
        else await sleep(50);
      }
      await driver.stop();
      await removeRoot();
      return status;
    },
  };
}

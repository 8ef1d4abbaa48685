// Tests run the front-end's store code against the real command bodies: this spawns the command
// harness (the app's dispatcher without a window) with a private data folder and gives an
// `invoke` that behaves like the page's: resolves with the value, rejects with the plain error text.

import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import type { Invoke, InvokeArgs } from "../../foundation/invoke";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");

export function harnessPath(): string {
  return process.env.ZELTOR_IPC_HARNESS || join(repoRoot, "build", "zeltor-ipc");
}

export interface HarnessOptions {
  /** Use this data folder instead of a fresh one (a second process on the same folder, say). */
  dataDir?: string;
  /** Use this folder for the per-user master secret instead of a fresh one. */
  configHome?: string;
  /** Extra environment for the harness process. */
  env?: Record<string, string>;
  /** Give `invoke` the bytes form (`invoke.bytes`), as the page's bridge has. */
  bytes?: boolean;
  /** Told of each call line's command and argument text as sent, and of each answer line: for counting. */
  onCall?: (cmd: string, argsJson: string) => void;
  onAnswer?: (line: string) => void;
}

export interface Harness {
  invoke: Invoke;
  /**
   * Sends the argument object as the given JSON text, unchanged, and resolves with the answer
   * line's text: for numbers the page's JSON cannot spell (2^63 - 1) and for member order.
   */
  invokeRaw(cmd: string, argsJson: string): Promise<string>;
  /** The temporary folder that holds `data` (the data folder) and `config` (XDG_CONFIG_HOME). */
  root: string;
  dataDir: string;
  configHome: string;
  /** Ends the process; pending calls are rejected. Removes the temporary folder unless `keep`. */
  close(options?: { keep?: boolean }): Promise<void>;
  /** Kills the process with SIGKILL (no clean end) and waits for it; the folders stay. */
  kill(): Promise<void>;
}

interface Answer {
  id: number;
  ok: boolean;
  value?: unknown;
  bytesB64?: string;
  error?: string;
}

export function startHarness(options: HarnessOptions = {}): Harness {
  const root = mkdtempSync(join(tmpdir(), "zeltor-harness-"));
  const dataDir = options.dataDir ?? join(root, "data");
  const configHome = options.configHome ?? join(root, "config");
  mkdirSync(configHome, { recursive: true, mode: 0o700 });

  const child: ChildProcessWithoutNullStreams = spawn(harnessPath(), [], {
    env: { ...process.env, ZELTOR_DATA_DIR: dataDir, XDG_CONFIG_HOME: configHome, ...options.env },
    stdio: ["pipe", "pipe", "pipe"],
  });

  const pending = new Map<number, { resolve: (value: unknown) => void; reject: (reason: unknown) => void; raw?: boolean }>();
  let nextId = 1;
  let stderr = "";
  let exited: string | null = null;

  const failAll = (text: string) => {
    for (const call of pending.values()) call.reject(text);
    pending.clear();
  };

  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk: string) => {
    stderr += chunk;
  });
  child.on("error", (err) => {
    exited = `zeltor-ipc could not start (${harnessPath()}): ${err.message}`;
    failAll(exited);
  });
  child.on("exit", (code, signal) => {
    exited = `zeltor-ipc exited (${signal ?? code})${stderr ? `: ${stderr.trim()}` : ""}`;
    failAll(exited);
  });
  // Writing to a process that has gone raises EPIPE here; the exit handler reports it instead.
  child.stdin.on("error", () => {});

  createInterface({ input: child.stdout }).on("line", (line) => {
    options.onAnswer?.(line);
    let answer: Answer;
    try {
      answer = JSON.parse(line) as Answer;
    } catch {
      failAll(`zeltor-ipc answered a line that is not JSON: ${line}`);
      return;
    }
    const call = pending.get(answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (call.raw) call.resolve(line);
    else if (answer.ok && typeof answer.bytesB64 === "string") call.resolve(Uint8Array.from(Buffer.from(answer.bytesB64, "base64")));
    else if (answer.ok) call.resolve(answer.value);
    else call.reject(answer.error);
  });

  const send = (cmd: string, argsJson: string, raw: boolean, bytes?: Uint8Array) =>
    new Promise<unknown>((resolvePromise, rejectPromise) => {
      if (exited !== null) {
        rejectPromise(exited);
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve: resolvePromise, reject: rejectPromise, raw });
      options.onCall?.(cmd, argsJson);
      const bytesMember = bytes ? `,"bytesB64":"${Buffer.from(bytes).toString("base64")}"` : "";
      child.stdin.write(`{"id":${id},"cmd":${JSON.stringify(cmd)},"args":${argsJson}${bytesMember}}\n`);
    });

  // Same encoding as the page's bridge: undefined keys vanish, non-finite numbers become null.
  const invoke: Invoke = (cmd: string, args: InvokeArgs = {}) => send(cmd, JSON.stringify(args), false);
  if (options.bytes) {
    invoke.bytes = (cmd, args, bytes) => send(cmd, JSON.stringify(args), false, bytes ?? new Uint8Array());
  }
  const invokeRaw = (cmd: string, argsJson: string) => send(cmd, argsJson, true) as Promise<string>;

  const close = async ({ keep = false }: { keep?: boolean } = {}) => {
    if (exited === null) {
      const done = new Promise<void>((resolveExit) => child.once("exit", () => resolveExit()));
      child.stdin.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
      await done;
      clearTimeout(timer);
    }
    if (!keep) rmSync(root, { recursive: true, force: true });
  };

  const kill = async () => {
    if (exited !== null) return;
    const done = new Promise<void>((resolveExit) => child.once("exit", () => resolveExit()));
    child.kill("SIGKILL");
    await done;
  };

  return { invoke, invokeRaw, root, dataDir, configHome, close, kill };
}

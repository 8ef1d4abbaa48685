// The desktop's DbHandle over the store commands. The page's calls leave one at a time through one
// queue; a transaction is one queue entry, and calls made while it is open run inside it.

import type { Invoke } from "../foundation/invoke";
import { fromBase64, toBase64Padded } from "../foundation/strict_base64";
import type { DbHandle, Row, RunResult, SqlParam } from "./db_handle";

/** What `db_open` reports about the store it opened. */
export interface StoreOpenInfo {
  path: string;
  sqliteVersion: string;
  journalMode: string;
  foreignKeys: boolean;
  fts5: boolean;
  encrypted: boolean;
}

/** The page's one padded Base64 pair, under the names the store's codecs use. */
export const bytesToBase64: (bytes: Uint8Array) => string = toBase64Padded;
export const base64ToBytes: (text: string) => Uint8Array = fromBase64;

/** Only Uint8Array becomes `$b64`; other kinds reach the store as they are (and are refused there). */
export function encodeParams(params?: readonly SqlParam[]): unknown[] {
  if (!params) return [];
  return params.map((value) => (value instanceof Uint8Array ? { $b64: bytesToBase64(value) } : value));
}

export function decodeValue(value: unknown): unknown {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return value;
  const keys = Object.keys(value);
  const b64 = (value as { $b64?: unknown }).$b64;
  if (keys.length === 1 && keys[0] === "$b64" && typeof b64 === "string") return base64ToBytes(b64);
  return value;
}

export function decodeRow(row: unknown): unknown {
  if (row === null || typeof row !== "object") return row;
  // Most rows hold no bytes: the parsed answer's own object is then the row, with nothing copied.
  let plain = true;
  for (const name in row) {
    const value = (row as Record<string, unknown>)[name];
    if (value !== null && typeof value === "object") {
      plain = false;
      break;
    }
  }
  if (plain && !Array.isArray(row)) return row;
  const out: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(row)) out[name] = decodeValue(value);
  return out;
}

// One open transaction. Each entry that joins it counts itself in and out of its own transaction,
// and the transaction does not end while a joined entry is still running: a `tx` that joined and
// outlives the work it joined can neither split the transaction nor upset the next one.
interface OpenTransaction {
  joined: number;
  allLeft: (() => void) | null;
}

export class IpcDatabase implements DbHandle {
  private readonly invoke: Invoke;
  private chain: Promise<unknown> = Promise.resolve();
  private open: OpenTransaction | null = null;

  constructor(invoke: Invoke) {
    this.invoke = invoke;
  }

  /** True while a transaction's work runs; calls made now join it. */
  get inTransaction(): boolean {
    return this.open !== null;
  }

  queue<T>(operation: () => Promise<T>): Promise<T> {
    const result = this.chain.then(operation, operation);
    this.chain = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  // The route is chosen now, not when the queue reaches the call.
  private call(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    if (this.open) return this.invoke(cmd, args);
    return this.queue(() => this.invoke(cmd, args));
  }

  async exec(sql: string): Promise<void> {
    await this.call("db_exec", { sql });
  }

  async run(sql: string, params?: readonly SqlParam[]): Promise<RunResult> {
    return (await this.call("db_run", { sql, params: encodeParams(params) })) as RunResult;
  }

  async all<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T[]> {
    const rows = (await this.call("db_all", { sql, params: encodeParams(params) })) as unknown[];
    return rows.map((row) => decodeRow(row) as T);
  }

  async first<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T | null> {
    const row = await this.call("db_first", { sql, params: encodeParams(params) });
    if (row === null || row === undefined) return null;
    return decodeRow(row) as T;
  }

  async tx(work: () => Promise<unknown>): Promise<void> {
    const open = this.open;
    if (open) {
      open.joined++;
      try {
        await work();
      } finally {
        open.joined--;
        if (open.joined === 0) open.allLeft?.();
      }
      return;
    }
    await this.queue(() => this.transaction(work));
  }

  async exclusiveTx(work: () => Promise<unknown>): Promise<void> {
    await this.queue(() => this.transaction(work));
  }

  async whenIdle(): Promise<void> {
    await this.queue(async () => undefined);
  }

  private async transaction(work: () => Promise<unknown>): Promise<void> {
    await this.invoke("db_begin", {});
    const open: OpenTransaction = { joined: 0, allLeft: null };
    this.open = open;
    let failed = false;
    let failure: unknown;
    try {
      await work();
    } catch (reason) {
      failed = true;
      failure = reason;
    }
    // Another caller may join in the moment between the last one leaving and this waking up.
    while (open.joined > 0) {
      await new Promise<void>((resolve) => {
        open.allLeft = resolve;
      });
    }
    this.open = null;
    if (failed) {
      // The work's own failure is the one to pass on; a failed rollback adds nothing.
      await this.invoke("db_rollback", {}).catch(() => undefined);
      throw failure;
    }
    try {
      await this.invoke("db_commit", {});
    } catch (reason) {
      // The commit's own failure is the one to pass on; a failed rollback adds nothing.
      await this.invoke("db_rollback", {}).catch(() => undefined);
      throw reason;
    }
  }
}

/** Opens the store once at boot: `db_open` goes straight to the host, not through any queue. */
export async function openIpcDatabase(invoke: Invoke): Promise<{ db: IpcDatabase; info: StoreOpenInfo }> {
  const info = (await invoke("db_open", {})) as StoreOpenInfo;
  return { db: new IpcDatabase(invoke), info };
}

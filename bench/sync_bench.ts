// Sync import benchmark: a phone's batch of 1,000 / 10,000 / 50,000 changes imported into a fresh
// store through the command harness (changes a second, calls and KiB a change), beside its floor:
// the same commands replayed on the command bodies in-process on the same SQLCipher build. Then one
// exchange with a 10,000-change backlog on the phone: the PC imports it and builds its answer.
// Prints figures; asserts nothing. Run by bench/sync_bench.sh.

import { execFileSync } from "node:child_process";
import { createWriteStream, mkdtempSync, rmSync, type WriteStream } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Invoke } from "../front-end/foundation/invoke";
import { openIpcDatabase } from "../front-end/store/ipc_database";
import { SchemaMigrator, currentSchemaVersion, schemaMigrations } from "../front-end/store/schema_migrator";
import { startHarness } from "../front-end/store/testing/harness_invoke";
import type { SyncChange } from "../front-end/sync/capture/change_codec";
import { sodiumSuite } from "../front-end/sync/crypto/crypto_suites";
import { ensureDeviceIdentity } from "../front-end/sync/pairing/device_identity";
import { buildDeltaBatch } from "../front-end/sync/capture/export_batch";
import { importDeltaBatch } from "../front-end/sync/merge/merge_engine";
import { recordPairedPeer } from "../front-end/sync/pairing/pairing";
import { ChangeMaker, DESKTOP, PHONE, batchOf, rid, rows } from "../front-end/sync/testing/merge_stores";

const suite = sodiumSuite();
const floorProgram = process.argv[2];
const sizes = (process.env.ZELTOR_SYNC_BENCH_SIZES ?? "1000,10000,50000")
  .split(",")
  .map(Number)
  .filter((n) => n > 0);
/** Recordings above this many changes are not replayed (the file grows with the calls). */
const floorMax = Number(process.env.ZELTOR_SYNC_BENCH_FLOOR_MAX ?? 50000);

/**
 * What a phone sends after a day of filing: folders, papers, notes on them, tags and their links,
 * and retitles of papers sent earlier in the batch.
 */
export function phoneChanges(count: number, start = 1_700_000_000_000): SyncChange[] {
  const phone = new ChangeMaker(PHONE);
  const changes: SyncChange[] = [];
  const folders: string[] = [];
  const documents: string[] = [];
  const titles = new Map<string, string>();
  const tags: string[] = [];
  let at = start;
  let n = 0;
  const next = () => (n += 1);
  while (changes.length < count) {
    at += 1;
    const slot = changes.length % 100;
    if (folders.length === 0 || slot === 0) {
      const id = rid("f", next());
      folders.push(id);
      changes.push(phone.insert("folder", rows.folder(id, `Folder ${folders.length}`, at, PHONE)));
      continue;
    }
    const kind = slot % 10;
    if (kind < 5 || documents.length === 0) {
      const id = rid("d", next());
      documents.push(id);
      const folder = folders[folders.length - 1];
      titles.set(id, `Surat perjanjian sewa nomor ${n}`);
      changes.push(phone.insert("document", rows.document(id, folder, titles.get(id)!, at, PHONE)));
    } else if (kind < 7) {
      const document = documents[documents.length - 1];
      changes.push(phone.insert("document_note", rows.note(rid("70", next()), document, `Catatan pembayaran ${n}`, at, PHONE)));
    } else if (kind === 7 || tags.length === 0) {
      const id = rid("7a", next());
      tags.push(id);
      changes.push(phone.insert("tag", rows.tag(id, `label-${tags.length}`, at, PHONE)));
    } else if (kind === 8) {
      const document = documents[documents.length - 1];
      changes.push(phone.insert("tag_link", rows.tagLink(rid("71", next()), tags[tags.length - 1], document, at, PHONE)));
    } else {
      const document = documents[Math.floor(documents.length / 2)];
      const title = `Surat perjanjian ${n}`;
      changes.push(phone.update("document", document, { title: [titles.get(document)!, title] }, [at, PHONE]));
      titles.set(document, title);
    }
  }
  return changes;
}

/** With ZELTOR_SYNC_BENCH_PROFILE set: calls by statement, printed after each size. */
const profile = process.env.ZELTOR_SYNC_BENCH_PROFILE ? new Map<string, number>() : null;
const profileKiB = new Map<string, [number, number, number]>();

interface Counter {
  calls: number;
  bytes: number;
  log: WriteStream | null;
}

/**
 * Told by the harness of each line it sends and receives: counts the calls and the bytes both
 * ways, and writes each call as a line when recording, from the text the harness made anyway.
 */
function countingHarness(counter: Counter) {
  return startHarness({
    onCall: (cmd, argsJson) => {
      counter.calls += 1;
      counter.bytes += cmd.length + argsJson.length;
      counter.log?.write(`{"cmd":${JSON.stringify(cmd)},"args":${argsJson}}\n`);
    },
    onAnswer: (line) => (counter.bytes += line.length),
  });
}

/** With the profile on: times and sizes by statement, at the cost of writing each call out again. */
function profilingInvoke(invoke: Invoke): Invoke {
  return async (cmd, args) => {
    const argsText = JSON.stringify(args ?? {});
    if (profile && args && typeof args.sql === "string") {
      const key = `${cmd} ${args.sql.replace(/\s+/g, " ").slice(0, 70)}`;
      profile.set(key, (profile.get(key) ?? 0) + 1);
    }
    const started = profile ? performance.now() : 0;
    const value = await invoke(cmd, args);
    const answer = JSON.stringify(value ?? null).length;
    if (profile && args && typeof args.sql === "string") {
      const key = `${cmd} ${args.sql.replace(/\s+/g, " ").slice(0, 70)}`;
      const kib = profileKiB.get(key) ?? [0, 0, 0];
      profileKiB.set(key, [kib[0] + argsText.length / 1024, kib[1] + answer / 1024, kib[2] + performance.now() - started]);
    }
    return value;
  };
}

async function openCountedStore(deviceId: string, peerId: string, counter: Counter) {
  const harness = countingHarness(counter);
  const { db } = await openIpcDatabase(profile ? profilingInvoke(harness.invoke) : harness.invoke);
  await new SchemaMigrator(db, schemaMigrations).run();
  const now = () => 1_600_000_000_000;
  await ensureDeviceIdentity(db, {
    crypto: suite,
    now,
    deviceId,
    deviceName: deviceId === DESKTOP ? "Desk" : "Phone",
    platform: deviceId === DESKTOP ? "windows" : "android",
  });
  await recordPairedPeer(db, { deviceId: peerId, deviceName: "Phone", platform: "android", pairingKey: new Uint8Array(32).fill(7), now });
  return { harness, db };
}

function closed(stream: WriteStream): Promise<void> {
  return new Promise((resolve, reject) => stream.end((error?: Error | null) => (error ? reject(error) : resolve())));
}

const fixed = (value: number, digits = 0) => value.toFixed(digits).padStart(9);

async function importFigures(count: number, work: string): Promise<void> {
  const recording = join(work, `import-${count}.jsonl`);
  const replay = floorProgram && count <= floorMax;
  const counter: Counter = { calls: 0, bytes: 0, log: replay ? createWriteStream(recording) : null };
  const { harness, db } = await openCountedStore(DESKTOP, PHONE, counter);
  try {
    const batch = batchOf(PHONE, phoneChanges(count), 1_700_000_000_000, currentSchemaVersion);
    const [calls, bytes] = [counter.calls, counter.bytes];
    counter.log?.write('{"mark":"start"}\n');
    const started = performance.now();
    const result = await importDeltaBatch(db, batch, { crypto: suite, now: () => 1_700_000_500_000 });
    const ms = performance.now() - started;
    counter.log?.write('{"mark":"end"}\n');
    if (result.applied !== count || result.pending !== 0)
      throw new Error(`import applied ${result.applied} of ${count}, ${result.pending} held`);
    const callsPer = (counter.calls - calls) / count;
    const kibPer = (counter.bytes - bytes) / 1024 / count;
    let floor = "      n/a";
    let floorRate = "      n/a";
    if (counter.log) {
      await closed(counter.log);
      const folder = mkdtempSync(join(work, "floor-"));
      const answer = JSON.parse(execFileSync(floorProgram, [folder, recording], { encoding: "utf8", maxBuffer: 1 << 20 })) as {
        ms: number;
      };
      floor = fixed(answer.ms);
      floorRate = fixed(count / (answer.ms / 1000));
      rmSync(recording, { force: true });
    }
    if (profile) {
      const rows = [...profile].map(([key, n]) => [key, n, ...(profileKiB.get(key) ?? [0, 0, 0])] as const);
      console.log("    calls   KiB in  KiB out       ms  statement");
      for (const [key, n, sent, got, ms] of rows.sort((a, b) => b[4] - a[4]).slice(0, 25)) {
        console.log(
          `  ${String(n).padStart(7)} ${sent.toFixed(0).padStart(8)} ${got.toFixed(0).padStart(8)} ${ms.toFixed(0).padStart(8)}  ${key}`,
        );
      }
      profileKiB.clear();
      profile.clear();
    }
    console.log(
      `${String(count).padStart(7)} | ${fixed(ms)} ${fixed(count / (ms / 1000))} | ${floor} ${floorRate} | ${fixed(callsPer, 2)} ${fixed(kibPer, 2)}`,
    );
  } finally {
    await harness.close();
  }
}

async function exchangeFigure(count: number): Promise<void> {
  const counter: Counter = { calls: 0, bytes: 0, log: null };
  const { harness, db } = await openCountedStore(DESKTOP, PHONE, counter);
  try {
    const batch = batchOf(PHONE, phoneChanges(count), 1_700_000_000_000, currentSchemaVersion);
    const [calls, bytes] = [counter.calls, counter.bytes];
    const started = performance.now();
    await importDeltaBatch(db, batch, { crypto: suite, now: () => 1_700_000_500_000 });
    const imported = performance.now() - started;
    const answer = await buildDeltaBatch(db, PHONE, { crypto: suite, now: () => 1_700_000_600_000 });
    const ms = performance.now() - started;
    console.log(
      `exchange, ${count}-change backlog on the phone: ${ms.toFixed(0)} ms (import ${imported.toFixed(0)} ms, answer ${(ms - imported).toFixed(0)} ms, ` +
        `${answer.changes.length} changes back), ${counter.calls - calls} calls, ${((counter.bytes - bytes) / 1024).toFixed(0)} KiB`,
    );
  } finally {
    await harness.close();
  }
}

async function main(): Promise<void> {
  const work = mkdtempSync(join(tmpdir(), "zeltor-sync-bench-"));
  try {
    console.log("changes | harness ms  changes/s | floor ms   changes/s | calls/chg  KiB/chg");
    for (const count of sizes) await importFigures(count, work);
    await exchangeFigure(10_000);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

await main();

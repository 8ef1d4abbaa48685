// What the window benchmarks share: quantiles, the host's count of the calls that reached its
// dispatcher and of the bytes they carried (answered only by the test build under --automation;
// the count query itself is not counted), and the floor: an action's statements, as the host
// recorded them, replayed in-process on the same store, opened with its sealed key.

import { execFileSync } from "node:child_process";
import { chmodSync, cpSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export const COUNTS_COMMAND = "automation_bridge_counts";
/** Calls that stay open by design (the sync service's long poll and its status read between polls). */
export const BACKGROUND_COMMANDS = ["sync_server_poll_requests", "sync_server_status"];

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
export const median = (values) => quantile(values, 0.5);
export const ms = (value) =>
  value === undefined || value === null || Number.isNaN(value) ? "-" : `${value.toFixed(value < 10 ? 2 : 0)} ms`;
export const kib = (bytes) => `${(bytes / 1024).toFixed(bytes < 10240 ? 1 : 0)} KiB`;

/** { calls, answered, bytesIn, bytesOut, byCommand, answeredByCommand } as the host holds them now. */
export function bridgeCounts(session) {
  return session.executeAsync((command) => window.__ZELTOR_BRIDGE__.invoke(command, "{}"), COUNTS_COMMAND);
}

export const commandLine = (byCommand) =>
  Object.entries(byCommand)
    .sort((a, b) => b[1] - a[1])
    .map(([cmd, n]) => `${cmd} ${n}`)
    .join(", ");

/**
 * The host's record of statement calls ([command, argument text]) as one action for the floor
 * program; `setup` is the record of what must have happened first (replayed untimed).
 */
export function floorAction(label, recorded, setup) {
  const action = floorStatements(recorded);
  if (setup) action.setup = floorStatements(setup).statements;
  return { class: label, ...action };
}

function floorStatements(recorded) {
  const statements = [];
  let writes = false;
  for (const [cmd, argsJson] of recorded ?? []) {
    const args = JSON.parse(argsJson);
    if (cmd === "db_all" || cmd === "db_first" || cmd === "db_run") {
      statements.push({ sql: args.sql, params: args.params ?? [] });
      if (cmd === "db_run") writes = true;
    } else if (cmd === "db_exec") {
      statements.push({ sql: args.sql, batch: true });
      writes = true;
    } else if (cmd === "db_begin") {
      writes = true;
    }
  }
  return { statements, rollback: writes };
}

/**
 * Copies the window's store as it is now (its data folder, taken while the page is idle) for the
 * floor to replay on later: { appRoot, dataDir }. The page may not export the register itself.
 */
export function copyStore(appRoot, work) {
  const dataDir = join(work, `floor-${Date.now()}`);
  cpSync(join(appRoot, "data"), dataDir, { recursive: true });
  chmodSync(dataDir, 0o700);
  return { appRoot, dataDir };
}

/**
 * Replays the actions in-process on copies of the window's store, each opened with the key sealed
 * under the app root's config folder; answers class -> list of milliseconds.
 */
export function floorTimes(program, work, parts, repetitions = 5) {
  if (!program) return {};
  const times = {};
  for (const [{ appRoot, dataDir }, actions] of parts) {
    if (actions.length === 0) continue;
    const file = join(work, "actions.json");
    writeFileSync(file, JSON.stringify(actions));
    const found = JSON.parse(
      execFileSync(program, [dataDir, file, String(repetitions)], {
        encoding: "utf8",
        maxBuffer: 64 << 20,
        env: { ...process.env, HOME: join(appRoot, "home"), XDG_CONFIG_HOME: join(appRoot, "xdg-config") },
      }),
    );
    for (const [label, list] of Object.entries(found)) times[label] = [...(times[label] ?? []), ...list];
  }
  return times;
}

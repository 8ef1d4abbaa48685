// What the window benchmarks share: quantiles, and the host's count of the calls that reached
// its dispatcher (answered only by the test build under --automation; the count query itself is
// not counted).

export const COUNTS_COMMAND = "automation_bridge_counts";

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
export const median = (values) => quantile(values, 0.5);
export const ms = (value) => (value === undefined ? "-" : `${value.toFixed(value < 10 ? 2 : 0)} ms`);

/** { calls, answered, byCommand } as the host holds them now. */
export function bridgeCounts(session) {
  return session.executeAsync((command) => window.__ZELTOR_BRIDGE__.invoke(command, "{}"), COUNTS_COMMAND);
}

export const commandLine = (byCommand) =>
  Object.entries(byCommand)
    .sort((a, b) => b[1] - a[1])
    .map(([cmd, n]) => `${cmd} ${n}`)
    .join(", ");

// The window tests' checks: each one reports ok or FAIL with its stack and the run goes on, so one
// fault does not hide the others; the last line counts them and the exit status says if any failed.

const results = [];

export async function check(name, fn) {
  try {
    await fn();
    results.push([true, name]);
    console.log(`ok   ${name}`);
  } catch (e) {
    results.push([false, name]);
    console.log(`FAIL ${name}\n     ${e?.stack ?? e}`);
  }
}

export function finishChecks() {
  const failed = results.filter(([ok]) => !ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

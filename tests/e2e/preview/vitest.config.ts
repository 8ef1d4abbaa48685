import { join } from "node:path";
import { defineConfig } from "vitest/config";

export default defineConfig({
  // Vitest's cache stays with the project's other caches, out of the test folder.
  cacheDir: join(__dirname, "../../../node_modules/.vite/e2e-preview"),
  test: {
    root: __dirname,
    include: ["**/*.e2e.test.ts"],
    environment: "node",
    testTimeout: 60000,
    hookTimeout: 60000,
    // A poll waits for the page to catch up; one second is short when the machine is busy.
    expect: { poll: { timeout: 15000 } },
    // One Chromium per file; files run one after another to keep the machine quiet.
    fileParallelism: false,
    // A real browser on a loaded machine can miss a beat; a fault fails both tries and still shows.
    retry: 1,
  },
});

import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: __dirname,
    include: ["**/*.e2e.test.ts"],
    environment: "node",
    testTimeout: 60000,
    hookTimeout: 60000,
    // One Chromium per file; files run one after another to keep the machine quiet.
    fileParallelism: false,
  },
});

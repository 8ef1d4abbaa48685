import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: __dirname + "/..",
    include: ["front-end/**/*.test.ts", "front-end/**/*.test.tsx"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});

import { defineConfig } from "vitest/config";

// End-to-end tests: the real build/quarn under Xvfb, driven by WebKitWebDriver (scripts/e2e.sh).
export default defineConfig({
  root: import.meta.dirname,
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 120000,
  },
});

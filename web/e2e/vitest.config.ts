import { defineConfig } from "vitest/config";
import { patience } from "../test/patience.ts";

// One figure for the whole run, the test files' processes included.
const slower = patience();
process.env.QUARN_TEST_PATIENCE = String(slower);

// End-to-end tests: the real build/quarn under Xvfb, driven by WebKitWebDriver (scripts/e2e.sh).
export default defineConfig({
  root: import.meta.dirname,
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60000 * slower,
    hookTimeout: 120000 * slower,
    reporters: ["default", ["../test/slow-file-reporter.ts", { afterSeconds: 900 }]],
  },
});

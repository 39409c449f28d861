import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import { patience } from "./test/patience.ts";
import { iconSetPlugin } from "./ui/kit/icons/icon-set-plugin.ts";
import { siteLogoPlugin } from "./ui/site-icons/site-logo-plugin.ts";

// Longer waits on a machine whose cores are already busy when the run starts.
const slower = patience();

export default defineConfig({
  plugins: [iconSetPlugin(), siteLogoPlugin()],
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    environment: "node",
    setupFiles: ["./test/settled-animations.ts", "./test/page-teardown.ts"],
    // Many files wait on the test host's process rather than compute: on two cores one worker
    // (Vitest's default of cores - 1) leaves a core idle for the whole run.
    maxWorkers: Math.max(2, availableParallelism()),
    testTimeout: 30000 * slower,
    hookTimeout: 60000 * slower,
    reporters: ["default", ["./test/slow-file-reporter.ts", { afterSeconds: 300 }]],
  },
});

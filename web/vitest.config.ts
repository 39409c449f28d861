import { defineConfig } from "vitest/config";
import { iconSetPlugin } from "./ui/kit/icons/icon-set-plugin.ts";
import { siteLogoPlugin } from "./ui/site-icons/site-logo-plugin.ts";

export default defineConfig({
  plugins: [iconSetPlugin(), siteLogoPlugin()],
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    environment: "node",
    setupFiles: ["./test/settled-animations.ts"],
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});

// The desktop's preferences as the pages see them: a dark GTK preference gives
// prefers-color-scheme dark, animations turned off give prefers-reduced-motion.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { type RunningApp, startApp, waitFor } from "./app";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp((home) => {
    mkdirSync(join(home, ".config/gtk-3.0"), { recursive: true });
    writeFileSync(
      join(home, ".config/gtk-3.0/settings.ini"),
      "[Settings]\ngtk-application-prefer-dark-theme=1\ngtk-enable-animations=0\n",
    );
  });
  await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith("quarn-app://"), "the main page");
});

afterAll(async () => {
  await app?.stop();
});

test("the desktop's dark preference and reduced motion reach the page", async () => {
  const media = async (query: string) => Boolean(await app.driver.executeScript(`return matchMedia(arguments[0]).matches`, query));
  await waitFor(() => media("(prefers-color-scheme: dark)"), "the dark scheme");
  expect(await media("(prefers-reduced-motion: reduce)")).toBe(true);
});

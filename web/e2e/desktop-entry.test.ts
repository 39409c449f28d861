// The desktop entry as the install script leaves it: quarn: links opened through xdg-open
// on a session with no desktop environment (its generic handler, as under openbox) and
// through gio reach the running instance, for a build in a folder whose path holds a space.
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, readlinkSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, quarnExecutable, repoRoot, type RunningApp, startApp, waitFor } from "./app";

let app: RunningApp;
let build: string;

// The session of a plain window manager: nothing names a desktop environment.
function plainSession(): NodeJS.ProcessEnv {
  const env = { ...app.env };
  for (const name of [
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP",
    "DESKTOP_SESSION",
    "GNOME_DESKTOP_SESSION_ID",
    "KDE_FULL_SESSION",
    "MATE_DESKTOP_SESSION_ID",
    "LXQT_SESSION_CONFIG",
    "DESKTOP",
    "BROWSER",
  ])
    delete env[name];
  return env;
}

function run(command: string, args: string[], env: NodeJS.ProcessEnv): Promise<{ code: number | null; stderr: string }> {
  return new Promise((done) => {
    const child = spawn(command, args, { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), 20000);
    child.on("exit", (code) => {
      clearTimeout(timer);
      done({ code, stderr });
    });
  });
}

const visibility = async () => String(await app.driver.executeScript("return document.visibilityState"));

async function hideMainWindow(): Promise<void> {
  await app.driver.executeScript("window.close()");
  await waitFor(async () => (await visibility()) === "hidden", "the main window to hide");
}

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
  build = join(app.home, "build folder with space");
  mkdirSync(build);
  copyFileSync(quarnExecutable, join(build, "quarn"));
  const installed = await run(join(repoRoot, "scripts/install-desktop-entry.sh"), [join(build, "quarn")], app.env);
  expect(installed).toEqual({ code: 0, stderr: "" });
});

afterAll(async () => {
  await app?.stop();
});

test("the entry starts the linked executable, named without quotes", () => {
  const link = join(app.home, ".local/bin/quarn");
  expect(readlinkSync(link)).toBe(join(build, "quarn"));
  const entry = readFileSync(join(app.home, ".local/share/applications/quarn.desktop"), "utf8");
  expect(entry).toContain(`\nExec=${link} %u\n`);
  expect(entry).toContain("\nMimeType=x-scheme-handler/quarn;\n");
  expect(readFileSync(join(app.home, ".config/mimeapps.list"), "utf8")).toContain("x-scheme-handler/quarn=quarn.desktop");
});

test("xdg-open with no desktop environment hands the link to the running instance", async () => {
  await hideMainWindow();
  const opened = await run("xdg-open", ["quarn://open/from-a-page?x=1"], plainSession());
  expect(opened).toEqual({ code: 0, stderr: "" });
  await waitFor(async () => (await visibility()) === "visible", "the main window to come back");
  expect(await app.driver.getCurrentUrl()).toBe("quarn-app://localhost/index.html");
});

test("gio open hands the link to the running instance", async () => {
  await hideMainWindow();
  const opened = await run("gio", ["open", "quarn://open"], plainSession());
  expect(opened.code).toBe(0);
  await waitFor(async () => (await visibility()) === "visible", "the main window to come back");
});

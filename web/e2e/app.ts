// Starts the real application under WebKitWebDriver with a temporary HOME and gives a
// WebDriver session on its main window.
import { type ChildProcess, execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Builder, type WebDriver } from "selenium-webdriver";
import { patience } from "../test/patience.ts";

// Waits and script times are stretched on a loaded machine.
const slower = patience();

export const repoRoot = resolve(import.meta.dirname, "../..");
export const quarnExecutable = process.env.QUARN_EXECUTABLE ?? join(repoRoot, "build/quarn");

export interface RunningApp {
  driver: WebDriver;
  home: string;
  env: NodeJS.ProcessEnv;
  // `keepHome` leaves the temporary HOME for a restart with `startApp(…, { home })`.
  stop(options?: { keepHome?: boolean }): Promise<void>;
}

// A port on 127.0.0.1 that nothing listens on now.
export async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

// Waits until the WebKitWebDriver at `url` answers its status, failing if it ends first.
export async function waitForDriver(url: string, driver: ChildProcess): Promise<void> {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driver.exitCode}`);
    try {
      const answer = await fetch(`${url}/status`);
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// Writes local-storage entries of the app's pages into a HOME whose app has not run yet: the
// web view's local storage for the app origin is one SQLite table of UTF-16 values.
export function writePageStorage(home: string, entries: Record<string, string>): void {
  const folder = join(home, ".local/share/app.quarn.desktop/webkit/localstorage");
  mkdirSync(folder, { recursive: true });
  const quote = (text: string) => `'${text.replaceAll("'", "''")}'`;
  const rows = Object.entries(entries)
    .map(([key, value]) => `INSERT INTO ItemTable VALUES (${quote(key)}, X'${Buffer.from(value, "utf16le").toString("hex")}');`)
    .join(" ");
  execFileSync("sqlite3", [
    join(folder, "quarn-app_localhost_0.localstorage"),
    `CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL); ${rows}`,
  ]);
}

// The environment of a run on its own HOME: its runtime, configuration, data and cache folders
// inside it, on X11.
export function homeEnvironment(home: string): NodeJS.ProcessEnv {
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700, recursive: true });
  return {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    GDK_BACKEND: "x11",
  };
}

// `prepare` runs on the temporary HOME before the application starts; `home` starts it again
// on the HOME of an earlier run. A fresh HOME starts with onboarding finished unless
// `onboarding` asks for the first-run flow.
export async function startApp(
  prepare?: (home: string) => void,
  options: {
    home?: string;
    /** More WebDriver capabilities, such as acceptInsecureCerts. */ capabilities?: Record<string, unknown>;
    onboarding?: boolean;
    /** Another copy of the executable, such as one in a folder an update may replace. */ executable?: string;
    /** Variables set over the test defaults. */ env?: NodeJS.ProcessEnv;
  } = {},
): Promise<RunningApp> {
  const home = options.home ?? mkdtempSync(join(tmpdir(), "quarn-e2e-"));
  if (!options.home && !options.onboarding) writePageStorage(home, { "quarn.onboarding.finished": "true" });
  const env: NodeJS.ProcessEnv = {
    ...homeEnvironment(home),
    // A GLib critical ends the process, so a new one fails the run.
    G_DEBUG: "fatal-criticals",
    // Web processes that outlive the session would still be writing this cache into HOME.
    MESA_SHADER_CACHE_DISABLE: "true",
    // The update feed on a loopback port that nothing serves: a run never asks the internet.
    QUARN_UPDATE_ENDPOINT: "https://127.0.0.1:9/latest.json",
    ...options.env,
  };
  prepare?.(home);
  const port = await freePort();
  const webDriver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "inherit", "inherit"],
  });
  const url = `http://127.0.0.1:${port}`;
  await waitForDriver(url, webDriver);
  const driver = await new Builder()
    .usingServer(url)
    .withCapabilities({
      browserName: "quarn",
      "webkitgtk:browserOptions": { binary: options.executable ?? quarnExecutable, args: ["--automation"] },
      ...options.capabilities,
    })
    .build();
  await driver.manage().setTimeouts({ script: 30000 * slower });
  return {
    driver,
    home,
    env,
    async stop(stopOptions = {}) {
      const browsers = childProcesses(webDriver.pid);
      try {
        await driver.quit();
      } catch {
        // the session may be gone already
      }
      // WebKitWebDriver ends the app after answering the quit; ended before that, it would leave
      // the app running and holding the HOME's single-instance socket for the next start.
      await processesEnded(browsers, 5000);
      webDriver.kill("SIGTERM");
      for (const pid of browsers) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // ended already
        }
      }
      await processesEnded(browsers, 5000);
      // The ending web processes may still be writing their caches there.
      // A folder left behind in the temporary folder is harmless; a failed test for it is not.
      if (!stopOptions.keepHome) {
        try {
          rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
        } catch (error) {
          console.warn(`Left the test home ${home}: ${String(error)}`);
        }
      }
    },
  };
}

// The processes `pid` started (WebKitWebDriver's: the app it launched).
function childProcesses(pid: number | undefined): number[] {
  if (!pid) return [];
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

async function processesEnded(pids: number[], ms: number): Promise<void> {
  const alive = (pid: number) => {
    try {
      // A zombie has ended: its state letter is Z.
      return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return false;
    }
  };
  const deadline = Date.now() + ms;
  while (pids.some(alive) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
}

// Runs an async function in the page: the script's body gets `done(value)`.
export async function inPage<T>(driver: WebDriver, body: string, ...args: unknown[]): Promise<T> {
  const script = `const done = arguments[arguments.length - 1]; const args = Array.from(arguments).slice(0, -1);
    (async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }));`;
  return (await driver.executeAsyncScript(script, ...args)) as T;
}

export async function waitFor(check: () => Promise<boolean>, what: string, ms = 10000): Promise<void> {
  const deadline = Date.now() + ms * slower;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`Timed out waiting for ${what}`);
}

// Calls a native command from the current window's page over the app's own IPC scheme.
export async function ipcFromPage<T>(app: RunningApp, command: string, body: unknown = {}): Promise<{ ok: boolean; status: number; value: T }> {
  return inPage(
    app.driver,
    `const r = await fetch("ipc://localhost/" + args[0], { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: JSON.stringify(args[1]) });
     const text = await r.text();
     return { ok: r.ok, status: r.status, value: text ? JSON.parse(text) : null };`,
    command,
    body,
  );
}

// Switches the driver to the first window whose address holds `page` and gives its handle.
export async function windowShowing(app: RunningApp, page: string): Promise<string> {
  for (const handle of await app.driver.getAllWindowHandles()) {
    await app.driver.switchTo().window(handle);
    if ((await app.driver.getCurrentUrl()).includes(page)) return handle;
  }
  throw new Error(`No window shows ${page}`);
}

// Repeats an action whose effect a settling page can miss (a double click on a card still easing
// in, a key pressed while the page mounts) until the check holds.
export async function retryUntil(action: () => Promise<unknown>, check: () => Promise<boolean>, what: string, tries = 3, ms = 5000): Promise<void> {
  for (let attempt = 0; attempt < tries; attempt += 1) {
    await action();
    const deadline = Date.now() + ms * slower;
    while (Date.now() < deadline) {
      if (await check()) return;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error(`Timed out waiting for ${what}`);
}

// Waits until the main window shows an app page that has finished loading.
export async function pageLoaded(app: RunningApp): Promise<void> {
  await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith("quarn-app://"), "the main page");
  await waitFor(
    async () => (await app.driver.executeScript("return document.readyState")) === "complete",
    "the main page to load",
  );
}

// Launches the executable again with the same environment; gives its exit status.
export async function launchAgain(app: RunningApp, args: string[] = []): Promise<number | null> {
  return new Promise((done) => {
    const child = spawn(quarnExecutable, args, { env: app.env, stdio: "ignore" });
    const timer = setTimeout(() => child.kill("SIGKILL"), 15000);
    child.on("exit", (code) => {
      clearTimeout(timer);
      done(code);
    });
  });
}

// Starts the native test host (the real command dispatcher served on 127.0.0.1) with a
// temporary HOME, for tests that reach real files, real SQLite and the real secret store.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

export interface TestHostOptions {
  // Use this folder as HOME instead of a fresh temporary one (it is then not removed).
  home?: string;
  // Stand a folder in for the iCloud Drive container: true makes "<HOME>/iCloud", text names one.
  icloudFolder?: boolean | string;
  // Run the host in its own D-Bus session with an unlocked keyring, for the secret commands.
  secretStore?: boolean;
  // More environment variables for the host.
  env?: Record<string, string>;
}

export interface TestHost {
  // Base address of the host, such as "http://127.0.0.1:41234".
  url: string;
  home: string;
  // The library folder, "<HOME>/Quarn".
  libraryFolder: string;
  icloudFolder: string | null;
  stop(): Promise<void>;
}

export const defaultTestHostPath = resolve(import.meta.dirname, "../../build/quarn-test-host");

function testHostPath(): string {
  return process.env.QUARN_TEST_HOST || defaultTestHostPath;
}

function hostEnvironment(home: string, icloudFolder: string | null, extra: Record<string, string>): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = { ...process.env };
  delete env.QUARN_ICLOUD_FOLDER;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const runtime = join(home, ".runtime");
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  Object.assign(env, {
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local", "share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local", "state"),
    XDG_RUNTIME_DIR: runtime,
    XDG_DOWNLOAD_DIR: join(home, "Downloads"),
  });
  if (icloudFolder) env.QUARN_ICLOUD_FOLDER = icloudFolder;
  return { ...env, ...extra };
}

// The host's command line: the host itself, or the host inside a D-Bus session whose keyring
// is unlocked first (the keyring's own output is kept off standard output).
function hostCommand(secretStore: boolean): [string, string[]] {
  const host = testHostPath();
  if (!secretStore) return [host, []];
  const script =
    'printf pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$0"';
  return ["dbus-run-session", ["--", "sh", "-c", script, host]];
}

// How long the host may take to listen, and to end once asked to, on a loaded 2-core machine.
const listenTimeoutMs = 60_000;
const stopTimeoutMs = 15_000;

function firstLine(child: ChildProcessWithoutNullStreams): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout });
    let stderr = "";
    child.stderr.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
    const timer = setTimeout(() => fail(`didn't listen within ${listenTimeoutMs / 1000} s`), listenTimeoutMs);
    const fail = (why: string) => {
      clearTimeout(timer);
      reject(new Error(`quarn-test-host ${why}${stderr ? `: ${stderr.trim()}` : ""}`));
    };
    child.once("error", (error) => fail(`couldn't start (${error.message})`));
    child.once("exit", (code, signal) => fail(`exited before it listened (${signal ?? code})`));
    lines.once("line", (line) => {
      clearTimeout(timer);
      lines.close();
      resolveLine(line.trim());
    });
  });
}

// Ends the child's whole process group (the host, or the D-Bus session with its bus and keyring).
function killGroup(child: ChildProcessWithoutNullStreams): void {
  if (child.pid === undefined) return;
  try {
    process.kill(-child.pid, "SIGKILL");
  } catch {
    child.kill("SIGKILL");
  }
}

export async function startTestHost(options: TestHostOptions = {}): Promise<TestHost> {
  const ownHome = options.home === undefined;
  const home = options.home ?? mkdtempSync(join(tmpdir(), "quarn-web-test-"));
  let icloudFolder: string | null = null;
  if (options.icloudFolder === true) icloudFolder = join(home, "iCloud");
  else if (typeof options.icloudFolder === "string") icloudFolder = options.icloudFolder;
  if (icloudFolder) mkdirSync(icloudFolder, { recursive: true });

  const secretStore = options.secretStore ?? false;
  const [command, args] = hostCommand(secretStore);
  const child = spawn(command, args, {
    env: hostEnvironment(home, icloudFolder, options.env ?? {}),
    cwd: home,
    stdio: ["pipe", "pipe", "pipe"],
    detached: true,
  });
  let url: string;
  try {
    url = await firstLine(child);
  } catch (error) {
    killGroup(child);
    if (ownHome) rmSync(home, { recursive: true, force: true });
    throw error;
  }
  child.stdout.resume();
  child.stderr.resume();
  child.removeAllListeners("exit");
  const exited = new Promise<void>((done) => {
    if (child.exitCode !== null || child.signalCode !== null) done();
    else child.once("exit", () => done());
  });

  let stopped: Promise<void> | null = null;
  const stop = () => {
    stopped ??= (async () => {
      child.stdin.end();
      // The D-Bus session ends with its child, the host, which ends with its standard input;
      // a signal to the session would leave its bus and keyring behind.
      if (!secretStore) child.kill("SIGTERM");
      let timer: NodeJS.Timeout | undefined;
      const late = new Promise<"late">((done) => (timer = setTimeout(() => done("late"), stopTimeoutMs)));
      if ((await Promise.race([exited, late])) === "late") {
        killGroup(child);
        await exited;
      }
      clearTimeout(timer);
      if (ownHome) rmSync(home, { recursive: true, force: true });
    })();
    return stopped;
  };
  return { url, home, libraryFolder: join(home, "Quarn"), icloudFolder, stop };
}

// Start-up benchmark: the real executable beside a bare WebKitGTK view in the same run, each
// launched afresh and timed from the spawn. The bare view's figure is when its page has
// finished loading; the application's are its first library call of the start-up (the library
// folder's path, read before the first render, seen as ~/Quarn appearing) and its first
// library index call (the index opened by the library context, seen as .local/index.sqlite
// appearing). Launches alternate between the two so that both see the same machine. With
// QUARN_BASELINE_EXECUTABLE, another build of the application takes its turns too, for a
// before-and-after in one run.
import { type ChildProcess, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, watch } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Builder } from "selenium-webdriver";
import { freePort, homeEnvironment as environmentFor, waitForDriver } from "../e2e/app";

const quarn = process.env.QUARN_EXECUTABLE ?? "";
const bareView = process.env.QUARN_BARE_VIEW ?? "";
const baseline = process.env.QUARN_BASELINE_EXECUTABLE ?? "";
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 7);
const TIME_LIMIT_MS = 60_000;

function stopped(child: ChildProcess): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) done();
    else child.once("exit", () => done());
  });
}

function groupAlive(pid: number): boolean {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Ends a child started in its own process group, and every process of that group (the web
// and network processes of a WebKit view), before the next launch.
async function end(child: ChildProcess): Promise<void> {
  const pid = child.pid!;
  if (groupAlive(pid)) process.kill(-pid, "SIGTERM");
  const deadline = Date.now() + 5000;
  while (groupAlive(pid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  if (groupAlive(pid)) process.kill(-pid, "SIGKILL");
  await stopped(child);
}

// Milliseconds from the spawn until `name` appears in `folder`.
function appearing(folder: string, name: string, started: number): Promise<number> {
  return new Promise((done, fail) => {
    const watcher = watch(folder, (_event, file) => {
      if (file === name && existsSync(join(folder, name))) finish();
    });
    const timer = setTimeout(() => {
      watcher.close();
      fail(new Error(`${name} did not appear in ${folder}`));
    }, TIME_LIMIT_MS);
    const finish = () => {
      const at = performance.now() - started;
      clearTimeout(timer);
      watcher.close();
      done(at);
    };
    if (existsSync(join(folder, name))) finish();
  });
}

async function bareViewLoadMs(home: string): Promise<number> {
  const started = performance.now();
  const child = spawn(bareView, [], { env: environmentFor(home), stdio: ["ignore", "pipe", "inherit"], detached: true });
  const loaded = await new Promise<number>((done, fail) => {
    child.stdout!.on("data", (chunk: Buffer) => {
      if (chunk.toString().includes("loaded")) done(performance.now() - started);
    });
    child.once("exit", (code) => fail(new Error(`the bare view ended with ${code}`)));
  });
  await end(child);
  return loaded;
}

// One launch of the application; `folder`/`name` is what its call leaves behind.
async function appMs(home: string, folder: string, name: string, executable = quarn): Promise<number> {
  const started = performance.now();
  const seen = appearing(folder, name, started);
  const child = spawn(executable, [], { env: environmentFor(home), stdio: ["ignore", "ignore", "inherit"], detached: true });
  try {
    return await seen;
  } finally {
    await end(child);
  }
}

// Onboarding finished, in the page's own local storage, so that the library context opens the
// library at start-up. Set once through WebDriver, as a user who finished it would have it.
async function finishOnboarding(home: string): Promise<void> {
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: environmentFor(home),
    stdio: ["ignore", "ignore", "inherit"],
    detached: true,
  });
  try {
    const url = `http://127.0.0.1:${port}`;
    await waitForDriver(url, driverProcess);
    const driver = await new Builder()
      .usingServer(url)
      .withCapabilities({ browserName: "quarn", "webkitgtk:browserOptions": { binary: quarn, args: ["--automation"] } })
      .build();
    try {
      for (let tries = 0; !(await driver.getCurrentUrl()).startsWith("quarn-app://"); tries++) {
        if (tries > 200) throw new Error("the main page did not load");
        await new Promise((r) => setTimeout(r, 100));
      }
      await driver.executeScript('localStorage.setItem("quarn.onboarding.finished", "true");');
      // Local storage reaches its file shortly after the write.
      await new Promise((r) => setTimeout(r, 2000));
    } finally {
      await driver.quit().catch(() => {});
    }
  } finally {
    await end(driverProcess);
  }
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const loadAverage = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const fmt = (values: number[]) => `median ${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(", ")})`;

async function main(): Promise<void> {
  if (!quarn || !bareView) throw new Error("QUARN_EXECUTABLE and QUARN_BARE_VIEW must name the executables");
  const home = mkdtempSync(join(tmpdir(), "quarn-startup-bench-"));
  try {
    const library = join(home, "Quarn");
    console.log(
      `Session bus: ${process.env.DBUS_SESSION_BUS_ADDRESS ? "set" : "none (as under xvfb-run alone)"}; ${ROUNDS} rounds, launches alternating`,
    );
    await finishOnboarding(home);
    const loadBefore = loadAverage();
    // Start from no library folder: the welcome items are made anew at each launch.
    const bare: number[] = [];
    const builds = [{ label: "Quarn", executable: quarn, folderPath: [] as number[], firstIndexCall: [] as number[] }];
    if (baseline) builds.push({ label: "baseline", executable: baseline, folderPath: [], firstIndexCall: [] });
    for (let round = 0; round < ROUNDS; round++) {
      rmSync(library, { recursive: true, force: true });
      bare.push(await bareViewLoadMs(home));
      for (const build of builds) {
        rmSync(library, { recursive: true, force: true });
        build.folderPath.push(await appMs(home, home, "Quarn", build.executable));
        rmSync(library, { recursive: true, force: true });
        mkdirSync(join(library, ".local"), { recursive: true });
        build.firstIndexCall.push(await appMs(home, join(library, ".local"), "index.sqlite", build.executable));
      }
    }
    const ratio = (values: number[]) => (median(values) / median(bare)).toFixed(2);
    console.log(`Load average: ${loadBefore} at the first launch, ${loadAverage()} after the last`);
    console.log(`bare WebKitGTK view, page loaded:                 ${fmt(bare)}`);
    for (const { label, folderPath, firstIndexCall } of builds) {
      const name = `${label} main window,`.padEnd(23);
      console.log(`${name} library folder path (boot): ${fmt(folderPath)}  = ${ratio(folderPath)}x the bare view`);
      console.log(`${name} first library index call:   ${fmt(firstIndexCall)}  = ${ratio(firstIndexCall)}x the bare view`);
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

await main();

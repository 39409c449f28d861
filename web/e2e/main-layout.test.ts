// The main window's frame in the real application: the four regions at their sizes over the
// welcome items' library, paths typed into the address, the panel toggles and their keys kept
// across a restart, and a due reminder notified through the desktop's notification service
// while the window is hidden.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { createConnection } from "node:net";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { DesktopBus, recorded } from "./desktop-bus";
import { libraryReady as libraryOpened } from "./library-pages";
import { screenshot as screenshotOf } from "./screens";

// A private session bus with a stand-in notification service that records what it is sent.
const bus = new DesktopBus();
const record = join(bus.folder, "notifications.jsonl");
const notifications = () => recorded<{ summary: string; body: string }>(record);
let app: RunningApp;

const screenshot = (name: string) => screenshotOf(app, name);

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

async function boxes(): Promise<Record<string, Box | null> & { innerWidth: number; innerHeight: number }> {
  return app.driver.executeScript(`
    const box = (name) => {
      const e = document.querySelector('[data-region="' + name + '"]');
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
    };
    return { innerWidth, innerHeight, sidebar: box("sidebar-column"), border: box("sidebar-border"), header: box("header"),
      content: box("content"), spacer: box("inspector-spacer"), inspector: box("inspector") };`);
}

const attribute = (selector: string, name: string): Promise<string | null> =>
  app.driver.executeScript("const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;", selector, name);

const stored = (key: string): Promise<string | null> => app.driver.executeScript("return localStorage.getItem(arguments[0])", key);

async function libraryReady(): Promise<void> {
  await libraryOpened(app, 20000);
  await waitFor(async () => (await attribute("[data-library-page]", "data-library-items")) === "3", "the welcome items");
}

async function pressCtrl(key: string): Promise<void> {
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

async function sql<T>(method: "query_library_database" | "execute_library_transaction", body: unknown): Promise<T> {
  return (await ipcFromPage<T>(app, method, body)).value;
}

beforeAll(async () => {
  await bus.start();
  await bus.serve("notification-service.py", record);
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  app = await startApp();
  await pageLoaded(app);
  await libraryReady();
});

afterAll(async () => {
  if (app) {
    const home = app.home;
    await app.stop({ keepHome: true });
    await endRun(home);
    rmSync(home, { recursive: true, force: true });
  }
  bus.stop();
  delete process.env.DBUS_SESSION_BUS_ADDRESS;
});

describe("the main window's frame", () => {
  test("shows its four regions at their sizes over the welcome items' library", async () => {
    await waitFor(async () => (await boxes()).inspector?.x === (await boxes()).innerWidth - 300, "the inspector to slide in");
    const b = await boxes();
    expect(b.sidebar).toEqual({ x: 0, y: 0, width: 248, height: b.innerHeight });
    expect(b.border).toEqual({ x: 248, y: 0, width: 1, height: b.innerHeight });
    expect(b.header).toMatchObject({ x: 249, y: 0, height: 44 });
    expect(b.content).toEqual({ x: 249, y: 44, width: b.innerWidth - 549, height: b.innerHeight - 44 });
    expect(b.spacer).toMatchObject({ x: b.innerWidth - 300, width: 300 });
    expect(b.inspector).toEqual({ x: b.innerWidth - 300, y: 0, width: 300, height: b.innerHeight });
    expect(await app.driver.executeScript("return location.hash")).toBe("#/library/all");
    await screenshot("main-window-layout.png");
  });

  test("paths typed into the address land on their views; unknown ones on all, replacing their entry", async () => {
    await app.driver.executeScript('location.hash = "#/collections/a%20b/items/x%2Fy"');
    await waitFor(async () => (await attribute("[data-library-page]", "data-view")) === "collection:a b", "the collection view");
    expect(await attribute("[data-library-page]", "data-open-item")).toBe("x/y");

    const before = (await app.driver.executeScript("return history.length")) as number;
    await app.driver.executeScript('location.hash = "#/foo/bar"');
    await waitFor(async () => (await app.driver.executeScript("return location.hash")) === "#/library/all", "the redirect");
    expect(await app.driver.executeScript("return history.length")).toBe(before + 1);
    await app.driver.executeScript("history.back()");
    await waitFor(async () => (await attribute("[data-library-page]", "data-view")) === "collection:a b", "back to the collection");

    await app.driver.executeScript('location.hash = "#/library/%E0%A4%A"');
    await waitFor(async () => (await attribute("[data-library-page]", "data-view")) === "all", "the undecodable view");
    await app.driver.executeScript('location.hash = "#/library/collections"');
    await waitFor(async () => (await boxes()).spacer?.width === 0, "no inspector on the collections view");
    await app.driver.executeScript('location.hash = "#/library/inbox"');
    await waitFor(async () => (await boxes()).spacer?.width === 300, "the inspector on the inbox");
    await app.driver.executeScript('location.hash = "#/library/all"');
  });

  test("Ctrl+\\ and Ctrl+I toggle the sidebar and the inspector, and both stay so across a restart", async () => {
    // Inside a text field Ctrl+I and Ctrl+\ stay with the field.
    await app.driver.executeScript('const f = document.createElement("input"); f.id = "probe-field"; document.body.append(f); f.focus();');
    await pressCtrl("i");
    await pressCtrl("\\");
    expect(await stored("quarn.inspector.open")).toBeNull();
    expect(await stored("quarn.sidebar.collapsed")).toBeNull();
    await app.driver.executeScript('document.getElementById("probe-field").remove(); document.body.focus();');

    await pressCtrl("\\");
    await waitFor(async () => (await boxes()).sidebar?.width === 68, "the sidebar to collapse");
    expect(await stored("quarn.sidebar.collapsed")).toBe("1");
    await pressCtrl("i");
    await waitFor(async () => (await boxes()).inspector === null, "the inspector to slide out");
    expect(await stored("quarn.inspector.open")).toBe("false");
    const b = await boxes();
    expect(b.content).toMatchObject({ x: 69, width: b.innerWidth - 69 });
    expect(await attribute('[aria-label="Show inspector"]', "aria-keyshortcuts")).toBe("Ctrl+I");
    expect(await attribute('[aria-label="Show sidebar"]', "aria-keyshortcuts")).toBe("Ctrl+\\");
    await screenshot("main-window-collapsed.png");

    const home = app.home;
    await app.stop({ keepHome: true });
    await endRun(home);
    app = await startApp(undefined, { home });
    await pageLoaded(app);
    await libraryReady();
    const after = await boxes();
    expect(after.sidebar?.width).toBe(68);
    expect(after.inspector).toBeNull();
    expect(after.content).toMatchObject({ x: 69, width: after.innerWidth - 69 });

    await app.driver.findElement({ css: '[aria-label="Show inspector"]' }).click();
    await waitFor(async () => (await boxes()).inspector?.x === (await boxes()).innerWidth - 300, "the inspector to come back");
    expect(await stored("quarn.inspector.open")).toBe("true");
    await app.driver.findElement({ css: '[aria-label="Show sidebar"]' }).click();
    await waitFor(async () => (await boxes()).sidebar?.width === 248, "the sidebar to expand");
    expect(await stored("quarn.sidebar.collapsed")).toBe("0");
  });

  test("a reminder that comes due while the window is hidden becomes a desktop notification", async () => {
    const [[id, title]] = await sql<[string, string][]>("query_library_database", {
      statement: { sql: "SELECT id, title FROM items ORDER BY id LIMIT 1", params: [] },
    });
    const dueAt = new Date(Date.now() + 1500).toISOString();
    await sql("execute_library_transaction", {
      statements: [{ sql: "UPDATE items SET reminder_at = ?, reminder_notified_at = NULL WHERE id = ?", params: [dueAt, id] }],
    });
    const windowId = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Quarn$"], { env: app.env, encoding: "utf8" })
      .trim()
      .split("\n")[0];
    execFileSync("wmctrl", ["-i", "-c", windowId], { env: app.env });
    await waitFor(async () => !visible(windowId), "the window to hide", 5000);

    await waitFor(async () => notifications().some((n) => n.summary === title), "the reminder's notification", 45000);
    expect(notifications().find((n) => n.summary === title)).toEqual({ app: expect.any(String), summary: title, body: "Reminder from Quarn" });
    expect(visible(windowId)).toBe(false);
    const [[notifiedAt]] = await sql<[string | null][]>("query_library_database", {
      statement: { sql: "SELECT reminder_notified_at FROM items WHERE id = ?", params: [id] },
    });
    expect(notifiedAt).not.toBeNull();

    // The settings window's X bookmarks import brings the hidden window forward on the import page.
    await ipcFromPage(app, "shell:event.emit_to", { target: "main", event: "settings://change", payload: { type: "import-x-bookmarks" } });
    await waitFor(async () => visible(windowId), "the window to come forward", 5000);
    expect(await app.driver.executeScript("return location.hash")).toBe("#/imports");
    // The import page's module may still be loading when the address changes.
    await waitFor(async () => (await attribute("[data-imports-page]", "data-imports-page")) !== null, "the import page");
  }, 70000);
});

function visible(windowId: string): boolean {
  try {
    const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Quarn$"], { env: app.env, encoding: "utf8" });
    return ids.split("\n").includes(windowId);
  } catch {
    return false;
  }
}

// A run has ended once nothing answers on its single-instance socket; a run that is
// still there after its session closed is ended by its process id (found by its own HOME).
async function endRun(home: string): Promise<void> {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    if (!(await instanceListens(home))) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  for (const pid of processesWithHome(home)) process.kill(pid, "SIGTERM");
  await waitFor(async () => !(await instanceListens(home)), "the run to end", 10000);
}

function processesWithHome(home: string): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environment = readFileSync(`/proc/${entry}/environ`, "utf8").split("\0");
      const executable = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0")[0];
      if (environment.includes(`HOME=${home}`) && executable.endsWith("/quarn")) found.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

// Whether a running instance still answers on the single-instance socket of the HOME.
async function instanceListens(home: string): Promise<boolean> {
  const folder = join(home, "run");
  const socket = readdirSync(folder).find((name) => name.endsWith(".instance"));
  if (!socket) return false;
  return new Promise((done) => {
    const connection = createConnection(join(folder, socket));
    connection.once("connect", () => {
      connection.destroy();
      done(true);
    });
    connection.once("error", () => done(false));
  });
}

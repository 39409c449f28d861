// Keys and right clicks as a Linux desktop delivers them (xdotool through the X server): the
// key equivalents the tray menu shows work in whichever Quarn window has the keyboard, a right
// click outside the page's own menus opens no menu of the web view, and a text field's menu
// still pastes.
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { libraryReady } from "./library-pages";
import { visibleWindows, xTool } from "./x-windows";

let app: RunningApp;
const script = <T>(body: string, ...args: unknown[]) => app.driver.executeScript(body, ...args) as Promise<T>;
const x = (...args: string[]) => xTool(app.env, "xdotool", ...args);
const shown = (title: string) => visibleWindows(app.env, title).length > 0;
const activeWindow = () => x("getactivewindow");
const mainWindow = () => visibleWindows(app.env, "Quarn").find((w) => w.width > 1000);

// Gives the main window the keyboard, as a click on it would.
async function focusMain() {
  // Read once: the list of windows can change between two readings while panels come and go.
  let id = "";
  await waitFor(async () => (id = mainWindow()?.id ?? "") !== "", "the main window on screen");
  await waitFor(async () => {
    if (activeWindow() === id) return true;
    x("windowactivate", id);
    return false;
  }, "the main window to take the keyboard");
}

// Where on the screen a point of the element is: the first point along its middle where the
// element itself (or something inside it) is what a click hits.
async function onScreen(selector: string): Promise<{ x: number; y: number }> {
  const box = await script<{ x: number; y: number }>(
    `const e = document.querySelector(arguments[0]); const r = e.getBoundingClientRect();
     const y = r.top + Math.min(r.height / 2, 40);
     for (let x = r.left + 4; x < r.right; x += 8) if (e.contains(document.elementFromPoint(x, y))) return { x, y };
     return { x: r.left + r.width / 2, y };`,
    selector,
  );
  let main: ReturnType<typeof mainWindow>;
  await waitFor(async () => (main = mainWindow()) !== undefined, "the main window on screen");
  return { x: Math.round(main!.x + box.x), y: Math.round(main!.y + box.y) };
}

// The menus on screen: viewable override-redirect windows of the X server.
function popups(): string[] {
  const tree = xTool(app.env, "xwininfo", "-root", "-children");
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
  return ids.filter((id) => {
    const info = xTool(app.env, "xwininfo", "-id", id);
    return /Map State: IsViewable/.test(info) && /Override Redirect State: yes/.test(info) && !/Width: 1\b/.test(info);
  });
}

beforeAll(async () => {
  // No update server: this build names none, and the test run's stand-in is turned off.
  app = await startApp(undefined, { env: { QUARN_UPDATE_ENDPOINT: "" } });
  await pageLoaded(app);
  await libraryReady(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
});

describe("the tray menu's key equivalents", () => {
  test("Ctrl+Shift+F in the main window opens the search", async () => {
    await focusMain();
    x("key", "--clearmodifiers", "ctrl+shift+f");
    await waitFor(() => script<boolean>(`return document.activeElement?.closest("[data-search-field]") != null`), "the search field to take the keyboard");
    x("key", "Escape");
  });

  test("Shift+Alt+R in the main window opens the voice recorder", async () => {
    await focusMain();
    x("key", "--clearmodifiers", "shift+alt+r");
    await waitFor(async () => shown("Voice note"), "the voice recorder");
    await ipcFromPage(app, "hide_voice_recorder");
    await waitFor(async () => !shown("Voice note"), "the voice recorder put away");
  });

  test("Ctrl+Shift+C opens the capture menu", async () => {
    await focusMain();
    x("key", "--clearmodifiers", "ctrl+shift+c");
    await waitFor(() => script<boolean>(`return document.querySelector("[data-capture-menu-bubble]") !== null`), "the capture menu");
    x("key", "Escape");
    await waitFor(() => script<boolean>(`return document.querySelector("[data-capture-menu-bubble]") === null`), "the capture menu closed");
  });

  test("Ctrl+W hides the main window, and Ctrl+O in a capture panel brings it back", async () => {
    await focusMain();
    x("key", "--clearmodifiers", "ctrl+w");
    await waitFor(async () => mainWindow() === undefined, "the main window hidden");
    await ipcFromPage(app, "shell:event.emit_to", { target: "main", event: "tray://action", payload: "note" });
    await waitFor(async () => shown("New capture"), "the quick capture panel");
    const panel = visibleWindows(app.env, "New capture")[0].id;
    await waitFor(async () => {
      if (activeWindow() === panel) return true;
      x("windowactivate", panel);
      return false;
    }, "the panel to take the keyboard");
    x("key", "--clearmodifiers", "ctrl+o");
    await waitFor(async () => mainWindow() !== undefined, "the main window shown again");
    await ipcFromPage(app, "hide_quick_capture");
  });
});

describe("right clicks", () => {
  test("a right click on the sidebar opens no web view menu; a text field's menu pastes", async () => {
    await focusMain();
    await script(`window.__contextMenus = 0; window.__keys = [];
      addEventListener("contextmenu", () => { window.__contextMenus += 1; }, true);
      addEventListener("keydown", (e) => window.__keys.push(e.key), true);`);
    const before = popups();
    const sidebar = await onScreen("[data-region='sidebar']");
    x("mousemove", String(sidebar.x), String(sidebar.y + 120));
    x("click", "3");
    await waitFor(async () => (await script<number>("return window.__contextMenus")) === 1, "the right click in the page");
    // A menu would hold the keyboard: the page hears the key only when none opened. On a busy
    // machine the key can also go out before the window has the keyboard back: with no menu on
    // screen, the window is given the keyboard and the key pressed again.
    x("key", "k");
    let polls = 0;
    await waitFor(async () => {
      if ((await script<string[]>("return window.__keys")).includes("k")) return true;
      if ((polls += 1) % 20 !== 0) return false;
      if (popups().some((id) => !before.includes(id))) throw new Error("A menu opened on the sidebar");
      await focusMain();
      x("key", "k");
      return false;
    }, "the key in the page");
    expect(popups().filter((id) => !before.includes(id))).toEqual([]);

    // A text field keeps its editing menu: Paste is the first entry that can be chosen with nothing selected.
    execFileSync("sh", ["-c", "printf 'harbour lights' | xclip -selection clipboard -i >/dev/null 2>&1"], { env: app.env });
    await script(`const field = document.createElement("input"); field.id = "e2e-field";
      field.style.cssText = "position:fixed;left:400px;top:300px;width:300px;height:40px;z-index:2147483647";
      document.body.append(field); field.focus();`);
    const field = await onScreen("#e2e-field");
    x("mousemove", String(field.x + 100), String(field.y));
    x("click", "3");
    await waitFor(async () => popups().some((id) => !before.includes(id)), "the text field's menu");
    x("key", "Down", "Return");
    await waitFor(
      () => script<boolean>(`return document.getElementById("e2e-field")?.value === "harbour lights"`),
      "the pasted text in the field",
    );
    await script(`document.getElementById("e2e-field").remove();`);
  });
});

describe("failures that are shown", () => {
  test("Show in Files with no file manager on the session says Quarn couldn't open that", async () => {
    const click = (label: string) =>
      script<boolean>(
        `const b = [...document.querySelectorAll("button, [role='menuitem']")].find((e) => e.textContent.trim() === arguments[0]);
         if (!b) return false; b.click(); return true;`,
        label,
      );
    await waitFor(() => click("Your library"), "the library menu button");
    await waitFor(() => click("Show in Files"), "Show in Files");
    await waitFor(
      () => script<boolean>(`return [...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes("Quarn couldn't open that."))`),
      "the failure's notice",
      15000,
    );
  });
});

describe("the settings window", () => {
  let mainHandle = "";
  const settingsShowing = async (section?: string) => {
    await waitFor(async () => {
      for (const handle of await app.driver.getAllWindowHandles()) {
        await app.driver.switchTo().window(handle);
        if ((await app.driver.getCurrentUrl()).includes("settings.html"))
          if (
            (await script<boolean>(`return document.querySelector("[data-settings-section]")?.dataset.settingsSection === (arguments[0] ?? document.querySelector("[data-settings-section]")?.dataset.settingsSection)`, section ?? null)) &&
            (await script<boolean>(`return document.querySelector("[data-settings-section]") !== null`))
          )
            return true;
      }
      await app.driver.switchTo().window(mainHandle);
      return false;
    }, `the ${section ?? "first"} section`, 20000);
  };
  const textOf = (selector: string) => script<string | null>(`return document.querySelector(arguments[0])?.textContent ?? null`, selector);

  test("Ctrl+, opens it; Updates says this build has no update server, and Privacy promises no cloud copies", async () => {
    mainHandle = await app.driver.getWindowHandle();
    await focusMain();
    x("key", "--clearmodifiers", "ctrl+comma");
    await waitFor(async () => shown("Settings"), "the settings window");
    // The window asks for a section once its page shows one.
    await settingsShowing();
    await app.driver.switchTo().window(mainHandle);
    await ipcFromPage(app, "open_settings_window", { section: "updates" });
    await settingsShowing("updates");
    await waitFor(async () => (await textOf("[data-update-row-detail]")) === "This build of Quarn has no update server.", "the update row", 20000);
    await app.driver.switchTo().window(mainHandle);
    await ipcFromPage(app, "open_settings_window", { section: "privacy" });
    await settingsShowing("privacy");
    await waitFor(async () => (await textOf("[data-settings-section]"))?.includes("Kept as files on this computer.") ?? false, "the library row", 10000);
    expect(await textOf("[data-settings-section]")).not.toContain("Google Drive");
    await app.driver.switchTo().window(mainHandle);
  });
});

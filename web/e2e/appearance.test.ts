// Themes and palettes in the real engine: computed token values per theme and palette, and a
// preference written in another window re-theming the main window and its native frame.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, pageLoaded, type RunningApp, startApp, waitFor } from "./app";

let app: RunningApp;

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
});

afterAll(async () => {
  await app?.stop();
});

interface RootState {
  theme: string | null;
  palette: string | null;
  systemDark: boolean;
  body: string;
}

function rootState(): Promise<RootState> {
  return app.driver.executeScript(`const root = document.documentElement;
    return { theme: root.getAttribute("data-theme"), palette: root.getAttribute("data-palette"),
      systemDark: matchMedia("(prefers-color-scheme: dark)").matches,
      body: getComputedStyle(document.body).backgroundColor };`);
}

async function nativeTheme(): Promise<unknown> {
  return inPage(
    app.driver,
    `const r = await fetch("ipc://localhost/shell:window.theme", { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: "{}" });
     return JSON.parse(await r.text());`,
  );
}

test("the main window applies the preferences before its first render", async () => {
  const state = await rootState();
  expect(state.theme).toBe(state.systemDark ? "dark" : "light");
  expect(state.palette).toBe(state.systemDark ? "graphite" : "paper");
});

describe("computed token values", () => {
  test.each([
    [null, null, "--color-canvas", "#212121"],
    [null, null, "--color-ink", "#f6f5f3"],
    [null, null, "--color-tint-red", "#ff453a"],
    ["dark", null, "--color-background", "#212121"],
    ["dark", "graphite", "--color-desktop-chrome", "#141414"],
    ["dark", "obsidian", "--color-canvas", "#0e0e0e"],
    ["dark", "navy", "--color-popover", "#20304a"],
    ["dark", "rosewood", "--color-muted", "#b39fa5"],
    ["light", null, "--color-canvas", "#fbfaf8"],
    ["light", "paper", "--color-ink", "#1c1c1a"],
    ["light", "sky", "--color-desktop-chrome", "#e8f1fc"],
    ["light", "sky", "--color-tint-red", "#ff3b30"],
    ["light", "blush", "--color-muted-foreground", "#7a5f66"],
    ["light", "mint", "--color-action", "#007aff"],
    [null, null, "--font-desktop", '"Instrument Sans Variable", sans-serif'],
    [null, null, "--radius-lg", "12px"],
  ])("%s / %s: %s is %s", async (theme, palette, token, expected) => {
    const value = await app.driver.executeScript(
      `const [theme, palette, token] = arguments;
       for (const [name, value] of [["data-theme", theme], ["data-palette", palette]]) {
         if (value === null) document.documentElement.removeAttribute(name);
         else document.documentElement.setAttribute(name, value);
       }
       return getComputedStyle(document.documentElement).getPropertyValue(token).trim();`,
      theme,
      palette,
      token,
    );
    expect(value).toBe(expected);
  });

  test("light mode declares the light colour scheme and the glass shadow", async () => {
    const light = await app.driver.executeScript(`const root = document.documentElement;
      root.setAttribute("data-theme", "light"); root.setAttribute("data-palette", "paper");
      const style = getComputedStyle(root);
      return [style.colorScheme, style.getPropertyValue("--glass-shadow").trim()];`);
    expect(light).toEqual(["light", "0 10px 32px -6px color-mix(in oklab, #1c1c1a 16%, transparent)"]);
    const dark = await app.driver.executeScript(`const root = document.documentElement;
      root.setAttribute("data-theme", "dark"); root.setAttribute("data-palette", "graphite");
      const style = getComputedStyle(root);
      return [style.colorScheme, style.getPropertyValue("--glass-shadow").trim()];`);
    expect(dark).toEqual(["dark", ""]);
  });
});

test("a preference written in another window re-themes the main window and its frame", async () => {
  const driver = app.driver;
  // A second window of the same origin: a same-origin frame shares the local storage.
  await inPage(
    driver,
    `const frame = document.createElement("iframe");
     frame.id = "other-window"; frame.srcdoc = "<p>other window</p>";
     await new Promise((r) => { frame.onload = r; document.body.appendChild(frame); });
     return true;`,
  );
  const writeInOtherWindow = async (key: string, value: unknown) => {
    await driver.switchTo().frame(await driver.findElement({ css: "#other-window" }));
    await driver.executeScript("localStorage.setItem(arguments[0], arguments[1]);", key, JSON.stringify(value));
    await driver.switchTo().defaultContent();
  };

  await writeInOtherWindow("quarn.themes", { light: "sky", dark: "navy" });
  await writeInOtherWindow("quarn.appearance", "dark");
  await waitFor(async () => (await rootState()).palette === "navy", "the dark palette");
  expect(await rootState()).toMatchObject({ theme: "dark", palette: "navy", body: "rgb(10, 18, 32)" });
  await waitFor(async () => (await nativeTheme()) === "dark", "the native dark theme");

  await writeInOtherWindow("quarn.appearance", "light");
  await waitFor(async () => (await rootState()).theme === "light", "the light theme");
  expect(await rootState()).toMatchObject({ theme: "light", palette: "sky", body: "rgb(232, 241, 252)" });
  await waitFor(async () => (await nativeTheme()) === "light", "the native light theme");
});

test("a dark desktop theme and switched-off animations reach a page that follows the system", async () => {
  await app.stop();
  app = await startApp((home) => {
    mkdirSync(join(home, ".config/gtk-3.0"), { recursive: true });
    writeFileSync(
      join(home, ".config/gtk-3.0/settings.ini"),
      "[Settings]\ngtk-theme-name=Adwaita-dark\ngtk-enable-animations=0\n",
    );
  });
  await waitFor(async () => (await rootState()).theme !== null, "the page to apply its appearance");
  expect(await rootState()).toMatchObject({ theme: "dark", palette: "graphite", systemDark: true });
  expect(await app.driver.executeScript('return matchMedia("(prefers-reduced-motion: reduce)").matches')).toBe(true);
});

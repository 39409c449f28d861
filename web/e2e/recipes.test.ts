// Cooking from a saved recipe in the real application: the recipe page, cook mode stepped with
// the keys and its timers started with T, and a timer that ends while the main window is hidden,
// which gives its notification, the tray title and the notch at the top of the screen, over a
// desktop top bar that holds a strut. Screenshots under artifacts/.
import { type ChildProcess, execFileSync, spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { DesktopBus, recorded } from "./desktop-bus";
import { writeLibrary, type FixtureItem } from "./fixtures/library-items";
import { artifacts, pageAtRest, screenshot as screenshotOf } from "./screens";
import { visibleWindows, xTool } from "./x-windows";

const bus = new DesktopBus();
const record = join(bus.folder, "notifications.jsonl");
let app: RunningApp;
let topBar: ChildProcess | undefined;
let mainHandle: string;

const soup: FixtureItem = {
  record: {
    id: "r-soup",
    title: "Roast tomato soup",
    content: {
      kind: "recipe",
      recipe: {
        title: "Roast tomato soup",
        publication: "Weeknight Table",
        author: "Ana Reyes",
        minutes: 50,
        servings: { count: 4, label: "bowls", singularLabel: "bowl" },
        image: { src: "files/media-0000000000000001.png", alt: "" },
        ingredients: [
          { id: "t", measures: [{ amount: 1, unit: "kg" }], name: "ripe tomatoes" },
          { id: "o", measures: [{ amount: 2 }], name: "red onions", singularName: "red onion" },
          { id: "g", measures: [{ amount: 4 }], name: "garlic cloves", singularName: "garlic clove" },
          { id: "b", measures: [{ amount: 1, unit: "handful" }], name: "fresh basil leaves" },
          { id: "c", measures: [{ amount: 100, unit: "ml" }], name: "double cream", group: "To finish" },
          { id: "s", measures: [], name: "sea salt", note: "to taste", group: "To finish" },
        ],
        method: [
          "Halve {t} and cut {o} into wedges; let the tray rest [8s|Rest|🍅] while the oven heats.",
          "Roast with {g} for [35m|Roast|🍅] until charred at the edges.",
          "Blend with {b}, stir in {c} and season with {s}.",
        ],
        notes: ["Use the ripest tomatoes. Pale ones give a thin soup."],
      },
    },
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2026-12-15T11:00:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#c8553d" },
  },
  pictures: { "media-0000000000000001.png": { size: "800x600", draw: ["gradient:#f4a261-#c8553d", "-swirl", "120"] } },
};

// Ingredients written the many ways people write them, each with the picture it should show.
const pantryPictures: [string, string][] = [
  ["cod fillets", "cod"],
  ["smoked paprika", "paprika"],
  ["Crème fraîche", "creme-fraiche"],
  ["Jalapeños", "jalapeno"],
  ["Greek yoghurt", "greek-yogurt"],
  ["spring onions", "green-onion"],
  ["scallions", "green-onion"],
  ["caster sugar", "sugar"],
  ["plain flour", "flour"],
  ["Frühlingszwiebeln", "green-onion"],
];

const pantry: FixtureItem = {
  record: {
    id: "r-pantry",
    title: "Fish tacos with lime crema",
    content: {
      kind: "recipe",
      recipe: {
        title: "Fish tacos with lime crema",
        servings: { count: 2, label: "tacos", singularLabel: "taco" },
        ingredients: pantryPictures.map(([name], n) => ({ id: `p${n}`, measures: [{ amount: n + 1 }], name })),
        method: ["Mix everything and cook."],
      },
    },
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2026-12-15T10:00:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#e9c46a" },
  },
};

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const attribute = (selector: string, name: string) =>
  script<string | null>("const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;", selector, name);
const currentStep = () => attribute('[data-cook-mode] [aria-current="step"]', "aria-label");

const x = (tool: string, ...args: string[]) => xTool(app.env, tool, ...args);
const notchWindow = () => visibleWindows(app.env, "Quarn").find((w) => w.width === 384 && w.height === 92);
const notifications = () => recorded<{ summary: string; body: string }>(record);
const screenshot = (name: string) => screenshotOf(app, name);

async function press(key: string, step: string): Promise<void> {
  await retryUntil(() => app.driver.actions().sendKeys(key).perform(), async () => (await currentStep()) === step, step, 3, 3000);
}

beforeAll(async () => {
  await bus.start();
  await bus.serve("notification-service.py", record);
  process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  app = await startApp((home) => writeLibrary(home, [soup, pantry]));
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await waitFor(async () => (await attribute("[data-library-page]", "data-library-condition")) === "ready", "the library to open", 30000);
});

afterAll(async () => {
  topBar?.kill("SIGTERM");
  if (app) {
    const home = app.home;
    await app.stop({ keepHome: true });
    rmSync(home, { recursive: true, force: true });
  }
  bus.stop();
});

test("ingredients written in many ways show their pictures, in the light and the dark theme", async () => {
  await script("location.hash = arguments[0]", "#/library/all/items/r-pantry");
  await waitFor(async () => (await attribute("[data-recipe-page]", "data-recipe-page")) === "r-pantry", "the recipe page", 20000);
  const pictures = () => script<string[]>("return [...document.querySelectorAll('[data-ingredient] img')].map((i) => i.getAttribute('src'))");
  await waitFor(async () => (await pictures()).length === pantryPictures.length, "the ingredient pictures");
  expect(await pictures()).toEqual(pantryPictures.map(([, picture]) => `/ingredient-pictures/${picture}.webp`));
  await pageAtRest(app);
  expect(await script<boolean>("return [...document.querySelectorAll('[data-ingredient] img')].every((i) => i.complete && i.naturalWidth === 96)")).toBe(true);
  await screenshot("recipe-ingredient-pictures-light.png");
  await script(`document.documentElement.dataset.theme = "dark"; document.documentElement.dataset.palette = "graphite";`);
  await pageAtRest(app);
  await screenshot("recipe-ingredient-pictures-dark.png");
  await script(`document.documentElement.dataset.theme = "light"; document.documentElement.dataset.palette = "paper";`);
}, 60000);

test("a recipe cooked from its page: cook mode steps with the keys, T starts a timer, Finish resets", async () => {
  await script("location.hash = arguments[0]", "#/library/all/items/r-soup");
  await waitFor(async () => (await attribute("[data-recipe-page]", "data-recipe-page")) === "r-soup", "the recipe page", 20000);
  await waitFor(async () => (await script<number>("return document.querySelectorAll('[data-ingredient] img').length")) >= 4, "the ingredient pictures");
  expect(await script<string[]>("return [...document.querySelectorAll('[data-ingredient] img')].map((i) => i.getAttribute('src'))")).toEqual([
    "/ingredient-pictures/tomato.webp",
    "/ingredient-pictures/onion.webp",
    "/ingredient-pictures/garlic.webp",
    "/ingredient-pictures/basil.webp",
    "/ingredient-pictures/heavy-cream.webp",
    "/ingredient-pictures/salt.webp",
  ]);
  expect(await script<boolean>("return [...document.querySelectorAll('[data-ingredient] img')].every((i) => i.complete && i.naturalWidth === 96)")).toBe(true);
  // A click that a loaded page lets pass is made again, only while the servings have not moved.
  const servings = () => script<string>("return document.querySelector('[data-servings-label]').textContent");
  const before = await servings();
  await retryUntil(
    () => app.driver.findElement({ css: 'button[aria-label="One more"]' }).click(),
    async () => (await servings()) !== before,
    "one more bowl",
  );
  await waitFor(async () => (await servings()) === "5 bowls", "five bowls");
  await new Promise((r) => setTimeout(r, 300));
  await screenshot("recipe-page.png");

  await app.driver.findElement({ css: "[data-start-cooking]" }).click();
  await waitFor(async () => (await currentStep()) === "Step 1", "cook mode at step 1", 20000);
  await press(Key.ARROW_RIGHT, "Step 2");
  await press(Key.ARROW_DOWN, "Step 3");
  await press(Key.ARROW_UP, "Step 2");
  await retryUntil(
    () => app.driver.actions().sendKeys("t").perform(),
    async () => (await script<number>("return document.querySelectorAll('[data-cook-mode] [data-timer-chip]').length")) === 1,
    "the roast timer's chip",
  );
  await press(Key.ARROW_LEFT, "Step 1");
  await new Promise((r) => setTimeout(r, 600));
  await screenshot("cook-mode.png");
  await press(Key.ARROW_DOWN, "Step 2");
  await press(Key.ARROW_DOWN, "Step 3");
  // The primary button's label changes with a short cross-fade.
  await waitFor(async () => (await script<string>("return document.querySelector('[data-cook-primary]')?.textContent ?? ''")) === "Finish", "the Finish button");
  // A click on a button still settling in can be lost; it is clicked again only while cook mode stays.
  await retryUntil(
    () => script("document.querySelector('[data-cook-primary]')?.click()"),
    async () => (await script<boolean>("return !document.querySelector('[data-cook-mode]')")) === true,
    "Finish to close cook mode",
  );
  expect(await script<string>("return document.querySelector('[data-start-cooking]').textContent")).toBe("Start cooking");
}, 90000);

test("a timer ending while the main window is hidden: its notification, the tray title and the notch at the top, never active", async () => {
  // A desktop top bar that reserves the top 28 points of the screen.
  topBar = spawn("trayer", ["--edge", "top", "--widthtype", "percent", "--width", "100", "--height", "28", "--SetDockType", "true", "--SetPartialStrut", "true"], {
    env: app.env,
    stdio: "ignore",
  });
  await waitFor(async () => x("xdotool", "search", "--onlyvisible", "--class", "trayer") !== "", "the top bar");
  await script(`window.__trayTitles = [];
    const send = window.fetch;
    window.fetch = (input, init) => {
      if (String(input).endsWith("/update_tray")) window.__trayTitles.push(JSON.parse(init.body).title);
      return send(input, init);
    };`);
  // The method's first step holds an 8-second timer.
  const rest = await app.driver.findElement({ css: '[data-method-step="1"] [data-timer-button="start"]' });
  expect(await rest.getAttribute("aria-label")).toBe("Start a 8\u00a0s timer for Rest");
  await rest.click();
  await waitFor(async () => (await script<string[]>("return window.__trayTitles")).some((title) => /^Rest 0:0[0-8]$/.test(title ?? "")), "the counting tray title");

  const mainWindow = x("xdotool", "search", "--onlyvisible", "--name", "^Quarn$").split("\n")[0];
  x("xdotool", "mousemove", "960", "600");
  execFileSync("wmctrl", ["-i", "-c", mainWindow], { env: app.env });
  await waitFor(async () => notifications().some((n) => n.summary === "Rest is ready"), "the timer's notification", 20000);
  expect(notifications().find((n) => n.summary === "Rest is ready")).toMatchObject({ summary: "Rest is ready", body: "Roast tomato soup" });
  await waitFor(async () => (await script<string[]>("return window.__trayTitles")).at(-1) === "Rest is ready", "the tray title");

  await waitFor(async () => notchWindow() !== undefined, "the notch");
  const notch = notchWindow()!;
  expect({ x: notch.x, y: notch.y }).toEqual({ x: (1920 - 384) / 2, y: 0 });
  // A dock: above the other windows, never given the keyboard, not pushed out of the bar.
  expect(x("xprop", "-id", notch.id, "_NET_WM_WINDOW_TYPE")).toContain("_NET_WM_WINDOW_TYPE_DOCK");
  const active = x("xdotool", "getactivewindow");
  expect(active).not.toBe(notch.id);
  const notchPage = await (async () => {
    for (const handle of await app.driver.getAllWindowHandles()) {
      await app.driver.switchTo().window(handle);
      if ((await app.driver.getCurrentUrl()).includes("timer-notch.html")) return handle;
    }
    return undefined;
  })();
  expect(notchPage).toBeDefined();
  await waitFor(async () => (await script<string | null>("const e = document.querySelector('[data-notch-headline]'); return e && e.textContent")) === "Rest is ready", "the notch headline");
  const shapeWidth = () => script<number>("return Math.round(document.querySelector('[data-timer-notch] .bg-content-dark').getBoundingClientRect().width)");
  await waitFor(async () => (await shapeWidth()) === 360, "the notch to open", 5000).catch(async (error) => {
    throw new Error(`${error} (width ${await shapeWidth()})`);
  });
  await new Promise((r) => setTimeout(r, 300));
  execFileSync("import", ["-window", "root", "-crop", `384x92+${notch.x}+${notch.y}`, "+repage", join(artifacts, "timer-notch.png")], { env: app.env });
  // Stop ends the timer; the notch folds and hides itself.
  await app.driver.findElement({ css: "[data-notch-stop]" }).click();
  await waitFor(async () => notchWindow() === undefined, "the notch to hide");
  await app.driver.switchTo().window(mainHandle);
  // The roast timer started in cook mode runs on and takes the tray title back.
  await waitFor(async () => /^Roast \d+:\d\d$/.test((await script<string[]>("return window.__trayTitles")).at(-1) ?? ""), "the running timer's tray title");
}, 60000);

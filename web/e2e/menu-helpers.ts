// Helpers of the item-menu end-to-end files: page scripts, waiting for an element by its text,
// a card's context menu, screenshots and the library opened over a fixture.
import type { WebElement } from "selenium-webdriver";
import { pageLoaded, type RunningApp, waitFor } from "./app";
import { reloadWith } from "./library-pages";

export { screenshot } from "./screens";

export const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
export const cardIds = (app: RunningApp) =>
  script<string[]>(app, "return [...document.querySelectorAll('[data-library-item-id]')].map((e) => e.getAttribute('data-library-item-id'))");

export async function byText(app: RunningApp, selector: string, text: string): Promise<WebElement> {
  let found: WebElement | null = null;
  await waitFor(async () => {
    found = await script<WebElement | null>(
      app,
      "return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null",
      selector,
      text,
    );
    return found !== null;
  }, `${selector} "${text}"`);
  return found!;
}

const menuShows = (app: RunningApp, entry: string) =>
  script<boolean>(app, "return [...document.querySelectorAll('[role=menuitem]')].some((e) => e.textContent.trim().startsWith(arguments[0]))", entry);

// Opens the card's context menu until it shows `entry`. WebKitWebDriver's second context click
// on a card sometimes opens no menu, and a card that is moving while the inspector opens cannot
// be clicked, so the click is tried up to three times.
export async function openContextMenu(app: RunningApp, id: string, entry: string): Promise<void> {
  for (let attempt = 0; attempt < 3 && !(await menuShows(app, entry)); attempt += 1) {
    const card = await app.driver.findElement({ css: `[data-library-item-id="${id}"]` });
    try {
      await app.driver.actions().move({ origin: card }).pause(100).contextClick().perform();
    } catch (error) {
      if (attempt === 2) throw error;
      await new Promise((r) => setTimeout(r, 500));
      continue;
    }
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline && !(await menuShows(app, entry))) await new Promise((r) => setTimeout(r, 100));
  }
}

export async function contextMenuOn(app: RunningApp, id: string, entry: string): Promise<void> {
  await openContextMenu(app, id, entry);
  await (await byText(app, "[role=menuitem]", entry)).click();
}

// The menu's entries as they read, from the open context menu.
export const menuEntries = (app: RunningApp) =>
  script<string[]>(app, "const m = document.querySelector('[role=menu]'); return m ? [...m.querySelectorAll('[role=menuitem]')].map((e) => e.textContent.trim()) : []");

export async function closeMenus(app: RunningApp): Promise<void> {
  await script(app, "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
  await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[role=menu]').length")) === 0, "the menus to close");
}

// Onboarding done and the inspector closed, then the library open with `count` cards.
export async function openLibrary(app: RunningApp, count: number, settings: Record<string, string> = {}): Promise<void> {
  await pageLoaded(app);
  await reloadWith(app, { "quarn.onboarding.finished": "true", "quarn.inspector.open": "false", ...settings }, 200000);
  await waitFor(async () => (await cardIds(app)).length === count, "the cards");
}

// The library as the end-to-end files meet it: the item records its folder holds, the library
// page opened and online, and quick capture opened from the tray.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { ipcFromPage, pageLoaded, type RunningApp, waitFor, windowShowing } from "./app";

export interface SavedItem {
  id: string;
  record: Record<string, any>;
}

// The items written under ~/Quarn/items of the app's HOME, each with its item.json.
export function savedItems(app: Pick<RunningApp, "home">): SavedItem[] {
  const folder = join(app.home, "Quarn/items");
  if (!existsSync(folder)) return [];
  return readdirSync(folder)
    .filter((id) => existsSync(join(folder, id, "item.json")))
    .map((id) => ({ id, record: JSON.parse(readFileSync(join(folder, id, "item.json"), "utf8")) }));
}

const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

// Waits until the current window's library page has opened its library.
export async function libraryReady(app: RunningApp, ms = 60000): Promise<void> {
  await waitFor(
    async () => (await script<string | null>(app, `return document.querySelector("[data-library-page]")?.getAttribute("data-library-condition") ?? null`)) === "ready",
    "the library to open",
    ms,
  );
}

// Has the current page check the network again (as on focus) and waits until it counts as
// online, or offline.
export async function pageOnline(app: RunningApp, expected = true, ms = 10000): Promise<void> {
  await script(app, 'window.dispatchEvent(new Event("focus"));');
  await waitFor(
    async () => (await script<string>(app, "return document.documentElement.dataset.quarnOnline")) === String(expected),
    `the page to be ${expected ? "online" : "offline"}`,
    ms,
  );
}

// The tray's entry for a kind, sent from the current page: the main window opens the quick
// capture panel on it, and the driver is left on the panel showing that kind's form.
export async function openQuickCapture(app: RunningApp, kind: string, ms = 20000): Promise<void> {
  await ipcFromPage(app, "shell:event.emit_to", { target: "main", event: "tray://action", payload: kind });
  await windowShowing(app, "quick-capture");
  await waitFor(
    async () => (await script<string | null>(app, `return document.querySelector("[data-capture-kind]")?.dataset.captureKind ?? null`)) === kind,
    `the ${kind} form`,
    ms,
  );
}

// Stores the settings in the page's local storage, loads the page again over them and waits
// for the library to open.
export async function reloadWith(app: RunningApp, settings: Record<string, string>, ms = 60000): Promise<void> {
  await script(app, "for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);", settings);
  await app.driver.navigate().refresh();
  await pageLoaded(app);
  await libraryReady(app, ms);
}

// Stores the key for an AI provider in the desktop's password store, points the provider at
// `baseUrl` (a stand-in) with the AI switch as `enabled`, and loads the page again over them.
export async function useAiProvider(app: RunningApp, provider: "openai" | "openrouter", apiKey: string, baseUrl: string, enabled = true): Promise<void> {
  const stored = await ipcFromPage(app, "write_secret", { name: "ai-key", value: JSON.stringify({ provider, apiKey }) });
  if (!stored.ok) throw new Error(`The AI key was not stored: ${JSON.stringify(stored.value)}`);
  await reloadWith(app, { "quarn.library-ai-enabled": String(enabled), [`quarn.ai-base-url.${provider}`]: JSON.stringify(baseUrl) });
}

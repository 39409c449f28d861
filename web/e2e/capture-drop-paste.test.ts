// Saves that come from outside the window, in the real application: a note sent by the browser
// extension through the real native-messaging host, a picture dropped on the main window, and
// files copied in a file manager (xclip stands in for it) pasted into the main window.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { pageLoaded, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { throughHost } from "./browser-host";
import { libraryReady, savedItems } from "./library-pages";
import { screenshot as screenshotOf } from "./screens";

let app: RunningApp;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const screenshot = (name: string) => screenshotOf(app, name);
const items = () => savedItems(app);

const itemTitled = (title: string) => items().find((item) => item.record.title === title);
const itemHolding = (text: string) => items().find((item) => JSON.stringify(item.record.content).includes(text));
const cardShown = (id: string) => script<boolean>(`return document.querySelector('[data-item-card="${id}"]') !== null`);

// One save from the browser.
const saveThroughHost = (entry: unknown) => throughHost(app, { type: "save", entry });

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
  await libraryReady(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
});

test("a note saved in the browser shows up in the running app within seconds", async () => {
  const text = "Saved from the browser: the tide tables for Sunday";
  expect(await saveThroughHost({ kind: "note", text, pageUrl: "https://tides.example/sunday" })).toBe('{"ok":true}');
  await waitFor(async () => itemHolding(text) !== undefined, "the note in the library folder", 15000);
  const saved = itemHolding(text)!;
  expect(saved.record.content).toMatchObject({ kind: "note" });
  await waitFor(() => cardShown(saved.id), "the note's card", 15000);
  expect(readdirSync(join(app.home, "Quarn/.local/inbox")).filter((name) => name.endsWith(".json"))).toEqual([]);
}, 60000);

test("a picture dropped on the main window becomes an image item with its thumbnail", async () => {
  // A drag over the window shows the drop card; the drop hands the picture over.
  const drag = `
    const canvas = document.createElement("canvas");
    canvas.width = 320; canvas.height = 200;
    const g = canvas.getContext("2d");
    g.fillStyle = "#2f6fb0"; g.fillRect(0, 0, 320, 200);
    g.fillStyle = "#f3c44b"; g.beginPath(); g.arc(220, 80, 40, 0, Math.PI * 2); g.fill();
    const blob = await new Promise((r) => canvas.toBlob(r, "image/png"));
    const transfer = new DataTransfer();
    transfer.items.add(new File([blob], "dropped-harbour.png", { type: "image/png" }));
    window.__dropped = transfer;
    const target = document.querySelector("[data-region='content']");
    target.dispatchEvent(new DragEvent("dragenter", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    target.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    done(true);`;
  await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1]; (async () => { ${drag} })();`);
  await waitFor(() => script<boolean>(`return document.querySelector("[data-capture-drop-overlay]") !== null`), "the drop card", 10000);
  await new Promise((r) => setTimeout(r, 400));
  await screenshot("capture-drop-overlay.png");
  expect(await script<string>(`return document.querySelector("[data-capture-drop-overlay]").textContent`)).toContain("Up to 50 files · 150 MB each");
  await script(`document.querySelector("[data-region='content']").dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: window.__dropped }));`);
  await waitFor(async () => itemTitled("dropped-harbour.png") !== undefined, "the dropped picture's item", 20000);
  const saved = itemTitled("dropped-harbour.png")!;
  expect(saved.record.content).toMatchObject({ kind: "image", metadata: { width: 320, height: 200 } });
  expect(saved.record.thumbnail).toBe("files/thumbnail.jpg");
  expect(existsSync(join(app.home, "Quarn/items", saved.id, "files/original.png"))).toBe(true);
  expect(existsSync(join(app.home, "Quarn/items", saved.id, "files/thumbnail.jpg"))).toBe(true);
  await waitFor(() => cardShown(saved.id), "the picture's card", 15000);
  await waitFor(() => script<boolean>(`return document.querySelector("[data-capture-drop-overlay]") === null`), "the drop card gone", 10000);
  await waitFor(
    () => script<boolean>(`return [...document.querySelectorAll('[data-item-card="${saved.id}"] img')].some((img) => img.complete && img.naturalWidth > 0)`),
    "the picture drawn on its card",
    20000,
  );
  await new Promise((r) => setTimeout(r, 800));
  await screenshot("capture-dropped-picture.png");
}, 90000);

test("files copied in a file manager are pasted into the main window as items", async () => {
  const folder = join(app.home, "Copied");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "packing list.txt"), "Rope, lamp, two maps.\n");
  writeFileSync(join(folder, "route.md"), "# Route\n\nNorth along the coast.\n");
  const uris = ["packing list.txt", "route.md"].map((name) => `file://${encodeURI(join(folder, name))}`).join("\r\n") + "\r\n";
  // xclip keeps serving the clipboard: its output must not hold this call's pipes open.
  execFileSync("sh", ["-c", `printf '%s' "$1" | xclip -selection clipboard -t text/uri-list -i >/dev/null 2>&1`, "sh", uris], { env: app.env });
  const body = await app.driver.findElement({ css: "[data-region='content']" });
  await retryUntil(
    async () => {
      await app.driver.actions().move({ origin: body, x: 0, y: 200 }).click().perform();
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys("v").keyUp(Key.CONTROL).perform();
    },
    async () => itemTitled("packing list.txt") !== undefined,
    "the pasted files' items",
    3,
    10000,
  );
  await waitFor(async () => itemTitled("route.md") !== undefined, "the second pasted file", 15000);
  const list = itemTitled("packing list.txt")!;
  expect(list.record.content).toMatchObject({ kind: "document", extension: "txt", byteSize: 22 });
  expect(readFileSync(join(app.home, "Quarn/items", list.id, "files/original.txt"), "utf8")).toBe("Rope, lamp, two maps.\n");
  expect(items().filter((item) => item.record.title === "packing list.txt")).toHaveLength(1);
  await waitFor(() => cardShown(list.id), "the pasted file's card", 15000);
  await screenshot("capture-pasted-files.png");
}, 90000);

test("X bookmarks sent by the extension fill the import page and land in the X bookmarks view", async () => {
  await script(`location.hash = "#/imports";`);
  await waitFor(() => script<boolean>(`return document.querySelector("[data-import-phase='start']") !== null`), "the import page", 15000);
  await screenshot("x-import-start.png");
  const authors = ["Mara Quill", "Tobin Reyes", "Ines Varga", "Oskar Lind", "Priya Nand", "Jules Amar", "Hana Ito", "Leo Brandt", "Sofia Kern", "Ravi Das"];
  const posts = authors.map((author, i) => ({
    id: String(1_800_000_000_000 + i),
    handle: author.split(" ")[0].toLowerCase(),
    author,
    text: `Bookmark ${i + 1}: a thread worth keeping about quiet tools and slow software.`,
    date: `2026-11-${String(10 + i).padStart(2, "0")}T09:00:00.000Z`,
    media: [],
  }));
  const reply = await saveThroughHost({ kind: "x-bookmarks", importId: "e2e", posts, finished: true });
  expect(reply).toBe('{"ok":true}');
  await waitFor(() => script<boolean>(`return document.querySelector("[data-import-phase='done']") !== null`), "the import done", 20000);
  await waitFor(() => script<boolean>(`return document.querySelector("[data-import-count='10']") !== null`), "the count of ten", 10000);
  await new Promise((r) => setTimeout(r, 2500));
  await screenshot("x-import-done.png");
  expect(await script<string>(`return document.querySelector("[data-import-card]").textContent`)).toContain("Imported to X bookmarks");
  expect(items().filter((item) => item.record.content?.post?.xBookmark === true)).toHaveLength(10);
  await retryUntil(
    async () => (await app.driver.findElement({ css: "[data-import-primary]" })).click(),
    async () => (await app.driver.getCurrentUrl()).endsWith("#/library/x-bookmarks"),
    "the X bookmarks view",
  );
}, 90000);

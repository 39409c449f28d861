// Saves that come from outside the window, in the real application: a note sent by the browser
// extension through the real native-messaging host, a picture dropped on the main window, and
// files copied in a file manager (xclip stands in for it) pasted into the main window, and
// files dragged from a file manager (a GTK drag source) onto the main window and the media panel.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, retryUntil, type RunningApp, startApp, waitFor, windowShowing } from "./app";
import { dragFiles } from "./file-drags";
import { visibleWindows } from "./x-windows";
import { throughHost } from "./browser-host";
import { libraryReady, savedItems } from "./library-pages";
import { screenshot as screenshotOf } from "./screens";

let app: RunningApp;
const PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const screenshot = (name: string) => screenshotOf(app, name);
const items = () => savedItems(app);

const itemTitled = (title: string) => items().find((item) => item.record.title === title);
const itemHolding = (text: string) => items().find((item) => JSON.stringify(item.record.content).includes(text));
const cardShown = (id: string) => script<boolean>(`return document.querySelector('[data-item-card="${id}"]') !== null`);

// One save from the browser.
const saveThroughHost = (entry: unknown) => throughHost(app, { type: "save", entry });

// What a save cut short leaves: an item's files without its item.json, long untouched, and one
// that a save may still be writing.
function leaveCutShortSaves(home: string): void {
  const items = join(home, "Quarn/items");
  for (const id of ["cutshort-old", "cutshort-new"]) {
    mkdirSync(join(items, id, "files"), { recursive: true });
    writeFileSync(join(items, id, "files/original.png"), Buffer.alloc(2_000_000, 7));
    writeFileSync(join(items, id, "files/thumbnail.jpg"), Buffer.alloc(30_000, 7));
  }
  const hoursAgo = new Date(Date.now() - 3 * 3600_000);
  for (const path of ["files/original.png", "files/thumbnail.jpg", "files", ""]) utimesSync(join(items, "cutshort-old", path), hoursAgo, hoursAgo);
}

beforeAll(async () => {
  app = await startApp(leaveCutShortSaves);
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

// Drops files made in the page onto an element: a drag over it, then the drop.
async function dropFiles(target: string, files: { name: string; type: string; picture?: boolean }[]): Promise<void> {
  await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const [selector, files] = arguments;
     (async () => {
       const transfer = new DataTransfer();
       for (const f of files) {
         let body = "not a picture";
         if (f.picture) {
           const canvas = document.createElement("canvas");
           canvas.width = 64; canvas.height = 48;
           const g = canvas.getContext("2d"); g.fillStyle = "#3a7f5c"; g.fillRect(0, 0, 64, 48);
           body = await new Promise((r) => canvas.toBlob(r, "image/png"));
         }
         transfer.items.add(new File([body], f.name, { type: f.type }));
       }
       const target = document.querySelector(selector);
       for (const type of ["dragenter", "dragover", "drop"])
         target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
       done(true);
     })();`,
    target,
    files,
  );
}

const hudCard = async () => {
  const handle = await app.driver.getWindowHandle();
  await windowShowing(app, "capture-hud");
  const text = await script<string | null>(`return document.querySelector("[data-hud-card]")?.textContent ?? null`);
  await app.driver.switchTo().window(handle);
  return text;
};

test("a drop of a picture and a file of no known kind saves the picture and names the other", async () => {
  await dropFiles("[data-region='content']", [
    { name: "holiday.png", type: "image/png", picture: true },
    { name: "notes.qqq", type: "" },
  ]);
  await waitFor(async () => itemTitled("holiday.png") !== undefined, "the dropped picture's item", 20000);
  expect(itemTitled("holiday.png")!.record.content).toMatchObject({ kind: "image", metadata: { width: 64, height: 48 } });
  expect(itemTitled("notes.qqq")).toBeUndefined();
  // Files of no known kind alone: one problem that names them.
  await dropFiles("[data-region='content']", [
    { name: "notes.qqq", type: "" },
    { name: "layout.qqz", type: "" },
  ]);
  await waitFor(async () => (await hudCard())?.includes("Quarn can’t add this kind of file") === true, "the refusal on the display", 20000);
  expect(await hudCard()).toContain("notes.qqq and 1 more");
}, 60000);

test("a picture dropped on the library while the search field has the focus is saved", async () => {
  await script(`document.querySelector('button[aria-label="Search"]').click()`);
  await waitFor(() => script<boolean>(`return document.activeElement?.getAttribute("aria-label") === "Search your library"`), "the search field to take the focus");
  await dropFiles("[data-region='content']", [{ name: "while-searching.png", type: "image/png", picture: true }]);
  await waitFor(async () => itemTitled("while-searching.png") !== undefined, "the picture dropped while searching", 20000);
  // A drop that lands in the field itself is left to it.
  await dropFiles('input[aria-label="Search your library"]', [{ name: "into-the-field.png", type: "image/png", picture: true }]);
  await dropFiles("[data-region='content']", [{ name: "after-the-field.png", type: "image/png", picture: true }]);
  await waitFor(async () => itemTitled("after-the-field.png") !== undefined, "the picture dropped after the field", 20000);
  expect(itemTitled("into-the-field.png")).toBeUndefined();
  await script(`document.querySelector('button[aria-label="Close search"]').click()`);
}, 60000);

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

test("the opening removes the files a save cut short left long ago, and Storage counts only what is kept", async () => {
  const items = join(app.home, "Quarn/items");
  expect(existsSync(join(items, "cutshort-old"))).toBe(false);
  // Changed a moment ago: a save may still be writing it.
  expect(existsSync(join(items, "cutshort-new/files/original.png"))).toBe(true);
  const size = await ipcFromPage<number>(app, "library_folder_size");
  expect(size.value).toBeLessThan(2_000_000 * 2);
});

test("a picture held on the clipboard as image data is pasted as a picture item", async () => {
  const picture = join(app.home, "copied-picture.png");
  execFileSync("convert", ["-size", "200x120", "gradient:#ffcc00-#0066ff", picture]);
  execFileSync("sh", ["-c", `xclip -selection clipboard -t image/png -i "$1" >/dev/null 2>&1`, "sh", picture], { env: app.env });
  const body = await app.driver.findElement({ css: "[data-region='content']" });
  const pasted = () => items().find((item) => item.record.title === "Pasted image.png");
  await retryUntil(
    async () => {
      await app.driver.actions().move({ origin: body, x: 0, y: 200 }).click().perform();
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys("v").keyUp(Key.CONTROL).perform();
    },
    async () => pasted() !== undefined,
    "the pasted picture's item",
    3,
    15000,
  );
  const saved = pasted()!;
  expect(saved.record.content).toMatchObject({ kind: "image", metadata: { width: 200, height: 120, mimeType: "image/png" } });
  expect(readFileSync(join(app.home, "Quarn/items", saved.id, "files/original.png")).equals(readFileSync(picture))).toBe(true);
  await waitFor(() => cardShown(saved.id), "the pasted picture's card", 15000);
  await screenshot("capture-pasted-picture.png");
}, 90000);

test("files dragged from a file manager onto the main window become items", async () => {
  const folder = join(app.home, "Dragged");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "tide table.txt"), "High water at 06:12 and 18:40.\n");
  writeFileSync(join(folder, "harbour.png"), Buffer.from(PIXEL, "base64"));
  const main = visibleWindows(app.env, "Quarn")[0];
  const overlay = () => script<boolean>(`return document.querySelector("[data-capture-drop-overlay]") !== null`);
  await dragFiles(app.env, [join(folder, "tide table.txt"), join(folder, "harbour.png")], { x: main.x + main.width / 2, y: main.y + main.height / 2 }, overlay);
  await waitFor(async () => itemTitled("tide table.txt") !== undefined && itemTitled("harbour.png") !== undefined, "the dropped files' items", 20000);
  const table = itemTitled("tide table.txt")!;
  expect(table.record.content).toMatchObject({ kind: "document", extension: "txt" });
  expect(readFileSync(join(app.home, "Quarn/items", table.id, "files/original.txt"), "utf8")).toBe("High water at 06:12 and 18:40.\n");
  expect(itemTitled("harbour.png")!.record.content).toMatchObject({ kind: "image", metadata: { width: 1, height: 1 } });
  await waitFor(async () => !(await overlay()), "the drop card gone", 10000);
}, 90000);

test("files dragged from a file manager onto the media panel's drop area join the capture", async () => {
  const folder = join(app.home, "Dragged");
  await ipcFromPage(app, "shell:event.emit_to", { target: "main", event: "tray://action", payload: "media" });
  await waitFor(async () => visibleWindows(app.env, "New capture").length > 0, "the media panel");
  const mainHandle = await app.driver.getWindowHandle();
  await windowShowing(app, "quick-capture.html");
  await waitFor(() => script<boolean>(`return document.body.textContent.includes("Drop files here")`), "the drop area");
  const panel = visibleWindows(app.env, "New capture")[0];
  await dragFiles(app.env, [join(folder, "tide table.txt")], { x: panel.x + panel.width / 2, y: panel.y + panel.height / 2 }, () =>
    script<boolean>(`return document.body.textContent.includes("Let go to add them")`),
  );
  await waitFor(() => script<boolean>(`return document.querySelectorAll("[data-media-tile]").length === 1`), "the dropped file's tile", 15000);
  expect(await script<string>(`return document.querySelector("[data-media-tile]").textContent`)).toContain("tide table.txt");
  await ipcFromPage(app, "hide_quick_capture");
  await app.driver.switchTo().window(mainHandle);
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

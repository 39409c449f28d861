// An item's context menu in the real application: copies read back from the system clipboard by
// another X client, "Show in Files" answered by a stand-in file manager on a private session bus
// and a stand-in folder handler of the test home, and the collection, tag, reminder and index
// entries. Screenshots under artifacts/.
import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, readFileSync, realpathSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { DesktopBus, recordedLines as lines } from "./desktop-bus";
import { kindGallery, writeLibrary, type FixtureItem } from "./fixtures/library-items";
import { byText, closeMenus, contextMenuOn, menuEntries, openContextMenu, openLibrary, screenshot, script } from "./menu-helpers";

// Another X client reads what the app put on the clipboard.
const readClipboard = (type?: string) =>
  execFileSync("xclip", ["-selection", "clipboard", ...(type ? ["-t", type] : []), "-o"], { timeout: 10000 });

const gallery = kindGallery();
const pick = (id: string) => gallery.find((item) => item.record.id === id)!;
const report: FixtureItem = {
  record: {
    ...pick("k-note").record,
    id: "k-report",
    title: "Annual report",
    content: { kind: "document", name: "original", extension: "pdf", size: "1 KB", byteSize: 20, url: "files/original.pdf" } as FixtureItem["record"]["content"],
    favorite: false,
  },
  files: { "original.pdf": "%PDF-1.4 not really" },
};
// A document whose file is still at an address that does not answer.
const remote: FixtureItem = {
  record: {
    ...report.record,
    id: "k-remote",
    title: "Remote report",
    content: { kind: "document", name: "remote", extension: "pdf", size: "1 KB", byteSize: 20, url: "http://127.0.0.1:9/remote.pdf" } as FixtureItem["record"]["content"],
  },
};
const items = [pick("k-image"), pick("k-link-plain"), pick("k-note"), pick("k-quote"), report, remote];

// The test home's default handler for folders: a script that records what it is asked to open.
function folderHandler(home: string): string {
  const record = join(home, "opened-folders.txt");
  const handler = join(home, "record-folder.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(home, ".local/share/applications"), { recursive: true });
  writeFileSync(
    join(home, ".local/share/applications/quarn-test-folders.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test folders\nExec=${handler} %u\nMimeType=inode/directory;\nNoDisplay=true\n`,
  );
  mkdirSync(join(home, ".config"), { recursive: true });
  writeFileSync(join(home, ".config/mimeapps.list"), "[Default Applications]\ninode/directory=quarn-test-folders.desktop\n");
  return record;
}

const toasts = (app: RunningApp) => script<string>(app, "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent).join('|')");

describe("the item context menu", () => {
  let app: RunningApp;
  const bus = new DesktopBus();
  const shown = join(bus.folder, "file-manager.jsonl");
  let opened = "";

  beforeAll(async () => {
    await bus.start();
    await bus.serve("file-manager-service.py", shown);
    await bus.keyring();
    process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
    app = await startApp((home) => {
      writeLibrary(home, items);
      opened = folderHandler(home);
    });
    await openLibrary(app, items.length, { "quarn.library-ai-enabled": "true" });
    // Records the commands the page sends from now on.
    await script(
      app,
      `window.__commands = [];
       const original = window.fetch;
       window.fetch = (input, init) => {
         window.__commands.push({ name: String(input).split("/").pop(), body: typeof init?.body === "string" ? init.body : null });
         return original(input, init);
       };`,
    );
  }, 240000);

  afterAll(async () => {
    delete process.env.DBUS_SESSION_BUS_ADDRESS;
    if (app) {
      await app.stop();
    }
    bus.stop();
  });

  async function copyFromMenu(id: string, entry: string): Promise<void> {
    await openContextMenu(app, id, "Copy");
    await (await byText(app, "[role=menuitem]", "Copy")).click();
    await (await byText(app, "[role=menuitem]", entry)).click();
  }

  test("the entries of an image, in order", async () => {
    await openContextMenu(app, "k-image", "Open");
    expect(await menuEntries(app)).toEqual([
      "Open",
      "Select",
      "Show in Files",
      "Index",
      "Add to collection0",
      "Tags0",
      "Remove from favorites",
      "Remind me",
      "Copy",
      "Archive",
      "Move to Trash",
      "Delete Permanently",
    ]);
    await screenshot(app, "item-menu-image.png");
    await closeMenus(app);
  }, 60000);

  test("an image is copied as PNG data", async () => {
    // xclip stays to serve the text: its output must not hold this call's pipes open.
    execFileSync("sh", ["-c", "printf old | xclip -selection clipboard -i >/dev/null 2>&1"]);
    await copyFromMenu("k-image", "Copy image");
    await waitFor(async () => readClipboard("TARGETS").toString().includes("image/png"), "the picture on the clipboard");
    const png = readClipboard("image/png");
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([600, 420]);
  }, 60000);

  test("a document is copied as a file under its title, in a private folder", async () => {
    await copyFromMenu("k-report", "Copy file");
    const expected = `file://${join(app.home, ".cache/app.quarn.desktop/copied-files/k-report/Annual%20report.pdf")}`;
    // The copy is made before the clipboard is taken: until then it still offers the picture.
    await waitFor(
      async () => readClipboard("TARGETS").toString().includes("text/uri-list") && readClipboard("text/uri-list").toString() === `${expected}\r\n`,
      "the file on the clipboard",
    );
    expect(readClipboard("x-special/gnome-copied-files").toString()).toBe(`copy\n${expected}`);
    expect(readFileSync(join(app.home, ".cache/app.quarn.desktop/copied-files/k-report/Annual report.pdf"), "utf8")).toBe("%PDF-1.4 not really");
  }, 60000);

  test("a file still on the web is offered for copying; when it cannot be had, the notice says so", async () => {
    // A menu click the page lets pass is made again, only while no notice has come.
    await retryUntil(
      () => copyFromMenu("k-remote", "Copy file"),
      async () => (await toasts(app)).includes("The file is not available right now."),
      "the notice",
      3,
      5000,
    );
  }, 60000);

  test("the filters panel's Add colour opens the colour picker, and the panel stays open", async () => {
    // The notice of the case before can still lie over the dock.
    await waitFor(async () => (await toasts(app)) === "", "the notices to go", 20000);
    await (await byText(app, "[data-view-dock] button", "Filters")).click();
    await (await app.driver.findElement({ css: "[data-dock-panel=Filters] [aria-label='Add colour']" })).click();
    await waitFor(async () => script<boolean>(app, "return !!document.querySelector('[data-colour-picker] [aria-label=\"Add custom colour\"]')"), "the colour picker");
    // A press inside the picker, in its padding, keeps the panel.
    const picker = await app.driver.findElement({ css: "[data-colour-picker]" });
    await app.driver.actions().move({ origin: picker, x: -98, y: 0 }).press().release().perform();
    expect(await script<boolean>(app, "return !!document.querySelector('[data-dock-panel=Filters]')")).toBe(true);
    await screenshot(app, "filters-add-colour.png");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => script<boolean>(app, "return !document.querySelector('[data-dock-panel=Filters]')"), "the panel to close");
  }, 60000);

  test.each([
    ["k-note", "Copy text", "# Trip ideas\n\nA weekend by the sea, with **long walks** and a ferry.\n\n- Pack light\n- Book the ferry early\n- Bring the camera"],
    ["k-link-plain", "Copy link", "https://quiet.example/notes"],
    ["k-link-plain", "Copy title", "Notes on quiet interfaces"],
    ["k-quote", "Copy quote", "“The best way out is always through.”\n— Robert Frost, A Servant to Servants"],
  ])("%s: %s", async (id, entry, text) => {
    await copyFromMenu(id, entry);
    await waitFor(async () => readClipboard().toString() === text, `"${text}" on the clipboard`);
  }, 60000);

  test("Show in Files reveals an item's file, or opens the folder of an item without one", async () => {
    await contextMenuOn(app, "k-image", "Show in Files");
    const file = `file://${realpathSync(join(app.home, "Quarn/items/k-image/files/original.png"))}`;
    await waitFor(async () => lines(shown).length > 0, "the file manager to be asked");
    expect(JSON.parse(lines(shown)[0]!)).toEqual({ method: "ShowItems", uris: [file] });

    await contextMenuOn(app, "k-note", "Show in Files");
    await waitFor(async () => lines(opened).length > 0, "the folder handler to run", 20000);
    expect(lines(opened)).toEqual([realpathSync(join(app.home, "Quarn/items/k-note"))]);
  }, 60000);

  test("Index shows for a kind the AI describes until it is asked for", async () => {
    await openContextMenu(app, "k-note", "Open");
    expect(await menuEntries(app)).not.toContain("Index");
    await closeMenus(app);
    await contextMenuOn(app, "k-link-plain", "Index");
    await waitFor(async () => {
      await openContextMenu(app, "k-link-plain", "Open");
      const entries = await menuEntries(app);
      await closeMenus(app);
      return !entries.includes("Index");
    }, "Index to go once the link is being indexed");
  }, 60000);

  // Letters are typed in lower case: WebKitWebDriver under Xvfb drops the Shift of a capital.
  test("a new collection from the menu takes the item", async () => {
    await openContextMenu(app, "k-quote", "Add to collection");
    await (await byText(app, "[role=menuitem]", "Add to collection0")).click();
    const field = await app.driver.findElement({ css: "[data-collection-menu-picker] input" });
    await waitFor(async () => (await app.driver.switchTo().activeElement().getAttribute("placeholder")) === "Search collections…", "the picker's field to take focus");
    await field.sendKeys("holiday");
    await byText(app, "[data-collection-menu-picker] [role=option]", "Create “holiday”");
    await screenshot(app, "item-menu-collection-picker.png");
    await field.sendKeys(Key.ENTER);
    await byText(app, "[data-region=sidebar] button", "holiday");
    await waitFor(async () => (await script<string | null>(app, "const o = document.querySelector('[data-collection-menu-picker] [role=option]'); return o ? o.textContent : null")) === "holiday1", "the ticked collection");
    await closeMenus(app);
    await openContextMenu(app, "k-quote", "Open");
    expect(await menuEntries(app)).toContain("Add to collection1");
    await closeMenus(app);
  }, 60000);

  test("a tag made in the menu goes on the item", async () => {
    await openContextMenu(app, "k-quote", "Tags");
    await (await byText(app, "[role=menuitem]", "Tags0")).click();
    const field = await app.driver.findElement({ css: "[data-tag-menu-picker] input" });
    expect(await field.getAttribute("placeholder")).toBe("Search or add tags…");
    expect(await byText(app, "[data-tag-menu-picker] p", "No tags yet. Type one.")).toBeTruthy();
    await field.sendKeys("poetry", Key.ENTER);
    await waitFor(async () => (await toasts(app)).includes("Tagged"), "the tag's toast");
    await closeMenus(app);
    await waitFor(async () => {
      await openContextMenu(app, "k-quote", "Open");
      const entries = await menuEntries(app);
      await closeMenus(app);
      return entries.includes("Tags1");
    }, "the item's tag count");
  }, 60000);

  test("Remind me sets a preset time and closes the menus", async () => {
    await openContextMenu(app, "k-quote", "Remind me");
    await (await byText(app, "[role=menuitem]", "Remind me")).click();
    const tomorrow = await byText(app, "[data-reminder-picker] [role=option] span", "Tomorrow");
    await screenshot(app, "item-menu-reminder-picker.png");
    await tomorrow.click();
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[role=menu]').length")) === 0, "the menus to close");
    await waitFor(async () => (await toasts(app)).includes("Reminds you"), "the reminder's toast");
    await openContextMenu(app, "k-quote", "Remind me");
    await (await byText(app, "[role=menuitem]", "Remind me")).click();
    await byText(app, "[data-reminder-picker] [role=option]", "Remove reminder");
    await closeMenus(app);
  }, 60000);

  test("an existing collection from the menu, and its sidebar tooltip with the item's picture", async () => {
    await openContextMenu(app, "k-image", "Add to collection");
    await (await byText(app, "[role=menuitem]", "Add to collection0")).click();
    await (await byText(app, "[data-collection-menu-picker] [role=option]", "holiday1")).click();
    await waitFor(async () => (await script<string | null>(app, "const o = document.querySelector('[data-collection-menu-picker] [role=option]'); return o ? o.textContent : null")) === "holiday2", "the second item in the collection");
    await closeMenus(app);
    const row = await byText(app, "[data-region=sidebar] button", "holiday");
    await app.driver.actions().move({ origin: row }).perform();
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-collection-tooltip] img').length")) === 1, "the tooltip's picture", 20000);
    expect(await script<string>(app, "return document.querySelector('[data-collection-tooltip]').textContent")).toBe("holiday2 items");
    await screenshot(app, "item-menu-sidebar-tooltip.png");
    await app.driver.actions().move({ x: 700, y: 700 }).perform();
  }, 60000);

  test("without a stored AI key the footer asks for one and opens the AI settings", async () => {
    const reminder = await byText(app, "[data-ai-key-reminder]", "Add AI key");
    await screenshot(app, "item-menu-ai-key-reminder.png");
    await reminder.click();
    await waitFor(
      async () => (await script<{ name: string; body: string | null }[]>(app, "return window.__commands")).some((c) => c.name === "open_settings_window" && c.body === JSON.stringify({ section: "ai" })),
      "the settings window asked for at ai",
    );
  }, 60000);

  test("the tags popover finds the tag made in the menu and its highlight follows the keys", async () => {
    await (await byText(app, "[data-region=sidebar] button", "Tags")).click();
    const field = await app.driver.findElement({ css: "[aria-label='Find or create a tag']" });
    await field.sendKeys("po");
    const active = () => script<string | null>(app, "const o = document.querySelector('[data-tag-highlight]')?.closest('[role=option]'); return o ? o.textContent : null");
    await waitFor(async () => (await active()) === "poetry1↵", "the tag active with its count");
    await field.sendKeys(Key.ARROW_DOWN);
    await waitFor(async () => (await active()) === "Create “po”↵", "the create entry active");
    await screenshot(app, "item-menu-tags-popover.png");
    await field.sendKeys(Key.ESCAPE);
  }, 60000);

  test("while the sidebar is collapsed the AI-key reminder keeps its icon and its label as tooltip", async () => {
    await (await app.driver.findElement({ css: "[aria-label='Hide sidebar']" })).click();
    await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-ai-key-reminder]')?.getAttribute('aria-label') ?? null")) === "Add AI key", "the collapsed reminder");
    // The sidebar narrows on a tween first.
    await new Promise((r) => setTimeout(r, 1000));
    const reminder = await app.driver.findElement({ css: "[data-ai-key-reminder]" });
    await app.driver.actions().move({ origin: reminder, x: 2 }).pause(200).move({ origin: reminder }).perform();
    await waitFor(async () => (await script<string>(app, "return [...document.querySelectorAll('[role=tooltip]')].map((t) => t.textContent).join('|')")).includes("Add AI key"), "the reminder's tooltip", 20000);
    await screenshot(app, "item-menu-ai-key-collapsed.png");
    await (await app.driver.findElement({ css: "[aria-label='Show sidebar']" })).click();
  }, 60000);
});

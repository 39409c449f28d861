// Capture in the real application: the quick-capture panel opened from the tray on each kind
// (screenshots under artifacts/), a note and a picture saved into the library folder, a link
// saved offline, and the heads-up display's saved and failed states.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, type RunningApp, startApp, waitFor, windowShowing } from "./app";
import { libraryReady, openQuickCapture, savedItems } from "./library-pages";
import { screenshot as screenshotOf } from "./screens";

let app: RunningApp;
let mainHandle: string;

const ipc = (command: string, body: unknown) => ipcFromPage(app, command, body);
const screenshot = (name: string) => screenshotOf(app, name);
const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const handleOf = (page: string) => windowShowing(app, page);
const items = () => savedItems(app);

async function toMain(): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
}

// The tray's item for a kind: the main window opens the panel on it.
async function openKind(kind: string): Promise<void> {
  await toMain();
  await openQuickCapture(app, kind);
}

// The display card's surface, words, ring and icon colours, and the tokens they come from.
function hudColours() {
  return script<{ background: number[]; text: string; ring: string; icon: string; tokens: { green: string; destructive: string } }>(
    `const card = document.querySelector("[data-hud-card]");
     const style = getComputedStyle(card);
     const canvas = document.createElement("canvas"); canvas.width = canvas.height = 1;
     const pen = canvas.getContext("2d"); pen.fillStyle = style.backgroundColor; pen.fillRect(0, 0, 1, 1);
     const probe = (token) => { const e = document.createElement("span"); e.style.color = "var(--color-" + token + ")"; document.body.append(e);
       const c = getComputedStyle(e).color; e.remove(); return c; };
     return { background: [...pen.getImageData(0, 0, 1, 1).data], text: style.color, ring: style.boxShadow,
       icon: getComputedStyle(card.querySelector("svg")).color, tokens: { green: probe("tint-green"), destructive: probe("destructive") } };`,
  );
}

async function hudState(): Promise<string | null> {
  await app.driver.switchTo().window(await handleOf("capture-hud"));
  return script<string | null>(`return document.querySelector("[data-hud-card]")?.dataset.state ?? null`);
}

beforeAll(async () => {
  // Nothing answers the connectivity probe: the app is offline throughout.
  process.env.QUARN_PROBE_URL = "http://127.0.0.1:9/probe";
  app = await startApp();
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await libraryReady(app);
});

afterAll(async () => {
  delete process.env.QUARN_PROBE_URL;
  await app?.stop();
});

test("each quick-capture kind opens on its form", async () => {
  for (const kind of ["link", "quote", "code", "checklist", "media", "note"]) {
    await openKind(kind);
    await screenshot(`quick-capture-${kind}.png`);
  }
  await script(`document.querySelector('button[aria-label="Close"]').click()`);
});

test("a note typed in quick capture lands in the library folder and the display shows it saved", async () => {
  await openKind("note");
  const area = await app.driver.findElement({ css: '[role=textbox][aria-label="Note"]' });
  await area.sendKeys("Buy oat milk", Key.ENTER, "and some bread for the weekend");
  await screenshot("quick-capture-note-typed.png");
  await area.sendKeys(Key.chord(Key.CONTROL, Key.ENTER));
  await waitFor(async () => items().some((i) => i.record.content?.note?.text?.startsWith("Buy oat milk")), "the note in ~/Quarn/items", 20000);
  const note = items().find((i) => i.record.content?.note?.text?.startsWith("Buy oat milk"))!;
  expect(note.record.title).toContain("Buy oat milk");
  // Enter starts a new paragraph of the note.
  expect(note.record.content.note.text).toBe("Buy oat milk\n\nand some bread for the weekend");
  await waitFor(async () => (await hudState()) === "saved", "the display to show the saved note");
  expect(await script<string>(`return document.querySelector("[data-hud-card]").textContent`)).toContain("Saved to Quarn");
  // The title shows whole; the detail gives way to the buttons.
  const title = await script<{ box: number; text: number }>(
    `const t = document.querySelector("[data-hud-title]"); const r = document.createRange(); r.selectNodeContents(t);
     return { box: t.getBoundingClientRect().width, text: r.getBoundingClientRect().width }`,
  );
  expect(title.text).toBeLessThanOrEqual(title.box + 0.5);
  await new Promise((r) => setTimeout(r, 600)); // past the card's fade-in
  await screenshot("capture-hud-saved.png");
  // A dark card with its ring, light words and the success colour on its icon.
  const saved = await hudColours();
  const [red, green, blue, alpha] = saved.background;
  expect(Math.max(red, green, blue)).toBeLessThan(40);
  expect(alpha).toBeGreaterThan(230);
  expect(saved.text).toBe("rgb(255, 255, 255)");
  expect(saved.ring).not.toBe("none");
  expect(saved.icon).toBe(saved.tokens.green);
  // Saving reset the draft: the note form opens empty.
  await openKind("note");
  expect(await script<string>(`return document.querySelector('[role=textbox][aria-label="Note"]').textContent`)).toBe("");
  await script(`document.querySelector('button[aria-label="Close"]').click()`);
});

test("a link saved offline finishes once the app is back online", async () => {
  await openKind("link");
  const field = await app.driver.findElement({ css: 'input[aria-label="Link to save"]' });
  await field.sendKeys("https://www.example.com/reading/list");
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-link-preview]")?.textContent ?? null`)) === "example.com/reading/list", "the link's preview");
  await pause(500); // the site icon, offline, falls back to the link glyph
  await screenshot("quick-capture-link-typed.png");
  await field.sendKeys(Key.ENTER);
  await waitFor(async () => {
    if ((await hudState()) !== "saved") return false;
    return (await script<string>(`return document.querySelector("[data-hud-card]").textContent`)).includes("Finishes once you’re back online");
  }, "the offline link session", 20000);
  await screenshot("capture-hud-offline-link.png");
});

test("a picture chosen in the media form becomes an image item with its size and colours", async () => {
  const picture = join(app.home, "sunset.png");
  execFileSync("convert", ["-size", "320x200", "gradient:#ff7a1a-#5a1aff", picture]);
  await openKind("media");
  const chooser = await app.driver.findElement({ css: "input[data-media-chooser]" });
  await chooser.sendKeys(picture);
  await waitFor(async () => (await script<number>(`return document.querySelectorAll("[data-media-tile]").length`)) === 1, "the picture tile");
  // The tile shows the picture itself.
  await waitFor(async () => (await script<number>(`return document.querySelector("[data-media-tile] img")?.naturalWidth ?? 0`)) === 320, "the picture's preview");
  await pause(800); // the decoded picture is painted a moment after it loads
  await screenshot("quick-capture-media-chosen.png");
  await script(`document.querySelector('button[aria-label="Save file"]').click()`);
  const sunset = () => items().find((i) => i.record.content?.kind === "image" && i.record.title === "sunset.png");
  await waitFor(async () => sunset() !== undefined, "the image item", 20000);
  const image = sunset()!;
  expect(image.record.content.metadata).toEqual({ width: 320, height: 200, mimeType: "image/png", byteSize: readFileSync(picture).length });
  expect(image.record.thumbnail).toBe("files/thumbnail.jpg");
  expect(image.record.appearance.dominantColor).toMatch(/^#[0-9a-f]{6}$/);
  expect(image.record.appearance.dominantColor).not.toBe("#cfc8b9");
  expect(existsSync(join(app.home, "Quarn/items", image.id, "files/original.png"))).toBe(true);
  expect(existsSync(join(app.home, "Quarn/items", image.id, "files/thumbnail.jpg"))).toBe(true);
});

test("a JPEG, a WebP and a GIF chosen together become three image items with their sizes", async () => {
  const pictures = [
    ["dunes.jpg", "image/jpeg"],
    ["harbour.webp", "image/webp"],
    ["kite.gif", "image/gif"],
  ] as const;
  for (const [name] of pictures) execFileSync("convert", ["-size", "240x160", "gradient:#1a8fff-#ffd21a", join(app.home, name)]);
  await openKind("media");
  await (await app.driver.findElement({ css: "input[data-media-chooser]" })).sendKeys(pictures.map(([name]) => join(app.home, name)).join("\n"));
  await waitFor(async () => (await script<number>(`return document.querySelectorAll("[data-media-tile]").length`)) === 3, "the three tiles");
  await script(`document.querySelector('button[aria-label="Save files"]').click()`);
  const saved = (name: string) => items().find((i) => i.record.content?.kind === "image" && i.record.title === name);
  await waitFor(async () => pictures.every(([name]) => saved(name) !== undefined), "the three image items", 30000);
  for (const [name, type] of pictures) {
    expect(saved(name)!.record.content.metadata).toEqual({ width: 240, height: 160, mimeType: type, byteSize: readFileSync(join(app.home, name)).length });
  }
  await waitFor(async () => (await hudState()) === "saved", "the display to show them saved");
  expect(await script<string>(`return document.querySelector("[data-hud-card]").textContent`)).toContain("3 files");
});

test("a damaged picture ends as a failed session", async () => {
  const broken = join(app.home, "broken.png");
  const whole = execFileSync("convert", ["-size", "64x64", "xc:#336699", "png:-"]);
  writeFileSync(broken, whole.subarray(0, 40));
  await openKind("media");
  await (await app.driver.findElement({ css: "input[data-media-chooser]" })).sendKeys(broken);
  await waitFor(async () => (await script<number>(`return document.querySelectorAll("[data-media-tile]").length`)) === 1, "the broken tile");
  await script(`document.querySelector('button[aria-label="Save file"]').click()`);
  await waitFor(async () => (await hudState()) === "failed", "the failed session", 20000);
  expect(await script<string>(`return document.querySelector("[data-hud-card]").textContent`)).toContain("Couldn’t open this image");
  await new Promise((r) => setTimeout(r, 600)); // past the card's fade-in
  await screenshot("capture-hud-failed.png");
  const failed = await hudColours();
  expect(failed.icon).toBe(failed.tokens.destructive);
});

test("the display shows a working session with its spinner and the pending badge", async () => {
  await toMain();
  const snapshot = {
    session: { id: "shown-working", state: "working", title: "Saving to Quarn", detail: "example.com", applied: [] },
    pending: 2,
    collections: [],
    tags: [],
  };
  await ipc("shell:event.emit_to", { target: "capture-hud", event: "capture-hud://snapshot", payload: snapshot });
  await waitFor(async () => (await hudState()) === "working", "the working card");
  expect(await script<string | null>(`return document.querySelector("[data-pending-badge]")?.textContent ?? null`)).toBe("2");
  await screenshot("capture-hud-working.png");
});

// A note saved from the panel; the display shows it saved.
async function saveNote(text: string): Promise<void> {
  await openKind("note");
  const area = await app.driver.findElement({ css: '[role=textbox][aria-label="Note"]' });
  await area.sendKeys(text);
  await area.sendKeys(Key.chord(Key.CONTROL, Key.ENTER));
  await waitFor(async () => items().some((i) => i.record.content?.note?.text === text), `the note "${text}" in ~/Quarn/items`, 20000);
  await waitFor(
    async () => (await hudState()) === "saved" && (await script<string>(`return document.querySelector("[data-hud-card]").textContent`)).includes("Saved to Quarn"),
    "the display to show the saved note",
  );
}

async function hudRect(): Promise<{ x: number; y: number; width: number; height: number }> {
  await app.driver.switchTo().window(await handleOf("capture-hud"));
  return app.driver.manage().window().getRect();
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

test("the header's New capture opens the bubble menu; its keys pick a kind that the panel opens on", async () => {
  await toMain();
  await script(`document.querySelector('button[aria-label="New capture"]').click()`);
  await waitFor(async () => (await script<boolean>(`return document.activeElement?.getAttribute("aria-label") === "Add"`)), "the menu's list to take the focus");
  await pause(400); // past the opening spring
  await screenshot("capture-menu.png");
  const list = await app.driver.switchTo().activeElement();
  for (let i = 0; i < 5; i++) await list.sendKeys(Key.ARROW_DOWN);
  expect(await script<string>(`return document.querySelector('[role="option"][aria-selected="true"]').dataset.choice`)).toBe("media");
  await pause(300);
  await screenshot("capture-menu-media.png");
  await list.sendKeys(Key.ENTER);
  await app.driver.switchTo().window(await handleOf("quick-capture"));
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-capture-kind]")?.dataset.captureKind ?? null`)) === "media", "the media form");
  await script(`document.querySelector('button[aria-label="Close"]').click()`);

  // The tray's New capture opens the same menu; Escape closes it.
  await toMain();
  await waitFor(async () => (await script<boolean>(`return document.querySelector('[role="dialog"][aria-label="New capture"]') === null`)), "the menu to close");
  await ipc("shell:event.emit_to", { target: "main", event: "tray://action", payload: "new-capture" });
  await waitFor(async () => (await script<boolean>(`return document.activeElement?.getAttribute("aria-label") === "Add"`)), "the menu from the tray");
  await (await app.driver.switchTo().activeElement()).sendKeys(Key.ESCAPE);
  await waitFor(async () => (await script<boolean>(`return document.querySelector('[role="dialog"][aria-label="New capture"]') === null`)), "Escape to close the menu");
});

// Dragged before anything has given the display the keyboard.
test("a display dragged away stays where it was dropped for the next capture and as it grows", async () => {
  await saveNote("Before the drag");
  const before = await hudRect();
  // The standard place: 416 from the right edge of the 1920-wide screen, 78 from the top.
  expect(before).toEqual({ x: 1920 - 336 - 416, y: 78, width: 336, height: before.height });
  const grab = { x: before.x + 60, y: before.y + 22 };
  const moveTo = (step: number, nudge = 0) =>
    execFileSync("xdotool", ["mousemove", String(grab.x - 40 * step + nudge), String(grab.y + 30 * step)]);
  // The press reaches the page, which asks the window to start the drag. A loaded machine can
  // take a while, so the button stays down and the pointer nudges until the window follows; a
  // press the window manager let pass is released and made again, as a person would.
  for (let press = 1; ; press++) {
    execFileSync("xdotool", ["mousemove", String(grab.x), String(grab.y), "mousedown", "1"]);
    await pause(400);
    let nudge = 0;
    const follows = await waitFor(async () => {
      moveTo(1, (nudge = 1 - nudge));
      return (await hudRect()).x < before.x - 20;
    }, "the display's drag to begin", 8000).then(() => true, () => false);
    if (follows) break;
    execFileSync("xdotool", ["mouseup", "1"]);
    if (press === 3) throw new Error("The display never followed a drag in three presses");
    console.warn(`⚠️ Press ${press} on the display did not start its drag; pressing again.`);
    await pause(500);
  }
  for (let step = 2; step <= 10; step++) {
    moveTo(step);
    await pause(40);
  }
  await pause(200);
  execFileSync("xdotool", ["mouseup", "1"]);
  execFileSync("xdotool", ["mousemove", "10", "1000"]);
  await waitFor(async () => {
    const at = await hudRect();
    return at.x < before.x - 200 && at.y > before.y + 150;
  }, "the display to follow the drag down and to the left");
  const dropped = await hudRect();

  // The next capture shows it where it was dropped, working and then saved with the organiser.
  await saveNote("After the drag");
  const again = await hudRect();
  expect([again.x, again.y]).toEqual([dropped.x, dropped.y]);
  expect(again.height).toBeGreaterThan(44);
});

test("Tab in the main window moves the keyboard into the display's organiser", async () => {
  await saveNote("Tab into the organiser");
  expect(await script<boolean>(`return document.activeElement?.getAttribute("aria-label") === "Add to a collection or tag"`)).toBe(false);
  await toMain();
  await script(`document.activeElement?.blur()`);
  await app.driver.actions().sendKeys(Key.TAB).perform();
  await app.driver.switchTo().window(await handleOf("capture-hud"));
  await waitFor(
    async () => await script<boolean>(`return document.hasFocus() && document.activeElement?.getAttribute("aria-label") === "Add to a collection or tag"`),
    "the organiser's field to have the keyboard",
  );
  await pause(400); // past the list's spring
  await screenshot("capture-hud-organizer.png");
  // The field holds the countdown: the card stays past its five seconds.
  await pause(5500);
  expect(await hudState()).toBe("saved");
  expect(await script<string>(`return document.visibilityState`)).toBe("visible");
  // A new name filed from the organiser makes the collection and puts the note in it.
  const organiser = await app.driver.switchTo().activeElement();
  await organiser.sendKeys("Reading list");
  await waitFor(async () => (await script<string | null>(`return document.querySelector('[role="option"][aria-selected="true"]')?.textContent ?? null`))?.startsWith("New collection “Reading list”") === true, "the create option");
  await organiser.sendKeys(Key.ENTER);
  await waitFor(async () => (await script<boolean>(`return document.querySelector('button[aria-label="Remove Reading list"]') !== null`)), "the collection's chip");
  const filed = items().find((i) => i.record.content?.note?.text === "Tab into the organiser")!;
  await waitFor(async () => (items().find((i) => i.id === filed.id)?.record.collectionIds ?? []).length === 1, "the note in its new collection");
  await (await app.driver.switchTo().activeElement()).sendKeys(Key.ESCAPE);
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-hud-card]")?.dataset.state ?? null`)) === null, "Escape to dismiss");
  // The session is over: the display's window is put away.
  await waitFor(async () => (await script<string>(`return document.visibilityState`)) === "hidden", "the display to hide");
});

test("Open in Quarn on the display opens the saved note's page in the main window", async () => {
  await saveNote("Open me from the display");
  const id = items().find((i) => i.record.content?.note?.text === "Open me from the display")!.id;
  await script(`[...document.querySelectorAll("[data-hud-card] button")].find((b) => b.textContent === "Open in Quarn").click()`);
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-hud-card]")?.dataset.state ?? null`)) === null, "the display to end its session");
  await toMain();
  await waitFor(async () => (await script<string>(`return window.location.hash`)).endsWith(`/items/${id}`), "the note's page");
  await script(`window.history.back()`);
});

test("a quote, a code snippet and a checklist saved from the panel land as their items", async () => {
  const before = new Set(items().map((i) => i.id));
  await openKind("quote");
  await (await app.driver.findElement({ css: 'textarea[aria-label="Quote"]' })).sendKeys("  The quieter you become, the more you can hear.  ");
  const author = await app.driver.findElement({ css: 'input[aria-label="Author (optional)"]' });
  await author.sendKeys("Ram Dass");
  await script(`document.querySelector('button[aria-label="Save quote"]').click()`);

  await openKind("code");
  await (await app.driver.findElement({ css: 'input[aria-label="Filename"]' })).sendKeys("lamp.py");
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-code-editor]")?.dataset.codeEditor ?? null`)) === "ready", "the code editor", 30000);
  const code = await app.driver.findElement({ css: "[data-code-editor] textarea" });
  // The editor indents the line after the colon by itself.
  await code.sendKeys("def on():", Key.ENTER, "return True");
  await waitFor(async () => (await script<string>(`return document.querySelector("[data-code-language]").textContent`)) === "Python", "the language badge");
  await script(`document.querySelector('button[aria-label="Save snippet"]').click()`);

  await openKind("checklist");
  const title = await app.driver.findElement({ css: 'input[aria-label="Checklist title"]' });
  await title.sendKeys("Weekend", Key.ENTER);
  await (await app.driver.switchTo().activeElement()).sendKeys("Pack the tent", Key.ENTER);
  await (await app.driver.switchTo().activeElement()).sendKeys("Buy matches");
  await script(`document.querySelector('input[type="checkbox"][aria-label="Pack the tent"]').click()`);
  await waitFor(async () => (await script<string | null>(`return document.querySelector('[aria-label="1 of 2 done"]') ? "ok" : null`)) === "ok", "the progress ring");
  await script(`document.querySelector('button[aria-label="Save checklist"]').click()`);

  const find = (kind: string) => items().find((i) => !before.has(i.id) && i.record.content?.kind === kind);
  await waitFor(async () => ["quote", "code", "list"].every((kind) => find(kind) !== undefined), "the three items in ~/Quarn/items", 20000);
  expect(find("quote")!.record.content.quote).toEqual({ text: "The quieter you become, the more you can hear.", by: "Ram Dass" });
  expect(find("code")!.record.title).toBe("lamp.py");
  expect(find("code")!.record.content.snippet).toMatchObject({ filename: "lamp.py", code: "def on():\n  return True" });
  const list = find("list")!.record;
  expect(list.title).toBe("Weekend");
  expect(list.content.entries.map((e: { text: string; checked: boolean }) => [e.text, e.checked])).toEqual([
    ["Pack the tent", true],
    ["Buy matches", false],
  ]);
});

test("a note saved while the library is still opening is kept and saved once it is open", async () => {
  // Many records and an unfinished rebuild: the next opening reads them all first.
  const folder = join(app.home, "Quarn/items");
  const model = items().find((i) => i.record.content?.kind === "note")!.record;
  for (let n = 0; n < 600; n++) {
    const id = `slowopen${String(n).padStart(5, "0")}`;
    mkdirSync(join(folder, id), { recursive: true });
    writeFileSync(join(folder, id, "item.json"), JSON.stringify({ ...model, id, title: `Filler ${n}` }));
  }
  writeFileSync(join(app.home, "Quarn/.local/rebuild-in-progress.json"), JSON.stringify({ startedAt: new Date().toISOString() }));

  await openKind("note");
  const quickCapture = await app.driver.getWindowHandle();
  const area = await app.driver.findElement({ css: '[role=textbox][aria-label="Note"]' });
  await area.sendKeys("Typed while the library opens");
  await toMain();
  await app.driver.navigate().refresh();
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-library-page]")?.getAttribute("data-library-condition") ?? null`)) !== null, "the layout");
  await app.driver.switchTo().window(quickCapture);
  await area.sendKeys(Key.chord(Key.CONTROL, Key.ENTER));
  await toMain();
  expect(await script<string>(`return document.querySelector("[data-library-page]").getAttribute("data-library-condition")`)).toBe("loading");
  await waitFor(async () => items().some((i) => i.record.content?.note?.text === "Typed while the library opens"), "the held note in ~/Quarn/items", 60000);
  await libraryReady(app);
});

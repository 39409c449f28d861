// The quick-capture forms as people use them, in the real application: text pasted from the X
// clipboard with a real Ctrl+V, closing with Escape and reopening, dragging the panel by its
// header, and the code form's language and theme kept with the snippet.
import { execFileSync } from "node:child_process";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, expect, test } from "vitest";
import { type RunningApp, startApp, pageLoaded, waitFor, windowShowing } from "./app";
import { libraryReady, openQuickCapture, savedItems } from "./library-pages";
import { screenshot as screenshotOf } from "./screens";

let app: RunningApp;
let mainHandle: string;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const screenshot = (name: string) => screenshotOf(app, name);
const items = () => savedItems(app);
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

// Puts the text on the X clipboard as a text editor would (UTF8_STRING and the text targets).
function onClipboard(text: string): void {
  // xclip keeps serving the clipboard: its output must not hold this call's pipes open.
  execFileSync("sh", ["-c", `printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1`, "sh", text], { env: app.env });
}

async function pressPaste(): Promise<void> {
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys("v").keyUp(Key.CONTROL).perform();
}

async function openKind(kind: string): Promise<void> {
  await app.driver.switchTo().window(mainHandle);
  await openQuickCapture(app, kind);
}

const formKind = () => script<string | null>(`return document.querySelector("[data-capture-kind]")?.dataset.captureKind ?? null`);
const noteText = () => script<string>(`return document.querySelector('[role=textbox][aria-label="Note"]')?.textContent ?? ""`);
// The code editor's engine rejects its own pending work with "Canceled" when an editor closes.
const pageErrors = async () => (await script<string[]>(`return window.__pageErrors ?? []`)).filter((e) => !e.startsWith("Canceled"));

async function closeForm(): Promise<void> {
  await script(`document.querySelector('[data-capture-kind] button[aria-label="Close"]').click()`);
  await waitFor(async () => (await formKind()) === null, "the form to close");
}

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
  mainHandle = await app.driver.getWindowHandle();
  await libraryReady(app);
  // The panel's page lives for the whole run: what it throws is kept to be read.
  await windowShowing(app, "quick-capture");
  await script(`window.__pageErrors = [];
    window.addEventListener("error", (e) => window.__pageErrors.push(String(e.message)));
    window.addEventListener("unhandledrejection", (e) => window.__pageErrors.push(String(e.reason)));`);
}, 120000);

afterAll(async () => {
  await app?.stop();
});

const pastedShapes = [
  {
    name: "code with a hash line",
    text: "def pasted_fib(n):\n    return n if n < 2 else pasted_fib(n - 1) + pasted_fib(n - 2)\n# QXpasted42",
    marker: "QXpasted42",
  },
  { name: "headings", text: "# Trip plan QXhead\n\n## Day one\n\nWalk to the lake.", marker: "QXhead" },
  { name: "indented code", text: "Run this:\n\n    npm run build QXindent\n    npm test", marker: "QXindent" },
  { name: "lists", text: "- bread QXlist\n- milk\n  - oat\n1. first\n2. second", marker: "QXlist" },
  { name: "quotes", text: "> Stay hungry QXquote\n> stay foolish", marker: "QXquote" },
  { name: "a table", text: "| a | b |\n|---|---|\n| 1 | QXtable |", marker: "QXtable" },
];

test.each(pastedShapes)("pasted Markdown ($name) in the note form reopens as the draft", async ({ text, marker }) => {
  onClipboard(text);
  await openKind("note");
  const editor = await app.driver.findElement({ css: '[role=textbox][aria-label="Note"]' });
  await editor.click();
  await pressPaste();
  await waitFor(async () => (await noteText()).includes(marker), `the pasted text (${marker}) in the note`);
  await closeForm();
  await openKind("note");
  await waitFor(async () => (await noteText()).includes(marker), `the pasted text (${marker}) after reopening`);
  expect(await pageErrors()).toEqual([]);
  // Cleared for the next shape: select everything and delete it.
  const again = await app.driver.findElement({ css: '[role=textbox][aria-label="Note"]' });
  await again.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await waitFor(async () => (await noteText()) === "", "the note emptied");
  await closeForm();
});

test("every form opens after the pasted notes", async () => {
  for (const kind of ["link", "quote", "checklist", "code", "media", "note"]) {
    await openKind(kind);
    expect(await script<number>(`return document.querySelector("[data-capture-kind]").textContent.length`)).toBeGreaterThan(0);
    await closeForm();
  }
  expect(await pageErrors()).toEqual([]);
});

test.each([
  { kind: "note", field: '[role=textbox][aria-label="Note"]', typed: "Kept through Escape", read: noteText },
  {
    kind: "code",
    field: "[data-code-editor] textarea",
    typed: "kept_through_escape = 1",
    read: () => script<string>(`return document.querySelector("[data-code-editor] .view-lines")?.textContent ?? ""`),
  },
])("Escape in the $kind editor closes the panel and reopening shows the typed text", async ({ kind, field, typed, read }) => {
  await openKind(kind);
  if (kind === "code") await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-code-editor]")?.dataset.codeEditor ?? null`)) === "ready", "the code editor", 30000);
  const editor = await app.driver.findElement({ css: field });
  await editor.sendKeys(typed);
  await waitFor(async () => (await read()).replace(/\u00a0/g, " ").includes(typed), "the typed text");
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await formKind()) === null, `Escape to close the ${kind} form`);
  await openKind(kind);
  await waitFor(async () => (await read()).replace(/\u00a0/g, " ").includes(typed), "the typed text after reopening", 30000);
  await closeForm();
});

test("Ctrl+V pastes into the code editor, and the snippet keeps its language and chosen theme", async () => {
  const before = new Set(items().map((i) => i.id));
  onClipboard("def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n");
  await openKind("code");
  await waitFor(async () => (await script<string | null>(`return document.querySelector("[data-code-editor]")?.dataset.codeEditor ?? null`)) === "ready", "the code editor", 30000);
  // Emptied of what the Escape case typed.
  const area = await app.driver.findElement({ css: "[data-code-editor] textarea" });
  await area.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await pressPaste();
  await waitFor(async () => (await script<string>(`return document.querySelector("[data-capture-hint]").textContent`)).startsWith("3 lines"), "the pasted snippet's lines");
  const name = await app.driver.findElement({ css: 'input[aria-label="Filename"]' });
  await name.sendKeys("fib.py");
  await waitFor(async () => (await script<string>(`return document.querySelector("[data-code-language]").textContent`)) === "Python", "the language badge");

  // The picker shows the current theme's card; hovering a card previews it in the editor.
  await script(`document.querySelector('button[aria-label^="Code theme, "]').click()`);
  await waitFor(async () => (await script<number>(`return document.querySelectorAll('[aria-label="Code themes"] [role=option]').length`)) > 10, "the theme cards");
  const canvas = () => script<string>(`return document.querySelector("[data-code-editor]").style.getPropertyValue("--color-code-canvas")`);
  const before_ = await canvas();
  const card = await app.driver.findElement({ css: '[aria-label="Code themes"] [role=option][aria-label="Vitesse Dark"]' });
  await script(`arguments[0].scrollIntoView({ block: "nearest" })`, card);
  await app.driver.actions().move({ origin: card }).perform();
  await waitFor(async () => (await canvas()) !== before_ && (await canvas()) !== "", "the hovered theme previewed in the editor");
  await card.click();
  await waitFor(async () => (await script<string>(`return document.querySelector('button[aria-label^="Code theme, "]').getAttribute("aria-label")`)) === "Code theme, Vitesse Dark", "the chosen theme");
  // Opened again, the list shows the chosen card in view.
  await script(`document.querySelector('button[aria-label^="Code theme, "]').click()`);
  await waitFor(
    () =>
      script<boolean>(`const list = document.querySelector('[aria-label="Code themes"]');
        const card = list?.querySelector('[aria-selected="true"]');
        if (!card) return false;
        const l = list.getBoundingClientRect(), c = card.getBoundingClientRect();
        return c.top >= l.top - 1 && c.bottom <= l.bottom + 1;`),
    "the current theme's card in view",
  );
  await screenshot("quick-capture-code-theme-picker.png");
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await script<boolean>(`return document.querySelector('[aria-label="Code themes"]') === null`)), "the picker to close");
  expect(await formKind()).toBe("code");

  await script(`document.querySelector('button[aria-label="Save snippet"]').click()`);
  const saved = () => items().find((i) => !before.has(i.id) && i.record.content?.kind === "code");
  await waitFor(async () => saved() !== undefined, "the snippet in ~/Quarn/items", 20000);
  expect(saved()!.record.content.snippet).toEqual({
    code: "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n",
    theme: "vitesse-dark",
    filename: "fib.py",
    language: "Python",
  });
  // The card in the library names the language.
  await app.driver.switchTo().window(mainHandle);
  await waitFor(
    () => script<boolean>(`return document.querySelector('[data-item-card="${saved()!.id}"]')?.textContent.includes("Python") ?? false`),
    "the snippet's card with its language",
    15000,
  );
});

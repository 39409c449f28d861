import { describe, expect, test } from "vitest";
import { integrationsState, EXTENSION_INVITATION, X_IMPORT_CONNECTED, X_IMPORT_WAITING } from "./integrations-rules";
import { privacyRows } from "./privacy-rows";
import { shortcutGroups } from "./shortcut-rows";
import { saveCountText, savesCount, storageSegments, storageShare, storageTotals } from "./storage-usage-rules";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { DARK_PALETTE_IDS, LIGHT_PALETTE_IDS } from "../../appearance/palettes";
import { parsePaletteColours } from "./appearance-palette-colours";

const usage = (kinds: [string, number, number][], trash = { count: 0, bytes: 0 }) => ({
  kinds: kinds.map(([kind, count, bytes]) => ({ kind, count, bytes })),
  trash,
});

describe("storage totals", () => {
  test.each([
    ["folder larger than the kinds", 1000, { kindsTotal: 600, libraryTotal: 1000, other: 400 }],
    ["folder smaller than the kinds (sizes still being written)", 500, { kindsTotal: 600, libraryTotal: 600, other: 0 }],
    ["folder size unknown", null, { kindsTotal: 600, libraryTotal: 600, other: 0 }],
  ])("%s", (_name, folder, expected) => {
    expect(storageTotals(usage([["image", 1, 400], ["note", 2, 200]]), folder)).toEqual(expected);
  });

  test.each([
    [1, "1 save"],
    [2, "2 saves"],
    [0, "0 saves"],
    [1204, "1,204 saves"],
  ])("%d reads %s", (count, text) => {
    expect(saveCountText(count)).toBe(text);
  });

  test("1 image and 2 notes are 3 saves; the trash is not counted", () => {
    expect(savesCount(usage([["image", 1, 400], ["note", 2, 200]], { count: 5, bytes: 9 }))).toBe(3);
  });

  test("the bar has a segment per kind with bytes and the other segment when above 0", () => {
    const given = usage([["image", 1, 400], ["note", 2, 200], ["link", 1, 0]]);
    expect(storageSegments(given, storageTotals(given, 1000))).toEqual([
      { key: "image", bytes: 400, tint: "bg-tint-blue" },
      { key: "note", bytes: 200, tint: "bg-tint-yellow" },
      { key: "other", bytes: 400, tint: "bg-tint-gray" },
    ]);
    expect(storageSegments(given, storageTotals(given, 100)).map((s) => s.key)).toEqual(["image", "note"]);
  });

  test("a row's share is its part of the total, at least 1 %", () => {
    expect(storageShare(250, 1000)).toBe(25);
    expect(storageShare(1, 1000)).toBe(1);
    expect(storageShare(0, 0)).toBe(1);
  });
});

describe("privacy rows", () => {
  test.each([
    [{ aiEnabled: true, keyProvider: "openai", engine: "whisper" }, ["Pages and pictures go straight to OpenAI on your own account.", "Your own key"]],
    [{ aiEnabled: true, keyProvider: "openrouter", engine: "whisper" }, ["Pages and pictures go straight to OpenRouter on your own account.", "Your own key"]],
    [{ aiEnabled: false, keyProvider: "openrouter", engine: "whisper" }, ["Nothing is sent to an AI provider.", "Off"]],
    [{ aiEnabled: true, keyProvider: null, engine: "whisper" }, ["Nothing is sent to an AI provider.", "Off"]],
  ] as const)("AI row for %j", (facts, [detail, value]) => {
    const row = privacyRows(facts)[1];
    expect([row.title, row.detail, row.value]).toEqual(["AI", detail, value]);
  });

  test.each([
    ["openai", "Audio goes to OpenAI on your own key.", "OpenAI"],
    ["whisper", "Audio is transcribed on this computer and never leaves it.", "On this computer"],
    ["off", "Audio is transcribed on this computer and never leaves it.", "On this computer"],
  ] as const)("transcription row with the engine %s", (engine, detail, value) => {
    const row = privacyRows({ aiEnabled: false, keyProvider: null, engine })[2];
    expect([row.title, row.detail, row.value]).toEqual(["Transcription", detail, value]);
  });

  test.each([
    [undefined, "Kept as files on this computer, and on your other devices through your own Google Drive or iCloud.", "On your devices"],
    [["Google Drive"] as const, "Kept as files on this computer, and on your other devices through your own Google Drive.", "On your devices"],
    [["iCloud"] as const, "Kept as files on this computer, and on your other devices through your own iCloud.", "On your devices"],
    [[] as const, "Kept as files on this computer.", "On this computer"],
  ])("the library row with copies through %j", (copiesThrough, detail, value) => {
    expect(privacyRows({ aiEnabled: false, keyProvider: null, engine: "whisper", copiesThrough })[0]).toEqual({ title: "Your library", detail, value });
  });
});

describe("shortcuts", () => {
  test("twelve rows in four groups with Ctrl as the command key here and ⌘ on a Mac", () => {
    const rows = shortcutGroups(false).flatMap((group) => group.rows.map((row) => [group.title, row.label, row.keys.join(" ")]));
    expect(rows).toEqual([
      ["Library", "Show or hide the sidebar", "Ctrl \\"],
      ["Library", "Open Settings", "Ctrl ,"],
      ["Library", "Save what you paste", "Ctrl V"],
      ["Library", "Undo the last change", "Ctrl Z"],
      ["Library", "Previous or next item", "← →"],
      ["Search", "Turn a search term into a filter", "↵"],
      ["Search", "Remove the last filter", "⌫"],
      ["Capture", "Save", "Ctrl ↵"],
      ["Capture", "Close", "Esc"],
      ["Voice recorder", "Pause or resume", "Space"],
      ["Voice recorder", "Save the voice note", "↵"],
      ["Voice recorder", "Throw it away", "Esc"],
    ]);
    expect(shortcutGroups(true)[0].rows[0].keys).toEqual(["⌘", "\\"]);
  });
});

describe("integrations", () => {
  const now = Date.UTC(2026, 0, 1, 12);
  test.each([
    ["no heartbeat", null, false, EXTENSION_INVITATION, X_IMPORT_WAITING],
    ["a heartbeat at time 0", 0, true, "Connected", X_IMPORT_CONNECTED],
    ["a heartbeat a few seconds ago", now - 3000, true, "Connected · checked in a few seconds ago", X_IMPORT_CONNECTED],
    ["a heartbeat two hours ago", now - 2 * 3600_000, true, "Connected · checked in 2 hours ago", X_IMPORT_CONNECTED],
  ])("%s", (_name, lastSeenAt, connected, extensionLine, importLine) => {
    expect(integrationsState(lastSeenAt, now)).toEqual({ connected, extensionLine, importLine });
  });
});

describe("palette colours", () => {
  // The page reads the same file through the bundler; the test reads it from disk.
  const tokens = parsePaletteColours(readFileSync(fileURLToPath(new URL("../../appearance/tokens.css", import.meta.url)), "utf8"));

  test("every light and dark palette has the colours a miniature is painted with", () => {
    const keys = [...LIGHT_PALETTE_IDS.map((id) => `light/${id}`), ...DARK_PALETTE_IDS.map((id) => `dark/${id}`)];
    for (const key of keys) {
      const colours = tokens.get(key);
      for (const token of ["--color-desktop-canvas", "--color-desktop-sidebar", "--color-panel", "--color-line", "--color-ink"])
        expect(colours?.[token], `${key} ${token}`).toMatch(/^#/);
    }
    expect(tokens.get("light/paper")?.["--color-desktop-canvas"]).toBe("#fbfaf8");
    expect(tokens.get("light/blush")?.["--color-desktop-canvas"]).not.toBe(tokens.get("light/paper")?.["--color-desktop-canvas"]);
  });

  test("reads a rule with a second selector", () => {
    const css = ':root[data-theme="light"][data-palette="paper"],\n:root[data-theme="light"]:not([data-palette]) {\n --color-ink: #111;\n}';
    expect(parsePaletteColours(css).get("light/paper")).toEqual({ "--color-ink": "#111" });
  });
});

import { expect, test } from "vitest";
import {
  attentionText,
  improveAllLabel,
  improveCheckedLabel,
  keyPlaceholder,
  keyRowDetail,
  keyToSave,
  linkCountText,
  linkProgress,
  mcpSetupText,
  offerQuestion,
  shownKey,
} from "./ai-section-rules";

test.each([
  [{ state: "checking" }, true, "Checking the key with OpenRouter…", false],
  [{ state: "failed", problem: "OpenRouter didn't accept this key. Check it and paste it again." }, true, "OpenRouter didn't accept this key. Check it and paste it again.", true],
  [{ state: "working" }, true, "Key works. Saved in your system's password store.", false],
  [null, true, "Saved in your system's password store.", false],
  [null, false, "Paste your OpenRouter key. It stays on this computer.", false],
] as const)("key row detail for %o with a shown key %s", (check, hasKey, text, warning) => {
  expect(keyRowDetail("openrouter", check, hasKey)).toEqual({ text, warning });
});

test("each provider's placeholder is its key prefix and an ellipsis", () => {
  expect(keyPlaceholder("openai")).toBe("sk-…");
  expect(keyPlaceholder("openrouter")).toBe("sk-or-…");
});

test("the stored key shows only under its own provider", () => {
  const stored = { provider: "openai" as const, apiKey: "sk-1" };
  expect(shownKey(stored, "openai")).toBe("sk-1");
  expect(shownKey(stored, "openrouter")).toBeNull();
  expect(shownKey(null, "openai")).toBeNull();
});

test.each([
  ["  sk-new ", "sk-old", "sk-new"],
  ["sk-old", "sk-old", null],
  [" sk-old  ", "sk-old", null],
  ["   ", null, null],
  ["", "sk-old", null],
])("committing %j over %j saves %j", (text, shown, saved) => {
  expect(keyToSave(text, shown)).toBe(saved);
});

test.each([
  [1, "1 link"],
  [0, "0 links"],
  [12345, "12,345 links"],
])("%i is %s", (count, text) => {
  expect(linkCountText(count, "en-US")).toBe(text);
});

test("3 queued of 10 confirmed links: 7 of 10 improved, the bar at 70 %", () => {
  const progress = linkProgress({ confirmedCount: 10, queuedCount: 3, pausedBy: null }, true, "openai", "en-US");
  expect(progress).toMatchObject({
    total: 10,
    improved: 7,
    running: true,
    title: "Improving links with OpenAI",
    detail: "7 of 10 improved. Links stay usable while they wait.",
    button: "Pause",
    warning: false,
  });
  expect(progress.fraction).toBeCloseTo(0.7);
});

test.each([
  ["provider", true, "openrouter", "Paused until OpenRouter accepts requests", null, true],
  ["provider", false, null, "Paused until your provider accepts requests", null, true],
  ["person", true, "openai", "Paused", "Resume", false],
  [null, false, "openai", "Waiting for AI to be turned on with a key", null, false],
] as const)("paused by %s, ready %s", (pausedBy, ready, provider, title, button, warning) => {
  const progress = linkProgress({ confirmedCount: 2, queuedCount: 5, pausedBy }, ready, provider, "en-US");
  expect(progress).toMatchObject({ title, button, warning, running: false, total: 5, improved: 0 });
});

test("a total of 0 stands the bar at 0", () => {
  expect(linkProgress({ confirmedCount: 0, queuedCount: 0, pausedBy: null }, true, "openai").fraction).toBe(0);
});

test("offer and chooser labels", () => {
  expect(offerQuestion(1, "openai", "en-US")).toBe("Improve 1 link with OpenAI?");
  expect(offerQuestion(2400, null, "en-US")).toBe("Improve 2,400 links with your provider?");
  expect(improveAllLabel(1)).toBe("Improve it");
  expect(improveAllLabel(2400, "en-US")).toBe("Improve all 2,400");
  expect(improveCheckedLabel(0)).toBe("Improve links");
  expect(improveCheckedLabel(1)).toBe("Improve 1 link");
  expect(improveCheckedLabel(3)).toBe("Improve 3 links");
  expect(attentionText(null)).toBe("Your provider refused the last request. Check the key and your balance, then try again.");
});

test("the MCP setup is the server and the library folder, indented by two spaces", () => {
  expect(mcpSetupText("/opt/quarn/quarn-mcp", "/home/a/Quarn")).toBe(
    `{
  "mcpServers": {
    "quarn": {
      "command": "/opt/quarn/quarn-mcp",
      "args": [
        "/home/a/Quarn"
      ]
    }
  }
}`,
  );
});

import { describe, expect, test } from "vitest";
import {
  SETTINGS_GROUPS,
  filterSettingsGroups,
  firstMatchingSection,
  firstSettingsSection,
  noSettingsMatchText,
} from "./settings-sections";

describe("settings sections", () => {
  test("ten sections in three groups, in sidebar order, with their labels and tints", () => {
    expect(SETTINGS_GROUPS.map((group) => [group.title, group.sections.map((s) => [s.id, s.label, s.tint])])).toEqual([
      [
        null,
        [
          ["appearance", "Appearance", "mint"],
          ["notifications", "Notifications", "red"],
          ["updates", "Updates", "teal"],
          ["ai", "AI", "purple"],
        ],
      ],
      [
        "Capture",
        [
          ["transcription", "Transcription", "red"],
          ["shortcuts", "Shortcuts", "indigo"],
          ["integrations", "Integrations", "green"],
        ],
      ],
      [
        "Library",
        [
          ["storage", "Storage", "teal"],
          ["sync", "Sync", "blue"],
          ["privacy", "Privacy", "pink"],
        ],
      ],
    ]);
  });

  test.each([
    ["?section=ai", "ai"],
    ["?section=integrations", "integrations"],
    ["?section=AI", "appearance"],
    ["?section=ai2", "appearance"],
    ["?section=nosuch", "appearance"],
    ["", "appearance"],
  ])("the address %j opens %s", (search, expected) => {
    expect(firstSettingsSection(search)).toBe(expected);
  });

  test.each([
    ["KEY", ["ai", "shortcuts"]],
    ["drive", ["sync"]],
    ["  Stor ", ["storage"]],
    ["x", ["integrations", "storage", "privacy"]],
    ["openai", ["ai", "transcription"]],
    ["ai", ["ai", "transcription", "privacy"]],
    ["sounds", ["notifications"]],
    ["zzz", []],
  ])("searching %j keeps %j", (query, expected) => {
    expect(filterSettingsGroups(query).flatMap((group) => group.sections.map((s) => s.id))).toEqual(expected);
  });

  test("an empty query keeps every group and a query drops the groups left empty", () => {
    expect(filterSettingsGroups("   ")).toHaveLength(3);
    expect(filterSettingsGroups("drive").map((group) => group.title)).toEqual(["Library"]);
  });

  test("Enter's section is the first of the first group left", () => {
    expect(firstMatchingSection("stor")).toBe("storage");
    expect(firstMatchingSection("openai")).toBe("ai");
    expect(firstMatchingSection("zzz")).toBeNull();
  });

  test("the empty result names the query", () => {
    expect(noSettingsMatchText(" zzz ")).toBe("No settings match “zzz”");
  });
});

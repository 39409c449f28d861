import { describe, expect, test } from "vitest";
import { aiKeyReminder, removeTagQuestion, shortenHome, sidebarCollections, syncLine, tagEntries, tagRename, typedTagText } from "./sidebar-rules";

const collection = (n: number) => ({ id: `c${n}`, name: `Collection ${n}` });

describe("sidebar collections", () => {
  const fifteen = Array.from({ length: 15 }, (_, i) => collection(i + 1));
  const activity = Object.fromEntries(fifteen.map((c, i) => [c.id, 1000 - i]));

  test("15 collections with 14 pinned list the 14 and leave 1 more", () => {
    const pinned = fifteen.slice(1).map((c) => c.id).reverse();
    const { rows, hidden } = sidebarCollections(fifteen, pinned, activity, null);
    expect(rows.map((c) => c.id)).toEqual(pinned);
    expect(hidden.map((c) => c.id)).toEqual(["c1"]);
  });

  test("pinned first, then by activity, newest first, 12 rows", () => {
    const newest = { ...activity, c15: 5000 };
    const { rows, hidden } = sidebarCollections(fifteen, ["c9"], newest, null);
    expect(rows.map((c) => c.id)).toEqual(["c9", "c15", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c10", "c11"]);
    expect(hidden).toHaveLength(3);
  });

  test("the active collection far down the order is appended", () => {
    const twenty = Array.from({ length: 20 }, (_, i) => collection(i + 1));
    const times = Object.fromEntries(twenty.map((c, i) => [c.id, 100 - i]));
    const { rows, hidden } = sidebarCollections(twenty, [], times, "c20");
    expect(rows).toHaveLength(13);
    expect(rows.at(-1)?.id).toBe("c20");
    expect(hidden.map((c) => c.id)).not.toContain("c20");
  });
});

describe("tags popover", () => {
  const tags = [
    { name: "Night Sky", count: 3 },
    { name: "sky", count: 1 },
    { name: "Reading", count: 2 },
  ];

  test.each([
    ["  night   sky  ", ["Night Sky"], null],
    ["  deep   space ", [], "deep space"],
    ["SKY", ["Night Sky", "sky"], null],
    ["", ["Night Sky", "sky", "Reading"], null],
  ])("typed %j", (typed, names, create) => {
    const entries = tagEntries(tags, typedTagText(typed));
    expect(entries.filter((e) => e.type === "tag").map((e) => e.name)).toEqual(names);
    const created = entries.find((e) => e.type === "create");
    expect(created ? created.name : null).toBe(create);
  });

  test("the typed text keeps single spaces", () => {
    expect(typedTagText("a   b\t c")).toBe("a b c");
  });

  test.each([
    ["Reading", "Reading", null],
    ["Reading", "   ", null],
    ["Reading", "  Books ", "Books"],
  ])("rename %j to %j", (oldName, typed, expected) => {
    expect(tagRename(oldName, typed)).toBe(expected);
  });

  test.each([
    [0, "Delete this tag?"],
    [1, "Remove from 1 item?"],
    [4, "Remove from 4 items?"],
  ])("remove question for %i items", (count, text) => {
    expect(removeTagQuestion(count)).toBe(text);
  });
});

test.each([
  [{ state: "off", method: "icloud" }, "On this computer only"],
  [{ state: "syncing", method: "google-drive" }, "Syncing with Google Drive…"],
  [{ state: "offline", method: "icloud" }, "Offline, changes wait here"],
  [{ state: "failed", method: "icloud", problem: "Drive is full" }, "Drive is full"],
  [{ state: "failed", method: "google-drive" }, "Couldn’t sync with Google Drive"],
  [{ state: "synced", method: "icloud", sinceLastSync: "2 minutes ago" }, "Synced with iCloud 2 minutes ago"],
  [{ state: "synced", method: "icloud" }, "Syncing with iCloud"],
] as const)("sync line %#", (input, text) => {
  expect(syncLine(input)).toBe(text);
});

test.each([
  ["/home/ann/Quarn", "/home/ann", "~/Quarn"],
  ["/home/anna/Quarn", "/home/ann", "/home/anna/Quarn"],
  ["/home/ann", "/home/ann/", "~"],
  ["/srv/Quarn", null, "/srv/Quarn"],
])("%s with home %s", (path, home, shown) => {
  expect(shortenHome(path, home)).toBe(shown);
});

test.each([
  [false, null, "Add AI key"],
  [false, "provider", "Add AI key"],
  [true, "provider", "Check AI key"],
  [true, "person", null],
  [true, null, null],
  [null, "provider", null],
] as const)("the AI-key reminder with a stored key %s and a pause by %s", (hasKey, pausedBy, label) => {
  expect(aiKeyReminder(hasKey, pausedBy)).toBe(label);
});

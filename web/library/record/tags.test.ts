import { describe, expect, test } from "vitest";
import { NOTE_PALETTE_COLOURS, NOTE_PALETTE_PICKER, defaultDominantColour } from "./colours";
import { ITEM_KINDS, TEXT_KINDS, itemKindForAlias, itemKindInfo, storageBucketLabel } from "./item-kinds";
import { tagDisplayName, tagKey } from "./tags";

describe("tag names", () => {
  test.each([
    ["  Road   Trips  ", "Road Trips", "road trips"],
    ["a\t\nb", "a b", "a b"],
    ["   ", "", ""],
    [`${"x".repeat(119)} y`, "x".repeat(119), "x".repeat(119)],
    ["😀".repeat(61), `${"😀".repeat(60)}`, `${"😀".repeat(60)}`],
    // The 120th code unit starts a pair: the name keys on 119 units rather than half an emoji.
    [`${"x".repeat(119)}😀`, "x".repeat(119), "x".repeat(119)],
    [`${"a".repeat(118)}😀b`, `${"a".repeat(118)}😀`, `${"a".repeat(118)}😀`],
    ["ÄPFEL", "ÄPFEL", "äpfel"],
  ])("%j shows as %j with key %j", (name, display, key) => {
    expect(tagDisplayName(name)).toBe(display);
    expect(tagKey(name)).toBe(key);
  });

  test("the display form is cut to 120 UTF-16 code units", () => {
    expect(tagDisplayName("a😀".repeat(50)).length).toBe(120);
  });
});

describe("kinds and colours", () => {
  test("the kinds table has eighteen kinds and four text kinds", () => {
    expect(ITEM_KINDS).toHaveLength(18);
    expect([...TEXT_KINDS].sort()).toEqual(["code", "document", "list", "note"]);
  });

  test.each([
    ["voice notes", "audio"],
    ["restaurants", "place"],
    ["snippet", "code"],
    ["webpages", "link"],
    ["gigs", "event"],
    ["nothing", undefined],
  ])("the alias %j filters on %s", (alias, kind) => {
    expect(itemKindForAlias(alias)).toBe(kind);
  });

  test("labels and storage buckets", () => {
    expect(itemKindInfo("spotify")).toMatchObject({ label: "Music", displayName: "Spotify", storageTint: "bg-tint-green" });
    expect(itemKindInfo("code").displayName).toBe("Snippet");
    expect(storageBucketLabel("x-bookmarks")).toBe("X bookmarks");
    expect(storageBucketLabel("github")).toBe("GitHub");
    expect(storageBucketLabel("elsewhere")).toBe("elsewhere");
  });

  test("default colours and note palettes", () => {
    expect(["note", "quote", "document", "link", "code", "list"].map((k) => defaultDominantColour(k as never))).toEqual([
      "#cfc8b9",
      "#cfc8b9",
      "#cfc8b9",
      "#cfc8b9",
      "#171a20",
      "#faf8f3",
    ]);
    expect(NOTE_PALETTE_PICKER.map((p) => p.value)).not.toContain("rose");
    expect(NOTE_PALETTE_COLOURS.rose).toBe("#eb5149");
  });
});

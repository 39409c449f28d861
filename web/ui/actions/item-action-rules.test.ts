import { describe, expect, test } from "vitest";
import type { ItemContent } from "../../library/record/item-content";
import { canOfferIndex, copyEntries, isLocalFilePath, tagMenuEntries, isUndoKey, kindCopyText, itemFileOf, localFileOf, syncLabel, timerClock, toastLifetime, trayTitle, type TrayTimer } from "./item-action-rules";

const timer = (name: string, remainingSeconds: number, extra: Partial<TrayTimer> = {}): TrayTimer => ({ name, remainingSeconds, ready: false, running: true, ...extra });

describe("tray title", () => {
  test.each<[string, TrayTimer[], number, string | null]>([
    ["the running timer with the fewest seconds", [timer("Pasta", 65), timer("Eggs", 7)], 3, "Eggs 0:07"],
    ["a ready timer first", [timer("Pasta", 65), timer("Eggs", 0, { ready: true, running: false })], 3, "Eggs is ready"],
    ["hours when needed", [timer("Bread", 3725)], 0, "Bread 1:02:05"],
    ["a paused timer does not count", [timer("Rice", 30, { running: false })], 3, "3"],
    ["the inbox count", [], 3, "3"],
    ["nothing for an empty inbox", [], 0, null],
  ])("%s", (_name, timers, inbox, expected) => {
    expect(trayTitle(timers, inbox)).toBe(expected);
  });

  test("clock text", () => {
    expect(timerClock(7)).toBe("0:07");
    expect(timerClock(600)).toBe("10:00");
  });
});

test.each([
  ["off", "Saved on this computer"],
  ["syncing", "Syncing…"],
  ["offline", "Offline, saving on this computer"],
  ["failed", "Sync needs a look"],
  ["synced", "Up to date"],
] as const)("sync label for %s", (state, label) => {
  expect(syncLabel(state)).toBe(label);
});

test.each([
  ["files/original.pdf", true],
  ["files/a", true],
  ["files/.hidden", false],
  ["files/../x", false],
  ["files/a/b.png", false],
  ["https://example.com/a.png", false],
  [`files/a${"b".repeat(127)}`, true],
  [`files/a${"b".repeat(128)}`, false],
])("local file rule: %s", (path, local) => {
  expect(isLocalFilePath(path)).toBe(local);
});

const item = (content: ItemContent, title = "Title", sourceAction?: { href: string; label: string; provider: "website" }) =>
  ({ title, content, sourceAction }) as Parameters<typeof copyEntries>[0];

describe("copy menu per kind", () => {
  test("an image with a local picture copies the image, its title", () => {
    const entries = copyEntries(item({ kind: "image", src: "files/original.jpg", alt: "" } as ItemContent));
    expect(entries.map((e) => e.label)).toEqual(["Copy image", "Copy title"]);
    expect(localFileOf({ kind: "image", src: "files/original.jpg", alt: "" } as ItemContent)).toEqual({ path: "files/original.jpg", kind: "image" });
  });

  test("a document offers its file as a file", () => {
    const content = { kind: "document", name: "a", extension: "pdf", size: "1 KB", byteSize: 1, url: "files/original.pdf" } as ItemContent;
    expect(copyEntries(item(content)).map((e) => e.label)).toEqual(["Copy file", "Copy title"]);
  });

  test("a remote picture is not a local file, and is copied from its address", () => {
    const content = { kind: "image", src: "https://example.com/a.jpg", alt: "" } as ItemContent;
    expect(localFileOf(content)).toBeNull();
    expect(copyEntries(item(content)).map((e) => e.label)).toEqual(["Copy image", "Copy title"]);
    expect(copyEntries(item(content))[0]).toMatchObject({ id: "file", file: { url: "https://example.com/a.jpg", kind: "image" } });
  });

  test.each([
    [{ kind: "document", name: "a", extension: "pdf", size: "1 KB", byteSize: 1, url: "http://example.com/a.pdf" }, { url: "http://example.com/a.pdf", kind: "file" }],
    [{ kind: "image", src: "files/a.png", alt: "" }, { path: "files/a.png", kind: "image" }],
    [{ kind: "image", src: "data:image/png;base64,AAAA", alt: "" }, null],
    [{ kind: "image", src: "file:///etc/passwd", alt: "" }, null],
  ])("the item file of %j is %j", (content, file) => {
    expect(itemFileOf(content as ItemContent)).toEqual(file);
  });

  test("a link copies its link and title", () => {
    const content = { kind: "link", url: "https://example.com/" } as ItemContent;
    expect(copyEntries(item(content)).map((e) => e.label)).toEqual(["Copy link", "Copy title"]);
  });

  test("a note without a source link and with blank text has no copy menu", () => {
    expect(copyEntries(item({ kind: "note", note: { text: "  \n" } } as ItemContent))).toEqual([]);
  });

  test("a list copies its entries as task lines", () => {
    const content = { kind: "list", entries: [{ id: "1", text: "milk", checked: true }, { id: "2", text: "eggs", checked: false }] } as ItemContent;
    expect(kindCopyText(content)).toEqual({ label: "Copy text", text: "- [x] milk\n- [ ] eggs" });
  });

  test.each<[ItemContent, string, string]>([
    [{ kind: "code", snippet: { code: "let a = 1" } } as ItemContent, "Copy code", "let a = 1"],
    [{ kind: "quote", quote: { text: "Be", by: "Ada" } } as ItemContent, "Copy quote", "“Be”\n— Ada"],
    [{ kind: "place", place: { coordinates: { latitude: 1.5, longitude: -2 }, mapsUrl: "https://maps" } } as ItemContent, "Copy address", "1.5, -2"],
    [{ kind: "place", place: { address: "1 Main St", coordinates: { latitude: 1, longitude: 2 }, mapsUrl: "https://maps" } } as ItemContent, "Copy address", "1 Main St"],
  ])("the kind's own text: %#", (content, label, text) => {
    expect(kindCopyText(content)).toEqual({ label, text });
  });
});

test.each([
  ["error", false, 8000],
  ["success", true, 6000],
  ["success", false, 4000],
  ["info", false, 4000],
  ["loading", false, Number.POSITIVE_INFINITY],
] as const)("toast lifetime of %s (action %s)", (tone, action, ms) => {
  expect(toastLifetime(tone, action)).toBe(ms);
});

describe("undo key", () => {
  const key = (init: Partial<KeyboardEvent>) => ({ key: "z", metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, target: null, ...init }) as KeyboardEvent;
  test.each([
    [key({ ctrlKey: true }), true],
    [key({ metaKey: true }), true],
    [key({ ctrlKey: true, shiftKey: true }), false],
    [key({}), false],
    [key({ ctrlKey: true, target: { tagName: "TEXTAREA" } as unknown as EventTarget }), false],
    [key({ ctrlKey: true, target: { tagName: "INPUT", type: "text" } as unknown as EventTarget }), false],
    [key({ ctrlKey: true, target: { tagName: "INPUT", type: "checkbox", closest: () => null } as unknown as EventTarget }), true],
    [key({ ctrlKey: true, target: { tagName: "DIV", isContentEditable: true } as unknown as EventTarget }), false],
  ])("%#", (event, undoes) => {
    expect(isUndoKey(event)).toBe(undoes);
  });
});

describe("menu entries", () => {
  const link = { kind: "link", url: "https://example.com/" } as ItemContent;
  const note = { kind: "note", note: { text: "hi" } } as ItemContent;
  test.each([
    ["a link never indexed, AI on", link, undefined, true, true],
    ["a failed link, AI on", link, "failed", true, true],
    ["a waiting link, AI on", link, "waiting", true, true],
    ["AI off", link, undefined, false, false],
    ["already indexed", link, "indexed", true, false],
    ["being indexed", link, "indexing", true, false],
    ["a note is its own text", note, undefined, true, false],
  ] as const)("Index: %s", (_name, content, indexState, aiOn, shown) => {
    expect(canOfferIndex({ content, indexState }, aiOn)).toBe(shown);
  });

  test("tags: the overview's in order with counts, then the item's own ones it lacks, ticked by key", () => {
    const entries = tagMenuEntries(
      [
        { name: "Reading", count: 4 },
        { name: "Deep Work", count: 2 },
      ],
      ["deep  work", "Fresh"],
    );
    expect(entries).toEqual([
      { id: "reading", name: "Reading", count: 4, picked: false },
      { id: "deep work", name: "Deep Work", count: 2, picked: true },
      { id: "fresh", name: "Fresh", count: 1, picked: true },
    ]);
  });
});

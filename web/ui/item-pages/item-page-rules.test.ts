import { describe, expect, test } from "vitest";
import type { ItemRecord } from "../../library/record/item-record";
import {
  codePanelHeight,
  documentBodyOf,
  headingId,
  indexStage,
  indexStageAction,
  indexStageLabel,
  indexStageSteps,
  isOnlineVideoId,
  isOpenableDocumentLink,
  listPosition,
  minutesLeftText,
  nextSpeed,
  rememberedVideoRatio,
  rememberVideoRatio,
  transcriptLineWindow,
  onlineVideoEmbedAddress,
  pageBodyOf,
  pageKeyAction,
  recipeTimeText,
  sourceButtonOf,
  stageScale,
  titleAfterFileName,
  VIDEO_SPEEDS,
} from "./item-page-rules";

const MB = 1_000_000;

describe("documents go to their viewer by extension and size", () => {
  test.each([
    ["pdf", 1, "pdf"],
    ["pdf", 900 * MB, "pdf"],
    ["PDF", 25 * MB, "pdf"],
    ["md", 1, "document"],
    ["markdown", 1, "document"],
    ["mdown", 1, "document"],
    ["mkd", 1, "document"],
    ["mdx", 1, "document"],
    ["csv", 1, "document"],
    ["tsv", 1, "document"],
    ["docx", 1, "document"],
    ["md", 20_000_000, "document"],
    ["md", 20_000_001, "fallback"],
    ["md", 25 * MB, "fallback"],
    ["csv", 25 * MB, "fallback"],
    ["docx", 25 * MB, "fallback"],
    ["xlsx", 1, "sheet"],
    ["xlsm", 1, "sheet"],
    ["xls", 1, "sheet"],
    ["ods", 25 * MB, "sheet"],
    ["pages", 1, "fallback"],
    ["", 1, "fallback"],
  ])("%s of %d bytes shows the %s body", (extension, size, body) => {
    expect(documentBodyOf(extension, size).body).toBe(body);
  });

  test("a Markdown document of 25 MB says it is too large; an unknown format gives no reason", () => {
    expect(documentBodyOf("md", 25 * MB)).toEqual({ body: "fallback", reason: "Too large to preview" });
    expect(documentBodyOf("key", 25 * MB)).toEqual({ body: "fallback" });
  });
});

const record = (content: unknown, extra: Partial<ItemRecord> = {}) => ({ content, ...extra }) as ItemRecord;

describe("the page body follows the kind", () => {
  test.each([
    [{ kind: "article" }, "article"],
    [{ kind: "recipe", recipe: { ingredients: [] } }, "recipe"],
    [{ kind: "recipe", recipe: { ingredients: [{ id: "1", name: "salt", measures: [] }] } }, "recipe-page"],
    [{ kind: "video", videoFile: {} }, "video"],
    [{ kind: "video", video: {} }, "online-video"],
    [{ kind: "post" }, "stage"],
    [{ kind: "github" }, "stage"],
    [{ kind: "document", extension: "pdf", byteSize: 5 }, "pdf"],
    [{ kind: "document", extension: "md", byteSize: 25 * MB }, "document-fallback"],
    [{ kind: "note" }, "note"],
    [{ kind: "quote" }, "quote"],
  ])("%o", (content, body) => {
    expect(pageBodyOf(record(content))).toBe(body);
  });
});

describe("search readiness", () => {
  const note = { kind: "note", note: { text: "" } };
  const link = { kind: "link", url: "https://a.example/" };
  test.each([
    ["indexing", undefined, true, "reading"],
    ["indexing", "words", false, "reading"],
    [undefined, undefined, false, "saved"],
    ["indexed", "words", false, "saved"],
    [undefined, undefined, true, "found-by-meaning"],
    ["indexed", "words", true, "understood"],
    ["failed", "", true, "found-by-meaning"],
  ] as const)("state %s, text %s, found by meaning %s: %s", (state, text, found, stage) => {
    expect(indexStage(record(link, { indexState: state, indexText: text }), found)).toBe(stage);
  });

  test.each([
    ["reading", "Reading. Quarn is reading it now."],
    ["saved", "Saved. Search finds it by its words."],
    ["found-by-meaning", "Found by meaning. Search knows what it’s about."],
    ["understood", "Understood. Find it however you remember it."],
  ] as const)("%s reads %s", (stage, label) => {
    expect(indexStageLabel(stage)).toBe(label);
  });

  test("a link lists three steps, a note only two unless it has index text", () => {
    expect(indexStageSteps(record(link), true)).toEqual([
      { label: "Saved", done: true },
      { label: "Found by meaning", done: true },
      { label: "Read by AI", done: false },
    ]);
    expect(indexStageSteps(record(note), false).map((step) => step.label)).toEqual(["Saved", "Found by meaning"]);
    expect(indexStageSteps(record(note, { indexText: "old words" }), false).at(-1)).toEqual({ label: "Read by AI", done: true });
  });

  test.each([
    ["saved", false, link, undefined, "Turn on Library AI"],
    ["found-by-meaning", false, note, undefined, "Turn on Library AI"],
    ["saved", true, link, undefined, "Read with AI"],
    ["saved", true, link, "read already", null],
    ["saved", true, note, undefined, null],
    ["reading", false, link, undefined, null],
    ["understood", true, link, "words", null],
  ] as const)("stage %s with AI %s", (stage, aiOn, content, text, label) => {
    expect(indexStageAction(record(content, { indexText: text }), stage, aiOn)?.label ?? null).toBe(label);
  });
});

describe("online video ids", () => {
  test.each([
    ["dQw4w9WgXcQ", true],
    ["abc_def-123", true],
    ["abcdefghij", false],
    ["abcdefghijkl", false],
    ["abc def_123", false],
    ["abc/def?123", false],
    ["", false],
    ["ábcdefghijk", false],
  ])("%s is %s", (id, valid) => {
    expect(isOnlineVideoId(id)).toBe(valid);
  });

  test("the embed player is the privacy-enhanced one with autoplay, and a bad id has none", () => {
    expect(onlineVideoEmbedAddress("dQw4w9WgXcQ")).toBe("https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1");
    expect(onlineVideoEmbedAddress("../../evil?")).toBeNull();
  });
});

describe("position in the current list", () => {
  test("the last item has no next and shows n / n; an item outside the list has no position", () => {
    expect(listPosition(["a", "b", "c"], "c")).toEqual({ index: 3, total: 3, previous: "b", next: null });
    expect(listPosition(["a", "b", "c"], "a")).toEqual({ index: 1, total: 3, previous: null, next: "b" });
    expect(listPosition(["a"], "z")).toBeNull();
  });
});

describe("page keys", () => {
  const key = (name: string, target: unknown = null, extra: Partial<KeyboardEvent> = {}) => ({
    key: name,
    defaultPrevented: false,
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    target: target as EventTarget | null,
    ...extra,
  });
  const inside = (selector: string) => ({ closest: (asked: string) => (asked.split(", ").includes(selector) ? {} : null) });

  test.each([
    ["Escape", "close"],
    ["ArrowLeft", "previous"],
    ["ArrowRight", "next"],
    ["Enter", null],
  ])("%s does %s", (name, action) => {
    expect(pageKeyAction(key(name))).toBe(action);
  });

  test.each(["input", "textarea", "[data-radix-popper-content-wrapper]", '[role="dialog"]', '[contenteditable="true"]'])("keys inside %s are left alone", (selector) => {
    expect(pageKeyAction(key("Escape", inside(selector)))).toBeNull();
  });

  test("handled keys and keys with modifiers are left alone", () => {
    expect(pageKeyAction(key("Escape", null, { defaultPrevented: true }))).toBeNull();
    expect(pageKeyAction(key("ArrowLeft", null, { metaKey: true }))).toBeNull();
    expect(pageKeyAction(key("Escape", { closest: () => null, isContentEditable: true }))).toBeNull();
  });
});

describe("source button", () => {
  test("a stored source action wins; a link's own address reads Open link; other kinds have none", () => {
    const withAction = record({ kind: "article" }, { sourceAction: { href: "https://www.youtube.com/watch?v=1", label: "Watch on YouTube", provider: "youtube" } } as never);
    expect(sourceButtonOf(withAction)).toEqual({ href: "https://www.youtube.com/watch?v=1", label: "Watch on YouTube", platform: "YouTube" });
    expect(sourceButtonOf(record({ kind: "link", url: "https://m.blog.example/post" }))).toEqual({ href: "https://m.blog.example/post", label: "Open link", platform: "blog.example" });
    expect(sourceButtonOf(record({ kind: "note", note: { text: "" } }))).toBeNull();
  });

  test.each([
    ["https://a.example/", true],
    ["http://a.example/", true],
    ["mailto:someone@a.example", true],
    ["file:///etc/passwd", false],
    ["javascript:alert(1)", false],
    ["tel:123", false],
    ["/relative", false],
  ])("a document link to %s opens: %s", (href, opens) => {
    expect(isOpenableDocumentLink(href)).toBe(opens);
  });
});

describe("readers and panels", () => {
  test.each([
    ["Getting started", "getting-started"],
    ["  What’s new in 2.0?  ", "what-s-new-in-2-0"],
    ["--Ünïcode--", "n-code"],
  ])("the heading %s gets the id %s", (text, id) => {
    expect(headingId(text)).toBe(id);
  });

  test.each([
    [10, 0, null],
    [10, 0.04, null],
    [10, 0.05, "10 min left"],
    [10, 0.5, "5 min left"],
    [10, 0.96, "1 min left"],
    [10, 0.97, null],
    [1, 0.9, "1 min left"],
  ])("%d minutes at %d: %s", (minutes, progress, text) => {
    expect(minutesLeftText(minutes, progress)).toBe(text);
  });

  test.each([
    [45, "45 min"],
    [60, "1 h"],
    [95, "1 h 35 min"],
    [120, "2 h"],
  ])("%d minutes read %s", (minutes, text) => {
    expect(recipeTimeText(minutes)).toBe(text);
  });

  test.each([
    [1, 360],
    [8, 360],
    [10, 400],
    [16, 544],
    [17, 560],
    [400, 560],
  ])("a snippet of %d lines opens %d points high", (lines, height) => {
    expect(codePanelHeight(lines)).toBe(height);
  });

  test("a file name names an untitled snippet, or one titled with the old name; an own title stays", () => {
    expect(titleAfterFileName("Untitled snippet", undefined, "main.rs")).toBe("main.rs");
    expect(titleAfterFileName("old.py", "old.py", "new.py")).toBe("new.py");
    expect(titleAfterFileName("My helper", "old.py", "new.py")).toBe("My helper");
  });

  test("the stage scales the 500-point card down to fit, never up", () => {
    expect(stageScale(2000, 2000, 300, 40)).toBe(1);
    expect(stageScale(298, 2000, 300, 40)).toBe(0.5);
    expect(stageScale(2000, 456, 600, 40)).toBeCloseTo(0.5);
  });

  test("the video speed cycles 1, 1.25, 1.5, 2, 0.5", () => {
    const seen = [1];
    for (let step = 0; step < 5; step += 1) seen.push(nextSpeed(VIDEO_SPEEDS, seen.at(-1)!));
    expect(seen).toEqual([1, 1.25, 1.5, 2, 0.5, 1]);
  });
});

describe("audio transcript lines", () => {
  const segments = [
    { start: 0, end: 3, text: "a" },
    { start: 3, end: 6, text: "b" },
    { start: 8, end: 10, text: "c" },
  ];
  test.each([
    ["before anything is heard", 0, 0, [0, 1]],
    ["in the middle segment", 4, 1, [0, 1, 2]],
    ["in the pause after a segment", 7, 1, [0, 1, 2]],
    ["in the last segment", 9, 2, [1, 2]],
    ["past the end", 60, 2, [1, 2]],
  ])("%s (at %d s) the heard line is %d with %j", (_case, time, heard, lines) => {
    expect(transcriptLineWindow(segments, time)).toEqual({ heard, lines });
  });

  test("no segments show no lines", () => {
    expect(transcriptLineWindow([], 5)).toEqual({ heard: -1, lines: [] });
  });
});

describe("video ratio", () => {
  test("a file's ratio is remembered once known; an unknown one is 16:9", () => {
    expect(rememberedVideoRatio("v1/files/a.mp4")).toBeCloseTo(16 / 9);
    rememberVideoRatio("v1/files/a.mp4", 9 / 16);
    rememberVideoRatio("v1/files/b.mp4", Number.NaN);
    expect(rememberedVideoRatio("v1/files/a.mp4")).toBeCloseTo(9 / 16);
    expect(rememberedVideoRatio("v1/files/b.mp4")).toBeCloseTo(16 / 9);
  });
});

import { describe, expect, test } from "vitest";
import type { ItemContent, ItemRecord } from "../../library/record/item-record";
import { folderColour, folderPaperPoses } from "../collections/folder-colour";
import { audioPillShare, audioPillWidth, compactCount, fittedPeaks, eventPassTimes, initials, isEventOver, linkCaption, postCaption, reminderTimeText } from "./card-formulas";
import { codeExcerpt } from "./code-excerpt";
import { COVER_PATTERNS, coverPattern } from "./cover-pattern";
import { itemKindLabel, itemPictureAddress, itemSourceLine } from "./item-picture";
import { collectionPickerOrder, movePickerActive, pickerCreateName, pickerScore, rankPickerEntries } from "./picker-ranking";
import { quoteFontSize, quoteTextSize } from "./quote-card-size";

type CardItem = Pick<ItemRecord, "content" | "thumbnail" | "sourceAction" | "sourceClassification">;
const item = (content: unknown, extra: Partial<CardItem> = {}): CardItem => ({ content: content as ItemContent, ...extra });

describe("picture and source line", () => {
  test.each<[string, CardItem, string | undefined, string]>([
    ["image", item({ kind: "image", src: "files/original.png", alt: "" }, { thumbnail: "files/thumbnail.jpg" }), "files/thumbnail.jpg", "In your library"],
    ["image without thumbnail", item({ kind: "image", src: "files/original.png", alt: "" }), "files/original.png", "In your library"],
    ["book", item({ kind: "book", book: { title: "T", cover: "https://c/b.jpg" } }), "https://c/b.jpg", "Book"],
    ["book with author", item({ kind: "book", book: { title: "T", author: "Ann", cover: "c.jpg" } }), "c.jpg", "Ann"],
    ["product", item({ kind: "product", product: { name: "P", price: "$1", brand: "Acme", image: "p.jpg" } }), "p.jpg", "Acme"],
    ["spotify", item({ kind: "spotify", spotify: { subtype: "track", title: "S", artwork: "a.jpg" } }), "a.jpg", "Spotify"],
    ["video file", item({ kind: "video", videoFile: { name: "v", extension: "mp4", mimeType: "video/mp4", size: "2 MB", url: "files/original.mp4" } }, { thumbnail: "files/thumbnail.jpg" }), "files/thumbnail.jpg", "2 MB"],
    ["online video", item({ kind: "video", video: { title: "V", creator: "Chan", poster: "p.jpg", duration: "1:00", source: "youtube", youtubeId: "x" } }), "p.jpg", "Chan"],
    ["github issue", item({ kind: "github", subtype: "issue", issue: { owner: "o", repository: "r", title: "t", number: 1, author: { login: "l", avatar: "av.png" }, comments: 0, openedOn: "2024-01-01", state: "open" } }), "av.png", "github.com"],
    ["instagram post", item({ kind: "post", platform: "instagram", post: { author: "A", handle: "a", avatar: "av", text: "" } }), "av", "A"],
    ["x post", item({ kind: "post", post: { author: "A", handle: "a", avatar: "av", text: "", media: [{ kind: "video", poster: { src: "poster", alt: "" } }], ogImage: { src: "og", alt: "" } } }), "poster", "A"],
    ["x post without media", item({ kind: "post", post: { author: "A", handle: "a", text: "", ogImage: { src: "og", alt: "" }, image: { src: "img", alt: "" } } }), "og", "A"],
    ["article", item({ kind: "article", article: { title: "T", readingMinutes: 3, markdown: "", sourceUrl: "https://a.b", image: { src: "art.jpg", alt: "" } } }), "art.jpg", "Article"],
    ["recipe", item({ kind: "recipe", recipe: { title: "R", publication: "Eats", ingredients: [], method: [], notes: [] } }), undefined, "Eats"],
    ["event", item({ kind: "event", event: { name: "E", startsAt: "2025-01-01T20:00:00Z", venue: { name: "Hall" } } }), undefined, "Hall"],
    ["place", item({ kind: "place", place: { category: "Cafe", area: "Soho", coordinates: { latitude: 1, longitude: 2 }, mapsUrl: "https://m" } }), undefined, "Cafe · Soho"],
    ["place without category or area", item({ kind: "place", place: { coordinates: { latitude: 1, longitude: 2 }, mapsUrl: "https://m" } }), undefined, "1°00′00″N 2°00′00″E"],
    ["quote", item({ kind: "quote", quote: { text: "Q" } }), undefined, "Quote"],
    ["code", item({ kind: "code", snippet: { code: "", filename: "a.ts" } }), undefined, "a.ts"],
    ["note", item({ kind: "note", note: { text: "" } }), undefined, "Your notes"],
    ["list", item({ kind: "list", entries: [{ id: "1", text: "a", checked: true }, { id: "2", text: "b", checked: false }] }), undefined, "1 of 2 complete"],
    ["document", item({ kind: "document", name: "d", extension: "pdf", size: "1 MB", byteSize: 1, url: "files/original.pdf" }, { thumbnail: "files/thumbnail.jpg" }), "files/thumbnail.jpg", "PDF · 1 MB"],
    ["recording", item({ kind: "audio", origin: "recording", name: "r", extension: "m4a", mimeType: "audio/mp4", size: "1 MB", durationSeconds: 1, waveform: [], url: "files/original.m4a" }), undefined, "Voice note"],
    ["audio file", item({ kind: "audio", origin: "file", name: "r", extension: "mp3", mimeType: "audio/mpeg", size: "1 MB", durationSeconds: 1, waveform: [], url: "files/original.mp3" }), undefined, "Audio · MP3"],
    ["link", item({ kind: "link", url: "https://www.example.com/a", image: "pic.jpg" }), "pic.jpg", "example.com"],
    ["source link", item({ kind: "quote", quote: { text: "Q" } }, { sourceAction: { href: "https://www.site.org/x", label: "Open", provider: "website" } }), undefined, "site.org"],
    ["unreadable source link", item({ kind: "quote", quote: { text: "Q" } }, { sourceAction: { href: "/local/path", label: "Open", provider: "website" } }), undefined, "Saved link"],
  ])("%s", (_name, card, picture, sourceLine) => {
    expect(itemPictureAddress(card)).toBe(picture);
    expect(itemSourceLine(card)).toBe(sourceLine);
  });

  test("kind labels of list rows", () => {
    expect(itemKindLabel(item({ kind: "document", name: "d", extension: "docx", size: "1", byteSize: 1, url: "u" }))).toBe("Word");
    expect(itemKindLabel(item({ kind: "audio", origin: "recording", name: "r", extension: "m4a", mimeType: "", size: "", durationSeconds: 1, waveform: [], url: "u" }))).toBe("Voice note");
    expect(itemKindLabel(item({ kind: "note", note: { text: "" } }))).toBe("Note");
  });
});

test("a 30-line snippet shows lines 1 to 6, a gap for 22 lines from 7 to 28, and lines 29 and 30", () => {
  const code = Array.from({ length: 30 }, (_, index) => `line ${index + 1}`).join("\n") + "\n";
  const rows = codeExcerpt(code);
  expect(rows.map((row) => (row.type === "line" ? row.number : row.label))).toEqual([1, 2, 3, 4, 5, 6, "22 lines omitted", 29, 30]);
  expect(rows[6]).toMatchObject({ type: "gap", range: "7–28" });
});

test.each([
  [undefined, 10, [1, 2, 3, 4, 5, 6, "2 lines omitted", 9, 10]],
  [2, 6, [1, 2, "2 lines omitted", 5, 6]],
  [3.9, 5, [1, 2, "1 line omitted", 4, 5]],
  [100, 25, [...Array.from({ length: 22 }, (_, i) => i + 1), "1 line omitted", 24, 25]],
  [8, 8, [1, 2, 3, 4, 5, 6, 7, 8]],
])("an excerpt limited to %s lines of %d", (lines, total, shown) => {
  const code = Array.from({ length: total }, (_, index) => String(index + 1)).join("\r\n");
  expect(codeExcerpt(code, { lines }).map((row) => (row.type === "line" ? row.number : row.label))).toEqual(shown);
});

test("diff marks skip the file headers", () => {
  const rows = codeExcerpt("--- a\n+++ b\n-old\n+new\n same", { diff: true });
  expect(rows.map((row) => (row.type === "line" ? row.change ?? "" : "gap"))).toEqual(["", "", "removed", "added", ""]);
});

test("the picker ranks exact, prefix, word prefix and substring matches", () => {
  expect([pickerScore("Travel", ""), pickerScore("Travel", "travel"), pickerScore("Travel plans", "trav"), pickerScore("Big trip", "tri"), pickerScore("Astral", "tra"), pickerScore("Food", "x")]).toEqual([1, 1, 0.8, 0.6, 0.4, 0]);
  const entries = [{ name: "Astral" }, { name: "Big trip" }, { name: "Tram" }, { name: "tra" }, { name: "Food" }];
  expect(rankPickerEntries(entries, "tra").map((entry) => entry.name)).toEqual(["tra", "Tram", "Astral"]);
  expect(pickerCreateName(entries, " TRA ")).toBeUndefined();
  expect(pickerCreateName(entries, " Trains ")).toBe("Trains");
  expect(pickerCreateName(entries, "  ")).toBeUndefined();
  expect(movePickerActive(2, 3, 1)).toBe(0);
  expect(movePickerActive(0, 3, -1)).toBe(2);
});

test("collections in the picker: recent first in recent order, then by activity", () => {
  const collections = [{ id: "a" }, { id: "b" }, { id: "c" }, { id: "d" }];
  expect(collectionPickerOrder(collections, ["c", "gone", "a"], { b: 1, d: 5 }).map((c) => c.id)).toEqual(["c", "a", "d", "b"]);
});

test("cover patterns follow the host without www", () => {
  expect(coverPattern("https://www.example.com/a")).toBe(coverPattern("https://example.com/b?c"));
  expect(COVER_PATTERNS).toContain(coverPattern("not a url"));
  const seen = new Set(["a.com", "b.com", "c.com", "d.com", "e.com", "f.com"].map((host) => coverPattern(`https://${host}`)));
  expect(seen.size).toBeGreaterThan(1);
});

test.each([
  [1, 0.64],
  [0.5, 0.64],
  [120, 1],
  [1000, 1],
])("an audio pill of %d seconds takes %d of the card", (seconds, share) => {
  expect(audioPillShare(seconds)).toBeCloseTo(share, 10);
});

test("the audio pill is at least 184 wide", () => {
  expect(audioPillWidth(1, 200)).toBe(184);
  expect(audioPillWidth(120, 300)).toBe(300);
});

test.each([
  [{ startsAt: "2025-06-01T20:00:00+02:00" }, "2025-06-01T22:00:00Z", true],
  [{ startsAt: "2025-06-01T20:00:00Z" }, "2025-06-01T23:00:00Z", false],
  [{ startsAt: "2025-06-01T20:00:00Z" }, "2025-06-02T00:00:00Z", true],
  [{ startsAt: "2025-06-01T20:00:00Z", endsAt: "2025-06-01T21:00:00Z" }, "2025-06-01T20:59:59Z", false],
  [{ startsAt: "2025-06-01T20:00:00Z", endsAt: "2025-06-01T21:00:00Z" }, "2025-06-01T21:00:00Z", true],
])("event %o at %s is over: %s", (event, now, over) => {
  expect(isEventOver(event, new Date(now))).toBe(over);
});

test("event times read in the offset they were written with", () => {
  expect(eventPassTimes("2025-06-01T23:30:00-05:00")).toEqual({ weekday: "Sun", day: "1", month: "Jun", wentOn: "Sun 1 Jun", startsAt: "11:30 PM" });
  expect(eventPassTimes("2025-06-01T08:05:00Z").startsAt).toBe("08:05 AM");
});

test("reminder chips", () => {
  const now = new Date(2025, 5, 10, 9, 0);
  expect(reminderTimeText(new Date(2025, 5, 10, 17, 30), now)).toBe("5:30 PM");
  expect(reminderTimeText(new Date(2025, 5, 12, 8, 0), now)).toBe("Thu 8:00 AM");
  expect(reminderTimeText(new Date(2025, 8, 1, 8, 0), now)).toBe("Mon, Sep 1, 8:00 AM");
  expect(reminderTimeText(new Date(2026, 0, 2, 8, 0), now)).toBe("Fri, Jan 2, 2026, 8:00 AM");
});

test("compact counts, initials and captions", () => {
  expect([compactCount(999), compactCount(1234), compactCount(15_600), compactCount(2_500_000)]).toEqual(["999", "1k", "16k", "3m"]);
  expect(initials("ada byron lovelace")).toBe("AB");
  expect(linkCaption("A short title")).toEqual({ text: "A short title", fontSize: 11 });
  expect(linkCaption("x".repeat(40))).toEqual({ text: `${"x".repeat(31)}…`, fontSize: 10 });
  expect(postCaption("Look https://t.co/abc  at\nthis")).toBe("Look at this");
});

test("a 31-character quote is set one size smaller than a 30-character one", () => {
  expect(quoteTextSize("x".repeat(30)).share).toBe(0.125);
  expect(quoteTextSize("x".repeat(31)).share).toBe(0.092);
  expect(quoteTextSize("x".repeat(100))).toMatchObject({ share: 0.074, minimumPx: 13 });
  expect(quoteTextSize("x".repeat(121))).toMatchObject({ share: 0.065, maxLines: 14, letterSpacing: "normal" });
  expect(quoteFontSize(quoteTextSize("x".repeat(100)), 100)).toBe(13);
});

test("folder colours and papers", () => {
  expect(folderColour("")).toBe("pink");
  expect(folderPaperPoses(3, true)[2]).toEqual({ x: -16, y: -11, rotate: -10 });
  expect(folderPaperPoses(2, false)[1]).toEqual({ x: 6, y: -4, rotate: 5 });
});

test.each([
  [[0.1, 0.5, 0.3], 28, [0.1, 0.5, 0.3]],
  [[0.1, 0.9, 0.2, 0.4], 2, [0.9, 0.4]],
  [Array.from({ length: 120 }, (_, i) => (i === 119 ? 1 : 0.2)), 28, [...Array(27).fill(0.2), 1]],
])("the card's waveform draws %j as %i bars at most", (peaks, bars, expected) => {
  expect(fittedPeaks(peaks, bars)).toEqual(expected);
});

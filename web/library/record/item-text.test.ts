import { describe, expect, test } from "vitest";
import type { ItemContent } from "./item-content";
import { itemEmbeddingText } from "./item-embedding-text";
import { contentDisplayName, isReadyForDescription, itemBodyText, kindDisplayName, transcriptText } from "./item-text";

const picture = (src: string, alt = "") => ({ src, alt });
const thread = { owner: "octo", repository: "hello", title: "It breaks", number: 1, author: { login: "ada" }, comments: 0, openedOn: "2025" };
const audio = (transcript?: Extract<ItemContent, { kind: "audio" }>["transcript"]): ItemContent => ({
  kind: "audio",
  origin: "recording",
  name: "memo",
  extension: "m4a",
  mimeType: "audio/mp4",
  size: "1 KB",
  durationSeconds: 1,
  waveform: [],
  url: "files/original.m4a",
  ...(transcript ? { transcript } : {}),
});

describe("itemBodyText", () => {
  test.each<[string, ItemContent, string]>([
    ["note", { kind: "note", note: { text: "  Hello  " } }, "  Hello  "],
    ["list", { kind: "list", entries: [{ id: "1", text: "milk", checked: false }, { id: "2", text: " ", checked: true }, { id: "3", text: "eggs", checked: true }] }, "milk eggs"],
    ["article", { kind: "article", article: { title: "T", author: "A", readingMinutes: 1, markdown: "# M", sourceUrl: "https://x.y" } }, "A # M"],
    ["code", { kind: "code", snippet: { code: "let a", language: "ts", filename: "a.ts" } }, "a.ts ts let a"],
    ["github repository", { kind: "github", subtype: "repository", repository: { owner: "o", repository: "r", description: "d" } }, "o r d"],
    ["github profile", { kind: "github", subtype: "profile", profile: { name: "Ada", username: "ada", bio: "b" } }, "Ada ada b"],
    ["github issue", { kind: "github", subtype: "issue", issue: { ...thread, state: "open" } }, "octo hello It breaks ada open"],
    ["github pull request", { kind: "github", subtype: "pull-request", pullRequest: { ...thread, state: "merged" } }, "octo hello It breaks ada merged"],
    ["github discussion", { kind: "github", subtype: "discussion", discussion: thread }, "octo hello It breaks ada discussion"],
    ["book", { kind: "book", book: { title: "B", author: "A", cover: "/c.jpg" } }, "A B"],
    ["product", { kind: "product", product: { name: "Lamp", price: "1", brand: "L", variant: "red" } }, "L Lamp red"],
    ["post", { kind: "post", platform: "instagram", post: { author: "Ada", handle: "ada", text: "Hi" } }, "Ada ada Hi"],
    ["spotify", { kind: "spotify", spotify: { subtype: "album", title: "Album", description: "D" } }, "D Album"],
    ["video file", { kind: "video", videoFile: { name: "clip", extension: "mp4", mimeType: "video/mp4", size: "1", url: "files/original.mp4" } }, "clip mp4"],
    ["web video", { kind: "video", video: { title: "V", creator: "C", poster: "p", duration: "1", source: "s", youtubeId: "y" } }, "C V"],
    [
      "recipe",
      {
        kind: "recipe",
        recipe: {
          title: "Soup",
          author: "A",
          publication: "P",
          ingredients: [{ id: "l", measures: [], name: "leeks" }],
          method: ["Chop the {leek}."],
          notes: ["Keeps"],
          markdown: "md",
        },
      },
      "A P leeks Chop the {leek}. Keeps md",
    ],
    ["event", { kind: "event", event: { name: "Gig", subtitle: "Live", startsAt: "2026-01-01T20:00:00+01:00", venue: { name: "Hall", address: "Main St" } } }, "Gig Live Hall Main St"],
    ["place", { kind: "place", place: { name: "Café", category: "Coffee", address: "Road", area: "Centre", coordinates: { latitude: 0, longitude: 0 }, mapsUrl: "https://m.y" } }, "Café Coffee Road Centre"],
    ["quote", { kind: "quote", quote: { text: "To be", by: "W", work: "H", language: "en", translation: "Sein" } }, "To be W H Sein"],
    ["document", { kind: "document", name: "report", extension: "pdf", size: "1", byteSize: 1, url: "files/original.pdf", text: "body" }, "report pdf body"],
    ["audio", audio({ status: "done", text: " Hello there ", segments: [] }), "memo Hello there"],
    ["image", { kind: "image", src: "files/original.png", alt: "A cat" }, "A cat"],
    ["link", { kind: "link", url: "https://example.com", description: "About" }, "https://example.com About"],
  ])("%s", (_kind, content, body) => {
    expect(itemBodyText(content)).toBe(body);
  });
});

describe("transcripts and readiness", () => {
  test.each<[string, ItemContent, string | undefined, boolean]>([
    ["finished transcript", audio({ status: "done", text: " words ", segments: [] }), "words", true],
    ["empty finished transcript", audio({ status: "done", text: "  ", segments: [] }), undefined, false],
    ["failed transcript", audio({ status: "failed", text: "partial", segments: [] }), undefined, false],
    ["no transcript", audio(), undefined, false],
  ])("%s", (_name, content, text, ready) => {
    expect(transcriptText(content as Extract<ItemContent, { kind: "audio" }>)).toBe(text);
    expect(isReadyForDescription(content)).toBe(ready);
  });

  test("text kinds are never ready; an image always is", () => {
    expect(isReadyForDescription({ kind: "note", note: { text: "long" } })).toBe(false);
    expect(isReadyForDescription({ kind: "code", snippet: { code: "x" } })).toBe(false);
    expect(isReadyForDescription({ kind: "image", src: "files/original.png", alt: "" })).toBe(true);
  });

  test("display names", () => {
    expect(kindDisplayName("code")).toBe("Snippet");
    expect(contentDisplayName(audio())).toBe("Voice note");
    expect(contentDisplayName({ ...(audio() as Extract<ItemContent, { kind: "audio" }>), origin: "file" })).toBe("Audio");
  });
});

describe("itemEmbeddingText", () => {
  const bookmark = (text: string, media: { kind: "image"; src: string; alt: string }[] = [], xBookmark = true): ItemContent => ({
    kind: "post",
    platform: "x",
    post: { author: "Ada", handle: "ada", text, media, ...(xBookmark ? { xBookmark: true as const } : {}) },
  });

  test.each<[string, { indexText?: string; content: ItemContent }, string | undefined]>([
    ["index text wins", { indexText: "A description", content: bookmark("text") }, "A description"],
    [
      "an X bookmark: author line, text without addresses, alt texts",
      { content: bookmark("See https://t.co/x  and\nHTTP://A.B/c now", [{ kind: "image", src: "https://i/1", alt: "A chart" }, { kind: "image", src: "https://i/2", alt: "" }]) },
      "Post on X by Ada (@ada).\nSee and now\nA chart",
    ],
    ["only alt texts", { content: bookmark("https://t.co/x", [{ kind: "image", src: "https://i/1", alt: "Cat" }]) }, "Post on X by Ada (@ada).\nCat"],
    ["a bookmark with no text at all", { content: bookmark(" https://t.co/x ") }, undefined],
    ["a post that is no bookmark", { content: bookmark("text", [], false) }, undefined],
    ["any other item", { content: { kind: "note", note: { text: "words" } } }, undefined],
  ])("%s", (_name, record, text) => {
    expect(itemEmbeddingText(record)).toBe(text);
  });
});

import { describe, expect, test } from "vitest";
import type { ItemContent, ItemRecord } from "../record/item-record";
import { SOURCE_KEY_PLACEHOLDER_BASE } from "./platform-hosts";
import { itemSourceIdentity, sourceIdentityKey } from "./source-identity";

const placeholderHost = new URL(SOURCE_KEY_PLACEHOLDER_BASE).host;

describe("sourceIdentityKey", () => {
  test.each([
    ["drops the scheme, www, fragment and one final slash", "https://www.example.com/a/#x", "example.com/a"],
    ["sorts the query and drops exact-case tracking parameters", "https://example.com/a?b=2&utm_source=x&a=1&fbclid=1&gclid=2", "example.com/a?a=1&b=2"],
    ["keeps tracking names of another case", "https://example.com/a?UTM_Campaign=z", "example.com/a?UTM_Campaign=z"],
    ["keeps the parameters that only links drop", "https://example.com/a?si=1&feature=2", "example.com/a?feature=2&si=1"],
    ["keeps a port", "http://example.com:8080/", "example.com:8080"],
    ["keeps a mobile label outside the platform keys", "https://mobile.example.com/a", "mobile.example.com/a"],
    ["x status on the current host", "https://x.com/jack/status/20", "x.com/status/20"],
    ["x status on the former host with a query", "https://mobile.twitter.com/jack/status/20?s=20", "x.com/status/20"],
    ["tiktok video", "https://www.tiktok.com/@a/video/123?lang=en", "tiktok.com/post/123"],
    ["tiktok photo whose id is followed by more", "https://tiktok.com/@a/photo/123abc", "tiktok.com/post/123"],
    ["tiktok without a handle name", "https://tiktok.com/@/video/123", "tiktok.com/@/video/123"],
    ["pinterest pin behind a slug", "https://www.pinterest.co.uk/pin/soup-42/", "pinterest.com/pin/42"],
    ["pinterest pin of digits", "https://pinterest.com/pin/42", "pinterest.com/pin/42"],
    ["root-relative path", "/recipes/soup", `${placeholderHost}/recipes/soup`],
    ["bare file path", "files/original.pdf", `${placeholderHost}/files/original.pdf`],
  ])("%s", (_name, input, expected) => {
    expect(sourceIdentityKey(input)).toBe(expected);
  });

  test("a text that does not parse is its own key", () => {
    expect(sourceIdentityKey("http://exa mple.com/")).toBe("http://exa mple.com/");
  });
});

function item(content: unknown, extra: Partial<ItemRecord> = {}): ItemRecord {
  return {
    id: "item1",
    title: "T",
    content: content as ItemContent,
    sizeBytes: 0,
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2025-03-01T09:30:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#cfc8b9" },
    ...extra,
  };
}

describe("itemSourceIdentity", () => {
  const link = { kind: "link", url: "https://www.example.com/a/?utm_source=x" };
  test.each<[string, ItemRecord, string]>([
    ["a file hash comes first", item(link, { fileHash: "abc", sourceAction: { href: "https://a.example", label: "Open link", provider: "website" } }), "file:abc"],
    ["then the source action", item(link, { sourceAction: { href: "https://x.com/a/status/5", label: "Open post on X", provider: "x" } }), "source:x.com/status/5"],
    ["a link", item(link), "source:example.com/a"],
    ["an image in the item's files", item({ kind: "image", src: "files/original.png", alt: "" }), "file:item1"],
    ["an image elsewhere", item({ kind: "image", src: "https://img.example.com/a.png", alt: "" }), "image:https://img.example.com/a.png"],
    ["a document", item({ kind: "document", name: "a", extension: "pdf", size: "1 B", byteSize: 1, url: "files/original.pdf" }), "file:item1"],
    [
      "an audio file at a root-relative path",
      item({ kind: "audio", origin: "file", name: "a", extension: "mp3", mimeType: "audio/mpeg", size: "1 B", durationSeconds: 1, waveform: [], url: "/a.mp3" }),
      "audio:/a.mp3",
    ],
    ["a video file", item({ kind: "video", videoFile: { name: "a", extension: "mp4", mimeType: "video/mp4", size: "1 B", url: "files/original.mp4" } }), "file:item1"],
    ["code", item({ kind: "code", snippet: { code: "  let a = 1\n", language: "ts" } }), "code:ts:let a = 1"],
    ["code without a language", item({ kind: "code", snippet: { code: "x" } }), "code:undefined:x"],
    ["a note", item({ kind: "note", note: { text: "  Hello \n" } }), "note:Hello"],
    [
      "a quote in writer order",
      item({ kind: "quote", quote: { by: "W", text: "To be", extra: 1 } }),
      'quote:{"kind":"quote","quote":{"text":"To be","by":"W"}}',
    ],
    [
      "a web video",
      item({ kind: "video", video: { title: "V", creator: "C", poster: "", duration: "", source: "", youtubeId: "abc" } }),
      'video:{"kind":"video","video":{"title":"V","creator":"C","poster":"","duration":"","source":"","youtubeId":"abc"}}',
    ],
  ])("%s", (_name, record, expected) => {
    expect(itemSourceIdentity(record)).toBe(expected);
  });

  test("two X links to one status share an identity", () => {
    const a = item({ kind: "link", url: "https://twitter.com/jack/status/20" });
    const b = item({ kind: "link", url: "https://x.com/jack/status/20?s=46" });
    expect(itemSourceIdentity(a)).toBe(itemSourceIdentity(b));
  });

  test("two notes that differ only in surrounding white space share an identity", () => {
    const a = item({ kind: "note", note: { text: "Buy milk" } });
    const b = item({ kind: "note", note: { text: "\n  Buy milk  " } });
    expect(itemSourceIdentity(a)).toBe(itemSourceIdentity(b));
  });
});

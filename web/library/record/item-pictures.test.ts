import { describe, expect, test } from "vitest";
import type { ItemContent } from "./item-content";
import { replacePictureUrls, webPictureUrls } from "./item-pictures";

const pic = (src: string) => ({ src, alt: "" });

describe("webPictureUrls", () => {
  test.each<[string, ItemContent, string[]]>([
    ["image", { kind: "image", src: "HTTPS://img.example.com/a.jpg", alt: "" }, ["HTTPS://img.example.com/a.jpg"]],
    ["link", { kind: "link", url: "https://example.com", image: "http://img.example.com/l.png" }, ["http://img.example.com/l.png"]],
    ["article", { kind: "article", article: { title: "T", readingMinutes: 1, markdown: "", sourceUrl: "https://x.y", image: pic("https://i/a") } }, ["https://i/a"]],
    [
      "place, light then dark",
      {
        kind: "place",
        place: { coordinates: { latitude: 0, longitude: 0 }, mapsUrl: "https://m.y", map: { light: "https://i/light", dark: "https://i/dark" } },
      },
      ["https://i/light", "https://i/dark"],
    ],
    ["book", { kind: "book", book: { title: "B", cover: "https://i/cover" } }, ["https://i/cover"]],
    ["spotify", { kind: "spotify", spotify: { subtype: "track", title: "S", artwork: "https://i/art" } }, ["https://i/art"]],
    ["web video", { kind: "video", video: { title: "V", creator: "C", poster: "https://i/poster", duration: "1", source: "s", youtubeId: "y" } }, ["https://i/poster"]],
    ["instagram post", { kind: "post", platform: "instagram", post: { author: "a", handle: "a", text: "", image: pic("https://i/ig") } }, ["https://i/ig"]],
    [
      "X post: media, then og image, then image, each once",
      {
        kind: "post",
        platform: "x",
        post: {
          author: "a",
          handle: "a",
          text: "",
          media: [{ kind: "image", ...pic("https://i/m1") }, { kind: "video", poster: pic("https://i/m2") }],
          ogImage: pic("https://i/same"),
          image: pic("https://i/same"),
        },
      },
      ["https://i/m1", "https://i/m2", "https://i/same"],
    ],
    ["root-relative and item file paths are not collected", { kind: "book", book: { title: "B", cover: "/covers/b.jpg" } }, []],
    ["item file", { kind: "image", src: "files/original.jpg", alt: "" }, []],
    ["video file form", { kind: "video", videoFile: { name: "v", extension: "mp4", mimeType: "video/mp4", size: "1", url: "https://i/v.mp4" } }, []],
    ["note", { kind: "note", note: { text: "![x](https://i/x.png)" } }, []],
  ])("%s", (_name, content, urls) => {
    expect(webPictureUrls(content)).toEqual(urls);
  });
});

describe("replacePictureUrls", () => {
  test("addresses the map holds are replaced, others kept; absent fields stay absent", () => {
    const post: ItemContent = {
      kind: "post",
      platform: "x",
      post: { author: "a", handle: "a", text: "", media: [{ kind: "video", poster: pic("https://i/p") }], image: pic("https://i/keep") },
    };
    const replaced = replacePictureUrls(post, new Map([["https://i/p", "files/media-0123456789abcdef.jpg"]]));
    expect(replaced).toEqual({
      kind: "post",
      platform: "x",
      post: { author: "a", handle: "a", text: "", media: [{ kind: "video", poster: pic("files/media-0123456789abcdef.jpg") }], image: pic("https://i/keep") },
    });
    expect("ogImage" in (replaced as { post: object }).post).toBe(false);

    const place: ItemContent = { kind: "place", place: { coordinates: { latitude: 0, longitude: 0 }, mapsUrl: "https://m.y" } };
    expect(replacePictureUrls(place, new Map([["https://m.y", "x"]]))).toEqual(place);
    expect("map" in (replacePictureUrls(place, new Map([["a", "b"]])) as { place: object }).place).toBe(false);
  });

  test("an empty map gives the content unchanged", () => {
    const image: ItemContent = { kind: "image", src: "https://i/a", alt: "" };
    expect(replacePictureUrls(image, new Map())).toBe(image);
  });
});

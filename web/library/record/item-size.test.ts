import { describe, expect, test } from "vitest";
import type { ItemContent } from "./item-record";
import { itemSizeBytes } from "./item-size";

const content = (value: unknown) => value as ItemContent;
const image = (src: string, byteSize?: number) =>
  content({ kind: "image", src, alt: "", ...(byteSize === undefined ? {} : { metadata: { width: 1, height: 1, mimeType: "image/png", byteSize } }) });
const document = (url: string, byteSize: unknown) => content({ kind: "document", name: "a", extension: "pdf", size: "", byteSize, url });

describe("itemSizeBytes", () => {
  test.each<[string, ItemContent, number]>([
    ["a data URL of a 3-byte payload, whatever the metadata says", image("data:image/png;base64,AAEC", 999), 3],
    ["a data URL with one padding character", image("data:image/png;base64,AAE="), 2],
    ["a data URL with two padding characters", image("data:image/png;base64,AA=="), 1],
    ["an empty data URL", image("data:image/png;base64,"), 0],
    ["a data URL that is not Base64 falls back to the metadata", image("data:image/png;base64,AAE", 7), 7],
    ["an image with metadata", image("files/original.png", 1234), 1234],
    ["a document", document("files/original.pdf", 0), 0],
    [
      "a video file",
      content({ kind: "video", videoFile: { name: "a", extension: "mp4", mimeType: "", size: "", byteSize: 55, url: "files/original.mp4" } }),
      55,
    ],
    ["a link: the UTF-8 length of its compact JSON", content({ kind: "link", url: "https://example.com/é" }), '{"kind":"link","url":"https://example.com/"}'.length + 2],
    ["a note with text beyond ASCII", content({ kind: "note", note: { text: "😀" } }), '{"kind":"note","note":{"text":""}}'.length + 4],
  ])("%s", (_name, value, expected) => {
    expect(itemSizeBytes(value)).toBe(expected);
  });

  test.each([-1, 1.5, Number.NaN, "10", 2 ** 53])("a stated byte size of %s is refused", (byteSize) => {
    expect(() => itemSizeBytes(document("files/original.pdf", byteSize))).toThrow("The file byte size is invalid.");
  });
});

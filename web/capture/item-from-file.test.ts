import { describe, expect, test, vi } from "vitest";
import type { ItemContext } from "../library/repositories/new-items";
import { CaptureProblemError } from "./capture-problems";
import { itemFromFile, pictureName, type FileToItemTools } from "./item-from-file";

function context(): ItemContext {
  let n = 0;
  return { createId: () => `id${++n}`, now: () => new Date("2026-01-02T03:04:05Z") };
}

function tools(overrides: Partial<FileToItemTools> = {}): FileToItemTools {
  return {
    measureImage: async (file) => ({ width: 640, height: 480, mimeType: "image/png", byteSize: file.size }),
    createThumbnail: async () => new Uint8Array([1, 2, 3]),
    readColors: async () => ({ dominantColor: "#112233", palette: ["#112233", "#445566"] }),
    analyseAudio: async () => ({ durationSeconds: 12.5, waveform: new Array(120).fill(0) }),
    warn: vi.fn(),
    ...overrides,
  };
}

const file = (name: string, type: string, bytes = [1, 2, 3]) => new File([new Uint8Array(bytes)], name, { type, lastModified: 5 });

describe("itemFromFile", () => {
  test("a picture gets its size, thumbnail, colours and hash", async () => {
    const { item, files } = await itemFromFile(file("Photo.PNG", "image/png"), context(), tools());
    expect(item.content).toEqual({
      kind: "image",
      src: "files/original.png",
      alt: "Photo.PNG",
      metadata: { width: 640, height: 480, mimeType: "image/png", byteSize: 3 },
    });
    expect(item.title).toBe("Photo.PNG");
    expect(item.thumbnail).toBe("files/thumbnail.jpg");
    expect(item.appearance).toEqual({ dominantColor: "#112233", palette: ["#112233", "#445566"] });
    expect(item.fileHash).toBe("039058c6f2c0cb492c533b0a4d14ef77cc0f78abccced5287d84a1a2011cfb81");
    expect(files.map((f) => f.path)).toEqual(["files/original.png", "files/thumbnail.jpg"]);
  });

  test("colours that cannot be read leave the default appearance", async () => {
    const { item } = await itemFromFile(file("a.png", "image/png"), context(), tools({ readColors: async () => Promise.reject(new Error("x")) }));
    expect(item.appearance).toEqual({ dominantColor: "#cfc8b9" });
  });

  test("a picture that cannot be measured cannot be opened", async () => {
    const failing = tools({ measureImage: async () => Promise.reject("The image format is unsupported, damaged, or too large to decode.") });
    await expect(itemFromFile(file("bad.jpg", "image/jpeg"), context(), failing)).rejects.toMatchObject({
      problem: { title: "Couldn’t open this image", detail: "bad.jpg" },
    });
  });

  test.each([
    ["scan.tiff", "image/tiff", "tiff"],
    ["IMG_0042.HEIC", "", "heic"],
    ["burst.heif", "image/heif", "heif"],
  ])("%s that the web view can't decode is kept as a document", async (name, type, extension) => {
    const failing = tools({ measureImage: async () => Promise.reject(new Error("The source image could not be decoded.")) });
    const { item, files } = await itemFromFile(file(name, type), context(), failing);
    expect(item.content).toEqual({ kind: "document", name, extension, size: "3 B", byteSize: 3, url: `files/original.${extension}` });
    expect(item.thumbnail).toBeUndefined();
    expect(files.map((f) => f.path)).toEqual([`files/original.${extension}`]);
  });

  test("an octet-stream photo.png is treated as a PNG", async () => {
    const { item } = await itemFromFile(file("photo.png", "application/octet-stream"), context(), tools());
    expect(item.content.kind).toBe("image");
  });

  test("clip.webm without a type is a video; voice.m4a as audio/mp4 is audio", async () => {
    const video = await itemFromFile(file("clip.webm", ""), context(), tools());
    expect(video.item.content).toMatchObject({ kind: "video", videoFile: { name: "clip.webm", extension: "webm", url: "files/original.webm" } });
    const audio = await itemFromFile(file("voice.m4a", "audio/mp4"), context(), tools());
    expect(audio.item.content).toMatchObject({ kind: "audio", origin: "file", name: "voice.m4a", durationSeconds: 12.5 });
  });

  test("a recording is titled Voice note whatever its name", async () => {
    const { item } = await itemFromFile(file("rec-123.webm", "audio/webm"), context(), tools(), "recording");
    expect(item.title).toBe("Voice note");
    expect(item.content).toMatchObject({ kind: "audio", origin: "recording", name: "Voice note" });
  });

  test("audio that cannot be decoded is saved as a document, with a warning", async () => {
    const warn = vi.fn();
    const { item } = await itemFromFile(
      file("song.mp3", "audio/mpeg"),
      context(),
      tools({ warn, analyseAudio: async () => Promise.reject(new Error("no")) }),
    );
    expect(item.content).toMatchObject({ kind: "document", name: "song.mp3", extension: "mp3" });
    expect(warn).toHaveBeenCalledWith("⚠️ Couldn’t read song.mp3 as audio; saving it as a file.");
  });

  test("an SVG picture becomes a document", async () => {
    const { item } = await itemFromFile(file("logo.svg", "image/svg+xml"), context(), tools());
    expect(item.content).toMatchObject({ kind: "document", name: "logo.svg", size: "3 B", byteSize: 3 });
  });

  test("files with a problem never reach conversion", async () => {
    await expect(itemFromFile(file("thing.xyz123", ""), context(), tools())).rejects.toBeInstanceOf(CaptureProblemError);
  });
});

test.each([
  ["https://example.com/a/b/cat.jpg?size=2#x", "cat.jpg"],
  ["https://example.com/", "Image"],
  ["https://example.com/pictures/#top", "Image"],
])("the picture name of %s is %s", (address, name) => {
  expect(pictureName(address)).toBe(name);
});

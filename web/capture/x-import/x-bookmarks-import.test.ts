import { describe, expect, test, vi } from "vitest";
import type { Logger } from "../../library/logger";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { useLibraryFixture } from "../../test/library-fixture";
import type { XBookmarkPost, XBookmarksBatch } from "../inbox/inbox-entries";
import { postAddress, postTitle, X_SITE_ORIGIN, xBookmarkItem, XBookmarksImport, type XImportServices, type XImportState } from "./x-bookmarks-import";
import { formatCount, xImportTexts, type XImportTexts } from "./x-import-texts";

const fixture = useLibraryFixture(["info"]);
let n = 0;
const context = { createId: () => `x${++n}`, now: () => new Date("2026-12-16T08:00:00Z") };

const post = (i: number, extra: Partial<XBookmarkPost> = {}): XBookmarkPost => ({
  id: `17${String(i).padStart(4, "0")}`,
  handle: "ada",
  author: "Ada L.",
  text: `Post number ${i}\nsecond line`,
  media: [],
  ...extra,
});
const batch = (posts: XBookmarkPost[], finished = false): XBookmarksBatch => ({ kind: "x-bookmarks", importId: "imp", posts, finished });
const quiet = { name: "x-import", info() {}, warn() {}, error() {} } as unknown as Logger;

async function open(): Promise<LibraryService> {
  return openLibraryService(fixture.opening({ welcomePhoto: false }));
}

function servicesOf(library: LibraryService, colours: XImportServices["readPictureColors"] = async () => ({})): XImportServices {
  return { items: library.items, readPictureColors: colours, context };
}

describe("the item of a post", () => {
  test.each([
    ["Hello\nthere", "Hello"],
    ["x".repeat(130), "x".repeat(120)],
    ["", "Post by @ada"],
  ])("%j is titled %j", (text, title) => {
    expect(postTitle({ text, handle: "ada" })).toBe(title);
  });

  test("is an X post at its address, marked as a bookmark, opening on X", () => {
    const item = xBookmarkItem(post(1, { avatar: "https://pbs.example/a.jpg", date: "2026-01-02T03:04:05Z" }), context);
    expect(postAddress({ handle: "ada", id: "170001" })).toBe(`${X_SITE_ORIGIN}/ada/status/170001`);
    expect(item.title).toBe("Post number 1");
    expect(item.content).toEqual({
      kind: "post",
      platform: "x",
      post: { author: "Ada L.", handle: "ada", avatar: "https://pbs.example/a.jpg", text: "Post number 1\nsecond line", date: "2026-01-02T03:04:05Z", media: [], xBookmark: true },
    });
    expect(item.sourceAction).toEqual({ href: "https://x.com/ada/status/170001", label: "Open post on X", provider: "x" });
    expect(item.sourceClassification).toMatchObject({ linkKind: "x-post", post: { id: "170001", username: "ada" }, confidence: 1, decidedBy: "url" });
  });
});

describe("receiving batches", () => {
  test("10 posts of which 3 are stored, one in the trash, store 7 and count 3 already saved", async () => {
    const library = await open();
    const stored = [post(1), post(2), post(3)].map((p) => xBookmarkItem(p, context));
    await library.items.saveItems(stored);
    await library.items.setStatus([stored[2].id], "trash");
    const xImport = new XBookmarksImport(quiet);
    const saves = vi.spyOn(library.items, "saveItems");
    await xImport.receive(batch(Array.from({ length: 10 }, (_, i) => post(i + 1))), servicesOf(library));
    expect(saves).toHaveBeenCalledTimes(1);
    expect(saves.mock.calls[0][0]).toHaveLength(7);
    expect(xImport.read().phase).toBe("importing");
    expect(xImport.read().progress).toMatchObject({ imported: 7, alreadySaved: 3 });
    expect((await library.items.getOverview()).xBookmarks).toBe(9);
  });

  test("30 posts over two batches leave 24 recent posts, the second batch first", async () => {
    const library = await open();
    const xImport = new XBookmarksImport(quiet);
    const first = Array.from({ length: 15 }, (_, i) => post(i + 1));
    const second = Array.from({ length: 15 }, (_, i) => post(i + 16));
    await xImport.receive(batch(first), servicesOf(library));
    await xImport.receive(batch(second, true), servicesOf(library));
    const { phase, progress } = xImport.read();
    expect(phase).toBe("done");
    expect(progress.imported).toBe(30);
    expect(progress.recent).toHaveLength(24);
    expect(progress.recent.map((r) => r.id)).toEqual([...second, ...first.slice(0, 9)].map((p) => p.id));
    expect(progress.recent[0]).toMatchObject({ text: second[0].text, createdAt: "2026-12-16T08:00:00.000Z", author: { name: "Ada L.", username: "ada" } });
  });

  test("a post's first picture gives its colours; an unreadable one keeps the default", async () => {
    const library = await open();
    const xImport = new XBookmarksImport(quiet);
    const pictured = post(1, { media: [{ kind: "video", poster: { src: "https://pbs.example/poster.jpg", alt: "" } }, { kind: "image", src: "https://pbs.example/photo.jpg", alt: "A photo" }] });
    const broken = post(2, { media: [{ kind: "image", src: "https://pbs.example/broken.jpg", alt: "" }] });
    const asked: string[] = [];
    await xImport.receive(
      batch([pictured, broken]),
      servicesOf(library, async (address) => {
        asked.push(address);
        return address.endsWith("photo.jpg") ? { dominantColor: "#336699", palette: ["#336699", "#ffffff"] } : {};
      }),
    );
    expect(asked.sort()).toEqual(["https://pbs.example/broken.jpg", "https://pbs.example/photo.jpg"]);
    const [saved] = await library.items.findExistingItems([xBookmarkItem(pictured, context)]);
    expect(saved.appearance).toEqual({ dominantColor: "#336699", palette: ["#336699", "#ffffff"] });
    const [plain] = await library.items.findExistingItems([xBookmarkItem(broken, context)]);
    expect(plain.appearance).toEqual(xBookmarkItem(broken, context).appearance);
  });

  test("a batch that can't be stored leaves the state as it was and fails", async () => {
    const library = await open();
    const errors: string[] = [];
    const xImport = new XBookmarksImport({ ...quiet, error: (message: string) => void errors.push(message) } as unknown as Logger);
    xImport.expectPosts();
    vi.spyOn(library.items, "saveItems").mockRejectedValueOnce(new Error("Library index: disk I/O error"));
    await expect(xImport.receive(batch([post(1)], true), servicesOf(library))).rejects.toThrow("disk I/O error");
    expect(errors).toEqual(["❌ X bookmarks couldn't be saved to the library."]);
    expect(xImport.read()).toEqual({ phase: "waiting", progress: { imported: 0, alreadySaved: 0, recent: [] } });
  });
});

describe("phases", () => {
  test("open X waits from any phase with the progress cleared; reset leaves an import running", async () => {
    const library = await open();
    const xImport = new XBookmarksImport(quiet);
    const seen: string[] = [];
    xImport.subscribe(() => seen.push(xImport.read().phase));
    xImport.expectPosts();
    await xImport.receive(batch([post(1)]), servicesOf(library));
    xImport.reset();
    expect(xImport.read().phase).toBe("importing");
    xImport.expectPosts();
    expect(xImport.read()).toEqual({ phase: "waiting", progress: { imported: 0, alreadySaved: 0, recent: [] } });
    await xImport.receive(batch([], true), servicesOf(library));
    xImport.reset();
    expect(seen).toEqual(["waiting", "importing", "waiting", "done", "start"]);
  });
});

describe("what the page says", () => {
  const state = (phase: XImportState["phase"], imported: number, alreadySaved: number): XImportState => ({ phase, progress: { imported, alreadySaved, recent: [] } });
  test.each<[string, XImportState, Partial<XImportTexts>]>([
    ["start", state("start", 0, 0), { primary: { label: "Open X in your browser", action: "open-x" }, secondary: { label: "Cancel", action: "close" } }],
    ["waiting", state("waiting", 0, 0), { primary: { label: "Open X again", action: "open-x" }, secondary: { label: "Close", action: "close" } }],
    ["importing, nothing yet", state("importing", 0, 2), { words: { title: "Reading from X", detail: "Posts arrive a page at a time" }, footerNote: "Keeps going while the X tab is open" }],
    ["importing one", state("importing", 1, 0), { figure: { count: 1, unit: "post" }, primary: { label: "Close", action: "close" } }],
    ["done with skips", state("done", 1234, 5), { figure: { count: 1234, unit: "posts", below: "5 already in Quarn, skipped" }, primary: { label: "Open X bookmarks", action: "done" } }],
    ["a final batch of 5 matches after nothing", state("done", 0, 5), { words: { title: "Up to date", detail: "5 posts already in Quarn" } }],
    ["one match", state("done", 0, 1), { words: { title: "Up to date", detail: "1 post already in Quarn" } }],
    ["an empty final batch", state("done", 0, 0), { words: { title: "Nothing to import", detail: "Your X bookmarks are empty" } }],
  ])("%s", (_case, given, expected) => {
    expect(xImportTexts(given)).toMatchObject(expected);
  });

  test("an empty final batch after nothing reads as nothing to import", async () => {
    const library = await open();
    const xImport = new XBookmarksImport(quiet);
    xImport.expectPosts();
    await xImport.receive(batch([], true), servicesOf(library));
    expect(xImportTexts(xImport.read()).words).toEqual({ title: "Nothing to import", detail: "Your X bookmarks are empty" });
  });

  test("counts are grouped the English way", () => {
    expect(formatCount(12345)).toBe("12,345");
  });
});

import { APICallError } from "ai";
import { describe, expect, test, vi } from "vitest";
import type { ItemRecord } from "../../library/record/item-record";
import { newItem } from "../../library/repositories/new-items";
import type { Logger } from "../../library/logger";
import type { InboxEntry } from "./inbox-entries";
import { captureInboxEntry, LIBRARY_CLOSED, QUOTE_CREDIT_WARNING, savedPictureName, type InboxEntryCaptureDependencies } from "./inbox-entry-capture";

let n = 0;
const context = { createId: () => `q${++n}`, now: () => new Date("2026-12-16T08:00:00Z") };
const page = { url: "https://words.example/essay", title: "Essay", html: "<p>Stay hungry.</p>" };

function setup(ai: Partial<{ hasAi: boolean; attributeQuotes: () => Promise<unknown> }> = {}) {
  const calls: [string, ...unknown[]][] = [];
  const warnings: string[] = [];
  const controller = {
    capturePage: vi.fn(async (...args: unknown[]) => (calls.push(["capturePage", ...args]), { item: {} as ItemRecord, duplicate: false })),
    captureLink: vi.fn(async (...args: unknown[]) => (calls.push(["captureLink", ...args]), { item: {} as ItemRecord, duplicate: false })),
    captureDraft: vi.fn(async (...args: unknown[]) => (calls.push(["captureDraft", ...args]), {})),
    captureItem: vi.fn(async (item: ItemRecord, ...rest: unknown[]) => (calls.push(["captureItem", item, ...rest]), item)),
    captureFiles: vi.fn(async (...args: unknown[]) => (calls.push(["captureFiles", ...args]), [])),
  };
  const paused = vi.fn();
  const deps: InboxEntryCaptureDependencies = {
    controller: controller as unknown as InboxEntryCaptureDependencies["controller"],
    context,
    readAi: async () => ({ hasAi: false, attributeQuotes: async () => [], ...ai }) as never,
    pauseForProvider: paused,
    fetchPicture: vi.fn(async (_address: string, name: string) => new File([new Uint8Array([1, 2])], name, { type: "image/png" })),
    itemFromFile: vi.fn(async (file: File) => ({
      item: newItem(
        { title: file.name, content: { kind: "image", src: "files/original.png", alt: file.name, metadata: { width: 2, height: 1, mimeType: "image/png", byteSize: 2 } }, appearance: { dominantColor: "#111111" } },
        context,
      ),
      files: [{ path: "files/original.png", bytes: new Uint8Array([1, 2]) }],
    })),
    receiveXBookmarks: vi.fn(async () => {}),
    refreshItems: vi.fn(),
    logger: { info() {}, debug() {}, error() {}, warn: (message: string) => void warnings.push(message) } as unknown as Logger,
  };
  return { deps, calls, controller, paused, warnings };
}

const quiet = { showHud: false };

describe("each kind goes to its capture, without the display", () => {
  test.each<[string, InboxEntry, [string, ...unknown[]]]>([
    ["page", { kind: "page", ...page }, ["capturePage", page, quiet]],
    ["link", { kind: "link", url: "https://a.example/" }, ["captureLink", "https://a.example/", [], quiet]],
    ["note", { kind: "note", text: "hi", pageUrl: "https://a.example/" }, ["captureDraft", { kind: "note", text: "hi" }, quiet]],
  ])("%s", async (_kind, entry, call) => {
    const { deps, calls } = setup();
    await captureInboxEntry(entry, deps);
    expect(calls).toEqual([call]);
  });

  test("a capture while no library is open fails, so the save is kept", async () => {
    const { deps, controller } = setup();
    controller.captureLink.mockResolvedValueOnce(undefined as never);
    await expect(captureInboxEntry({ kind: "link", url: "https://a.example/" }, deps)).rejects.toThrow(LIBRARY_CLOSED);
  });

  test("an X bookmarks batch goes to the import and the item lists are refreshed", async () => {
    const { deps } = setup();
    const batch: InboxEntry = { kind: "x-bookmarks", importId: "i1", posts: [], finished: true };
    await captureInboxEntry(batch, deps);
    expect(deps.receiveXBookmarks).toHaveBeenCalledWith(batch);
    expect(deps.refreshItems).toHaveBeenCalledTimes(1);
  });
});

describe("quotes", () => {
  const entry: InboxEntry = { kind: "quote", text: "Stay hungry.", page };
  const quoteOf = (call: [string, ...unknown[]]) => (call[1] as ItemRecord).content;

  test("without AI the words are one quote, credited to nothing, opening the page", async () => {
    const { deps, calls } = setup();
    await captureInboxEntry(entry, deps);
    expect(calls).toHaveLength(1);
    expect(quoteOf(calls[0])).toEqual({ kind: "quote", quote: { text: "Stay hungry." } });
    expect((calls[0][1] as ItemRecord).sourceAction).toEqual({ href: page.url, label: "Open page", provider: "website" });
    expect(calls[0].slice(2)).toEqual([[], quiet]);
  });

  test("with AI each credited quote is saved, one after another", async () => {
    const { deps, calls } = setup({ hasAi: true, attributeQuotes: async () => [{ text: "One.", by: "Ada" }, { text: "Two.", by: "Ada", work: "Notes" }] });
    await captureInboxEntry(entry, deps);
    expect(calls.map(quoteOf)).toEqual([
      { kind: "quote", quote: { text: "One.", by: "Ada" } },
      { kind: "quote", quote: { text: "Two.", by: "Ada", work: "Notes" } },
    ]);
  });

  const refusal = new APICallError({ message: "Unauthorized", url: "https://ai.example/", requestBodyValues: {}, statusCode: 401, isRetryable: false });
  const busy = new APICallError({ message: "Overloaded", url: "https://ai.example/", requestBodyValues: {}, statusCode: 529, isRetryable: true });
  test.each([
    ["a refusal pauses link improvements", refusal, 1],
    ["a busy provider does not", busy, 0],
    ["another failure does not", new Error("bad answer"), 0],
  ])("%s; the words are kept with a warning", async (_case, error, pauses) => {
    const { deps, calls, paused, warnings } = setup({ hasAi: true, attributeQuotes: () => Promise.reject(error) });
    await captureInboxEntry(entry, deps);
    expect(calls.map(quoteOf)).toEqual([{ kind: "quote", quote: { text: "Stay hungry." } }]);
    expect(paused).toHaveBeenCalledTimes(pauses);
    expect(warnings).toEqual([QUOTE_CREDIT_WARNING]);
  });
});

describe("pictures", () => {
  test.each([
    [{ imageUrl: "https://cdn.example/a/photo.jpg?w=2#x", alt: "A cat" }, "photo.jpg"],
    [{ imageUrl: "https://cdn.example/a/", alt: "A cat" }, "A cat"],
    [{ imageUrl: "https://cdn.example/" }, "Image"],
    [{}, "Image"],
  ])("%j is named %s", (entry, name) => {
    expect(savedPictureName(entry)).toBe(name);
  });

  test("the data address wins, the alt text titles the item, and the page opens from it", async () => {
    const { deps, calls } = setup();
    await captureInboxEntry(
      { kind: "image", pageUrl: "https://a.example/p", imageUrl: "https://cdn.example/cat.png", dataUrl: "data:image/png;base64,AQI=", alt: "A cat" },
      deps,
    );
    expect(deps.fetchPicture).toHaveBeenCalledWith("data:image/png;base64,AQI=", "cat.png");
    const [[, inputs, options]] = calls as [[string, { item: ItemRecord; name: string }[], unknown]];
    expect(options).toEqual(quiet);
    expect(inputs[0].name).toBe("cat.png");
    expect(inputs[0].item.title).toBe("A cat");
    expect(inputs[0].item.content).toMatchObject({ kind: "image", alt: "A cat" });
    expect(inputs[0].item.sourceAction).toEqual({ href: "https://a.example/p", label: "Open page", provider: "website" });
  });

  test("neither a data address nor an image address saves nothing", async () => {
    const { deps, calls } = setup();
    await captureInboxEntry({ kind: "image", pageUrl: "https://a.example/p", alt: "A cat" }, deps);
    expect(deps.fetchPicture).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
  });
});

// The link capture pipeline over a real library through the test host, with link preparation
// stood in for.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test, vi } from "vitest";
import { useLibraryFixture } from "../test/library-fixture";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { newItem, newTextItem } from "../library/repositories/new-items";
import { shortId } from "../library/record/short-id";
import type { SourceClassification } from "../library/sources/source-classification";
import { LinkCapturePipeline, linkCapturePipelineFor, type LinkCaptureDependencies, type PreparedLinkResult } from "./link-capture-pipeline";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn", "error"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

const context = { createId: shortId, now: () => new Date() };

function prepared(url: string, fields: Partial<PreparedLinkResult> = {}): PreparedLinkResult {
  return {
    enrichment: "enriched",
    classification: { normalizedUrl: url, linkKind: "link", itemKind: "link", confidence: 1, decidedBy: "url" } as SourceClassification,
    preview: { url, title: "A page", description: "About it" },
    ...fields,
  };
}

function pipeline(overrides: Partial<LinkCaptureDependencies> = {}) {
  const deps: LinkCaptureDependencies = {
    items: library.items,
    prepareLink: vi.fn(async (url: string) => prepared(url)),
    prepareDocument: vi.fn(async (url: string) => prepared(url, { preview: { url, title: "From the page" } })),
    keepImage: vi.fn(async () => Promise.reject(new Error("The picture returned HTTP 404."))),
    isOnline: () => true,
    onAiProviderFailure: vi.fn(),
    context,
    ...overrides,
  };
  return { deps, pipeline: new LinkCapturePipeline(deps) };
}

test("two saves of one address made back to back store one row", async () => {
  const { pipeline: p } = pipeline();
  const [first, second] = await Promise.all([p.saveLink("https://example.com/a"), p.saveLink("https://example.com/a")]);
  expect(first.duplicate).toBe(false);
  expect(second).toMatchObject({ duplicate: true, item: { id: first.item.id } });
  expect(await fixture.rows("SELECT id, preparation_state FROM items")).toEqual([[first.item.id, "preparing"]]);
});

test("an address is stored normalised and titled by its host", async () => {
  const { pipeline: p } = pipeline();
  const { item } = await p.saveLink("  https://WWW.Example.COM/Path/#section ", ["c1"], "read later");
  expect(item.content).toEqual({ kind: "link", url: "https://www.example.com/Path" });
  expect(item.title).toBe("example.com");
  expect(item.collectionIds).toEqual(["c1"]);
  expect(item.note).toBe("read later");
  expect(item.sourceAction).toMatchObject({ label: "Open link", provider: "website" });
});

test("an ftp address fails and a following save still runs", async () => {
  const { pipeline: p } = pipeline();
  await expect(p.saveLink("ftp://example.com/file")).rejects.toThrow("Use an http or https link.");
  await expect(p.saveLink("https://example.com/ok")).resolves.toMatchObject({ duplicate: false });
});

test("an address whose only earlier item is in the trash is stored again", async () => {
  const { pipeline: p } = pipeline();
  const first = await p.saveLink("https://example.com/t");
  await p.prepareLink(first.item.id);
  await library.items.setStatus([first.item.id], "trash");
  const again = await p.saveLink("https://example.com/t");
  expect(again.duplicate).toBe(false);
  expect(again.item.id).not.toBe(first.item.id);
});

test("a saved page keeps its HTML and is prepared from it", async () => {
  const { deps, pipeline: p } = pipeline();
  const { item } = await p.savePage({ url: "https://example.com/p", title: "ignored", html: "<h1>Ünïcode</h1>" });
  expect(readFileSync(join(fixture.folder, "items", item.id, "files/page.html"), "utf8")).toBe("<h1>Ünïcode</h1>");
  const done = await p.prepareLink(item.id);
  expect(deps.prepareDocument).toHaveBeenCalledWith("https://example.com/p", "<h1>Ünïcode</h1>", "example.com", undefined);
  expect(done?.title).toBe("From the page");
});

test("preparing completes the row once; offline or already prepared it writes nothing", async () => {
  const offline = pipeline({ isOnline: () => false });
  const { item } = await offline.pipeline.saveLink("https://example.com/o");
  expect(await offline.pipeline.prepareLink(item.id)).toBeNull();
  expect((await library.items.getItem(item.id))?.preparationState).toBe("preparing");

  const { pipeline: p } = pipeline();
  const done = await p.prepareLink(item.id);
  expect(done).toMatchObject({ title: "A page", preparationState: null, indexState: "indexing" });
  expect(await p.prepareLink(item.id)).toBeNull();
});

test("a provider failure still completes the row and pauses enrichment", async () => {
  const { deps, pipeline: p } = pipeline({
    prepareLink: async (url) => prepared(url, { enrichment: "provider-failure" }),
  });
  const { item } = await p.saveLink("https://example.com/f");
  expect(await p.prepareLink(item.id)).not.toBeNull();
  expect(deps.onAiProviderFailure).toHaveBeenCalledTimes(1);
});

test("a prepared picture whose address answers 404 keeps its remote address", async () => {
  const { pipeline: p } = pipeline({
    prepareLink: async (url) =>
      prepared(url, { item: { content: { kind: "image", src: "https://example.com/cat.jpg", alt: "A cat" } } }),
  });
  const { item } = await p.saveLink("https://example.com/cat");
  const done = await p.prepareLink(item.id);
  expect(done?.content).toEqual({ kind: "image", src: "https://example.com/cat.jpg", alt: "A cat" });
  expect(existsSync(join(fixture.folder, "items", item.id, "files"))).toBe(false);
});

test("saveItem of a note equal to a stored one stores a second item", async () => {
  const { pipeline: p } = pipeline();
  await p.saveItem(newTextItem("note", "same words", context));
  await p.saveItem(newTextItem("note", "same words", context), ["c"]);
  expect(await fixture.rows("SELECT count(*) AS n FROM items")).toEqual([[2]]);
});

test("file items are written in one batch; a file captured again is a new item", async () => {
  const { pipeline: p } = pipeline();
  const input = (name: string) => {
    const item = newItem(
      { title: name, content: { kind: "document", name, extension: "txt", size: "2 B", byteSize: 2, url: "files/original.txt" }, appearance: { dominantColor: "#cfc8b9" }, fileHash: "ab" },
      context,
    );
    return { item, files: [{ path: "files/original.txt", bytes: new Uint8Array([104, 105]) }], name };
  };
  const first = await p.saveFileItems([input("a.txt"), input("b.txt"), input("c.txt")]);
  expect(first.map((r) => r.duplicate)).toEqual([false, false, false]);
  const again = await p.saveFileItems([input("a.txt")]);
  expect(again[0].duplicate).toBe(false);
  expect(await fixture.rows("SELECT count(*) AS n FROM items")).toEqual([[4]]);
  expect(readFileSync(join(fixture.folder, "items", first[1].item.id, "files/original.txt"), "utf8")).toBe("hi");
});

test("one pipeline per services object", () => {
  const services = {};
  const make = () => pipeline().deps;
  expect(linkCapturePipelineFor(services, make)).toBe(linkCapturePipelineFor(services, make));
  expect(linkCapturePipelineFor({}, make)).not.toBe(linkCapturePipelineFor(services, make));
});

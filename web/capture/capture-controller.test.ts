import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { ItemRecord } from "../library/record/item-record";
import { newItem, newLinkItem, newTextItem } from "../library/repositories/new-items";
import { itemDescription } from "./capture-descriptions";
import { CaptureController, textAddress, type CaptureControllerDependencies } from "./capture-controller";
import { CaptureProblemError } from "./capture-problems";
import type { LinkCapturePipeline, LinkSaveResult } from "./link-capture-pipeline";

let n = 0;
const context = { createId: () => `id${++n}`, now: () => new Date("2026-03-04T05:06:07Z") };

function fakePipeline() {
  const stored = new Map<string, ItemRecord>();
  return {
    stored,
    saveItem: vi.fn(async (item: ItemRecord, collectionIds: string[] = []) => {
      const record = { ...item, collectionIds };
      stored.set(record.id, record);
      return record;
    }),
    saveLink: vi.fn(async (url: string): Promise<LinkSaveResult> => {
      const existing = [...stored.values()].find((i) => i.content.kind === "link" && i.content.url === url);
      if (existing) return { item: existing, duplicate: true };
      const item = newLinkItem(url, undefined, context);
      stored.set(item.id, item);
      return { item, duplicate: false };
    }),
    savePage: vi.fn(),
    saveFileItems: vi.fn(async (inputs: { item: ItemRecord }[]) => inputs.map((i) => ({ item: i.item, duplicate: false }))),
  };
}

function setup(overrides: Partial<CaptureControllerDependencies> = {}) {
  const pipeline = fakePipeline();
  let open = true;
  const sounds: string[] = [];
  const snapshots: unknown[] = [];
  const hud = { show: vi.fn(), hide: vi.fn(), focus: vi.fn(), send: vi.fn((s: unknown) => snapshots.push(s)) };
  const collections: { id: string; name: string; count?: number }[] = [{ id: "c1", name: "Reading", count: 4 }];
  const organizer = {
    collections: () => collections,
    tags: () => [{ name: "later", count: 2 }],
    createCollection: vi.fn(async (c: { id: string; name: string }) => void collections.push({ id: c.id, name: c.name })),
    changeItems: vi.fn(async (ids: string[], change: (item: ItemRecord) => ItemRecord) => {
      for (const id of ids) pipeline.stored.set(id, change(pipeline.stored.get(id)!));
    }),
  };
  const deps: CaptureControllerDependencies = {
    pipeline: () => (open ? (pipeline as unknown as LinkCapturePipeline) : undefined),
    context,
    isOnline: () => true,
    prepareLink: vi.fn(async () => ({ ok: true as const, output: null })),
    takeStagedFile: vi.fn(async (ref) => new File([new Uint8Array([1])], ref.name, { type: ref.type })),
    itemFromFile: vi.fn(async (file: File) => ({
      item: newItem(
        { title: file.name, content: { kind: "image", src: "files/original.png", alt: file.name, metadata: { width: 4, height: 3, mimeType: "image/png", byteSize: 1 } }, appearance: { dominantColor: "#000000" } },
        context,
      ),
      files: [],
    })),
    playSound: (s) => sounds.push(s),
    refreshItems: vi.fn(),
    organizer: () => (open ? organizer : undefined),
    hud,
    openItem: vi.fn(),
    ...overrides,
  };
  const controller = new CaptureController(deps);
  return { controller, pipeline, sounds, snapshots, hud, deps, organizer, setOpen: (v: boolean) => (open = v) };
}

beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => vi.useRealTimers());

test.each([
  ["https://example.com/a ", "https://example.com/a"],
  ["  http://example.com", "http://example.com/"],
  ["a few words https://example.com", undefined],
  ["ftp://example.com", undefined],
  ["", undefined],
])("the text %j is the address %j", (text, address) => {
  expect(textAddress(text)).toBe(address);
});

describe("descriptions", () => {
  test.each<[Partial<ItemRecord>["content"], string]>([
    [{ kind: "note", note: { text: "three small words" } }, "Note, 3 words"],
    [{ kind: "image", src: "files/original.png", alt: "a", metadata: { width: 640, height: 480, mimeType: "image/png", byteSize: 3 } }, "Image, 640 × 480"],
    [{ kind: "image", src: "https://x.test/a.png", alt: "a" }, "Image"],
    [{ kind: "document", name: "a.pdf", extension: "pdf", size: "2 MB", byteSize: 2, url: "files/original.pdf", pages: 1 }, "PDF, 1 page"],
    [{ kind: "document", name: "a.zip", extension: "zip", size: "2 MB", byteSize: 2, url: "files/original.zip" }, "ZIP, 2 MB"],
    [{ kind: "audio", origin: "recording", name: "Voice note", extension: "webm", mimeType: "audio/webm", size: "1 KB", durationSeconds: 65.9, waveform: [], url: "files/original.webm" }, "Voice note, 1:05"],
    [{ kind: "audio", origin: "file", name: "a.mp3", extension: "mp3", mimeType: "audio/mpeg", size: "1 KB", durationSeconds: 3725, waveform: [], url: "files/original.mp3" }, "Audio, 1:02:05"],
    [{ kind: "video", videoFile: { name: "a.mp4", extension: "mp4", mimeType: "video/mp4", size: "3 MB", url: "files/original.mp4" } }, "Video, 3 MB"],
    [{ kind: "link", url: "https://example.com" }, "Link"],
    [{ kind: "code", snippet: { code: "x" } }, "Snippet"],
  ])("%j reads %s", (content, text) => {
    expect(itemDescription({ content: content! } as ItemRecord)).toBe(text);
  });
});

describe("sessions", () => {
  test("pasting a bare address with a trailing space saves a link; words with an address save a note", async () => {
    const { controller, pipeline } = setup();
    await controller.captureText("https://example.com/read ");
    expect(pipeline.saveLink).toHaveBeenCalledWith("https://example.com/read", []);
    await controller.captureText("see https://example.com", "c1");
    expect(pipeline.saveItem).toHaveBeenCalledWith(expect.objectContaining({ content: expect.objectContaining({ kind: "note" }) }), ["c1"]);
  });

  test("a link already in the library ends at once as already saved", async () => {
    const { controller, sounds, deps } = setup();
    await controller.captureLink("https://example.com/x");
    sounds.length = 0;
    await controller.captureLink("https://example.com/x");
    expect(controller.capture).toMatchObject({ state: "saved", title: "Already in Quarn", detail: "Link" });
    expect(sounds).toEqual(["itemAlreadySaved"]);
    expect(deps.prepareLink).toHaveBeenCalledTimes(1);
  });

  test("a link saved offline finishes once back online", async () => {
    const { controller } = setup({ isOnline: () => false });
    await controller.captureLink("https://www.example.com/x");
    expect(controller.capture).toMatchObject({ state: "saved", title: "Saved to Quarn", detail: "Finishes once you’re back online" });
  });

  test("a link is working until its preparation has run; a failed run still ends saved", async () => {
    let finish!: (r: { ok: false; error: unknown; isTimeout: boolean; isCancelled: boolean }) => void;
    const { controller } = setup({ prepareLink: () => new Promise((resolve) => (finish = resolve)) });
    const done = controller.captureLink("https://www.example.com/x");
    await vi.waitFor(() => expect(finish).toBeDefined());
    expect(controller.capture).toMatchObject({ state: "working", title: "Saving to Quarn", detail: "example.com" });
    finish({ ok: false, error: "x", isTimeout: true, isCancelled: false });
    await done;
    expect(controller.capture).toMatchObject({ state: "saved", detail: "Finishing in a moment" });
  });

  test("a failed save marks the session failed with the failure sound", async () => {
    const { controller, pipeline, sounds } = setup();
    pipeline.saveLink.mockRejectedValueOnce(new Error("Use an http or https link."));
    await expect(controller.captureLink("https://example.com/y")).rejects.toThrow();
    expect(controller.capture).toMatchObject({ state: "failed", title: "Couldn’t save to Quarn", detail: "Use an http or https link." });
    expect(sounds).toEqual(["itemFailed"]);
    expect(controller.pending).toBe(0);
  });

  test("two links in quick succession: the display shows the second, the first still sounds", async () => {
    const { controller, sounds } = setup();
    await Promise.all([controller.captureLink("https://one.example.com"), controller.captureLink("https://two.example.com")]);
    expect(controller.capture?.detail).toBe("Link");
    expect(controller.capture?.itemIds).toHaveLength(1);
    expect(sounds).toEqual(["itemSaved", "itemSaved"]);
  });

  test("an inbox capture neither shows the display nor plays a sound", async () => {
    const { controller, hud, sounds } = setup();
    await controller.captureLink("https://example.com/z", [], { showHud: false });
    expect(controller.capture).toBeNull();
    expect(hud.show).not.toHaveBeenCalled();
    expect(sounds).toEqual([]);
  });

  test("three files already stored end as already saved with the files detail", async () => {
    const { controller, pipeline } = setup();
    pipeline.saveFileItems.mockImplementationOnce(async (inputs) => inputs.map((i) => ({ item: i.item, duplicate: true })));
    const input = (name: string) => ({ item: newTextItem("note", name, context), files: [], name });
    await controller.captureFiles([input("a"), input("b"), input("c")]);
    expect(controller.capture).toMatchObject({ title: "Already in Quarn", detail: "3 files" });
  });

  test("a voice note whose bytes cannot be taken back fails as unreadable", async () => {
    const { controller } = setup({ takeStagedFile: async () => Promise.reject("This file is no longer waiting to be saved.") });
    await controller.captureVoiceRecording({ id: "capture-file-0", name: "rec.webm", type: "audio/webm", lastModified: 1 });
    expect(controller.capture).toMatchObject({ state: "failed", title: "Couldn’t read this file", detail: "rec.webm" });
  });

  test("staged media that fail to convert are counted on the saved session", async () => {
    const { controller, deps } = setup();
    const itemFromFile = deps.itemFromFile as ReturnType<typeof vi.fn>;
    itemFromFile.mockImplementation(async (file: File) => {
      if (file.name === "bad.png") throw new CaptureProblemError({ title: "Couldn’t open this image", detail: "bad.png" });
      return { item: newTextItem("note", file.name, context), files: [] };
    });
    const ref = (name: string, i: number) => ({ id: `capture-file-${i}`, name, type: "image/png", lastModified: 1 });
    await controller.captureDraft({ kind: "media", files: [ref("a.png", 0), ref("bad.png", 1), ref("c.png", 2)] });
    expect(controller.capture).toMatchObject({ state: "saved", detail: "3 files · 1 couldn't be read" });
    await controller.captureDraft({ kind: "media", files: [ref("a.png", 3), ref("bad.png", 4)] });
    expect(controller.capture).toMatchObject({ state: "saved", detail: "2 files · 1 couldn't be read" });
  });

  test("a draft saved while no library is open waits for it", async () => {
    const { controller, pipeline, setOpen } = setup();
    setOpen(false);
    await controller.captureDraft({ kind: "note", text: "Typed before the library opened" });
    expect(controller.heldDrafts).toBe(1);
    expect(pipeline.saveItem).not.toHaveBeenCalled();
    setOpen(true);
    await controller.libraryOpened();
    expect(controller.heldDrafts).toBe(0);
    expect(pipeline.saveItem).toHaveBeenCalledTimes(1);
    expect([...pipeline.stored.values()][0].content).toMatchObject({ note: { text: "Typed before the library opened" } });
  });
});

describe("the display", () => {
  test("shown when a session starts, hidden 260 ms after it ends unless a new one comes", async () => {
    vi.useFakeTimers();
    const { controller, hud } = setup();
    await controller.captureItem(newTextItem("note", "one", context));
    expect(hud.show).toHaveBeenCalledTimes(1);
    controller.dismiss(controller.capture!.id);
    vi.advanceTimersByTime(200);
    await controller.captureItem(newTextItem("note", "two", context));
    vi.advanceTimersByTime(100);
    expect(hud.hide).not.toHaveBeenCalled();
    controller.dismiss(controller.capture!.id);
    vi.advanceTimersByTime(259);
    expect(hud.hide).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(hud.hide).toHaveBeenCalledTimes(1);
  });

  test("ready is answered with the complete snapshot", async () => {
    const { controller, snapshots } = setup();
    await controller.captureItem({ ...newTextItem("note", "hello there", context), tags: ["later"] });
    snapshots.length = 0;
    controller.handleAction({ type: "ready" });
    expect(snapshots).toEqual([
      {
        session: { id: controller.capture!.id, state: "saved", title: "Saved to Quarn", detail: "Note, 2 words", applied: [{ kind: "tag", name: "later" }] },
        pending: 0,
        collections: [{ id: "c1", name: "Reading", count: 4 }],
        tags: [{ name: "later", count: 2 }],
      },
    ]);
  });

  test("a new collection files every item of the session; removing it takes them out again", async () => {
    const { controller, pipeline, organizer } = setup();
    const stored = await controller.captureItem(newTextItem("note", "x", context));
    await controller.apply({ type: "create-collection", name: "Ideas" });
    const created = organizer.createCollection.mock.calls[0][0];
    expect(created).toMatchObject({ name: "Ideas", description: "", icon: "folder" });
    expect(pipeline.stored.get(stored!.id)!.collectionIds).toEqual([created.id]);
    await controller.remove({ kind: "collection", id: created.id, name: "Ideas" });
    expect(pipeline.stored.get(stored!.id)!.collectionIds).toEqual([]);
    expect(controller.capture!.applied).toEqual([]);
  });

  test("Tab outside a text field moves the keyboard into the display during a saved session", async () => {
    const { controller, hud } = setup();
    const key = (target: unknown) => ({ key: "Tab", target: target as EventTarget, preventDefault: vi.fn() });
    expect(controller.handleTab(key(null))).toBe(false);
    await controller.captureItem(newTextItem("note", "x", context));
    const field = { closest: () => ({}), isContentEditable: false };
    expect(controller.handleTab(key(field))).toBe(false);
    const plain = { closest: () => null, isContentEditable: false };
    expect(controller.handleTab(key(plain))).toBe(true);
    expect(hud.focus).toHaveBeenCalledTimes(1);
  });
});

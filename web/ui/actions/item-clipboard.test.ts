import { afterEach, expect, test, vi } from "vitest";
import { copyRemoteFile, FILE_UNAVAILABLE_MESSAGE, NO_FILE_CLIPBOARD_MESSAGE } from "./item-clipboard";

const invoke = vi.hoisted(() => vi.fn(async () => undefined));
vi.mock("../../pages/shell", () => ({ invoke, hasNativeClipboard: () => false }));

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2]);
const answering = (status: number, body: Uint8Array, type: string) =>
  vi.fn(async () => new Response(status === 200 ? (body as BodyInit) : null, { status, headers: { "Content-Type": type } })) as unknown as typeof fetch;
const web = { native: false, writeText: async () => undefined };

class FakeClipboardItem {
  static supports = (type: string) => type !== "application/x-unheard-of";
  constructor(readonly items: Record<string, Blob>) {}
}

afterEach(() => {
  vi.unstubAllGlobals();
  invoke.mockClear();
});

test.each([
  ["an answer that is not OK", answering(404, new Uint8Array(), "text/plain")],
  ["a download that fails", vi.fn(async () => Promise.reject(new TypeError("Load failed"))) as unknown as typeof fetch],
])("%s: the file is not available right now", async (_, download) => {
  await expect(copyRemoteFile({ url: "https://example.com/a.pdf", kind: "file" }, web, download)).rejects.toThrow(FILE_UNAVAILABLE_MESSAGE);
});

test("the downloaded bytes go to the web clipboard under their type, or application/octet-stream", async () => {
  const write = vi.fn(async (_items: FakeClipboardItem[]): Promise<void> => undefined);
  vi.stubGlobal("ClipboardItem", FakeClipboardItem);
  vi.stubGlobal("navigator", { clipboard: { write } });
  await copyRemoteFile({ url: "https://example.com/a.pdf", kind: "file" }, web, answering(200, new Uint8Array([1, 2, 3]), "application/pdf; charset=binary"));
  await copyRemoteFile({ url: "https://example.com/a", kind: "file" }, web, answering(200, new Uint8Array([4]), ""));
  const written = write.mock.calls.map(([items]) => Object.keys(items[0].items));
  expect(written).toEqual([["application/pdf"], ["application/octet-stream"]]);
});

const writes = { clipboard: { write: async (): Promise<void> => undefined } };

test.each([
  ["without ClipboardItem", undefined, writes],
  ["with a type the clipboard cannot hold", FakeClipboardItem, writes],
])("%s the app cannot copy files to the clipboard", async (_, item, nav) => {
  vi.stubGlobal("ClipboardItem", item);
  vi.stubGlobal("navigator", nav);
  await expect(copyRemoteFile({ url: "https://example.com/a", kind: "file" }, web, answering(200, new Uint8Array([1]), "application/x-unheard-of"))).rejects.toThrow(NO_FILE_CLIPBOARD_MESSAGE);
});

test("a PNG picture takes the native picture command where the shell answers it", async () => {
  await copyRemoteFile({ url: "https://example.com/a.png", kind: "image" }, { ...web, native: true }, answering(200, PNG, "image/png"));
  expect(invoke).toHaveBeenCalledWith("copy_picture_to_clipboard", PNG);
});

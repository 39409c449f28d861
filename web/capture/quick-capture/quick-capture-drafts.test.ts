import { expect, test, vi } from "vitest";
import { QuickCaptureDrafts } from "./quick-capture-drafts";
import { isSaveKey, quickCaptureKind, QuickCaptureKindTable } from "./quick-capture-kinds";

test.each([
  ["note", "Note", "Save note", 460, 480],
  ["link", "Link", "Save link", 460, 300],
  ["quote", "Quote", "Save quote", 520, 500],
  ["code", "Code", "Save snippet", 600, 480],
  ["checklist", "Checklist", "Save checklist", 420, 460],
  ["media", "Media", "Save files", 500, 440],
])("%s: %s, %s, %i × %i", (kind, label, saveLabel, width, height) => {
  expect(quickCaptureKind(kind)).toMatchObject({ label, saveLabel, width, height });
});

test("the kinds keep their order and an unknown one is refused", () => {
  expect(QuickCaptureKindTable.map((k) => k.kind)).toEqual(["note", "link", "quote", "code", "checklist", "media"]);
  expect(() => quickCaptureKind("voice")).toThrow("Unknown quick capture kind: voice");
});

test("Ctrl+Enter saves as Meta+Enter does", () => {
  expect(isSaveKey({ key: "Enter", metaKey: false, ctrlKey: true })).toBe(true);
  expect(isSaveKey({ key: "Enter", metaKey: true, ctrlKey: false })).toBe(true);
  expect(isSaveKey({ key: "Enter", metaKey: false, ctrlKey: false })).toBe(false);
});

test("a save clears the draft and hands over the normalised one", async () => {
  const drafts = new QuickCaptureDrafts();
  drafts.set({ kind: "quote", text: " Words ", by: " Me " });
  const send = vi.fn(async () => {});
  expect(await drafts.save("quote", { stage: vi.fn(), send })).toBe(true);
  expect(send).toHaveBeenCalledWith({ kind: "quote", text: "Words", by: "Me" });
  expect(drafts.draft("quote")).toEqual({ kind: "quote", text: "", by: "" });
});

test("a draft that fails its check is not sent and stays", async () => {
  const drafts = new QuickCaptureDrafts();
  drafts.set({ kind: "link", url: "localhost" });
  const send = vi.fn();
  expect(await drafts.save("link", { stage: vi.fn(), send })).toBe(false);
  expect(send).not.toHaveBeenCalled();
  expect(drafts.draft("link").url).toBe("localhost");
});

test("a failed hand-over puts the draft back, so nothing typed is lost", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const drafts = new QuickCaptureDrafts();
  drafts.set({ kind: "note", text: "Don't lose me" });
  expect(await drafts.save("note", { stage: vi.fn(), send: async () => Promise.reject(new Error("no main window")) })).toBe(false);
  expect(drafts.draft("note").text).toBe("Don't lose me");
});

test("media are staged all at once, in the order added; a failed staging puts the files back", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const drafts = new QuickCaptureDrafts();
  const a = new File(["a"], "a.png", { type: "image/png" });
  const b = new File(["b"], "b.pdf", { type: "application/pdf" });
  drafts.set({ kind: "media", files: [a, b] });
  let n = 0;
  const send = vi.fn(async () => {});
  await drafts.save("media", { stage: async (f) => ({ id: `capture-file-${n++}`, name: f.name, type: f.type, lastModified: 1 }), send });
  expect(send).toHaveBeenCalledWith({
    kind: "media",
    files: [
      { id: "capture-file-0", name: "a.png", type: "image/png", lastModified: 1 },
      { id: "capture-file-1", name: "b.pdf", type: "application/pdf", lastModified: 1 },
    ],
  });
  drafts.set({ kind: "media", files: [a] });
  await drafts.save("media", { stage: async () => Promise.reject("Staged capture files are unavailable."), send });
  expect(drafts.draft("media").files).toEqual([a]);
});

test("an untouched kind gives the same empty draft until it changes", () => {
  const drafts = new QuickCaptureDrafts();
  expect(drafts.draft("note")).toBe(drafts.draft("note"));
});

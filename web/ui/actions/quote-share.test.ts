import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, expect, test, vi } from "vitest";
import { setShellTransport } from "../../pages/shell";
import { useTestHost } from "../../test/library-fixture";
import { quotePictureFileName } from "../quote-picture/shared-quote";
import { quoteShareActions } from "./quote-share";

const host = useTestHost();
const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
const picture = () => new Blob([png], { type: "image/png" });

beforeEach(() => setShellTransport({ kind: "test-host", url: host.url, nativeClipboard: true }));

test.each([
  [{ by: "Ada Lovelace" }, "Quote by Ada Lovelace.png"],
  [{ by: "  " }, "Quote.png"],
  [{}, "Quote.png"],
])("the picture's file name for %o", (quote, name) => {
  expect(quotePictureFileName(quote)).toBe(name);
});

test("a downloaded picture lands in Downloads under a free name", async () => {
  const downloads = join(host.home, "Downloads");
  mkdirSync(downloads, { recursive: true });
  writeFileSync(join(downloads, "Quote by Ada.png"), "taken");
  const actions = quoteShareActions();
  await actions.onDownloadPicture(picture(), quotePictureFileName({ by: "Ada" }));
  expect(new Uint8Array(readFileSync(join(downloads, "Quote by Ada 2.png")))).toEqual(png);
  expect(readFileSync(join(downloads, "Quote by Ada.png"), "utf8")).toBe("taken");
});

test("a copy without a clipboard fails, for the dialog to report", async () => {
  await expect(quoteShareActions().onCopyPicture(picture())).rejects.toThrow("Quarn couldn’t reach the clipboard. Try again.");
});

test("a name with a folder in it is refused and nothing is written", async () => {
  await expect(quoteShareActions().onDownloadPicture(picture(), "../escape.png")).rejects.toThrow();
  expect(existsSync(join(host.home, "escape.png"))).toBe(false);
});

test("links open without waiting", () => {
  const open = vi.fn(() => Promise.resolve());
  quoteShareActions(undefined, open).onOpenLink("https://example.com/intent");
  expect(open).toHaveBeenCalledWith("https://example.com/intent");
});

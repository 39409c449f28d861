import { afterEach, expect, test, vi } from "vitest";
import { setShellTransport } from "../shell";
import { openExternalUrl, openPath, revealInFileManager } from "./external-opener";

// The application's IPC scheme, answered here; the page carries the shell's marker or not.
function page(inShell: boolean) {
  setShellTransport({ kind: "ipc" });
  vi.stubGlobal("document", { documentElement: { dataset: inShell ? { quarnShell: "linux", quarnWindow: "main" } : {} } });
  const calls: [string, unknown][] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push([url, JSON.parse(init.body as string)]);
      return new Response("null", { headers: { "Content-Type": "application/json" } });
    }),
  );
  return calls;
}

afterEach(() => {
  vi.unstubAllGlobals();
  setShellTransport({ kind: "ipc" });
});

test("outside the desktop shell an address is refused and nothing opens", async () => {
  const calls = page(false);
  await expect(openExternalUrl("https://example.com/")).rejects.toThrow("Open the Quarn desktop app to use this feature.");
  expect(calls).toEqual([]);
});

test("addresses, files and revealed paths go to the opener plug-in", async () => {
  const calls = page(true);
  await openExternalUrl("https://example.com/a");
  await openPath("/home/ann/Quarn/items/a/files/original.pdf");
  await revealInFileManager("/home/ann/Quarn/items/a");
  await revealInFileManager(["/home/ann/Quarn/items/a", "/home/ann/Quarn/items/b"]);
  expect(calls).toEqual([
    ["ipc://localhost/shell:opener.open_url", { url: "https://example.com/a" }],
    ["ipc://localhost/shell:opener.open_path", { path: "/home/ann/Quarn/items/a/files/original.pdf" }],
    ["ipc://localhost/shell:opener.reveal_item_in_dir", { paths: ["/home/ann/Quarn/items/a"] }],
    ["ipc://localhost/shell:opener.reveal_item_in_dir", { paths: ["/home/ann/Quarn/items/a", "/home/ann/Quarn/items/b"] }],
  ]);
});

test("a named application is refused: files open in their default application", async () => {
  const calls = page(true);
  await expect(openPath("/home/ann/Quarn/items/a/files/original.pdf", "Preview")).rejects.toThrow(
    "Quarn opens files only with their default application.",
  );
  expect(calls).toEqual([]);
});

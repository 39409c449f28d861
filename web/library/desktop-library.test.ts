// The page-wide library opening, its welcome photo and the library folder path: each test loads
// the bridge and the opening anew, as a page load does.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { startTestHost, type TestHost } from "../test/test-host";

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
});

afterAll(async () => {
  await host?.stop();
});

beforeEach(() => {
  vi.resetModules();
  vi.restoreAllMocks();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function freshPage(platform: string | null = "linux") {
  const shell = await import("../pages/shell");
  shell.setShellTransport({ kind: "test-host", url: host.url, platform });
  const [bridge, opening] = await Promise.all([import("./native-command-bridge"), import("./desktop-library")]);
  return { ...bridge, ...opening };
}

test("outside the desktop shell the library doesn't open", async () => {
  const bridge = await freshPage(null);
  const open = vi.fn(async () => "library");
  await expect(bridge.openDesktopLibrary(open)).rejects.toThrow("Open the Quarn desktop app to use this feature.");
  expect(open).not.toHaveBeenCalled();
});

test("two calls before the first finishes open the library once, over the real commands", async () => {
  const bridge = await freshPage();
  const info = vi.spyOn(console, "info").mockImplementation(() => {});
  const open = vi.fn(async ({ files, database, embeddingStorage, readWelcomePhoto }) => {
    expect(files.root).toBe("library");
    expect(typeof readWelcomePhoto).toBe("function");
    await embeddingStorage.initialize();
    await files.writeText(".local/opened.txt", "yes");
    const rows = await database.queryRows({ sql: "SELECT 40 + 2", params: [] });
    return { answer: rows[0][0], marker: await files.readText(".local/opened.txt") };
  });
  const [a, b] = await Promise.all([bridge.openDesktopLibrary(open), bridge.openDesktopLibrary(open)]);
  expect(open).toHaveBeenCalledTimes(1);
  expect(a).toBe(b);
  expect(a).toEqual({ answer: 42, marker: "yes" });
  expect(await bridge.openDesktopLibrary(open)).toBe(a);
  expect(info).toHaveBeenCalledWith("📚 Desktop library opened.");
});

test("a failed opening is logged, passed on and started again from the beginning on the next call", async () => {
  const bridge = await freshPage();
  const logged = vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  let attempt = 0;
  const open = vi.fn(async ({ files }) => {
    attempt += 1;
    if (attempt === 1) return files.readBytes("missing/photo.jpg");
    return "opened";
  });
  const first = bridge.openDesktopLibrary(open);
  const shared = bridge.openDesktopLibrary(open);
  await expect(first).rejects.toBe("Couldn't read missing/photo.jpg.");
  await expect(shared).rejects.toBe("Couldn't read missing/photo.jpg.");
  expect(logged).toHaveBeenCalledWith("❌ Desktop library failed to open.", "Couldn't read missing/photo.jpg.");
  await expect(bridge.openDesktopLibrary(open)).resolves.toBe("opened");
  expect(open).toHaveBeenCalledTimes(2);
});

test("an opener that throws before its first await is also forgotten", async () => {
  const bridge = await freshPage();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  const broken = (() => {
    throw new Error("no");
  }) as () => Promise<string>;
  await expect(bridge.openDesktopLibrary(broken)).rejects.toThrow("no");
  await expect(bridge.openDesktopLibrary(async () => "second")).resolves.toBe("second");
});

test("the library folder path is known only once loaded", async () => {
  const bridge = await freshPage();
  expect(() => bridge.libraryFolderPath()).toThrow("Quarn couldn't find the library folder.");
  expect(() => bridge.absoluteItemFilePath({ id: "i1" }, "files/original.jpg")).toThrow(
    "Quarn couldn't find the library folder.",
  );
  await expect(bridge.loadLibraryFolderPath()).resolves.toBe(host.libraryFolder);
  expect(bridge.libraryFolderPath()).toBe(host.libraryFolder);
});

test.each([
  ["files/original.jpg", "asset"],
  ["files/thumbnail.jpg", "asset"],
  ["https://example.com/a.jpg", "unchanged"],
  ["data:image/png;base64,iVBORw0KGgo=", "unchanged"],
  ["/brand/logo.png", "unchanged"],
  ["items/i1/files/original.jpg", "unchanged"],
  ["files/../secret", "unchanged"],
  ["files/", "unchanged"],
])("the item file address of %s is %s", async (path, form) => {
  const bridge = await freshPage();
  await bridge.loadLibraryFolderPath();
  const item = { id: "i1" };
  expect(bridge.itemFilePath(item, "files/original.jpg")).toBe("items/i1/files/original.jpg");
  expect(bridge.absoluteItemFilePath(item, "files/original.jpg")).toBe(`${host.libraryFolder}/items/i1/files/original.jpg`);
  const url = bridge.itemFileUrl(item, path);
  if (form === "unchanged") expect(url).toBe(path);
  else expect(url).toBe(`asset://localhost/${encodeURIComponent(`${host.libraryFolder}/items/i1/${path}`)}`);
});

describe("the welcome photo", () => {
  test("is our own 1200 by 1600 JPEG", () => {
    const bytes = readFileSync(join(import.meta.dirname, "welcome/welcome-photo.jpg"));
    expect([bytes[0], bytes[1]]).toEqual([0xff, 0xd8]);
    let at = 2;
    let size: [number, number] | null = null;
    while (at < bytes.length && !size) {
      const marker = bytes[at + 1];
      const length = bytes.readUInt16BE(at + 2);
      if (marker >= 0xc0 && marker <= 0xc3) size = [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
      at += 2 + length;
    }
    expect(size).toEqual([1200, 1600]);
  });

  test("is read from the page's origin by the bundler's address of it", async () => {
    const { readWelcomePhoto } = await freshPage();
    const photo = readFileSync(join(import.meta.dirname, "welcome/welcome-photo.jpg"));
    const asked: string[] = [];
    vi.stubGlobal("document", { baseURI: "quarn-app://localhost/index.html" });
    vi.stubGlobal("fetch", async (url: URL) => {
      asked.push(String(url));
      return new Response(photo);
    });
    const bytes = await readWelcomePhoto();
    expect(asked).toHaveLength(1);
    expect(asked[0]).toMatch(/^quarn-app:\/\/localhost\/.*welcome-photo.*\.jpg$/);
    expect(bytes).toEqual(new Uint8Array(photo));
  });
});

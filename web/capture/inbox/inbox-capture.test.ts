import { existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import type { Logger } from "../../library/logger";
import { LibraryFileAccess } from "../../library/native-command-bridge";
import { setShellTransport } from "../../pages/shell";
import { startTestHost, type TestHost } from "../../test/test-host";
import { attemptsOf, INBOX_FAILED_FOLDER, INBOX_FOLDER, InboxCapture, inboxOrder, withAttempts, type InboxFiles } from "./inbox-capture";
import { INBOX_TEXT_LIMIT, type InboxEntry } from "./inbox-entries";

let host: TestHost;
const inbox = () => join(host.libraryFolder, INBOX_FOLDER);
const failed = () => join(host.libraryFolder, INBOX_FAILED_FOLDER);
const put = (folder: string, name: string, text: string) => {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, name), text);
};
const names = (folder: string) => (existsSync(folder) ? readdirSync(folder).sort() : []);

function recordingLogger() {
  const lines: { level: string; message: string; details?: unknown }[] = [];
  const logger = {
    name: "inbox",
    info: (message: string, details?: unknown) => void lines.push({ level: "info", message, details }),
    warn: (message: string, details?: unknown) => void lines.push({ level: "warn", message, details }),
    error: (message: string, _error?: unknown, details?: unknown) => void lines.push({ level: "error", message, details }),
  } as unknown as Logger;
  return { lines, logger };
}

function poller(capture: (entry: InboxEntry) => Promise<void>, files: InboxFiles = new LibraryFileAccess("library")) {
  const { lines, logger } = recordingLogger();
  const seen: InboxEntry[] = [];
  const reader = new InboxCapture({
    files,
    logger,
    intervalMs: 60_000,
    capture: async (entry) => {
      seen.push(entry);
      await capture(entry);
    },
  });
  return { reader, seen, lines };
}

const note = (text: string) => JSON.stringify({ kind: "note", text });

beforeAll(async () => {
  host = await startTestHost();
  setShellTransport({ kind: "test-host", url: host.url });
});
afterAll(async () => {
  await host?.stop();
});
beforeEach(() => {
  rmSync(join(host.libraryFolder, ".local"), { recursive: true, force: true });
});

describe("file names", () => {
  test("entries are taken in name order, two of one millisecond by their random parts; other files are left", () => {
    expect(
      inboxOrder(["1700000000002-0000000000000001.json", "note.txt", "1700000000001-00000000000000ff.json", "1700000000001-000000000000001f.json", "1700000000003-0000000000000000.json.partial"]),
    ).toEqual(["1700000000001-000000000000001f.json", "1700000000001-00000000000000ff.json", "1700000000002-0000000000000001.json"]);
  });

  test.each([
    ["1700000000001-000000000000001f.json", 0, "1700000000001-000000000000001f~1.json"],
    ["1700000000001-000000000000001f~1.json", 1, "1700000000001-000000000000001f~2.json"],
    ["1700000000001-000000000000001f~4.json", 4, "1700000000001-000000000000001f~5.json"],
  ])("%s has %i attempts and is next named %s", (name, attempts, next) => {
    expect(attemptsOf(name)).toBe(attempts);
    expect(withAttempts(name, attempts + 1)).toBe(next);
  });
});

describe("a pass over the inbox folder", () => {
  test("captures the entries in arrival order and removes them; note.txt and a file still being written stay", async () => {
    put(inbox(), "1700000000002-0000000000000001.json", note("third"));
    put(inbox(), "1700000000001-00000000000000ff.json", note("second"));
    put(inbox(), "1700000000001-000000000000001f.json", note("first"));
    put(inbox(), "note.txt", "not mine");
    put(inbox(), "1700000000003-0000000000000000.json.partial", note("half"));
    const { reader, seen, lines } = poller(async () => {});
    await reader.tick();
    expect(seen.map((e) => (e.kind === "note" ? e.text : ""))).toEqual(["first", "second", "third"]);
    expect(names(inbox())).toEqual(["1700000000003-0000000000000000.json.partial", "note.txt"]);
    expect(lines.filter((l) => l.level === "info")).toEqual(
      Array(3).fill({ level: "info", message: "📥 Inbox capture added to the library.", details: { kind: "note" } }),
    );
  });

  test.each([
    ["a null optional field", '{"kind":"note","text":"hi","pageUrl":null}'],
    ["a quote of spaces", '{"kind":"quote","text":"   ","page":{"url":"https://a.example/","title":"A","html":""}}'],
    ["an unknown kind", '{"kind":"video","url":"https://a.example/"}'],
    ["an empty file", ""],
    ["a javascript: link", '{"kind":"link","url":"javascript:alert(1)"}'],
    ["a file: link", '{"kind":"link","url":"file:///etc/passwd"}'],
    ["a page at a file: address", '{"kind":"page","url":"file:///home/a/page.html","title":"A","html":"<p>a</p>"}'],
    ["a picture at a file: address", '{"kind":"image","pageUrl":"https://a.example/","imageUrl":"file:///home/a/a.png"}'],
  ])("%s is removed without a capture and without a log line", async (_case, text) => {
    put(inbox(), "1700000000001-0000000000000001.json", text);
    const { reader, seen, lines } = poller(async () => {});
    await reader.tick();
    expect(seen).toEqual([]);
    expect(lines).toEqual([]);
    expect(names(inbox())).toEqual([]);
  });

  test("text that is not JSON is logged and removed, and later files are still captured", async () => {
    put(inbox(), "1700000000001-0000000000000001.json", "{not json");
    put(inbox(), "1700000000002-0000000000000001.json", note("after"));
    const { reader, seen, lines } = poller(async () => {});
    await reader.tick();
    expect(lines[0]).toMatchObject({ level: "error", message: "❌ Inbox capture couldn't be added.", details: { name: "1700000000001-0000000000000001.json" } });
    expect(seen).toHaveLength(1);
    expect(names(inbox())).toEqual([]);
  });

  test.each([
    ["a note just past the limit", note("a".repeat(INBOX_TEXT_LIMIT + 1))],
    ["a post text past the limit", JSON.stringify({ kind: "x-bookmarks", importId: "i", finished: true, posts: [{ id: "1", handle: "h", author: "a", text: "p".repeat(INBOX_TEXT_LIMIT + 1), media: [] }] })],
  ])("%s is refused with its sentence and removed, without a capture", async (_case, text) => {
    put(inbox(), "1700000000001-0000000000000001.json", text);
    const { reader, seen, lines } = poller(async () => {});
    await reader.tick();
    expect(seen).toEqual([]);
    expect(lines).toEqual([{ level: "error", message: "❌ Inbox capture couldn't be added.", details: { name: "1700000000001-0000000000000001.json" } }]);
    expect(names(inbox())).toEqual([]);
    expect(names(failed())).toEqual([]);
  });

  test("a page's HTML and a picture's data may pass the text limit; a note at the limit is captured", async () => {
    const long = "h".repeat(INBOX_TEXT_LIMIT + 1);
    put(inbox(), "1700000000001-0000000000000001.json", JSON.stringify({ kind: "page", url: "https://a.example/", title: "A", html: long }));
    put(inbox(), "1700000000002-0000000000000001.json", JSON.stringify({ kind: "image", pageUrl: "https://a.example/", dataUrl: `data:${long}` }));
    put(inbox(), "1700000000003-0000000000000001.json", note("n".repeat(INBOX_TEXT_LIMIT)));
    const { reader, seen } = poller(async () => {});
    await reader.tick();
    expect(seen.map((entry) => entry.kind)).toEqual(["page", "image", "note"]);
  });

  test("unknown fields are dropped from an entry", async () => {
    put(inbox(), "1700000000001-0000000000000001.json", '{"kind":"link","url":"https://a.example/","tabId":4}');
    const { reader, seen } = poller(async () => {});
    await reader.tick();
    expect(seen).toEqual([{ kind: "link", url: "https://a.example/" }]);
  });

  test("passes never overlap: a tick during a pass joins it", async () => {
    put(inbox(), "1700000000001-0000000000000001.json", note("slow"));
    let release!: () => void;
    let running = 0;
    let most = 0;
    const { reader, seen } = poller(async () => {
      running += 1;
      most = Math.max(most, running);
      await new Promise<void>((resolve) => (release = resolve));
      running -= 1;
    });
    const first = reader.tick();
    await expect.poll(() => seen.length).toBe(1);
    const second = reader.tick();
    expect(second).toBe(first);
    release();
    await first;
    expect(most).toBe(1);
    expect(seen).toHaveLength(1);
  });

  test("a file whose removal failed is removed at the next pass without a second capture", async () => {
    put(inbox(), "1700000000001-0000000000000001.json", note("once"));
    put(inbox(), "1700000000002-0000000000000001.json", note("later"));
    const real = new LibraryFileAccess("library");
    let refuse = true;
    const files: InboxFiles = {
      list: (p) => real.list(p),
      readText: (p) => real.readText(p),
      readTexts: (p) => real.readTexts(p),
      writeText: (p, t) => real.writeText(p, t),
      remove: (p) => (refuse ? Promise.reject("Couldn't remove it.") : real.remove(p)),
      removeAll: (p) => (refuse ? Promise.resolve({ removed: 0, error: "Couldn't remove it." }) : real.removeAll(p)),
    };
    const { reader, seen } = poller(async () => {}, files);
    await reader.tick();
    // The pass ended at the failed removal of its batch.
    expect(seen.map((e) => (e.kind === "note" ? e.text : ""))).toEqual(["once", "later"]);
    expect(names(inbox())).toHaveLength(2);
    refuse = false;
    await reader.tick();
    expect(seen).toHaveLength(2);
    expect(names(inbox())).toEqual([]);
  });
});

describe("saves whose capture failed", () => {
  const name = "1700000000001-0000000000000001.json";

  test("notes whose write together failed are tried one by one; only the one that fails again is kept for later", async () => {
    put(inbox(), "1700000000001-0000000000000001.json", note("first"));
    put(inbox(), "1700000000002-0000000000000001.json", note("broken"));
    put(inbox(), "1700000000003-0000000000000001.json", note("third"));
    const alone: string[] = [];
    let refreshed = 0;
    const { lines, logger } = recordingLogger();
    const reader = new InboxCapture({
      files: new LibraryFileAccess("library"),
      logger,
      intervalMs: 60_000,
      captureNotes: async () => {
        throw new Error("Couldn't save the items.");
      },
      capture: async (entry) => {
        const text = entry.kind === "note" ? entry.text : "";
        if (text === "broken") throw new Error("Couldn't save the items.");
        alone.push(text);
      },
      refreshItems: () => void refreshed++,
    });
    await reader.tick();
    expect(alone).toEqual(["first", "third"]);
    expect(names(inbox())).toEqual([]);
    expect(names(failed())).toEqual(["1700000000002-0000000000000001~1.json"]);
    expect(lines.map((line) => line.message)).toEqual([
      "📥 Inbox capture added to the library.",
      "❌ Inbox capture couldn't be added.",
      "📥 Inbox capture added to the library.",
    ]);
    // Saved one by one, each capture refreshed the views itself.
    expect(refreshed).toBe(0);
  });

  test("are kept with their attempt count, go back once per start, and stay after five attempts", async () => {
    put(inbox(), name, note("offline"));
    const attempt = async () => {
      const { reader, seen, lines } = poller(async () => {
        throw new Error("You’re offline");
      });
      reader.start();
      await reader.tick();
      reader.stop();
      return { seen, lines };
    };
    const first = await attempt();
    expect(first.lines[0]).toMatchObject({ level: "error", message: "❌ Inbox capture couldn't be added.", details: { name, attempts: 1 } });
    expect(names(inbox())).toEqual([]);
    expect(names(failed())).toEqual(["1700000000001-0000000000000001~1.json"]);
    for (let n = 2; n <= 5; n++) {
      expect((await attempt()).seen).toHaveLength(1);
      expect(names(failed())).toEqual([`1700000000001-0000000000000001~${n}.json`]);
    }
    const sixth = await attempt();
    expect(sixth.seen).toEqual([]);
    expect(names(failed())).toEqual(["1700000000001-0000000000000001~5.json"]);
    expect(names(inbox())).toEqual([]);
  });

  test("go back on reconnect and are captured from there", async () => {
    put(inbox(), name, note("offline"));
    let online = false;
    const { reader, seen } = poller(async () => {
      if (!online) throw new Error("You’re offline");
    });
    reader.start();
    await reader.tick();
    expect(names(failed())).toEqual(["1700000000001-0000000000000001~1.json"]);
    await reader.tick();
    expect(seen).toHaveLength(1);
    online = true;
    reader.reconnected();
    await reader.tick();
    reader.stop();
    expect(seen).toHaveLength(2);
    expect(names(failed())).toEqual([]);
    expect(names(inbox())).toEqual([]);
  });
});

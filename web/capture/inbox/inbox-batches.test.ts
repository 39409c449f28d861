// A pass over a full inbox through the real capture controller, pipeline and repository on the
// test host: the native calls it makes stay bounded by batches, not by saves, and the entries
// keep their order and their duplicate rules.
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { useHostCalls } from "../../test/host-calls";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { LibraryFileAccess } from "../../library/native-command-bridge";
import { newLinkItem } from "../../library/repositories/new-items";
import { shortId } from "../../library/record/short-id";
import { useLibraryFixture } from "../../test/library-fixture";
import { CaptureController } from "../capture-controller";
import { LinkCapturePipeline } from "../link-capture-pipeline";
import { INBOX_FOLDER, INBOX_READ_BATCH, InboxCapture } from "./inbox-capture";
import { captureInboxEntry, captureInboxNotes, risingClock, type InboxEntryCaptureDependencies } from "./inbox-entry-capture";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

// Every call to the test host, by command name.
const host = useHostCalls(() => fixture.host.url);
const counted = host.counted;

const context = { createId: shortId, now: () => new Date() };
const nope = () => Promise.reject(new Error("Not in this test."));

function inboxReader() {
  const refreshes = { count: 0 };
  const pipeline = new LinkCapturePipeline({
    items: library.items,
    prepareLink: nope,
    prepareDocument: nope,
    keepImage: nope,
    isOnline: () => false,
    onAiProviderFailure: () => {},
    context,
  });
  const controller = new CaptureController({
    pipeline: () => pipeline,
    context,
    isOnline: () => false,
    prepareLink: nope,
    takeStagedFile: nope,
    itemFromFile: nope,
    playSound: () => {},
    refreshItems: () => void refreshes.count++,
    organizer: () => undefined,
    hud: { show() {}, hide() {}, focus() {}, send() {} },
    openItem: () => {},
  });
  const deps: InboxEntryCaptureDependencies = {
    controller,
    context,
    readAi: async () => ({ hasAi: false, attributeQuotes: nope }) as never,
    pauseForProvider: () => {},
    fetchPicture: nope,
    itemFromFile: nope,
    receiveXBookmarks: nope,
    refreshItems: () => void refreshes.count++,
  };
  const noteContext = risingClock(context);
  const reader = new InboxCapture({
    files: new LibraryFileAccess("library"),
    capture: (entry) => captureInboxEntry(entry, deps),
    captureNotes: (entries) => captureInboxNotes(entries, { controller, context: noteContext }),
    refreshItems: () => void refreshes.count++,
    intervalMs: 60_000,
  });
  return { reader, refreshes };
}

function fillInbox(entries: unknown[]): void {
  const folder = join(fixture.folder, INBOX_FOLDER);
  mkdirSync(folder, { recursive: true });
  entries.forEach((entry, at) => writeFileSync(join(folder, `${1700000000000 + at}-${at.toString(16).padStart(16, "0")}.json`), JSON.stringify(entry)));
}

const savedInOrder = async () =>
  (await fixture.rows("SELECT kind, title, content_json FROM items ORDER BY created_at_ms, id")).map(([kind, title, content]) =>
    kind === "note" ? `note ${String(title)}` : `${String(kind)} ${(JSON.parse(String(content)) as { url: string }).url}`,
  );

test("a pass over many notes reads, saves and removes them in batches, in their order", async () => {
  const count = 450;
  fillInbox(Array.from({ length: count }, (_, at) => ({ kind: "note", text: `Note ${at}` })));
  const { reader, refreshes } = inboxReader();
  await reader.tick();

  const batches = Math.ceil(count / INBOX_READ_BATCH);
  expect(counted("list_library_folder")).toBe(2); // the failed saves' folder, then the inbox
  expect(counted("read_library_texts")).toBe(batches);
  expect(counted("remove_library_paths")).toBe(batches);
  expect(counted("read_library_text") + counted("remove_library_path")).toBe(0);
  // One item.json per note; the rows of each batch in one transaction.
  expect(counted("write_library_text")).toBe(count);
  expect(counted("execute_library_transaction")).toBe(batches);
  expect(host.calls.length).toBeLessThanOrEqual(count + 6 * batches + 2);
  expect(refreshes.count).toBe(1);

  expect(await savedInOrder()).toEqual(Array.from({ length: count }, (_, at) => `note Note ${at}`));
  expect(readdirSync(join(fixture.folder, INBOX_FOLDER))).toEqual([]);
});

test("links between the notes keep their place and their duplicate check; equal notes are both kept", async () => {
  await library.items.saveItems([{ ...newLinkItem("https://kept.example/page", undefined, { ...context, now: () => new Date(0) }) }]);
  fillInbox([
    { kind: "note", text: "Same words" },
    { kind: "link", url: "https://a.example/one" },
    { kind: "note", text: "Same words" },
    { kind: "link", url: "https://a.example/one" },
    { kind: "link", url: "https://kept.example/page" },
    { kind: "note", text: "Last" },
  ]);
  const { reader } = inboxReader();
  await reader.tick();
  expect(await savedInOrder()).toEqual([
    "link https://kept.example/page",
    "note Same words",
    "link https://a.example/one",
    "note Same words",
    "note Last",
  ]);
  expect(readdirSync(join(fixture.folder, INBOX_FOLDER))).toEqual([]);
});

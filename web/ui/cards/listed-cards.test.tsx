// @vitest-environment happy-dom
// Cards drawn from the records a library view lists, whose long texts come cut, show what the
// cards of the stored records show, and a copy from one takes the whole text: real rows through
// the test host.
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, expect, test, vi } from "vitest";
import { openLibraryService } from "../../library/library-service";
import type { ItemRecord } from "../../library/record/item-record";
import { newItem, newTextItem, type ItemContext } from "../../library/repositories/new-items";
import { libraryQueryFor, placeForView } from "../../library/search";
import { useLibraryFixture } from "../../test/library-fixture";
import { copyEntries, wholeCopyText } from "../actions/item-action-rules";
import { ItemCard, type CardEnvironment } from "./item-card";
import { ListRow } from "./list-row";

const fixture = useLibraryFixture(["info"]);

afterEach(() => cleanup());

beforeAll(() => {
  // The test host is another origin; the page's calls reach it as the app's own scheme would.
  (window as unknown as { happyDOM: { settings: { fetch: { disableSameOriginPolicy: boolean } } } }).happyDOM.settings.fetch.disableSameOriginPolicy = true;
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

const environment: CardEnvironment = { now: new Date("2026-12-15T12:00:00Z"), aiOn: true, dark: false };
const handlers = { onPress: vi.fn(), onOpen: vi.fn(), onToggleSelect: vi.fn() };
const state = { inspected: false, selected: false, dimmed: false, selecting: false };

let counter = 0;
const context = (): ItemContext => ({ createId: () => `card${++counter}`, now: () => new Date(Date.parse("2026-12-01T12:00:00Z") + counter * 60_000) });
const words = (count: number) => Array.from({ length: count }, (_, at) => `fern${at}`).join(" ");

test("the cards of cut listed records show the text of the stored records' cards", async () => {
  const library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
  const note = newTextItem("note", `# Ferns\n\n${words(1_500)}`, context());
  const article = {
    ...newItem({ title: "Ferns", content: { kind: "article", article: { title: "Ferns in the shade", publication: "Garden Post", readingMinutes: 12, markdown: words(2_000), sourceUrl: "https://ferns.example/" } }, appearance: { dominantColor: "#5c9c6d" } }, context()),
    sourceAction: { href: "https://ferns.example/", label: "Open", provider: "website" as const },
  };
  const transcript = { status: "done" as const, text: words(600), segments: [{ start: 0, end: 2, text: "fern0 fern1" }] };
  const audio = newItem(
    {
      title: "Fern walk",
      content: { kind: "audio", origin: "recording", name: "Fern walk.m4a", extension: "m4a", mimeType: "audio/mp4", size: "1 MB", durationSeconds: 90, waveform: [0.2, 0.6, 0.4], url: "files/fern-walk.m4a", transcript },
      appearance: { dominantColor: "#cfc8b9" },
    },
    context(),
  );
  const saved: ItemRecord[] = [note, article, audio];
  await library.items.saveItems(saved);
  const page = await library.items.listMatchingItems(libraryQueryFor(placeForView("all"), "fern1", []));
  expect(page.items.map((item) => item.id).sort()).toEqual(saved.map((item) => item.id).sort());

  for (const listed of page.items) {
    expect(listed.contentExcerpt).toBe(true);
    const stored = (await library.items.getItem(listed.id))!;
    const cardText = (item: typeof listed) => render(<ItemCard item={item} environment={environment} {...state} {...handlers} />).container.textContent ?? "";
    const rowText = (item: typeof listed) => render(<ListRow item={item} {...state} {...handlers} />).container.textContent ?? "";
    const [fromList, fromStore] = [cardText(listed), cardText(stored)];
    if (listed.content.kind === "note") {
      // A note card shows the opening of its text, which the listed record holds with room to spare.
      expect(fromList.length).toBeGreaterThan(3_000);
      expect(fromStore.startsWith(fromList.replace(/\S+$/, ""))).toBe(true);
    } else {
      expect(fromList).toBe(fromStore);
    }
    expect(rowText(listed)).toBe(rowText(stored));
    cleanup();
  }
});

test("copying the text of a cut listed record copies the stored record's whole text", async () => {
  const library = await openLibraryService(fixture.opening({ welcomePhoto: false }));
  const markdown = `${words(2_000)} the end`;
  const article = newItem({ title: "Ferns", content: { kind: "article", article: { title: "Ferns", readingMinutes: 12, markdown, sourceUrl: "https://ferns.example/" } }, appearance: { dominantColor: "#5c9c6d" } }, context());
  const note = newTextItem("note", "a short fern note", context());
  await library.items.saveItems([article, note]);
  const { items } = await library.items.listMatchingItems(libraryQueryFor(placeForView("all"), "fern", []));
  const read = vi.fn((id: string) => library.items.getItem(id));
  const copied = async (id: string) => {
    const listed = items.find((item) => item.id === id)!;
    const entry = copyEntries(listed).find((candidate) => candidate.id === "text");
    if (!entry || entry.id !== "text") throw new Error("no text entry");
    return wholeCopyText(listed, entry, read);
  };
  expect(await copied(article.id)).toBe(markdown);
  expect(read).toHaveBeenCalledWith(article.id);
  read.mockClear();
  // A record listed whole is copied as it is.
  expect(await copied(note.id)).toBe("a short fern note");
  expect(read).not.toHaveBeenCalled();
});

import { describe, expect, test, vi } from "vitest";
import type { CollectionSummary } from "../../library/repositories/collection-repository";
import type { ItemRecord } from "../../library/record/item-record";
import { askWithOneRetry, shouldAskSuggestions, suggestionChips, suggestionsState, SUGGESTION_FAILURE_LOG } from "./collection-suggestions";
import { byline, detailRows, headerLine, inspectorPanel, itemAsset } from "./inspector-rules";
import { createTagLabel, tagFieldOptions, tagToAddOnEnter, typedTagName } from "./tag-field-rules";
import { followsPlayback, matchCountText, segmentAt, stepMatch, transcriptMatches } from "./transcript-find";

describe("panel choice", () => {
  test.each([
    ["nothing open or selected", null, [], { panel: "view" }],
    ["one selected", null, ["a"], { panel: "item", id: "a" }],
    ["two selected", null, ["a", "b"], { panel: "selection", ids: ["a", "b"] }],
    ["an open item with two selected", "c", ["a", "b"], { panel: "item", id: "c" }],
    ["an open item with none selected", "c", [], { panel: "item", id: "c" }],
  ])("%s", (_case, open, selected, expected) => {
    expect(inspectorPanel(open, selected)).toEqual(expected);
  });
});

const base = { id: "i1", title: "T", note: "", tags: [], collectionIds: [], createdAt: "2026-03-04T10:00:00Z", favorite: false, status: "active", appearance: { dominantColor: "#000000" }, sizeBytes: 0 } as const;
function item(content: ItemRecord["content"], extra: Partial<ItemRecord> = {}): ItemRecord {
  return { ...base, content, ...extra } as ItemRecord;
}
const rowsOf = (record: ItemRecord) => detailRows(record, new Date("2026-03-05T09:00:00Z")).map((row) => `${row.label}: ${row.value}`);

describe("detail rows", () => {
  test.each<[string, ItemRecord, string[]]>([
    [
      "an image",
      item({ kind: "image", src: "files/a.png", alt: "A", metadata: { width: 1200, height: 800, mimeType: "image/png", byteSize: 2400 } }, { sizeBytes: 2_400_000 }),
      ["Kind: Image", "Saved: Mar 4, 2026", "Dimensions: 1200 × 800", "Size: 2.4 MB"],
    ],
    [
      "a PDF",
      item({ kind: "document", name: "a.pdf", extension: "pdf", size: "1 MB", byteSize: 1000, url: "files/a.pdf", pages: 12 }, { sizeBytes: 1_000 }),
      ["Kind: Document", "Saved: Mar 4, 2026", "Format: PDF", "Pages: 12", "Size: 1 KB"],
    ],
    [
      "a video file",
      item({ kind: "video", videoFile: { name: "clip.mp4", extension: "mp4", mimeType: "video/mp4", size: "3 MB", url: "files/clip.mp4" } }, { sizeBytes: 3_000_000 }),
      ["Kind: Video", "Saved: Mar 4, 2026", "Format: MP4", "Size: 3 MB"],
    ],
    [
      "an online video",
      item(
        { kind: "video", video: { title: "V", creator: "C", poster: "p.jpg", duration: "12:01", source: "youtube", youtubeId: "abcdefghijk" } },
        { sourceAction: { href: "https://www.youtube.com/watch?v=abcdefghijk", label: "Watch on YouTube", provider: "website" } },
      ),
      ["Kind: Video", "Saved: Mar 4, 2026", "Length: 12:01", "Source: youtube.com"],
    ],
    ["a product", item({ kind: "product", product: { name: "Lamp", price: "€40" } }), ["Kind: Product", "Saved: Mar 4, 2026", "Price: €40"]],
    ["a book", item({ kind: "book", book: { title: "B", cover: "c.jpg", pages: 320 } }), ["Kind: Book", "Saved: Mar 4, 2026", "Pages: 320"]],
    [
      "a recipe",
      item({
        kind: "recipe",
        recipe: {
          title: "Soup",
          minutes: 95,
          servings: { count: 4, label: "bowls", singularLabel: "bowl" },
          ingredients: [{ id: "a", measures: [], name: "leek" }, { id: "b", measures: [], name: "salt" }],
          method: ["Cut.", "Boil.", "Serve."],
          notes: [],
        },
      }),
      ["Kind: Recipe", "Saved: Mar 4, 2026", "Time: 1 h 35 min", "Makes: 4 bowls", "Ingredients: 2", "Steps: 3"],
    ],
    [
      "a recipe without ingredients",
      item({ kind: "recipe", recipe: { title: "Soup", minutes: 120, ingredients: [], method: ["Boil."], notes: [] } }),
      ["Kind: Recipe", "Saved: Mar 4, 2026", "Time: 2 h"],
    ],
    [
      "a place",
      item({ kind: "place", place: { name: "Café", category: "Café", area: "Old Town", coordinates: { latitude: 48.2, longitude: 16.37 }, mapsUrl: "https://maps.example/x" } }),
      ["Kind: Place", "Saved: Mar 4, 2026", "Category: Café", "Area: Old Town", "Coordinates: 48.2, 16.37"],
    ],
    [
      "a quote",
      item({ kind: "quote", quote: { text: "Q", by: "Ana", work: "Letters", language: "de" } }),
      ["Kind: Quote", "Saved: Mar 4, 2026", "Said by: Ana", "From: Letters", "Language: German"],
    ],
    [
      "a voice note transcribed on this computer",
      item(
        {
          kind: "audio",
          origin: "recording",
          name: "Voice.m4a",
          extension: "m4a",
          mimeType: "audio/mp4",
          size: "1 MB",
          durationSeconds: 3725,
          waveform: [],
          url: "files/v.m4a",
          transcript: { status: "done", text: "hi", segments: [], engine: "whisper" },
        },
        { sizeBytes: 1_200_000 },
      ),
      ["Kind: Voice note", "Saved: Mar 4, 2026", "Duration: 1:02:05", "Format: M4A", "Size: 1.2 MB", "Transcribed with: Whisper · on this computer"],
    ],
    [
      "an audio file transcribed by OpenAI",
      item({ kind: "audio", origin: "file", name: "a.mp3", extension: "mp3", mimeType: "audio/mpeg", size: "", durationSeconds: 65, waveform: [], url: "files/a.mp3", transcript: { status: "done", text: "", segments: [], engine: "openai" } }),
      ["Kind: Audio", "Saved: Mar 4, 2026", "Duration: 1:05", "Format: MP3", "Transcribed with: OpenAI"],
    ],
    [
      "a link with a pending reminder",
      item({ kind: "link", url: "https://www.example.com/a" }, { reminder: { at: "2026-03-05T15:30:00Z" } }),
      ["Kind: Link", "Saved: Mar 4, 2026", `Reminder: ${new Date("2026-03-05T15:30:00Z").toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit" })}`, "Source: example.com"],
    ],
    ["a note whose reminder was sent", item({ kind: "note", note: { text: "x" } }, { reminder: { at: "2026-03-01T10:00:00Z", notifiedAt: "2026-03-01T10:00:05Z" } }), ["Kind: Note", "Saved: Mar 4, 2026"]],
  ])("%s", (_case, record, expected) => {
    expect(rowsOf(record)).toEqual(expected);
  });
});

describe("header and asset", () => {
  test.each<[string, ItemRecord, string | undefined]>([
    ["a book", item({ kind: "book", book: { title: "B", cover: "c", author: "Ursula" } }), "Ursula"],
    ["an event", item({ kind: "event", event: { name: "Gig", subtitle: "Live", startsAt: "2026-05-01T20:00:00+02:00", venue: { name: "Hall" } } }), "Live"],
    ["a product", item({ kind: "product", product: { name: "P", price: "1", brand: "Acme" } }), "Acme"],
    ["a note", item({ kind: "note", note: { text: "" } }), undefined],
  ])("the byline of %s", (_case, record, expected) => {
    expect(byline(record)).toBe(expected);
  });

  test("the header line leaves out empty parts and falls back to the kind label", () => {
    expect(headerLine(item({ kind: "note", note: { text: "" } }))).toBe("Note · Mar 4");
    expect(headerLine(item({ kind: "book", book: { title: "B", cover: "c", author: "Ursula" } }, { sourceAction: { href: "https://www.books.example/b", label: "Book", provider: "book" } }))).toBe(
      "books.example · Ursula · Mar 4",
    );
  });

  test.each<[string, ItemRecord, string | null]>([
    ["an image", item({ kind: "image", src: "files/p.png", alt: "" }), "image"],
    ["a PDF", item({ kind: "document", name: "a.pdf", extension: "PDF", size: "", byteSize: 1, url: "files/a.pdf" }), "PDF"],
    ["a spreadsheet", item({ kind: "document", name: "a.csv", extension: "csv", size: "", byteSize: 1, url: "files/a.csv" }), "document"],
    ["an online video", item({ kind: "video", video: { title: "", creator: "", poster: "", duration: "", source: "", youtubeId: "" } }), null],
    ["a link", item({ kind: "link", url: "https://example.com" }), null],
  ])("the asset of %s", (_case, record, kind) => {
    expect(itemAsset(record)?.kind ?? null).toBe(kind);
  });
});

describe("tag field", () => {
  const library = ["Reading", "recipes", "Work notes", "work", "travel", "tea", "tech", "ideas"];
  test.each([
    ["  #two  words ", "two words"],
    ["##double", "#double"],
    ["plain", "plain"],
    ["   ", ""],
  ])("%j is typed as %j", (typed, expected) => {
    expect(typedTagName(typed)).toBe(expected);
  });

  test.each<[string, string, string[], string[], string | null, string | null]>([
    ["a new name with a # and a double space", "#road  trip", [], [], "road trip", "road trip"],
    ["a name that exists in another case", "READING", [], ["Reading"], null, "Reading"],
    ["a name on the item in another case", "#Travel", ["travel"], [], null, null],
    ["part of several names", "re", [], ["Reading", "recipes"], "re", "re"],
    ["at most six suggestions", "e", [], ["Reading", "recipes", "Work notes", "travel", "tea", "tech"], "e", "e"],
    ["names on the item are not suggested", "wor", ["work"], ["Work notes"], "wor", "wor"],
    ["an empty field", "", [], ["Reading", "recipes", "Work notes", "work", "travel", "tea"], null, "Reading"],
  ])("%s", (_case, typed, onItem, suggestions, create, onEnter) => {
    const options = tagFieldOptions(typed, library, onItem);
    expect(options.suggestions).toEqual(suggestions);
    expect(options.create).toBe(create);
    expect(tagToAddOnEnter(options)).toBe(onEnter);
  });

  test("the create entry names the tag in curly quotes", () => {
    expect(createTagLabel("road trip")).toBe("Create “road trip”");
  });
});

describe("transcript find", () => {
  const segments = [{ text: "The cat sat." }, { text: "Another CAT, and a cat again." }];
  test("matches every case-insensitive occurrence", () => {
    expect(transcriptMatches(segments, "cat")).toEqual([
      { segment: 0, start: 4, end: 7 },
      { segment: 1, start: 8, end: 11 },
      { segment: 1, start: 19, end: 22 },
    ]);
    expect(transcriptMatches(segments, "")).toEqual([]);
  });

  test("a word found 3 times shows the first of 3, and Shift+Enter from there shows the third", () => {
    const count = transcriptMatches(segments, "Cat").length;
    expect(matchCountText(0, count)).toBe("1 of 3");
    const previous = stepMatch(0, count, -1);
    expect(matchCountText(previous, count)).toBe("3 of 3");
    expect(matchCountText(stepMatch(previous, count, 1), count)).toBe("1 of 3");
    expect(matchCountText(0, 0)).toBe("None");
  });

  test.each([
    [true, null, 10_000, true],
    [false, null, 10_000, false],
    [true, 7_000, 10_000, false],
    [true, 6_000, 10_000, true],
  ])("started %s, last wheel %s, now %s → follows %s", (started, wheel, now, follows) => {
    expect(followsPlayback(started, wheel, now)).toBe(follows);
  });

  test("the heard segment is the last to start by the time", () => {
    const timed = [{ start: 0, end: 2 }, { start: 2, end: 5 }, { start: 5, end: 9 }];
    expect([segmentAt(timed, 0), segmentAt(timed, 4.9), segmentAt(timed, 20)]).toEqual([0, 1, 2]);
  });
});

describe("collection suggestions", () => {
  const ready = { suggestedCollections: undefined, status: "active" as const, preparationState: null };
  test.each([
    ["everything allows it", { aiOn: true, online: true, expanded: true, item: ready }, true],
    ["AI off", { aiOn: false, online: true, expanded: true, item: ready }, false],
    ["offline", { aiOn: true, online: false, expanded: true, item: ready }, false],
    ["collapsed", { aiOn: true, online: true, expanded: false, item: ready }, false],
    ["already answered", { aiOn: true, online: true, expanded: true, item: { ...ready, suggestedCollections: [] } }, false],
    ["still preparing", { aiOn: true, online: true, expanded: true, item: { ...ready, preparationState: "preparing" } }, false],
    ["in the trash", { aiOn: true, online: true, expanded: true, item: { ...ready, status: "trash" as const } }, false],
  ])("%s", (_case, gate, expected) => {
    expect(shouldAskSuggestions(gate)).toBe(expected);
  });

  const collections: CollectionSummary[] = [
    { id: "c1", name: "Recipes", description: "", icon: "folder" },
    { id: "c2", name: " Travel ", description: "", icon: "folder" },
  ];
  test("names match collections trimmed and in lower case; collections holding the item are dropped", () => {
    const chips = suggestionChips([" recipes", "TRAVEL", "Garden", "garden "], collections, ["c1"]);
    expect(chips.map((chip) => chip.label)).toEqual(["Add to  Travel ", "Create Garden and add this item"]);
  });

  test("suggestions that all name collections holding the item leave no section", () => {
    const chips = suggestionChips(["Recipes"], collections, ["c1"]);
    expect(suggestionsState({ aiOn: true, online: true, stored: ["Recipes"], chips, failed: false })).toBe("none");
    expect(suggestionsState({ aiOn: false, online: true, stored: undefined, chips: [], failed: false })).toBe("none");
    expect(suggestionsState({ aiOn: true, online: true, stored: undefined, chips: [], failed: false })).toBe("thinking");
    expect(suggestionsState({ aiOn: true, online: true, stored: undefined, chips: [], failed: true })).toBe("failed");
  });

  test("a failed question is logged and asked once more", async () => {
    const log = vi.fn();
    const ask = vi.fn().mockRejectedValueOnce(new Error("busy")).mockResolvedValueOnce(["Recipes"]);
    await expect(askWithOneRetry(ask, log)).resolves.toEqual(["Recipes"]);
    expect(ask).toHaveBeenCalledTimes(2);
    expect(log).toHaveBeenCalledWith(SUGGESTION_FAILURE_LOG, expect.any(Error));
  });

  test("a question that fails twice is not asked a third time", async () => {
    const ask = vi.fn().mockRejectedValue(new Error("down"));
    await expect(askWithOneRetry(ask, () => {})).rejects.toThrow("down");
    expect(ask).toHaveBeenCalledTimes(2);
  });
});

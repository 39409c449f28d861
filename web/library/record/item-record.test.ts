import { describe, expect, test } from "vitest";
import { ITEM_RECORD_KEYS, itemContentSchema, validateItemRecord, validateItemRecords } from "./item-record";
import { itemSizeBytes } from "./item-size";

const picture = { src: "https://img.example.com/a.jpg", alt: "A picture", width: 640, height: 480 };
const thread = {
  owner: "octocat",
  repository: "hello",
  title: "It breaks",
  number: 12,
  author: { login: "octocat", avatar: "https://img.example.com/o.png" },
  comments: 3,
  openedOn: "2025-03-01",
  languages: [{ name: "TypeScript", bytes: 1200, color: "#3178c6" }],
};
const postBody = { author: "Ada", handle: "ada", avatar: "https://img.example.com/ada.png", text: "Hello", date: "2025-03-01" };

// One content per form with every field present, keys in writer order.
const contentSamples: [string, Record<string, unknown>][] = [
  ["link", { kind: "link", url: "https://example.com/a", description: "About a", image: "not a url", siteName: "Example" }],
  ["image", { kind: "image", src: "files/original.png", alt: "A cat", metadata: { width: 10, height: 20, mimeType: "image/png", byteSize: 300 } }],
  [
    "article",
    {
      kind: "article",
      article: {
        title: "T",
        author: "A",
        publication: "P",
        publishedOn: "2025-01-01",
        readingMinutes: 4,
        markdown: "# T",
        sourceUrl: "https://example.com/t",
        image: picture,
      },
    },
  ],
  ["book", { kind: "book", book: { title: "B", author: "A", cover: "/covers/b.jpg", year: "1999", pages: 320 } }],
  [
    "product",
    { kind: "product", product: { name: "Lamp", price: "€20", brand: "L", image: "files/thumbnail.jpg", availability: "in stock", variant: "red" } },
  ],
  ["code", { kind: "code", snippet: { code: "let a = 1", language: "typescript", theme: "dark", filename: "a.ts", title: "A" } }],
  ["spotify", { kind: "spotify", spotify: { subtype: "album", title: "Album", description: "D", artwork: "https://i.example.com/a.jpg" } }],
  [
    "video (web)",
    {
      kind: "video",
      video: { title: "V", creator: "C", poster: "https://i.example.com/p.jpg", duration: "3:00", source: "YouTube", youtubeId: "dQw4w9WgXcQ", isShort: false },
    },
  ],
  [
    "video (file)",
    { kind: "video", videoFile: { name: "clip", extension: "mp4", mimeType: "video/mp4", size: "1 MB", byteSize: 1000000, url: "files/original.mp4" } },
  ],
  ["note", { kind: "note", note: { text: "Hello", palette: "rose" } }],
  ["list", { kind: "list", entries: [{ id: "e1", text: "Milk", checked: true }] }],
  [
    "recipe",
    {
      kind: "recipe",
      recipe: {
        title: "Soup",
        publication: "P",
        author: "A",
        publishedOn: "2024",
        minutes: 30,
        image: picture,
        servings: { count: 4, label: "bowls", singularLabel: "bowl" },
        ingredients: [
          { id: "leek", measures: [{ amount: 2, unit: "stalk", pluralUnit: "stalks" }], name: "leeks", singularName: "leek", note: "washed", group: "Soup" },
        ],
        method: ["Chop the {leek}.", "Simmer [20m|soup]."],
        notes: ["Keeps for a day."],
        markdown: "# Soup",
        filledInByAi: true,
      },
    },
  ],
  [
    "event",
    {
      kind: "event",
      event: {
        name: "Gig",
        subtitle: "Live",
        startsAt: "2025-06-01T20:00:00+02:00",
        endsAt: "2025-06-01T23:00:00+02:00",
        venue: { name: "Hall", address: "Main St 1" },
        price: "€30",
        image: picture,
      },
    },
  ],
  [
    "place",
    {
      kind: "place",
      place: {
        name: "Café",
        category: "Coffee",
        address: "Road 2",
        area: "Centre",
        coordinates: { latitude: 90, longitude: -180 },
        mapsUrl: "https://maps.example.com/?q=cafe",
        map: { light: "files/map-light.png", dark: "files/map-dark.png" },
      },
    },
  ],
  ["quote", { kind: "quote", quote: { text: "To be", by: "W", work: "H", language: "en", translation: "Sein" } }],
  [
    "document",
    { kind: "document", name: "report", extension: "pdf", size: "0 B", byteSize: 0, url: "files/original.pdf", pages: 2, text: "Report text" },
  ],
  [
    "audio",
    {
      kind: "audio",
      origin: "recording",
      name: "memo",
      extension: "m4a",
      mimeType: "audio/mp4",
      size: "1 KB",
      byteSize: 1024,
      durationSeconds: 2.5,
      waveform: [0, 0.5, 1],
      url: "files/original.m4a",
      transcript: {
        status: "done",
        text: "Hi",
        segments: [{ start: 0, end: 1.5, text: "Hi" }],
        language: "en",
        engine: "whisper",
        model: "base",
        error: "none",
      },
    },
  ],
  [
    "github repository",
    {
      kind: "github",
      subtype: "repository",
      repository: {
        owner: "octocat",
        repository: "hello",
        avatar: "a",
        description: "d",
        stats: { contributors: 1, issues: 2, discussions: 3, stars: 4, forks: 5 },
        languages: [{ name: "C", bytes: 10, color: "#555555" }],
      },
    },
  ],
  [
    "github profile",
    { kind: "github", subtype: "profile", profile: { name: "Octo", username: "octocat", avatar: "a", bio: "b", followers: 1, repositories: 2 } },
  ],
  ["github issue", { kind: "github", subtype: "issue", issue: { ...thread, state: "open" } }],
  ["github pull request", { kind: "github", subtype: "pull-request", pullRequest: { ...thread, state: "merged" } }],
  ["github discussion", { kind: "github", subtype: "discussion", discussion: thread }],
  [
    "x post",
    {
      kind: "post",
      platform: "x",
      post: {
        ...postBody,
        media: [
          { ...picture, kind: "image" },
          { kind: "video", poster: picture },
        ],
        xBookmark: true,
        ogImage: picture,
        image: picture,
      },
    },
  ],
  ["instagram post", { kind: "post", platform: "instagram", post: { ...postBody, image: picture } }],
  ["tiktok post", { kind: "post", platform: "tiktok", post: { ...postBody, format: "photo", image: picture } }],
  [
    "linkedin post",
    { kind: "post", platform: "linkedin", post: { ...postBody, image: picture, isVideo: true, article: { title: "A", source: "S" } } },
  ],
];

function baseRecord(content: unknown, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "item1",
    title: "Title",
    content,
    sizeBytes: 10,
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: "2025-03-01T09:30:00.000Z",
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#cfc8b9" },
    ...extra,
  };
}

const fullRecord = baseRecord(contentSamples[0][1], {
  appearance: { dominantColor: "#CFC8B9", palette: ["#000000", "#ffffff"] },
  thumbnail: "files/thumbnail.jpg",
  summary: "S",
  sourceAction: { href: "https://example.com/a", label: "Open link", provider: "website" },
  sourceClassification: {
    normalizedUrl: "https://github.com/octocat/hello/issues/12",
    confidence: 1,
    decidedBy: "url",
    linkKind: "github",
    itemKind: "github",
    github: { subtype: "issue", owner: "octocat", repository: "hello", number: 12 },
  },
  indexState: "indexed",
  indexText: "A page about a",
  suggestedCollections: ["Reading"],
  reminder: { at: "2025-03-02T09:30:00.000Z", notifiedAt: "2025-03-02T09:31Z" },
  fileHash: "ab".repeat(32),
});

/** The same value with the keys of every object in reverse order. */
function reversedKeys(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(reversedKeys);
  if (value === null || typeof value !== "object") return value;
  return Object.fromEntries(
    Object.entries(value)
      .reverse()
      .map(([key, inner]) => [key, reversedKeys(inner)]),
  );
}

describe("content forms", () => {
  test.each(contentSamples)("%s validates and comes out in writer order", (_name, content) => {
    const record = validateItemRecord(baseRecord(reversedKeys(content)));
    expect(record).toBeDefined();
    expect(JSON.stringify(record!.content)).toBe(JSON.stringify(content));
  });

  test("a record comes out with its top-level keys in writer order", () => {
    const record = validateItemRecord(reversedKeys(fullRecord));
    expect(Object.keys(record!)).toEqual([...ITEM_RECORD_KEYS]);
    expect(JSON.stringify(record)).toBe(JSON.stringify(fullRecord));
  });

  test("the top-level key order is the writer order", () => {
    expect(ITEM_RECORD_KEYS).toEqual([
      "id",
      "title",
      "content",
      "sizeBytes",
      "note",
      "tags",
      "collectionIds",
      "createdAt",
      "favorite",
      "status",
      "appearance",
      "thumbnail",
      "summary",
      "sourceAction",
      "sourceClassification",
      "indexState",
      "indexText",
      "suggestedCollections",
      "reminder",
      "fileHash",
    ]);
  });
});

const note = { kind: "note", note: { text: "x" } };
const event = (startsAt: string) => ({ kind: "event", event: { name: "E", startsAt, venue: { name: "V" } } });
const audio = (extra: Record<string, unknown>) => ({ ...contentSamples.find(([n]) => n === "audio")![1], ...extra });
const image = (extra: Record<string, unknown>) => ({ kind: "image", src: "files/original.png", alt: "", ...extra });
const book = (book: Record<string, unknown>) => ({ kind: "book", book: { title: "B", ...book } });
const document = (extra: Record<string, unknown>) => ({ ...contentSamples.find(([n]) => n === "document")![1], ...extra });

describe("record validation", () => {
  test.each<[string, Record<string, unknown>, boolean]>([
    ["100 tags", baseRecord(note, { tags: Array.from({ length: 100 }, (_, i) => `t${i}`) }), true],
    ["101 tags", baseRecord(note, { tags: Array.from({ length: 101 }, (_, i) => `t${i}`) }), false],
    ["event starting with a Z time", baseRecord(event("2025-06-01T20:00:00Z")), false],
    ["event starting at +02:00", baseRecord(event("2025-06-01T20:00:00+02:00")), true],
    ["reminder on 29 February 2025", baseRecord(note, { reminder: { at: "2025-02-29T09:00:00Z" } }), false],
    ["reminder on 29 February 2024", baseRecord(note, { reminder: { at: "2024-02-29T09:00:00Z" } }), true],
    ["reminder with an offset", baseRecord(note, { reminder: { at: "2024-02-29T09:00:00+01:00" } }), false],
    ["reminder without seconds", baseRecord(note, { reminder: { at: "2024-02-29T09:00Z" } }), true],
    ["reminder at hour 24", baseRecord(note, { reminder: { at: "2024-02-28T24:00Z" } }), false],
    ["link with the ftp scheme", baseRecord({ kind: "link", url: "ftp://example.com/a" }), false],
    ["book without a cover", baseRecord(book({})), false],
    ["book cover beginning with two slashes", baseRecord(book({ cover: "//cdn.example.com/b.jpg" })), false],
    ["book cover beginning with one slash", baseRecord(book({ cover: "/b.jpg" })), true],
    ["image metadata byteSize 0", baseRecord(image({ metadata: { width: 1, height: 1, mimeType: "image/png", byteSize: 0 } })), false],
    ["document byteSize 0", baseRecord(document({ byteSize: 0 })), true],
    ["waveform of 120 values", baseRecord(audio({ waveform: Array(120).fill(0.5) })), true],
    ["waveform of 121 values", baseRecord(audio({ waveform: Array(121).fill(0.5) })), false],
    ["audio without transcript and byte size", baseRecord(audio({ transcript: undefined, byteSize: undefined })), true],
    ["audio transcript as null", baseRecord(audio({ transcript: null })), false],
    ["waveform value 1.0001", baseRecord(audio({ waveform: [1.0001] })), false],
    ["dominant colour in upper case", baseRecord(note, { appearance: { dominantColor: "#ABCDEF" } }), true],
    ["dominant colour with three digits", baseRecord(note, { appearance: { dominantColor: "#abc" } }), false],
    ["place at latitude 90.1", baseRecord({ kind: "place", place: { coordinates: { latitude: 90.1, longitude: 0 }, mapsUrl: "https://m.example.com" } }), false],
    ["number written as text", baseRecord(note, { sizeBytes: "10" }), false],
    ["NaN size", baseRecord(note, { sizeBytes: Number.NaN }), false],
    ["fractional size", baseRecord(note, { sizeBytes: 1.5 }), false],
    ["optional summary as null", baseRecord(note, { summary: null }), false],
    ["optional palette as null", baseRecord({ kind: "note", note: { text: "x", palette: null } }), false],
    ["note text as null", baseRecord({ kind: "note", note: { text: null } }), false],
    ["recipe ingredients as null", baseRecord({ kind: "recipe", recipe: { title: "R", ingredients: null } }), false],
    ["unknown status", baseRecord(note, { status: "deleted" }), false],
    ["createdAt that is no date", baseRecord(note, { createdAt: "soon" }), false],
    ["thumbnail outside the files folder", baseRecord(note, { thumbnail: "files/../x.jpg" }), false],
    ["thumbnail name of 128 characters", baseRecord(note, { thumbnail: `files/${"a".repeat(128)}` }), true],
    ["thumbnail name of 129 characters", baseRecord(note, { thumbnail: `files/${"a".repeat(129)}` }), false],
    ["source action to a root-relative path", baseRecord(note, { sourceAction: { href: "/items/a", label: "Open", provider: "website" } }), true],
    ["source action of an unknown provider", baseRecord(note, { sourceAction: { href: "/items/a", label: "Open", provider: "mail" } }), false],
    ["segment ending before it starts", baseRecord(audio({ transcript: { status: "done", text: "", segments: [{ start: 2, end: 1, text: "" }] } })), false],
    ["recipe filledInByAi false", baseRecord({ kind: "recipe", recipe: { title: "R", filledInByAi: false } }), false],
    ["tiktok post without format", baseRecord({ kind: "post", platform: "tiktok", post: { author: "a", handle: "h", text: "t" } }), false],
    [
      "classification whose item kind does not follow its link kind",
      baseRecord(note, { sourceClassification: { normalizedUrl: "https://a.example", confidence: 0, decidedBy: "fallback", linkKind: "link", itemKind: "article" } }),
      false,
    ],
  ])("%s", (_name, candidate, valid) => {
    expect(validateItemRecord(candidate) !== undefined).toBe(valid);
  });

  test("a note without text validates with empty text", () => {
    expect(validateItemRecord(baseRecord({ kind: "note", note: {} }))!.content).toEqual({ kind: "note", note: { text: "" } });
  });

  test("a recipe without its lists validates with three empty lists", () => {
    const content = validateItemRecord(baseRecord({ kind: "recipe", recipe: { title: "R" } }))!.content;
    expect(content).toEqual({ kind: "recipe", recipe: { title: "R", ingredients: [], method: [], notes: [] } });
  });

  test("a transcript engine other than the known ones is dropped", () => {
    const content = validateItemRecord(
      baseRecord(audio({ transcript: { status: "failed", text: "", segments: [], engine: "local", error: "Failed" } })),
    )!.content;
    expect(content.kind === "audio" && content.transcript).toEqual({ status: "failed", text: "", segments: [], error: "Failed" });
  });

  test("a post with platform instagram is not read as an X post; one without a platform is", () => {
    const body = { author: "a", handle: "h", text: "t", media: [] };
    const instagram = validateItemRecord(baseRecord({ kind: "post", platform: "instagram", post: body }))!.content;
    expect(instagram).toEqual({ kind: "post", platform: "instagram", post: { author: "a", handle: "h", text: "t" } });
    const x = validateItemRecord(baseRecord({ kind: "post", post: body }))!.content;
    expect(x).toEqual({ kind: "post", post: body });
  });

  test("a video with both forms is read as the web form and loses videoFile", () => {
    const web = contentSamples.find(([n]) => n === "video (web)")![1];
    const file = contentSamples.find(([n]) => n === "video (file)")![1];
    const content = validateItemRecord(baseRecord({ ...web, ...file }))!.content;
    expect(content).toEqual(web);
  });

  test("unknown keys are dropped at the top and inside content", () => {
    const record = validateItemRecord({
      ...baseRecord({ kind: "note", note: { text: "x", font: "serif" }, layout: "wide" }),
      changedAt: "2025-03-01T09:30:00.000Z#dev_a",
      preparing: true,
      extra: 1,
    })!;
    expect(record.content).toEqual({ kind: "note", note: { text: "x" } });
    expect(Object.keys(record)).not.toContain("changedAt");
    expect(Object.keys(record)).not.toContain("preparing");
    expect(Object.keys(record)).not.toContain("extra");
  });

  test("a record without sizeBytes gets the computed size in its place", () => {
    const { sizeBytes: _, ...candidate } = baseRecord(note);
    const record = validateItemRecord(candidate)!;
    expect(record.sizeBytes).toBe(itemSizeBytes(note as never));
    expect(Object.keys(record).slice(0, 5)).toEqual(["id", "title", "content", "sizeBytes", "note"]);
  });

  test("a batch with one invalid record is refused whole", () => {
    const good = baseRecord(note);
    expect(validateItemRecords([good, good])).toHaveLength(2);
    expect(validateItemRecords([good, baseRecord(note, { favorite: "yes" }), good])).toBeUndefined();
    expect(validateItemRecords([])).toEqual([]);
  });

  test("content forms are tried in order: a link is never read as anything else", () => {
    const parsed = itemContentSchema.parse({ kind: "link", url: "https://example.com", src: "files/a.png", alt: "" });
    expect(parsed).toEqual({ kind: "link", url: "https://example.com" });
  });
});

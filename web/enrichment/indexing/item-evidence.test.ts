// The evidence the model reads of each kind: its lines, its picture, its page and its README.
import { describe, expect, test } from "vitest";
import type { ItemContent } from "../../library/record/item-content";
import { EVIDENCE_TEXT_LIMIT, itemEvidence, type EvidenceRecord, type ItemEvidence } from "./item-evidence";

const record = (content: ItemContent, extra: Partial<EvidenceRecord> = {}): EvidenceRecord => ({
  title: "The title",
  note: "",
  content,
  ...extra,
});

const picture = (src: string) => ({ src, alt: "" });

const cases: [string, ItemContent, ItemEvidence][] = [
  [
    "an image",
    { kind: "image", src: "files/photo.jpg", alt: "A red kettle" },
    { text: "Kind: Image\nTitle: The title\nAlt text: A red kettle", filePath: "files/photo.jpg" },
  ],
  [
    "a link",
    { kind: "link", url: "https://site.example/a", siteName: "Site", description: "About it", image: "https://site.example/a.jpg" },
    {
      text: "Kind: Link\nTitle: The title\nAddress: https://site.example/a\nSite: Site\nDescription: About it",
      imageUrl: "https://site.example/a.jpg",
      pageUrl: "https://site.example/a",
    },
  ],
  [
    "an article",
    {
      kind: "article",
      article: {
        title: "T",
        author: "Ada",
        publication: "Daily",
        readingMinutes: 3,
        markdown: "# Heading\n\nBody.",
        sourceUrl: "https://daily.example/t",
        image: picture("https://daily.example/t.png"),
      },
    },
    {
      text: "Kind: Article\nTitle: The title\nAuthor: Ada\nPublication: Daily\nText: # Heading\n\nBody.",
      imageUrl: "https://daily.example/t.png",
    },
  ],
  [
    "an event",
    {
      kind: "event",
      event: { name: "Gig", startsAt: "2026-05-01T20:00:00+02:00", venue: { name: "Hall", address: "1 Road" } },
    },
    { text: "Kind: Event\nTitle: The title\nStarts: 2026-05-01T20:00:00+02:00\nVenue: Hall\nAddress: 1 Road" },
  ],
  [
    "a place",
    {
      kind: "place",
      place: { category: "Café", address: "2 Lane", area: "Old Town", coordinates: { latitude: 1, longitude: 2 }, mapsUrl: "https://maps.example/p" },
    },
    { text: "Kind: Place\nTitle: The title\nCategory: Café\nAddress: 2 Lane\nArea: Old Town" },
  ],
  [
    "a quote",
    { kind: "quote", quote: { text: "To be.", by: "Someone", work: "A play", translation: "Sein." } },
    { text: "Kind: Quote\nTitle: The title\nQuote: To be.\nBy: Someone\nFrom: A play\nTranslation: Sein." },
  ],
  [
    "a file video",
    {
      kind: "video",
      videoFile: { name: "clip.mp4", extension: "mp4", mimeType: "video/mp4", size: "1 MB", url: "files/clip.mp4" },
    },
    { text: "Kind: Video\nTitle: The title\nFile: clip.mp4\nFormat: mp4" },
  ],
  [
    "a product",
    { kind: "product", product: { name: "Kettle", price: "€20", image: "https://shop.example/k.jpg" } },
    {
      text: 'Kind: Product\nTitle: The title\nSaved details: {\n "name": "Kettle",\n "price": "€20",\n "image": "https://shop.example/k.jpg"\n}',
      imageUrl: "https://shop.example/k.jpg",
    },
  ],
];

describe("item evidence by kind", () => {
  test.each(cases)("%s", (_name, content, expected) => {
    expect(itemEvidence(record(content))).toEqual(expected);
  });
});

test.each<[string, ItemContent]>([
  ["a note", { kind: "note", note: { text: "Buy milk" } }],
  ["a list", { kind: "list", entries: [{ id: "a", text: "Milk", checked: false }] }],
  ["a code snippet", { kind: "code", snippet: { code: "let a = 1;" } }],
  [
    "a document",
    { kind: "document", name: "a.pdf", extension: "pdf", size: "1 KB", byteSize: 1000, url: "files/a.pdf", text: "Words" },
  ],
])("%s gives no evidence", (_name, content) => {
  expect(itemEvidence(record(content))).toBeUndefined();
});

describe("audio", () => {
  const audio = (transcript?: { status: "done" | "failed"; text: string }): ItemContent => ({
    kind: "audio",
    origin: "recording",
    name: "memo.m4a",
    extension: "m4a",
    mimeType: "audio/mp4",
    size: "1 MB",
    durationSeconds: 3,
    waveform: [],
    url: "files/memo.m4a",
    ...(transcript && { transcript: { ...transcript, segments: [] } }),
  });

  test("is not readable before its transcript is done, nor with an empty or failed one", () => {
    expect(itemEvidence(record(audio()))).toBeUndefined();
    expect(itemEvidence(record(audio({ status: "failed", text: "" })))).toBeUndefined();
    expect(itemEvidence(record(audio({ status: "done", text: "  " })))).toBeUndefined();
  });

  test("reads as a voice note with its transcript once done", () => {
    expect(itemEvidence(record(audio({ status: "done", text: "Call the plumber." }))))
      .toEqual({ text: "Kind: Voice note\nTitle: The title\nTranscript: Call the plumber." });
  });
});

test("a recipe without Markdown lists its ingredients and method with marks replaced, and its notes", () => {
  const content: ItemContent = {
    kind: "recipe",
    recipe: {
      title: "Tea",
      author: "Ada",
      ingredients: [{ id: "water", measures: [{ amount: 250, unit: "ml" }], name: "water" }],
      method: ["Boil the {water} for [5m|boil]."],
      notes: ["Use loose leaves.", "Or a bag."],
    },
  };
  const evidence = itemEvidence(record(content));
  expect(evidence?.text).toMatch(/^Kind: Recipe\nTitle: The title\nAuthor: Ada\nIngredients: 250\sml water\nMethod: Boil the water for 5 minutes\.\nNotes: Use loose leaves\.\nOr a bag\.$/);
});

test("a recipe with Markdown gives it in place of its parts", () => {
  const content: ItemContent = {
    kind: "recipe",
    recipe: { title: "Tea", markdown: "## Tea\n\nBoil water.", ingredients: [{ id: "a", measures: [], name: "leaves" }], method: ["Pour."], notes: [] },
  };
  expect(itemEvidence(record(content))?.text).toBe("Kind: Recipe\nTitle: The title\nRecipe: ## Tea\n\nBoil water.");
});

describe("posts", () => {
  test("an X post takes its first media's picture, a video's poster included", () => {
    const content: ItemContent = {
      kind: "post",
      platform: "x",
      post: {
        author: "Ada",
        handle: "ada",
        text: "Hello",
        media: [{ kind: "video", poster: picture("https://x.example/poster.jpg") }],
        image: picture("https://x.example/post.jpg"),
      },
    };
    const evidence = itemEvidence(record(content));
    expect(evidence?.imageUrl).toBe("https://x.example/poster.jpg");
    expect(evidence?.text).toContain('Saved details: {\n "author": "Ada",\n "handle": "ada",');
  });

  test("a post without a platform falls back to its picture, then its Open Graph picture", () => {
    const post = { author: "Ada", handle: "ada", text: "Hi", ogImage: picture("https://x.example/og.jpg") };
    expect(itemEvidence(record({ kind: "post", post }))?.imageUrl).toBe("https://x.example/og.jpg");
    expect(itemEvidence(record({ kind: "post", post: { ...post, image: picture("https://x.example/p.jpg") } }))?.imageUrl).toBe(
      "https://x.example/p.jpg",
    );
  });

  test("other platforms take the post's own picture", () => {
    const content: ItemContent = {
      kind: "post",
      platform: "instagram",
      post: { author: "Ada", handle: "ada", text: "Hi", image: picture("https://cdn.example/i.jpg") },
    };
    expect(itemEvidence(record(content))?.imageUrl).toBe("https://cdn.example/i.jpg");
  });
});

test("a GitHub repository gives its whole content and asks for its README", () => {
  const content: ItemContent = { kind: "github", subtype: "repository", repository: { owner: "ada", repository: "lamp" } };
  const evidence = itemEvidence(record(content));
  expect(evidence?.readmeOf).toEqual({ owner: "ada", repository: "lamp" });
  expect(evidence?.text).toContain('Saved details: {\n "kind": "github",\n "subtype": "repository",');
  expect(evidence?.imageUrl).toBeUndefined();
});

describe("the picture", () => {
  test("a picture that is neither a web address nor an item file gives way to the thumbnail", () => {
    const content: ItemContent = { kind: "book", book: { title: "B", cover: "data:image/png;base64,AAAA" } };
    expect(itemEvidence(record(content, { thumbnail: "files/thumbnail.jpg" }))).toMatchObject({ filePath: "files/thumbnail.jpg" });
    expect(itemEvidence(record(content))?.filePath).toBeUndefined();
  });

  test("a place without a picture of its own uses an item-file thumbnail", () => {
    const content: ItemContent = {
      kind: "place",
      place: { coordinates: { latitude: 1, longitude: 2 }, mapsUrl: "https://maps.example/p" },
    };
    expect(itemEvidence(record(content, { thumbnail: "files/map.png" }))?.filePath).toBe("files/map.png");
  });
});

test("the note is a line, blank values are left out and the text is cut to 12,000 characters", () => {
  const content: ItemContent = { kind: "quote", quote: { text: "x".repeat(20_000), by: "  " } };
  const evidence = itemEvidence(record(content, { note: "Mine", title: " " }));
  expect(evidence?.text.startsWith("Kind: Quote\nNote: Mine\nQuote: xxx")).toBe(true);
  expect(evidence?.text).not.toContain("By:");
  expect(evidence?.text.length).toBe(EVIDENCE_TEXT_LIMIT);
});

import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { ITEM_RECORD_KEYS, validateItemRecord, type ItemRecord } from "../record/item-record";
import {
  defaultEventReminder,
  newChecklistItem,
  newItem,
  newLinkItem,
  newQuoteItem,
  newSnippetItem,
  newTextItem,
  preparedLinkItem,
  withComputedSize,
  withDefaultReminder,
  type ItemContext,
} from "./new-items";

const NOW = new Date("2026-03-01T10:00:00.000Z");

// Ids "id-1", "id-2", ... in the order they are drawn.
function fixedContext(): ItemContext & { drawn: string[] } {
  const drawn: string[] = [];
  return {
    drawn,
    createId: () => {
      const id = `id-${drawn.length + 1}`;
      drawn.push(id);
      return id;
    },
    now: () => NOW,
  };
}

function expectWriterOrder(record: ItemRecord) {
  const keys = Object.keys(record);
  const order = keys.map((key) => ITEM_RECORD_KEYS.indexOf(key as never));
  expect(order.every((at) => at >= 0)).toBe(true);
  expect([...order].sort((a, b) => a - b)).toEqual(order);
  expect(validateItemRecord(record)).toEqual(record);
}

describe("newItem", () => {
  test("the draft's fields with the fixed fields always replaced, and the size computed", () => {
    const record = newItem(
      {
        title: "T",
        content: { kind: "link", url: "https://example.com" },
        appearance: { dominantColor: "#123456" },
        note: "draft note",
        tags: ["x"],
        collectionIds: ["c"],
        favorite: true,
        status: "trash",
        createdAt: "2020-01-01T00:00:00.000Z",
        id: "draft",
        sizeBytes: 999,
        summary: "kept",
      },
      fixedContext(),
    );
    expect(record).toEqual({
      id: "id-1",
      title: "T",
      content: { kind: "link", url: "https://example.com" },
      sizeBytes: JSON.stringify({ kind: "link", url: "https://example.com" }).length,
      note: "",
      tags: [],
      collectionIds: [],
      createdAt: "2026-03-01T10:00:00.000Z",
      favorite: false,
      status: "active",
      appearance: { dominantColor: "#123456" },
      summary: "kept",
    });
    expectWriterOrder(record);
  });

  test("withComputedSize counts a data URL's bytes over its stated size", () => {
    const image = newItem(
      {
        title: "I",
        content: { kind: "image", src: "data:image/png;base64,AAAA", alt: "", metadata: { width: 1, height: 1, mimeType: "image/png", byteSize: 500 } },
        appearance: { dominantColor: "#cfc8b9" },
      },
      fixedContext(),
    );
    expect(withComputedSize({ ...image, sizeBytes: 1 }).sizeBytes).toBe(3);
  });
});

describe("links", () => {
  test("a URL with a fragment and a final slash is stored without both; an empty preview title gives the host", () => {
    const record = newLinkItem("https://www.example.com/path/#section", { url: "https://www.example.com/path/", title: "" }, fixedContext());
    expect(record.content).toEqual({ kind: "link", url: "https://www.example.com/path" });
    expect(record.title).toBe("example.com");
    expect(record.appearance).toEqual({ dominantColor: "#cfc8b9" });
    expect(record.sourceAction).toEqual({ href: "https://www.example.com/path", label: "Open link", provider: "website" });
    expectWriterOrder(record);
  });

  test("preview texts are decoded; its colour and a non-empty palette are taken", () => {
    const record = newLinkItem(
      "https://example.com/a",
      {
        url: "https://example.com/a",
        title: "Caf&eacute; &amp; bar",
        description: "Fish &amp chips &#x1F41F;",
        image: "/img.png?a=1&amp;b=2",
        dominantColor: "#112233",
        palette: ["#445566"],
        siteName: "&lt;Site&gt;",
      },
      fixedContext(),
    );
    expect(record.title).toBe("Café & bar");
    expect(record.content).toEqual({
      kind: "link",
      url: "https://example.com/a",
      description: "Fish & chips 🐟",
      image: "/img.png?a=1&amp;b=2",
      siteName: "<Site>",
    });
    expect(record.appearance).toEqual({ dominantColor: "#112233", palette: ["#445566"] });
    expect(newLinkItem("https://example.com", { url: "x", dominantColor: "#112233", palette: [] }, fixedContext()).appearance).toEqual({
      dominantColor: "#112233",
    });
  });

  test("a scheme other than http or https is refused", () => {
    expect(() => newLinkItem("ftp://example.com/file", undefined, fixedContext())).toThrow("Use an http or https link.");
  });

  test("a prepared link takes the partial record, the classification's action and a default reminder", () => {
    const context = fixedContext();
    const record = preparedLinkItem(
      {
        classification: {
          normalizedUrl: "https://tickets.example.com/gig",
          confidence: 0.9,
          decidedBy: "model",
          linkKind: "event",
          itemKind: "event",
        },
        preview: { url: "https://tickets.example.com/gig", title: "Gig page" },
        item: {
          title: "The gig",
          content: {
            kind: "event",
            event: { name: "The gig", startsAt: "2026-03-05T20:00:00+00:00", venue: { name: "Hall" } },
          },
        },
      },
      context,
    );
    expect(record.title).toBe("The gig");
    expect(record.sourceAction).toEqual({ href: "https://tickets.example.com/gig", label: "Open event", provider: "website" });
    expect(record.sourceClassification?.linkKind).toBe("event");
    expect(record.reminder).toEqual({ at: "2026-03-04T20:00:00.000Z" });
    expect(record.sizeBytes).toBe(new TextEncoder().encode(JSON.stringify(record.content)).length);
    expectWriterOrder(record);
  });
});

describe("text items", () => {
  test.each([
    ["note", "# Shopping\nmilk", "Shopping", { kind: "note", note: { text: "# Shopping\nmilk", palette: "sand" } }, "#cfc8b9"],
    ["anything else", "plain", "plain", { kind: "note", note: { text: "plain", palette: "sand" } }, "#cfc8b9"],
    [
      "code",
      "let a = 1",
      "Untitled snippet",
      { kind: "code", snippet: { code: "let a = 1", language: "typescript", filename: "untitled.ts" } },
      "#171a20",
    ],
  ])("%s", (kind, text, title, content, colour) => {
    const record = newTextItem(kind, text, fixedContext());
    expect(record).toMatchObject({ id: "id-1", title, content, appearance: { dominantColor: colour } });
    expectWriterOrder(record);
  });

  test("a checklist typed as three lines with a blank one gets two unchecked entries, their ids drawn first", () => {
    const context = fixedContext();
    const record = newTextItem("list", "  milk \n\n eggs\r\n", context);
    expect(record.content).toEqual({
      kind: "list",
      entries: [
        { id: "id-1", text: "milk", checked: false },
        { id: "id-2", text: "eggs", checked: false },
      ],
    });
    expect(record.id).toBe("id-3");
    expect(record.title).toBe("Untitled checklist");
    expect(record.appearance).toEqual({ dominantColor: "#faf8f3" });
  });

  test("the list editor's checklist draws its entry ids after the item id and is titled in order of preference", () => {
    const context = fixedContext();
    const record = newChecklistItem({ title: "  ", entries: [{ text: "x".repeat(90), checked: true }, { text: "b", checked: false }] }, context);
    expect(record.id).toBe("id-1");
    expect(record.content).toEqual({
      kind: "list",
      entries: [
        { id: "id-2", text: "x".repeat(90), checked: true },
        { id: "id-3", text: "b", checked: false },
      ],
    });
    expect(record.title).toBe("x".repeat(80));
    expect(newChecklistItem({ title: " Trip ", entries: [] }, fixedContext()).title).toBe("Trip");
    expect(newChecklistItem({ title: "", entries: [{ text: "", checked: false }] }, fixedContext()).title).toBe("Untitled checklist");
    expect(record.sizeBytes).toBe(new TextEncoder().encode(JSON.stringify(record.content)).length);
  });

  test("a snippet from the editor with an empty file name is titled untitled.ts and has no language", () => {
    const record = newSnippetItem({ filename: "   ", code: "print(1)", theme: "dark" }, fixedContext());
    expect(record.title).toBe("untitled.ts");
    expect(record.content).toEqual({ kind: "code", snippet: { code: "print(1)", theme: "dark", filename: "untitled.ts" } });
    expect(record.sizeBytes).toBe(JSON.stringify(record.content).length);
    expect(newSnippetItem({ filename: " main.py ", code: "" }, fixedContext()).title).toBe("main.py");
    expectWriterOrder(record);
  });

  test("a quote keeps its optional fields only when they have text", () => {
    const record = newQuoteItem({ text: "  **To be** or not  ", by: "   ", work: "Hamlet", language: "", translation: "Sein" }, fixedContext());
    expect(record.content).toEqual({ kind: "quote", quote: { text: "**To be** or not", work: "Hamlet", translation: "Sein" } });
    expect(record.title).toBe("To be or not");
    expect(newQuoteItem({ text: "x", by: " W. S. " }, fixedContext()).content).toEqual({ kind: "quote", quote: { text: "x", by: "W. S." } });
  });
});

describe("default event reminders", () => {
  const event = (startsAt: string) =>
    newItem(
      { title: "E", content: { kind: "event", event: { name: "E", startsAt, venue: { name: "V" } } }, appearance: { dominantColor: "#cfc8b9" } },
      fixedContext(),
    );
  const inHours = (hours: number) => new Date(NOW.getTime() + hours * 3600_000).toISOString().replace("Z", "+00:00");

  test.each([
    ["30 minutes away: none", 0.5, undefined],
    ["5 hours away: one hour before", 5, new Date(NOW.getTime() + 4 * 3600_000).toISOString()],
    ["3 days away: one day before", 72, new Date(NOW.getTime() + 48 * 3600_000).toISOString()],
  ])("%s", (_name, hours, expected) => {
    expect(defaultEventReminder(event(inHours(hours)), NOW)).toBe(expected);
  });

  test("an existing reminder is kept and other kinds get none", () => {
    const withOwn = { ...event(inHours(72)), reminder: { at: "2026-03-02T00:00:00.000Z" } };
    expect(withDefaultReminder(withOwn, NOW)).toBe(withOwn);
    const plain = newTextItem("note", "x", fixedContext());
    expect(withDefaultReminder(plain, NOW)).toBe(plain);
    expect(withDefaultReminder(event(inHours(72)), NOW).reminder).toEqual({ at: new Date(NOW.getTime() + 48 * 3600_000).toISOString() });
  });

  describe("across a change to summer time", () => {
    const zone = process.env.TZ;
    beforeEach(() => {
      process.env.TZ = "Europe/Berlin";
    });
    afterEach(() => {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    });

    test("one day earlier keeps the local clock time", () => {
      // Clocks go forward on 29 March 2026 in Berlin: 20:00 local is 18:00Z that day, 19:00Z the day before.
      const reminder = defaultEventReminder(event("2026-03-29T20:00:00+02:00"), NOW);
      expect(reminder).toBe("2026-03-28T19:00:00.000Z");
    });
  });
});

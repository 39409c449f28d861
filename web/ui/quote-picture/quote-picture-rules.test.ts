import { describe, expect, test } from "vitest";
import { quotePictureFileName, type SharedQuote } from "./shared-quote";
import { postLink, quoteLength, textSizeFor } from "./quote-picture-rules";

const text = (length: number) => "x".repeat(length);

describe("text size by length", () => {
  test.each([
    [70, undefined, 30, 1.15, "-0.02em"],
    [71, undefined, 24, 1.22, "-0.015em"],
    [60, 20, 24, 1.22, "-0.015em"],
    [160, undefined, 24, 1.22, "-0.015em"],
    [161, undefined, 18, 1.32, "normal"],
    [320, undefined, 18, 1.32, "normal"],
    [321, undefined, 14, 1.4, "normal"],
  ])("a text of %s with a translation of %s is set at %s px", (textLength, translationLength, fontSize, lineHeight, letterSpacing) => {
    const quote = { text: text(textLength), ...(translationLength && { translation: text(translationLength) }) };
    expect(textSizeFor(quote)).toEqual({ fontSize, lineHeight, letterSpacing });
  });

  test("the length counts UTF-16 code units", () => {
    expect(quoteLength({ text: "😀".repeat(35) })).toBe(70);
    expect(textSizeFor({ text: "😀".repeat(36) }).fontSize).toBe(24);
  });
});

describe("hand-over", () => {
  test("a quote with neither author nor work is named Quote.png and shares its quoted text alone", () => {
    const quote: SharedQuote = { text: "Less is more." };
    expect(quotePictureFileName(quote)).toBe("Quote.png");
    expect(new URL(postLink("x", quote)).searchParams.get("text")).toBe("“Less is more.”");
  });

  test("a quote by Ada from Notes shares the text, a line break, an em dash, then the author and the work", () => {
    const quote = { text: "The engine weaves patterns.", by: "Ada", work: "Notes" };
    expect(quotePictureFileName(quote)).toBe("Quote by Ada.png");
    const x = new URL(postLink("x", quote));
    expect(`${x.origin}${x.pathname}`).toBe("https://x.com/intent/post");
    expect(x.searchParams.get("text")).toBe("“The engine weaves patterns.”\n— Ada, Notes");
    const linkedin = new URL(postLink("linkedin", quote));
    expect(linkedin.pathname).toBe("/feed/");
    expect(linkedin.searchParams.get("shareActive")).toBe("true");
    expect(linkedin.searchParams.get("text")).toBe("“The engine weaves patterns.”\n— Ada, Notes");
  });

  test("a Reddit title holds single spaces where the quote's line breaks were", () => {
    const reddit = new URL(postLink("reddit", { text: "Roses are red,\n\nviolets  are blue", by: "Anon" }));
    expect(reddit.pathname).toBe("/submit");
    expect(reddit.searchParams.get("type")).toBe("IMAGE");
    expect(reddit.searchParams.get("title")).toBe("“Roses are red, violets are blue” — Anon");
  });
});

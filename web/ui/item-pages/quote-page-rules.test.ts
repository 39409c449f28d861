import { describe, expect, test } from "vitest";
import { quoteItemFields, speakerChange, speakerLeave, translationLabel, wordsEdit } from "./quote-page-rules";

describe("translation label", () => {
  test.each([
    ["de", "From the German"],
    ["fr", "From the French"],
    ["pt-BR", "From the Brazilian Portuguese"],
    [undefined, null],
    ["", null],
    ["zz", null],
    ["not a code!", null],
  ])("%s gives %s", (code, label) => {
    expect(translationLabel(code)).toBe(label);
  });
});

describe("editing a quote", () => {
  const quote = { text: "Stored words.", by: "Someone", work: "A Book" };

  test("words that are not blank commit at once; blank words stay a draft", () => {
    expect(wordsEdit(quote, "New words")).toEqual({ commit: { ...quote, text: "New words" }, draft: null });
    expect(wordsEdit(quote, "   ")).toEqual({ commit: null, draft: "   " });
    expect(wordsEdit(quote, "")).toEqual({ commit: null, draft: "" });
  });

  test("the speaker commits on each change, trimmed on leaving, and an empty value removes it", () => {
    expect(speakerChange(quote, " Ada ")).toEqual({ ...quote, by: " Ada " });
    expect(speakerLeave(quote, "  Ada Byron  ")).toEqual({ ...quote, by: "Ada Byron" });
    expect(speakerChange(quote, "")).toEqual({ text: "Stored words.", work: "A Book" });
    expect(speakerLeave(quote, "   ")).toEqual({ text: "Stored words.", work: "A Book" });
  });

  test("a changed quote is stored as quote content with a title from its words", () => {
    expect(quoteItemFields({ text: "The best way out is always through." })).toEqual({
      content: { kind: "quote", quote: { text: "The best way out is always through." } },
      title: "The best way out is always through.",
    });
  });
});

import { expect, test } from "vitest";
import { quoteColour, quoteCredit, quoteShareLink } from "./quotes";
import { fnv1a32, fnv1a32ByCharacter, mulberry32 } from "./seeded-random";

test("the hash is 32-bit FNV-1a", () => {
  // Published FNV-1a test vectors.
  expect(fnv1a32("")).toBe(0x811c9dc5);
  expect(fnv1a32("a")).toBe(0xe40c292c);
  expect(fnv1a32("foobar")).toBe(0xbf9cf968);
  // Over characters, a character outside the basic plane counts once, by its first code unit.
  expect(fnv1a32ByCharacter("a😀")).toBe(fnv1a32("a\ud83d"));
});

test("mulberry32 draws the known sequence", () => {
  const next = mulberry32(1);
  expect([next(), next(), next()].map((value) => value.toFixed(10))).toEqual(["0.6270739406", "0.0027357212", "0.5274470400"]);
});

test("a quote's colour is pinned by its author, whatever the letter case", () => {
  expect(quoteColour({ text: "Anything", by: "Ada Lovelace" })).toBe(quoteColour({ text: "Else", by: "  ada LOVELACE " }));
  expect(quoteColour({ text: "Anything", by: "Ada Lovelace" })).toBe("ochre");
  expect(quoteColour({ text: "To be or not to be" })).toBe("sage");
});

test("credited text", () => {
  expect(quoteCredit({ text: "Stay hungry." })).toBe("“Stay hungry.”");
  expect(quoteCredit({ text: "Stay hungry.", by: "S. J.", work: "Speech" })).toBe("“Stay hungry.”\n— S. J., Speech");
  expect(quoteCredit({ text: "Hi", work: "Book" })).toBe("“Hi”\n— Book");
});

test.each([
  ["x", "a b", "https://x.com/intent/post?text=a%20b"],
  ["linkedin", "a&b", "https://www.linkedin.com/feed/?shareActive=true&text=a%26b"],
  ["reddit", "a \n\t b", "https://www.reddit.com/submit?type=IMAGE&title=a%20b"],
])("share link for %s", (site, text, link) => {
  expect(quoteShareLink(site, text)).toBe(link);
});

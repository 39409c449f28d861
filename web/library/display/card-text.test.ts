import { expect, test } from "vitest";
import { isWide, languageColour, languageShares, openingSplit, pictureAspect, platformName, posterTime } from "./card-text";

test.each([
  ["TypeScript", "#3178c6"],
  ["  typescript ", "#3178c6"],
  ["ts", "#3178c6"],
  ["C++", "#f34b7d"],
  ["cpp", "#f34b7d"],
  ["Text", "#eaecef"],
  ["Not A Language", "#eaecef"],
])("languageColour(%j) is %s", (name, colour) => {
  expect(languageColour(name)).toBe(colour);
});

test("language shares, largest first, with their own or the table's colour", () => {
  expect(languageShares([{ name: "A", bytes: 0 }, { name: "B", bytes: 0 }])).toEqual([]);
  expect(languageShares([
    { name: "TypeScript", bytes: 100 },
    { name: "Go", bytes: 300, color: "#123456" },
    { name: "Bad", bytes: Number.NaN },
    { name: "Neg", bytes: -5 },
  ])).toEqual([
    { name: "Go", bytes: 300, color: "#123456", percentage: 75 },
    { name: "TypeScript", bytes: 100, color: "#3178c6", percentage: 25 },
  ]);
});

test.each([
  ["https://www.instagram.com/p/1", "Instagram"],
  ["https://vm.tiktok.com/x", "TikTok"],
  ["https://pin.it/a", "Pinterest"],
  ["https://m.youtube.com/watch?v=1", "YouTube"],
  ["https://youtu.be/1", "YouTube"],
  ["https://twitter.com/a", "X"],
  ["https://fb.watch/a", "Facebook"],
  ["https://www.threads.net/@a", "Threads"],
  ["https://old.reddit.com/r/a", "old.reddit.com"],
  ["https://www.linkedin.com/posts/a", "LinkedIn"],
  ["https://open.spotify.com/track/1", "Spotify"],
  ["https://github.com/a/b", "GitHub"],
  ["https://www.example.org/a", "example.org"],
  ["not a url", "not a url"],
])("platformName(%s) is %s", (url, name) => {
  expect(platformName(url)).toBe(name);
});

test("openingSplit: the first line, else its first sentence, else none", () => {
  expect(openingSplit("  Big news!\n\n\nWe shipped.\n\nMore soon.  ")).toEqual({ opening: "Big news!", rest: "We shipped.\nMore soon." });
  const sentence = `${"s".repeat(39)}.`;
  const line = `${sentence} ${"w".repeat(109)}`;
  expect(line).toHaveLength(150);
  expect(openingSplit(`${line}\nNext`)).toEqual({ opening: sentence, rest: `${"w".repeat(109)}\nNext` });
  const long = `${"x".repeat(130)}. ${"y".repeat(68)}`;
  expect(openingSplit(long)).toEqual({ rest: long });
  expect(openingSplit("ﬁne")).toEqual({ opening: "fine", rest: "" });
});

test.each([
  [{ width: 400, height: 300 }, 4 / 3],
  [{ width: 100, height: 1000 }, 0.8],
  [{ width: 3000, height: 1000 }, 1.91],
  [{ width: 400 }, 4 / 3],
  [undefined, 4 / 3],
])("pictureAspect(%o)", (picture, ratio) => {
  expect(pictureAspect(picture)).toBeCloseTo(ratio, 10);
});

test("wide pictures and poster times", () => {
  expect(isWide(1.2)).toBe(false);
  expect(isWide(1.21)).toBe(true);
  expect(posterTime(1)).toBe(0);
  expect(posterTime(Number.NaN)).toBe(0);
  expect(posterTime(2)).toBe(1);
  expect(posterTime(60)).toBe(6);
  expect(posterTime(200)).toBe(15);
});

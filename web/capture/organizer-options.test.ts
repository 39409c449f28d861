import { expect, test } from "vitest";
import { organizerOptions } from "./organizer-options";

const design = [
  { id: "c1", name: "Web design", count: 20 },
  { id: "c2", name: "Design systems", count: 9 },
  { id: "c3", name: "Design", count: 3 },
  { id: "c4", name: "Recipes", count: 50 },
];
const tags = [
  { name: "design-notes", count: 2 },
  { name: "travel", count: 7 },
];

test("the design example: rank, then count; a new tag but no new collection", () => {
  expect(organizerOptions("design", design, tags, [])).toEqual([
    { type: "collection", id: "c3", name: "Design", count: 3 },
    { type: "collection", id: "c2", name: "Design systems", count: 9 },
    { type: "collection", id: "c1", name: "Web design", count: 20 },
    { type: "tag", name: "design-notes", count: 2 },
    { type: "create-tag", name: "design" },
  ]);
});

test("a # query lists tags only and offers a tag with the normalised name", () => {
  expect(organizerOptions("#  Design   Notes ", design, tags, [])).toEqual([{ type: "create-tag", name: "design notes" }]);
  expect(organizerOptions("#travel", design, tags, [])).toEqual([{ type: "tag", name: "travel", count: 7 }]);
});

test("an empty query ranks everything alike: by count, collections first, five at most", () => {
  expect(organizerOptions("", design, tags, []).map((o) => ("name" in o ? o.name : ""))).toEqual([
    "Recipes",
    "Web design",
    "Design systems",
    "Design",
    "travel",
  ]);
});

test("five matching collections push a matching tag off the list", () => {
  const many = Array.from({ length: 6 }, (_, i) => ({ id: `d${i}`, name: `Design ${i}`, count: i }));
  const options = organizerOptions("des", many, tags, []);
  expect(options.slice(0, 5).every((o) => o.type === "collection")).toBe(true);
  expect(options.some((o) => o.type === "tag")).toBe(false);
  expect(options.slice(5)).toEqual([{ type: "create-collection", name: "des" }, { type: "create-tag", name: "des" }]);
});

test("applied targets are left out; an applied collection still blocks a new one of its name", () => {
  const options = organizerOptions("Design", design, tags, [
    { kind: "collection", id: "c3", name: "Design" },
    { kind: "tag", name: "DESIGN-notes" },
  ]);
  expect(options.map((o) => o.type + ":" + o.name)).toEqual([
    "collection:Design systems",
    "collection:Web design",
    "create-tag:design",
  ]);
});

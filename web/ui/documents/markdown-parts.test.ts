// Drawing a Markdown tree in parts: how the root's children are grouped, how many parts a step
// takes, and how the step size follows the last step's time.
import type { Root, RootContent } from "hast";
import { describe, expect, test } from "vitest";
import { MAX_STEP_NODES, MIN_STEP_NODES, nextStepNodes, partsThrough, treeParts, type TreePart } from "./markdown-parts";

const text = (value: string): RootContent => ({ type: "text", value });
// A paragraph of `size` nodes: the element and its text nodes.
const paragraph = (name: string, size: number): RootContent => ({
  type: "element",
  tagName: "p",
  properties: {},
  children: Array.from({ length: size - 1 }, (_, i) => ({ type: "text", value: `${name}.${i}` })),
});
const root = (...children: RootContent[]): Root => ({ type: "root", children });

describe("treeParts", () => {
  test("groups the root's children in order until a group reaches the node count", () => {
    const tree = root(paragraph("a", 3), text("\n"), paragraph("b", 2), paragraph("c", 10), paragraph("d", 2), text("\n"));
    const parts = treeParts(tree, 5);
    expect(parts.map((part) => part.nodes)).toEqual([6, 10, 3]);
    expect(parts.flatMap((part) => part.tree.children)).toEqual(tree.children);
    expect(parts.every((part) => part.tree.type === "root")).toBe(true);
  });

  test("an empty tree has no parts", () => {
    expect(treeParts(root())).toEqual([]);
  });
});

describe("partsThrough", () => {
  const parts = [100, 100, 100, 500, 100].map((nodes): TreePart => ({ tree: root(), nodes }));
  test.each([
    { shown: 0, nodes: 250, expected: 2 },
    { shown: 0, nodes: 300, expected: 3 },
    { shown: 0, nodes: 10, expected: 1, why: "at least one part" },
    { shown: 2, nodes: 150, expected: 3 },
    { shown: 3, nodes: 150, expected: 4, why: "a part larger than the step still comes alone" },
    { shown: 3, nodes: 10_000, expected: 5 },
    { shown: 5, nodes: 10_000, expected: 5, why: "nothing left" },
  ])("from $shown parts with $nodes nodes: $expected", ({ shown, nodes, expected }) => {
    expect(partsThrough(parts, shown, nodes)).toBe(expected);
  });
});

describe("nextStepNodes", () => {
  test.each([
    { last: 1000, ms: 40, expected: 1000 },
    { last: 1000, ms: 50, expected: 800 },
    { last: 1000, ms: 400, expected: 500, why: "halved at most" },
    { last: 1000, ms: 10, expected: 2000, why: "doubled at most" },
    { last: 1000, ms: 0, expected: 2000 },
    { last: 1000, ms: undefined, expected: 1000, why: "an untimed step is repeated" },
    { last: 300, ms: 400, expected: MIN_STEP_NODES },
    { last: 15_000, ms: 1, expected: MAX_STEP_NODES },
  ])("$last nodes in $ms ms: $expected", ({ last, ms, expected }) => {
    expect(nextStepNodes(last, ms)).toBe(expected);
  });
});

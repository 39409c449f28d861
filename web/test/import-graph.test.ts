// The web sources import one another without circles, the native command bridge stays the
// lowest layer of the library, and the library builds on nothing of the sync engine.
import { describe, expect, test } from "vitest";
import { importCircles, importGraph, importPath, reachable } from "./import-graph";

const bridge = "library/native-command-bridge.ts";

// One way round the circle from its first file, then every file of the circle.
function describeCircle(graph: Map<string, string[]>, circle: string[]): string {
  const members = new Set(circle);
  const within = new Map(circle.map((file) => [file, graph.get(file)!.filter((target) => members.has(target))]));
  const [start] = circle;
  const round = within.get(start)!.includes(start)
    ? [start, start]
    : [start, ...(importPath(within, within.get(start)![0], start) ?? [])];
  return `${round.join(" → ")} (files of the circle: ${circle.join(", ")})`;
}

describe("the graph reader", () => {
  test("finds each circle once with its files, and none in a chain", () => {
    const graph = new Map([
      ["a.ts", ["b.ts"]],
      ["b.ts", ["c.ts", "d.ts"]],
      ["c.ts", ["a.ts"]],
      ["d.ts", ["e.ts"]],
      ["e.ts", []],
      ["f.ts", ["f.ts"]],
    ]);
    expect(importCircles(graph)).toEqual([["a.ts", "b.ts", "c.ts"], ["f.ts"]]);
    expect(describeCircle(graph, ["a.ts", "b.ts", "c.ts"])).toBe("a.ts → b.ts → c.ts → a.ts (files of the circle: a.ts, b.ts, c.ts)");
    expect(reachable(graph, "d.ts")).toEqual(new Set(["e.ts"]));
  });
});

describe("the web sources", () => {
  const graph = importGraph();

  test("are read with their imports, type-only and dynamic ones included", () => {
    expect(graph.get(bridge)).toContain("pages/shell/index.ts");
    expect(graph.get("library/library-service.ts")).toContain("library/database/sql.ts");
    expect(graph.get("pages/main-window/boot.tsx")).toContain("pages/page-library.ts");
  });

  test("hold no file that imports a module importing it back, directly or through others", () => {
    expect(importCircles(graph).map((circle) => describeCircle(graph, circle))).toEqual([]);
  });

  test("leave the native command bridge importing nothing of the library that builds on it", () => {
    const above = [...graph.keys()].filter((file) => file.startsWith("library/") && reachable(graph, file).has(bridge));
    const reached = reachable(graph, bridge);
    const climbing = above.filter((file) => reached.has(file)).map((file) => importPath(graph, bridge, file)!.join(" → "));
    expect(climbing).toEqual([]);
    const composition = [...reached].filter((file) =>
      /^library\/(repositories\/|library-service|desktop-library|library-context|library-editor)/.test(file),
    );
    expect(composition).toEqual([]);
  });

  test("leave the library importing nothing of the sync engine", () => {
    const intoSync = [...graph]
      .filter(([file]) => file.startsWith("library/"))
      .flatMap(([file, imports]) => imports.filter((target) => target.startsWith("sync/")).map((target) => `${file} → ${target}`));
    expect(intoSync).toEqual([]);
  });
});

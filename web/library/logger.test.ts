import { expect, test } from "vitest";
import { createLogger, loggable } from "./logger";

function captured() {
  const lines: string[] = [];
  const sink = { warn: (line: string) => lines.push(`warn ${line}`), error: (line: string) => lines.push(`error ${line}`) };
  return { lines, sink };
}

test("information prints nothing; warnings and errors print the name in brackets and the details indented", () => {
  const { lines, sink } = captured();
  const log = createLogger("embed-item", sink);
  log.info("🔎 Found work.", { count: 3 });
  log.warn("⚠️ Degraded.");
  log.error("❌ Failed.", new Error("no"), { itemId: "a" });
  expect(lines).toEqual([
    "warn [embed-item] ⚠️ Degraded.",
    [
      "error [embed-item] ❌ Failed.",
      "   {",
      '     "itemId": "a",',
      '     "error": {',
      '       "name": "Error",',
      '       "message": "no"',
      "     }",
      "   }",
    ].join("\n"),
  ]);
});

const circular: Record<string, unknown> = { name: "loop" };
circular.self = circular;
const shared = { n: 1 };

test.each<[string, unknown, unknown]>([
  ["a text of 600 characters stays whole", "x".repeat(600), "x".repeat(600)],
  ["a longer text is cut", "y".repeat(601), `${"y".repeat(600)}… (601 characters)`],
  ["bytes show their size", new Uint8Array(7), "7 bytes"],
  ["a list of 12 stays whole", Array.from({ length: 12 }, (_, i) => i), Array.from({ length: 12 }, (_, i) => i)],
  ["a longer list is shortened", Array.from({ length: 15 }, (_, i) => i), [...Array.from({ length: 12 }, (_, i) => i), "… 3 more"]],
  ["an object met again on its own path", circular, { name: "loop", self: "[circular]" }],
  ["an object met twice side by side", { a: shared, b: shared }, { a: { n: 1 }, b: { n: 1 } }],
  [
    "an error with its cause",
    new TypeError("fetch failed", { cause: new Error("refused") }),
    { name: "TypeError", message: "fetch failed", cause: { name: "Error", message: "refused" } },
  ],
])("details: %s", (_case, value, shown) => {
  expect(loggable(value)).toEqual(shown);
});

import type { Element, Root, RootContent } from "hast";
import { describe, expect, test } from "vitest";
import { markdownToTree } from "./markdown-pipeline";
import { normalizeMathDelimiters } from "./math-delimiters";
import { isSafeUrl } from "./url-rule";

function elements(node: Root | RootContent, found: Element[] = []): Element[] {
  if (node.type === "element") found.push(node);
  if ("children" in node) for (const child of node.children) elements(child as RootContent, found);
  return found;
}

function textOf(node: Root | RootContent): string {
  if (node.type === "text") return node.value;
  if ("children" in node) return node.children.map((child) => textOf(child as RootContent)).join("");
  return "";
}

function classes(element: Element): string[] {
  return (element.properties.className as string[] | undefined) ?? [];
}

function withClass(tree: Root, className: string): Element[] {
  return elements(tree).filter((element) => classes(element).includes(className));
}

function hasKey(node: unknown, key: string): boolean {
  if (!node || typeof node !== "object") return false;
  if (key in node) return true;
  return Object.values(node).some((value) => hasKey(value, key));
}

describe("normalizeMathDelimiters", () => {
  test.each([
    ["Sum \\(a + b\\) here", "Sum $$a + b$$ here"],
    ["\\[ x^2 \\]", "\n$$\nx^2\n$$\n"],
    ["Before\n  \\[\nx\n\\]  \nafter", "Before\n  \n$$\nx\n$$\n  \nafter"],
    ["Inline \\[x\\] in text", "Inline $$x$$ in text"],
    ["`\\(a\\)` stays", "`\\(a\\)` stays"],
    ["```\n\\[x\\]\n```", "```\n\\[x\\]\n```"],
    ["\\(a\\) and `\\(b\\)` and \\(c\\)", "$$a$$ and `\\(b\\)` and $$c$$"],
    ["\\[\\]", "\\[\\]"],
    ["$a$ single dollars", "$a$ single dollars"],
  ])("%j becomes %j", (text, expected) => {
    expect(normalizeMathDelimiters(text)).toBe(expected);
  });
});

test.each([
  ["https://example.com", true],
  ["HTTP://x", true],
  ["mailto:a@b.c", true],
  ["xmpp:a@b", true],
  ["ircs://x", true],
  ["relative/path", true],
  ["/root:colon", true],
  ["?q=a:b", true],
  ["#frag:x", true],
  ["javascript:alert(1)", false],
  ["JavaScript:alert(1)", false],
  ["data:text/html,x", false],
  ["file:///etc/passwd", false],
  ["vbscript:x", false],
])("the URL rule keeps %s: %s", (url, safe) => {
  expect(isSafeUrl(url)).toBe(safe);
});

describe("markdownToTree", () => {
  test("math renders from \\( \\) and standalone \\[ \\], not inside code or between single dollars", async () => {
    const tree = await markdownToTree("Inline \\(a+b\\) and $c$.\n\n\\[\nx^2\n\\]\n\n`\\(d\\)`\n\n```\n\\(e\\)\n```\n");
    const katex = withClass(tree, "katex");
    expect(katex).toHaveLength(2);
    expect(withClass(tree, "katex-display")).toHaveLength(1);
    const text = textOf(tree);
    expect(text).toContain("$c$");
    expect(text).toContain("\\(d\\)");
    expect(text).toContain("\\(e\\)");
  });

  test("invalid math is drawn in place", async () => {
    const tree = await markdownToTree("\\(\\frac{1}{\\)");
    expect(elements(tree).some((element) => classes(element).includes("katex-error") || classes(element).includes("katex"))).toBe(true);
  });

  test("front matter becomes a property list, an empty block leaves no trace, bad YAML one property", async () => {
    const tree = await markdownToTree("---\ntitle: Trip\ntags:\n  - sea\n  - sun\n---\n\nBody");
    const [list] = withClass(tree, "markdown-properties");
    expect(list.tagName).toBe("dl");
    expect(list.children.filter((child) => child.type === "element").map((child) => textOf(child))).toEqual(["title", "Trip", "tags", "sea, sun"]);

    const empty = await markdownToTree("---\n---\nBody");
    expect(withClass(empty, "markdown-properties")).toEqual([]);
    expect(textOf(empty).trim()).toBe("Body");

    const bad = await markdownToTree("---\na: [1, 2\n---\nBody");
    const [badList] = withClass(bad, "markdown-properties");
    expect(badList.children.filter((child) => child.type === "element").map((child) => textOf(child))).toEqual(["Front matter", "a: [1, 2"]);

    const list2 = await markdownToTree("---\n- a\n- b\n---\nBody");
    expect(withClass(list2, "markdown-properties")).toEqual([]);
  });

  test("a mermaid block arrives as its source in a div", async () => {
    const tree = await markdownToTree("```mermaid\ngraph TD\n  A-->B\n```");
    const [diagram] = withClass(tree, "markdown-mermaid");
    expect(diagram.tagName).toBe("div");
    expect(diagram.children).toEqual([{ type: "text", value: "graph TD\n  A-->B" }]);
    expect(withClass(tree, "shiki")).toEqual([]);
  });

  test("links: other schemes lose their target, relative and mail links stay", async () => {
    const tree = await markdownToTree("[a](javascript:alert(1)) [b](docs/page.md) [c](mailto:a@b.c) <a href=\"vbscript:x\">d</a> ![i](data:image/png;base64,AA)");
    const links = elements(tree).filter((element) => element.tagName === "a");
    expect(links.map((link) => link.properties.href ?? "")).toEqual(["", "docs/page.md", "mailto:a@b.c", ""]);
    const pictures = elements(tree).filter((element) => element.tagName === "img");
    expect(pictures.every((picture) => !picture.properties.src)).toBe(true);
  });

  test("scripts and event handlers do not survive; mark does", async () => {
    const tree = await markdownToTree("Hi <script>alert(1)</script><mark onclick=\"steal()\">kept</mark> <img src=x onerror=\"steal()\"> <iframe src=\"https://x\"></iframe>");
    const tags = elements(tree).map((element) => element.tagName);
    expect(tags).not.toContain("script");
    expect(tags).not.toContain("iframe");
    expect(tags).toContain("mark");
    expect(hasKey(tree, "onClick") || hasKey(tree, "onclick") || hasKey(tree, "onError") || hasKey(tree, "onerror")).toBe(false);
    expect(textOf(tree)).not.toContain("alert(1)");
  });

  test("an alert marker in lower case gives the typed alert with the title in capitals", async () => {
    const tree = await markdownToTree("> [!warning]\n> Hot surface");
    const [alert] = withClass(tree, "markdown-alert");
    expect(alert.tagName).toBe("div");
    expect(classes(alert)).toEqual(["markdown-alert", "markdown-alert-warning"]);
    expect(alert.properties.dir).toBe("auto");
    const [title] = withClass(tree, "markdown-alert-title");
    expect(textOf(title)).toBe("WARNING");
    const [icon] = elements(title).filter((element) => element.tagName === "svg");
    expect(classes(icon)).toEqual(["octicon"]);
    expect(icon.properties).toMatchObject({ viewBox: "0 0 16 16", width: "16", height: "16" });
    expect(textOf(alert)).toContain("Hot surface");
    expect(textOf(alert)).not.toContain("[!");
  });

  test("headings get distinct prefixed ids, and in-document links point at them", async () => {
    const tree = await markdownToTree("# Plan\n\n## Plan\n\n[to plan](#plan) [to second](#plan-1)");
    const headings = elements(tree).filter((element) => /^h\d$/.test(element.tagName));
    expect(headings.map((heading) => heading.properties.id)).toEqual(["user-content-plan", "user-content-plan-1"]);
    const links = elements(tree).filter((element) => element.tagName === "a");
    expect(links.map((link) => link.properties.href)).toEqual(["#user-content-plan", "#user-content-plan-1"]);
  });

  test("ids and names the document brings are prefixed, so they cannot shadow the page's globals", async () => {
    const tree = await markdownToTree('<div id="root">x</div> <a name="localStorage">y</a> <img src="https://e/x.png" name="fetch">');
    const named = elements(tree).filter((element) => element.properties.id || element.properties.name);
    expect(named.map((element) => element.properties.id ?? element.properties.name)).toEqual([
      "user-content-root",
      "user-content-localStorage",
      "user-content-fetch",
    ]);
  });

  test("emoji short codes become the character, with no space added", async () => {
    const tree = await markdownToTree("Good :+1:done :) :nope:");
    expect(textOf(tree)).toBe("Good 👍done :) :nope:");
  });

  test("code is highlighted with both themes as variables; unknown languages are plain", async () => {
    const tree = await markdownToTree("```ts\nconst a = 1;\n```\n\n```klingon\nqapla\n```");
    const blocks = elements(tree).filter((element) => element.tagName === "pre");
    expect(blocks).toHaveLength(2);
    expect(classes(blocks[0])).toContain("shiki");
    expect(String(blocks[0].properties.style)).toContain("--shiki-light");
    expect(String(blocks[0].properties.style)).toContain("--shiki-dark");
    const tokens = elements(blocks[0]).filter((element) => String(element.properties.style ?? "").includes("--shiki-dark:"));
    expect(tokens.length).toBeGreaterThan(1);
    expect(textOf(blocks[1])).toBe("qapla");
  });

  test("GFM tables, task lists and footnotes; no positions and no raw nodes remain", async () => {
    const tree = await markdownToTree("| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n\nNote[^1]\n\n[^1]: Foot\n\n<div>raw <b>html</b></div>");
    const tags = elements(tree).map((element) => element.tagName);
    expect(tags).toEqual(expect.arrayContaining(["table", "input", "section", "b"]));
    const refs = elements(tree).filter((element) => element.tagName === "a" && element.properties.dataFootnoteRef !== undefined);
    const target = String(refs[0].properties.href).slice(1);
    expect(elements(tree).some((element) => element.properties.id === target)).toBe(true);
    expect(hasKey(tree, "position")).toBe(false);
    expect(JSON.stringify(tree)).not.toContain('"type":"raw"');
  });
});

// @vitest-environment happy-dom
// The document viewers in a page: the Markdown tree cache and its fallbacks, links that never
// navigate, the empty CSV, a file's own index column, and Word links kept to the URL rule.
import { cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { markdownToTree, type MarkdownTree } from "../../documents/markdown";
import { markdownTreeCache } from "../../documents/markdown-tree-cache";
import { CsvDocumentView } from "./csv-document-view";
import { DocumentTable } from "./document-table";
import { MarkdownDocumentView } from "./markdown-document-view";
import { mermaidElementId } from "./mermaid-diagram";
import { neutraliseWordLinks, wordFitZoom } from "./word-document-view";

afterEach(() => cleanup());

test("the same Markdown opened twice renders once; after six others it renders again", async () => {
  const read = vi.fn((markdown: string) => markdownToTree(markdown));
  const open = async (markdown: string) => {
    const view = render(<MarkdownDocumentView markdown={markdown} onOpenLink={() => undefined} readMarkdown={read} />);
    await waitFor(() => expect(view.container.querySelector("h1")).not.toBeNull());
    const text = view.container.textContent;
    view.unmount();
    return text;
  };
  expect(await open("# First one")).toContain("First one");
  await open("# First one");
  expect(read).toHaveBeenCalledTimes(1);
  for (let n = 2; n <= 7; n += 1) await open(`# Document ${n}`);
  expect(read).toHaveBeenCalledTimes(7);
  await open("# First one");
  expect(read).toHaveBeenCalledTimes(8);
});

test("a failing renderer falls back to the page's pipeline, and a failing pipeline to the raw text", async () => {
  const view = render(<MarkdownDocumentView markdown="**bold fallback**" onOpenLink={() => undefined} readMarkdown={() => Promise.reject(new Error("no"))} />);
  await waitFor(() => expect(view.container.querySelector(".markdown-document strong")?.textContent).toBe("bold fallback"));
  view.unmount();

  vi.resetModules();
  vi.doMock("../../documents/markdown", async (original) => ({
    ...(await original<typeof import("../../documents/markdown")>()),
    markdownToTree: () => Promise.reject(new Error("broken")),
  }));
  const { MarkdownDocumentView: Isolated } = await import("./markdown-document-view");
  const plain = render(<Isolated markdown="# raw *text*" onOpenLink={() => undefined} readMarkdown={() => Promise.reject(new Error("no"))} />);
  await waitFor(() => expect(plain.container.querySelector("pre.document-plain")?.textContent).toBe("# raw *text*"));
  vi.doUnmock("../../documents/markdown");
});

test("links never navigate: a heading target scrolls to it, any other goes to onOpenLink", async () => {
  const opened: string[] = [];
  const tree = await markdownToTree("## Far heading\n\n[jump](#far-heading) [site](https://example.org) [local](/etc/passwd)");
  const scrolled = vi.fn();
  const view = render(<MarkdownDocumentView markdown="links" onOpenLink={(target) => opened.push(target)} readMarkdown={async () => tree as MarkdownTree} />);
  await waitFor(() => expect(view.container.querySelector("h2")).not.toBeNull());
  const heading = view.container.querySelector("h2")!;
  heading.scrollIntoView = scrolled;
  const links = [...view.container.querySelectorAll("a")];
  const clicks = links.map((link) => fireEvent.click(link));
  expect(clicks).toEqual([false, false, false]);
  expect(scrolled).toHaveBeenCalledWith({ behavior: "smooth", block: "start" });
  expect(opened).toEqual(["https://example.org", "/etc/passwd"]);
});

test("a long document shows its top at once and the rest in order over the next frames, busy until the last part", async () => {
  const markdown = Array.from({ length: 400 }, (_, i) => `## Section ${i + 1}\n\nText of *section* ${i + 1}.\n`).join("\n");
  const tree = await markdownToTree(markdown);
  markdownTreeCache.set(markdown, tree);
  const view = render(<MarkdownDocumentView markdown={markdown} onOpenLink={() => undefined} />);
  const container = view.container.querySelector(".markdown-document")!;
  const headings = () => [...container.querySelectorAll("h2")].map((heading) => heading.textContent);
  const first = headings().length;
  expect(first).toBeGreaterThan(0);
  expect(first).toBeLessThan(400);
  expect(container.getAttribute("aria-busy")).toBe("true");
  const seen = [first];
  await waitFor(() => {
    seen.push(headings().length);
    expect(container.getAttribute("aria-busy")).toBe("false");
  }, { timeout: 30000 });
  expect(headings()).toEqual(Array.from({ length: 400 }, (_, i) => `Section ${i + 1}`));
  expect(seen).toEqual([...seen].sort((a, b) => a - b));
});

test("a Mermaid element id keeps only ASCII letters, digits and dashes", () => {
  expect(mermaidElementId(":r1f:")).toBe("mermaid-r1f");
  expect(mermaidElementId("«a-b_c»")).toBe("mermaid-a-bc");
});

test("an empty CSV says so", () => {
  const view = render(<CsvDocumentView text={"  \n\n "} />);
  expect(view.container.querySelector(".document-empty-state-title")?.textContent).toBe("Empty table");
  expect(view.container.textContent).toContain("There are no rows to show in this file.");
});

test("a first header of No. brings its own index: no row-number column, its first column marked", () => {
  const view = render(<DocumentTable rows={[["No.", "Name", "User id"], ["1", "Ada", "u-1"]]} label="CSV" />);
  expect(view.container.querySelector(".document-table-row-header")).toBeNull();
  expect(view.container.querySelectorAll("thead .document-table-letters th")).toHaveLength(3);
  expect(view.container.querySelector("thead tr:nth-child(2) th")?.className).toContain("document-table-index");
  const plain = render(<DocumentTable rows={[["Name", "Share"], ["Ada", "-12.5%"]]} label="CSV" />);
  expect([...plain.container.querySelectorAll(".document-table-row-header")].map((cell) => cell.getAttribute("aria-label"))).toEqual(["Row numbers", "Row number"]);
  expect(plain.container.querySelector("section.document-table")?.getAttribute("aria-label")).toBe("CSV table, scroll to see more rows and columns");
});

test("Word links keep only targets the URL rule admits and never open a window of their own", () => {
  const root = document.createElement("div");
  root.innerHTML = `<a href="file:///etc/passwd" target="_blank">a</a><a href="javascript:alert(1)">b</a><a href="https://example.org" target="_top">c</a><a href="#_Toc1">d</a><img src="file:///x.png"><img src="data:image/png;base64,AA==">`;
  neutraliseWordLinks(root);
  expect([...root.querySelectorAll("a")].map((a) => [a.getAttribute("href"), a.getAttribute("target")])).toEqual([
    ["", null],
    ["", null],
    ["https://example.org", null],
    ["#_Toc1", null],
  ]);
  expect([...root.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual([null, "data:image/png;base64,AA=="]);
});

test.each([
  [400, 800, 0.5],
  [800, 794, 1],
  [794, 794, 1],
  [500, 0, 1],
])("a view %i wide showing a Word page %i wide zooms it to %d", (outer, page, zoom) => {
  expect(wordFitZoom(outer, page)).toBe(zoom);
});

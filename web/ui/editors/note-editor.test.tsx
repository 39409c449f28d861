// @vitest-environment happy-dom
import { Editor } from "@tiptap/core";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { looksLikeMarkdown } from "./looks-like-markdown";
import { markdownExtensions } from "./markdown-extensions";
import { NoteEditor } from "./note-editor";
import { markdownOf, pasteAsMarkdown } from "./use-markdown-editor";

afterEach(() => cleanup());

function editorOver(markdown: string): Editor {
  return new Editor({ element: document.createElement("div"), extensions: markdownExtensions("Write"), content: markdown, contentType: "markdown" });
}

function clipboard(data: Record<string, string>) {
  return { types: Object.keys(data), getData: (type: string) => data[type] ?? "" };
}

describe("looksLikeMarkdown", () => {
  test.each([
    ["# Heading", true],
    ["###### Six", true],
    ["####### Seven is not a heading", false],
    ["#hashtag", false],
    ["   ## three spaces", true],
    ["    ## four spaces is code", false],
    ["- item", true],
    ["* item", true],
    ["+ item", true],
    ["- [ ] open task", true],
    ["- [x] done task", true],
    ["-no space", false],
    ["> quoted", true],
    [">no space", false],
    ["1. first", true],
    ["12) twelfth", true],
    ["1.5 litres", false],
    ["```ts", true],
    ["~~~", true],
    ["some **bold** words", true],
    ["some __bold__ words", true],
    ["**split\nover lines**", false],
    ["see [the site](https://example.com)", true],
    ["[brackets] (apart)", false],
    ["Plain words on a line.\nAnd another one.", false],
    ["first line\n- a list further down", true],
  ])("%j → %s", (text, expected) => {
    expect(looksLikeMarkdown(text)).toBe(expected);
  });
});

describe("the Markdown round trip", () => {
  test.each([
    ["# Title\n\nSome **bold**, *italic*, <u>underlined</u>, ~~struck~~ and `code`."],
    ["- [ ] buy milk\n- [x] call back"],
    ["1. one\n2. two\n\n---\n\nend"],
    ["- outer\n  - inner"],
    ["> a quoted line"],
    ["```ts\nconst a = 1;\n```"],
    ["[a site](https://example.com)"],
    ["![a picture](https://example.com/a.png)"],
  ])("%j comes back as written", (markdown) => {
    const editor = editorOver(markdown);
    expect(markdownOf(editor)).toBe(markdown);
    editor.destroy();
  });

  test("a table keeps its cells", () => {
    const editor = editorOver("| a | b |\n| --- | --- |\n| 1 | 2 |");
    expect(markdownOf(editor).replace(/ +/g, " ")).toBe("| a | b |\n| --- | --- |\n| 1 | 2 |");
    expect(editor.state.doc.firstChild?.type.name).toBe("table");
    editor.destroy();
  });

  test("pictures are blocks of their own, split out of the paragraph that held them", () => {
    const editor = editorOver("Before ![p](https://example.com/p.png) after");
    expect(editor.getJSON().content?.map((node) => node.type)).toEqual(["paragraph", "image", "paragraph"]);
    editor.destroy();
  });

  test("a picture written as Base64 is not taken", () => {
    const editor = editorOver("Text\n\n![x](data:image/png;base64,iVBORw0KGgo=)\n\nMore");
    expect(JSON.stringify(editor.getJSON())).not.toContain("data:image");
    expect(markdownOf(editor)).toMatch(/^Text\n+More$/);
    editor.destroy();
  });

  test("the document ends with an empty paragraph after a table, list or code block", () => {
    for (const markdown of ["| a |\n| --- |\n| 1 |", "- a", "```\nx\n```"]) {
      const editor = editorOver(markdown);
      editor.view.dispatch(editor.state.tr);
      expect(editor.state.doc.lastChild?.type.name).toBe("paragraph");
      expect(editor.state.doc.lastChild?.content.size).toBe(0);
      editor.destroy();
    }
  });

  test("links do not open on click", () => {
    const editor = editorOver("[a site](https://example.com)");
    const link = editor.extensionManager.extensions.find((extension) => extension.name === "link");
    expect(link?.options.openOnClick).toBe(false);
    editor.destroy();
  });
});

describe("paste", () => {
  test("plain Markdown text becomes a task item", () => {
    const editor = editorOver("");
    expect(pasteAsMarkdown(editor, clipboard({ "text/plain": "- [ ] water the plants" }))).toBe(true);
    expect(editor.state.doc.firstChild?.type.name).toBe("taskList");
    expect(markdownOf(editor)).toBe("- [ ] water the plants");
    editor.destroy();
  });

  test("the same text offered with HTML is left to the HTML paste", () => {
    const editor = editorOver("");
    expect(pasteAsMarkdown(editor, clipboard({ "text/plain": "- [ ] water the plants", "text/html": "<ul><li>water the plants</li></ul>" }))).toBe(false);
    editor.destroy();
  });

  test("text without Markdown markers is left to the default paste", () => {
    const editor = editorOver("");
    expect(pasteAsMarkdown(editor, clipboard({ "text/plain": "Just words.\nMore words." }))).toBe(false);
    editor.destroy();
  });
});

function Host({ initial, onChange }: { initial: string; onChange: (text: string) => void }) {
  const [markdown, setMarkdown] = useState(initial);
  return (
    <>
      <button type="button" onClick={() => setMarkdown("# Replaced from outside")}>
        replace
      </button>
      <NoteEditor markdown={markdown} onMarkdownChange={onChange} appearance="capture" />
    </>
  );
}

describe("NoteEditor", () => {
  test("an empty note shows the placeholder and the surface is a named multi-line text box", () => {
    render(<NoteEditor markdown="" onMarkdownChange={() => {}} appearance="viewer" />);
    const surface = screen.getByRole("textbox", { name: "Note" });
    expect(surface.getAttribute("aria-multiline")).toBe("true");
    expect(surface.className).toContain("note-editor-content--viewer");
    expect(surface.querySelector("[data-placeholder]")?.getAttribute("data-placeholder")).toBe("Write something worth keeping…");
  });

  test("a change from outside replaces the text without calling onMarkdownChange", () => {
    const onChange = vi.fn();
    render(<Host initial="Original text" onChange={onChange} />);
    act(() => fireEvent.click(screen.getByText("replace")));
    expect(screen.getByRole("textbox").querySelector("h1")?.textContent).toBe("Replaced from outside");
    expect(onChange).not.toHaveBeenCalled();
  });

  test("ticking a task's checkbox writes [x], and its name says what it does", () => {
    const onChange = vi.fn();
    render(<NoteEditor markdown={"- [ ] call back"} onMarkdownChange={onChange} appearance="capture" />);
    const box = screen.getByRole("checkbox", { name: "Complete task" });
    act(() => fireEvent.click(box));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenLastCalledWith("- [x] call back");
  });
});

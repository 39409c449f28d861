// @vitest-environment happy-dom
// Markdown on item pages through the document pipeline: task boxes read-only and labelled,
// heading ids when asked, and links that open in the browser only for http, https and mailto.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import type { Root } from "hast";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { markdownToTree } from "../../documents/markdown";

const opened = vi.hoisted(() => [] as string[]);
vi.mock("../../pages/shell", () => ({ openUrl: async (url: string) => void opened.push(url) }));

import { MarkdownTree } from "./markdown-page-view";

beforeEach(() => void (opened.length = 0));
afterEach(() => cleanup());

async function drawn(markdown: string, headingLinks = false) {
  const tree = (await markdownToTree(markdown)) as Root;
  return render(<MarkdownTree tree={tree} headingLinks={headingLinks} />).container;
}

describe("the Markdown view of item pages", () => {
  test("task-list items are read-only boxes named by their state", async () => {
    const view = await drawn("- [x] packed\n- [ ] booked");
    const boxes = [...view.querySelectorAll<HTMLInputElement>("input[type=checkbox]")];
    expect(boxes.map((box) => box.getAttribute("aria-label"))).toEqual(["Completed task", "Incomplete task"]);
    expect(boxes.every((box) => box.disabled && box.readOnly)).toBe(true);
    expect(boxes.map((box) => box.checked)).toEqual([true, false]);
  });

  test("second- and third-level headings get ids from their text when heading links are asked for", async () => {
    const view = await drawn("# Top\n\n## What’s New in 2.0?\n\n### Set-up & use\n\n#### Deep", true);
    expect(view.querySelector("h2")?.id).toBe("what-s-new-in-2-0");
    expect(view.querySelector("h3")?.id).toBe("set-up-use");
    const plain = await drawn("## Plain heading");
    expect(plain.querySelector("h2")?.id).not.toBe("plain-heading");
  });

  test.each([
    ["[site](https://example.com/page)", "https://example.com/page"],
    ["[mail](mailto:someone@example.com)", "mailto:someone@example.com"],
  ])("%s opens in the browser", async (markdown, address) => {
    const view = await drawn(markdown);
    await act(async () => void fireEvent.click(view.querySelector("a")!));
    expect(opened).toEqual([address]);
  });

  test("a link of any other scheme opens nothing", async () => {
    const view = await drawn('<a href="file:///etc/passwd">file</a> and [phone](tel:123)');
    for (const link of view.querySelectorAll("a")) await act(async () => void fireEvent.click(link));
    expect(opened).toEqual([]);
  });
});

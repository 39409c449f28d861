// The note editor's extension set, in order: the standard kit, tables, block images, task lists,
// a trailing empty paragraph, the placeholder and GitHub-flavoured Markdown in and out.
import type { AnyExtension, JSONContent, MarkdownParseHelpers, MarkdownToken } from "@tiptap/core";
import Image from "@tiptap/extension-image";
import Paragraph from "@tiptap/extension-paragraph";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { TableKit } from "@tiptap/extension-table";
import { Placeholder, TrailingNode } from "@tiptap/extensions";
import { Markdown } from "@tiptap/markdown";
import StarterKit from "@tiptap/starter-kit";

export const COMPLETE_TASK_LABEL = "Complete task";
export const MARK_TASK_INCOMPLETE_LABEL = "Mark task incomplete";

export function taskCheckboxLabel(checked: boolean): string {
  return checked ? MARK_TASK_INCOMPLETE_LABEL : COMPLETE_TASK_LABEL;
}

/** Pictures whose source is written into the text itself are not taken. */
export function isBase64Source(src: unknown): boolean {
  return typeof src === "string" && /^\s*data:/i.test(src);
}

// Images are blocks: a paragraph that holds pictures is split around them.
const BlockImageParagraph = Paragraph.extend({
  parseMarkdown: (token: MarkdownToken, helpers: MarkdownParseHelpers) => {
    const tokens = token.tokens ?? [];
    if (!tokens.some((child) => child.type === "image")) return helpers.createNode("paragraph", undefined, helpers.parseInline(tokens));
    const blocks: JSONContent[] = [];
    let run: MarkdownToken[] = [];
    const closeRun = () => {
      const content = helpers.parseInline(run);
      if (content.some((node) => node.type !== "text" || (node.text ?? "").trim() !== "")) blocks.push(helpers.createNode("paragraph", undefined, content));
      run = [];
    };
    for (const child of tokens) {
      if (child.type !== "image") run.push(child);
      else {
        closeRun();
        if (!isBase64Source(child.href)) blocks.push(...helpers.parseChildren([child]));
      }
    }
    closeRun();
    // Nothing left (a lone refused picture) still makes an empty paragraph.
    return blocks.length > 0 ? blocks : helpers.createNode("paragraph", undefined, []);
  },
});

const BlockImage = Image.extend({
  parseMarkdown: (token: MarkdownToken, helpers: MarkdownParseHelpers) =>
    isBase64Source(token.href) ? [] : helpers.createNode("image", { src: token.href, title: token.title, alt: token.text }),
});

export function markdownExtensions(placeholder: string): AnyExtension[] {
  return [
    StarterKit.configure({
      link: { openOnClick: false, enableClickSelection: false, autolink: true },
      // The trailing paragraph comes as its own extension below.
      trailingNode: false,
      paragraph: false,
    }),
    BlockImageParagraph,
    TableKit.configure({ table: { resizable: false } }),
    BlockImage.configure({ inline: false, allowBase64: false }),
    TaskList,
    TaskItem.configure({
      nested: true,
      a11y: { checkboxLabel: (_node, checked) => taskCheckboxLabel(checked) },
    }),
    TrailingNode.configure({ node: "paragraph" }),
    Placeholder.configure({ placeholder }),
    Markdown.configure({ markedOptions: { gfm: true } }),
  ];
}

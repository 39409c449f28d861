// Markdown text to a sanitised HTML syntax tree: GitHub Flavored Markdown with front matter as a
// property list, alerts, emoji short codes, math, highlighted code and Mermaid blocks.
import rehypeShikiFromHighlighter from "@shikijs/rehype/core";
import rehypeKatex from "rehype-katex";
import rehypeRaw from "rehype-raw";
import rehypeSanitize from "rehype-sanitize";
import rehypeSlug from "rehype-slug";
import remarkEmoji from "remark-emoji";
import remarkFrontmatter from "remark-frontmatter";
import remarkGfm from "remark-gfm";
import { remarkAlert } from "remark-github-blockquote-alert";
import remarkMath from "remark-math";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { createHighlighter, type Highlighter } from "shiki";
import { createJavaScriptRegexEngine } from "shiki/engine/javascript";
import { unified } from "unified";
import { normalizeMathDelimiters } from "./math-delimiters";
import { finishMarkdownTree, frontMatterToProperties, mermaidCodeBlocks } from "./markdown-plugins";
import type { MarkdownTree } from "./markdown-tree";
import { CLOBBER_PREFIX, markdownSanitizeSchema } from "./sanitize-schema";

export const CODE_THEMES = { light: "github-light", dark: "github-dark" } as const;

let highlighter: Promise<Highlighter> | null = null;

// One highlighter per thread, made without grammars; each grammar loads when a document uses it.
// The JavaScript regular-expression engine needs no WebAssembly module.
function sharedHighlighter(): Promise<Highlighter> {
  highlighter ??= createHighlighter({ themes: [CODE_THEMES.light, CODE_THEMES.dark], langs: [], engine: createJavaScriptRegexEngine() });
  return highlighter;
}

function highlightCode() {
  return async (tree: MarkdownTree) => {
    let transform: ((tree: MarkdownTree) => unknown) | undefined;
    try {
      transform = rehypeShikiFromHighlighter(await sharedHighlighter(), {
        themes: CODE_THEMES,
        defaultColor: false,
        lazy: true,
        fallbackLanguage: "text",
        onError: () => {},
      }) as (tree: MarkdownTree) => unknown;
    } catch {
      return;
    }
    try {
      await transform(tree);
    } catch {
      // Highlighter errors leave the code plain.
    }
  };
}

const processor = unified()
  .use(remarkParse)
  .use(remarkFrontmatter, ["yaml"])
  .use(frontMatterToProperties)
  .use(remarkGfm)
  .use(remarkMath, { singleDollarTextMath: false })
  .use(remarkAlert)
  .use(remarkEmoji, { accessible: false, padSpaceAfter: false, emoticon: false })
  .use(mermaidCodeBlocks)
  .use(remarkRehype, { allowDangerousHtml: true, clobberPrefix: "" })
  .use(rehypeRaw)
  .use(rehypeSanitize, markdownSanitizeSchema)
  .use(rehypeSlug, { prefix: CLOBBER_PREFIX })
  .use(rehypeKatex, { throwOnError: false, strict: false })
  .use(highlightCode)
  .use(finishMarkdownTree);

export async function markdownToTree(markdown: string): Promise<MarkdownTree> {
  const normalised = normalizeMathDelimiters(markdown);
  const tree = await processor.run(processor.parse(normalised));
  return tree as MarkdownTree;
}

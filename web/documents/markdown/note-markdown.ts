// The smaller Markdown set for short texts (notes on cards and item pages): GitHub Flavored
// Markdown and math with double dollar signs; the HTML the text holds is not drawn.
import type { Root } from "hast";
import rehypeKatex from "rehype-katex";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified, type PluggableList } from "unified";
import { finishMarkdownTree } from "./markdown-plugins";

export const noteMarkdownPlugins: { remarkPlugins: PluggableList; rehypePlugins: PluggableList } = {
  remarkPlugins: [remarkGfm, [remarkMath, { singleDollarTextMath: false }]],
  rehypePlugins: [[rehypeKatex, { throwOnError: false, strict: false }]],
};

const noteProcessor = unified()
  .use(remarkParse)
  .use(noteMarkdownPlugins.remarkPlugins)
  .use(remarkRehype)
  .use(noteMarkdownPlugins.rehypePlugins)
  .use(finishMarkdownTree);

const cache = new Map<string, Root>();
const CACHE_LIMIT = 400;

/** A short Markdown text as a tree, synchronously; the most recent trees are kept. */
export function noteMarkdownTree(text: string): Root {
  const cached = cache.get(text);
  if (cached) return cached;
  const tree = noteProcessor.runSync(noteProcessor.parse(text)) as Root;
  if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
  cache.set(text, tree);
  return tree;
}

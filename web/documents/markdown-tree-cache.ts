// The window's rendered Markdown trees, by their whole text: the six stored last, a store
// making its entry the newest, a read leaving the order alone.
import type { MarkdownTree } from "./markdown";

export const MARKDOWN_TREE_CACHE_SIZE = 6;

export function createMarkdownTreeCache(size = MARKDOWN_TREE_CACHE_SIZE) {
  const trees = new Map<string, MarkdownTree>();
  return {
    get(markdown: string): MarkdownTree | undefined {
      return trees.get(markdown);
    },
    set(markdown: string, tree: MarkdownTree) {
      trees.delete(markdown);
      trees.set(markdown, tree);
      while (trees.size > size) trees.delete(trees.keys().next().value!);
    },
    get size() {
      return trees.size;
    },
  };
}

export const markdownTreeCache = createMarkdownTreeCache();

// The HTML syntax tree that rendered Markdown arrives as: plain data, copied across the worker
// boundary.
import type { Root } from "hast";

export type MarkdownTree = Root;

export interface MarkdownRenderRequest {
  id: number;
  markdown: string;
}

export type MarkdownRenderResponse = { id: number; tree: MarkdownTree } | { id: number; error: string };

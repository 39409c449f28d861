// The Markdown pipeline and its worker.
export { markdownToTree, CODE_THEMES } from "./markdown-pipeline";
export { normalizeMathDelimiters } from "./math-delimiters";
export { frontMatterToProperties, mermaidCodeBlocks } from "./markdown-plugins";
export { isSafeUrl } from "./url-rule";
export { CLOBBER_PREFIX } from "./sanitize-schema";
export { MARKDOWN_WORKER_STOPPED, MARKDOWN_WORKER_UNAVAILABLE, createMarkdownWorkerClient, readMarkdownInWorker, renderMarkdownDocument } from "./markdown-worker-client";
export { noteMarkdownPlugins, noteMarkdownTree } from "./note-markdown";
export type { MarkdownTree, MarkdownRenderRequest, MarkdownRenderResponse } from "./markdown-tree";
export { frontMatterPairs } from "../../library/display/front-matter";

// The Markdown worker: renders each request as it arrives and answers with the same id.
import { markdownToTree } from "./markdown-pipeline";
import type { MarkdownRenderRequest, MarkdownRenderResponse } from "./markdown-tree";

const scope = self as unknown as { onmessage: ((event: MessageEvent<MarkdownRenderRequest>) => void) | null; postMessage(message: MarkdownRenderResponse): void };

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

scope.onmessage = (event) => {
  const { id, markdown } = event.data;
  markdownToTree(markdown).then(
    (tree) => scope.postMessage({ id, tree }),
    (error: unknown) => scope.postMessage({ id, error: errorText(error) }),
  );
};

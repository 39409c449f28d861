// The page side of the Markdown worker: one worker per window, requests matched to replies by
// id, and a worker that fails is dropped so that the next request starts a new one. A worker
// that fails before it has answered anything could not start: that is reported once, and the
// window asks for no other.
import { markdownToTree } from "./markdown-pipeline";
import type { MarkdownRenderRequest, MarkdownRenderResponse, MarkdownTree } from "./markdown-tree";

export const MARKDOWN_WORKER_STOPPED = "The Markdown worker stopped.";
export const MARKDOWN_WORKER_UNAVAILABLE = "The Markdown worker couldn't start.";

export interface MarkdownWorkerLike {
  onmessage: ((event: MessageEvent<MarkdownRenderResponse>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(message: MarkdownRenderRequest): void;
  terminate(): void;
}

interface Pending {
  resolve(tree: MarkdownTree): void;
  reject(error: Error): void;
}

function errorMessage(event: Event): string {
  const message = (event as ErrorEvent).message;
  return typeof message === "string" && message ? message : "no message";
}

export function createMarkdownWorkerClient(makeWorker: () => MarkdownWorkerLike, reportStartFailure: (message: string) => void = () => {}) {
  let worker: MarkdownWorkerLike | null = null;
  let unavailable = false;
  let nextId = 0;
  const pending = new Map<number, Pending>();

  function stop(current: MarkdownWorkerLike, error = MARKDOWN_WORKER_STOPPED) {
    if (worker !== current) return;
    const waiting = [...pending.values()];
    pending.clear();
    worker = null;
    current.terminate();
    for (const request of waiting) request.reject(new Error(error));
  }

  function started(): MarkdownWorkerLike {
    if (worker) return worker;
    const current = makeWorker();
    let answered = false;
    current.onmessage = (event) => {
      answered = true;
      const reply = event.data;
      const request = pending.get(reply.id);
      if (!request) return;
      pending.delete(reply.id);
      if ("tree" in reply) request.resolve(reply.tree);
      else request.reject(new Error(reply.error));
    };
    current.onerror = (event) => {
      if (!answered && worker === current) {
        unavailable = true;
        reportStartFailure(errorMessage(event));
        stop(current, MARKDOWN_WORKER_UNAVAILABLE);
      } else stop(current);
    };
    worker = current;
    return current;
  }

  return {
    read(markdown: string): Promise<MarkdownTree> {
      if (unavailable) return Promise.reject(new Error(MARKDOWN_WORKER_UNAVAILABLE));
      const current = started();
      const id = nextId;
      nextId += 1;
      return new Promise<MarkdownTree>((resolve, reject) => {
        pending.set(id, { resolve, reject });
        try {
          current.postMessage({ id, markdown });
        } catch {
          stop(current);
        }
      });
    },
    get pendingCount() {
      return pending.size;
    },
  };
}

function makeDocumentWorker(): MarkdownWorkerLike {
  return new Worker(new URL("./markdown-document.worker.ts", import.meta.url), {
    type: "module",
    name: "markdown-document.worker",
  }) as unknown as MarkdownWorkerLike;
}

let windowClient: ReturnType<typeof createMarkdownWorkerClient> | null = null;

/** The window's Markdown worker renders the text. */
export function readMarkdownInWorker(markdown: string): Promise<MarkdownTree> {
  windowClient ??= createMarkdownWorkerClient(makeDocumentWorker, (message) => {
    console.error(`${MARKDOWN_WORKER_UNAVAILABLE} Markdown is rendered on the page instead (${message}).`);
  });
  return windowClient.read(markdown);
}

/** The worker's rendering, or once more with the page's own copy of the pipeline when it fails. */
export async function renderMarkdownDocument(markdown: string): Promise<MarkdownTree> {
  try {
    return await readMarkdownInWorker(markdown);
  } catch {
    return markdownToTree(markdown);
  }
}

// A document's words read away from the page's thread: each reading gets a worker of its own,
// which is ended as soon as the reading's signal fires, so a reader that takes too long on a
// hostile file never holds the window, and its time limit can end it. Where no workers exist
// (Node), the reading runs in place.
import type { DocumentKind } from "./document-kinds";
import { readDocumentText } from "./document-text";

export interface DocumentTextRequest {
  kind: DocumentKind | undefined;
  bytes: Uint8Array;
}

export type DocumentTextReply = { text: string | undefined } | { error: string };

export const DOCUMENT_TEXT_WORKER_STOPPED = "The document reader stopped.";

function stopped(signal: AbortSignal | undefined): unknown {
  return signal?.reason ?? new Error(DOCUMENT_TEXT_WORKER_STOPPED);
}

/** `readDocumentText` in a worker of its own, ended when `signal` fires. */
export function readDocumentTextAside(kind: DocumentKind | undefined, bytes: Uint8Array, signal?: AbortSignal): Promise<string | undefined> {
  if (typeof Worker === "undefined") return readDocumentText(kind, bytes);
  if (signal?.aborted) return Promise.reject(stopped(signal));
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL("./document-text.worker.ts", import.meta.url), {
      type: "module",
      name: "document-text.worker",
    });
    const finish = () => {
      signal?.removeEventListener("abort", abort);
      worker.terminate();
    };
    const abort = () => {
      finish();
      reject(stopped(signal));
    };
    signal?.addEventListener("abort", abort, { once: true });
    worker.onmessage = (event: MessageEvent<DocumentTextReply>) => {
      finish();
      const reply = event.data;
      if ("error" in reply) reject(new Error(reply.error));
      else resolve(reply.text);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      finish();
      reject(new Error(event.message || DOCUMENT_TEXT_WORKER_STOPPED));
    };
    worker.postMessage({ kind, bytes } satisfies DocumentTextRequest);
  });
}

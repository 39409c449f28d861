// The document-text worker: reads one document's words per message and answers once.
import { readDocumentText } from "./document-text";
import type { DocumentTextReply, DocumentTextRequest } from "./document-text-aside";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DocumentTextRequest>) => void) | null;
  postMessage(message: DocumentTextReply): void;
};

scope.onmessage = (event) => {
  const { kind, bytes } = event.data;
  readDocumentText(kind, bytes).then(
    (text) => scope.postMessage({ text }),
    (error: unknown) => scope.postMessage({ error: error instanceof Error ? error.message : String(error) }),
  );
};

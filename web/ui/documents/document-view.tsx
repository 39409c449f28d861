// An opened Markdown, CSV or Word document, drawn by the viewer of its format.
import type { DocumentKind } from "../../documents/document-kinds";
import { CsvDocumentView } from "./csv-document-view";
import { MarkdownDocumentView, type ReadMarkdown } from "./markdown-document-view";
import { WordDocumentView } from "./word-document-view";

export type OpenedDocument =
  | { format: Extract<DocumentKind, "markdown" | "csv">; text: string }
  | { format: "word"; data: Uint8Array };

export interface DocumentViewProps {
  document: OpenedDocument;
  onOpenLink: (target: string) => void;
  onText?: (text: string) => void;
  find?: string;
  readMarkdown?: ReadMarkdown;
}

export function DocumentView({ document, onOpenLink, onText, find = "", readMarkdown }: DocumentViewProps) {
  switch (document.format) {
    case "markdown":
      return <MarkdownDocumentView markdown={document.text} onOpenLink={onOpenLink} readMarkdown={readMarkdown} />;
    case "csv":
      return <CsvDocumentView text={document.text} find={find} />;
    case "word":
      return <WordDocumentView document={document.data} onText={onText} onOpenLink={onOpenLink} />;
  }
}

// From the highlighter's language id to the code editor's.
const EDITOR_ALIASES: Readonly<Record<string, string>> = {
  jsx: "javascript",
  tsx: "typescript",
  shellscript: "shell",
  jsonc: "json",
};

/** The editor's language for a highlighter id; "plaintext" when there is none or the editor does not know it. */
export function editorLanguageId(highlighterId: string | undefined, editorLanguages: ReadonlySet<string>): string {
  if (!highlighterId) return "plaintext";
  const id = EDITOR_ALIASES[highlighterId] ?? highlighterId;
  return editorLanguages.has(id) ? id : "plaintext";
}

export type WorkerKind = "typescript" | "json" | "css" | "html" | "editor";

/** Which language worker serves an editor language. */
export function workerKind(label: string): WorkerKind {
  switch (label) {
    case "typescript":
    case "javascript":
      return "typescript";
    case "json":
      return "json";
    case "css":
    case "scss":
    case "less":
      return "css";
    case "html":
    case "handlebars":
    case "razor":
      return "html";
    default:
      return "editor";
  }
}

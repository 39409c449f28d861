// A rich-text editor over Markdown: loads the text, reports the whole document as Markdown on every
// change, and takes outside changes without reporting them back.
import type { Editor } from "@tiptap/core";
import { useEditor } from "@tiptap/react";
import { useEffect, useLayoutEffect, useRef } from "react";
import { looksLikeMarkdown } from "./looks-like-markdown";
import { markdownExtensions } from "./markdown-extensions";

/** The document as Markdown, without the blank lines that the trailing paragraph leaves at the ends. */
export function markdownOf(editor: Editor): string {
  return editor.getMarkdown().replace(/^\n+/, "").replace(/\s+$/, "");
}

/** Inserts plain text that reads as Markdown as Markdown; anything else is the default paste. */
export function pasteAsMarkdown(editor: Editor, clipboard: Pick<DataTransfer, "getData" | "types"> | null): boolean {
  if (!clipboard) return false;
  if (Array.from(clipboard.types ?? []).includes("text/html") || clipboard.getData("text/html")) return false;
  const text = clipboard.getData("text/plain");
  if (!text || !looksLikeMarkdown(text)) return false;
  editor.commands.insertContent(text, { contentType: "markdown" });
  return true;
}

/** Lets the trailing paragraph settle in after content was loaded, without it counting as an edit. */
function settle(editor: Editor, quiet: { current: boolean }) {
  quiet.current = true;
  try {
    editor.view.dispatch(editor.state.tr.setMeta("addToHistory", false));
  } finally {
    quiet.current = false;
  }
}

export function useMarkdownEditor(
  markdown: string,
  onMarkdownChange: (text: string) => void,
  placeholder: string,
  label: string,
  surfaceClass = "",
): Editor | null {
  const lastProduced = useRef(markdown);
  const report = useRef(onMarkdownChange);
  report.current = onMarkdownChange;
  const editorRef = useRef<Editor | null>(null);
  const quiet = useRef(false);
  const initial = useRef(markdown);
  initial.current = markdown;

  const editor = useEditor(
    {
      extensions: markdownExtensions(placeholder),
      content: markdown,
      contentType: "markdown",
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      editorProps: {
        attributes: { role: "textbox", "aria-label": label, "aria-multiline": "true", class: surfaceClass },
        handlePaste: (_view, event) => {
          const current = editorRef.current;
          if (!current || !pasteAsMarkdown(current, event.clipboardData)) return false;
          event.preventDefault();
          return true;
        },
      },
      onCreate: ({ editor: created }) => {
        editorRef.current = created;
        lastProduced.current = initial.current;
        settle(created, quiet);
      },
      onUpdate: ({ editor: changed }) => {
        if (quiet.current) return;
        const text = markdownOf(changed);
        if (text === lastProduced.current) return;
        lastProduced.current = text;
        report.current(text);
      },
    },
    [placeholder, label, surfaceClass],
  );
  editorRef.current = editor;

  // The loaded content settles before anything else can begin a transaction on it (the focus
  // at mount, in this web view, dispatches one of its own in the middle of its command): a
  // transaction begun on the unsettled document would not apply to the settled one.
  useLayoutEffect(() => {
    if (editor && !editor.isDestroyed) settle(editor, quiet);
  }, [editor]);

  useEffect(() => {
    if (!editor || editor.isDestroyed || markdown === lastProduced.current) return;
    lastProduced.current = markdown;
    quiet.current = true;
    try {
      editor.commands.setContent(markdown, { contentType: "markdown", emitUpdate: false });
    } finally {
      quiet.current = false;
    }
    settle(editor, quiet);
  }, [editor, markdown]);

  return editor;
}

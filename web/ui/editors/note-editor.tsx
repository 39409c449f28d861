// The note editor: Markdown edited as rich text, for quick capture and for a note's page.
import { EditorContent } from "@tiptap/react";
import { useEffect } from "react";
import { cn } from "../kit/class-names";
import { useMarkdownEditor } from "./use-markdown-editor";
import "./note-editor.css";

export const NOTE_PLACEHOLDER = "Write something worth keeping…";
export const NOTE_LABEL = "Note";

export interface NoteEditorProps {
  markdown: string;
  onMarkdownChange(text: string): void;
  appearance: "capture" | "viewer";
  focusOnMount?: boolean;
  className?: string;
}

export function NoteEditor({ markdown, onMarkdownChange, appearance, focusOnMount = false, className }: NoteEditorProps) {
  const surface = `note-editor-content note-editor-content--${appearance}`;
  const editor = useMarkdownEditor(markdown, onMarkdownChange, NOTE_PLACEHOLDER, NOTE_LABEL, surface);
  useEffect(() => {
    if (focusOnMount && editor && !editor.isDestroyed) editor.commands.focus("end");
  }, [editor, focusOnMount]);
  return (
    <EditorContent
      editor={editor}
      className={cn(
        "note-editor flex min-h-0 flex-1 flex-col overflow-y-auto",
        appearance === "capture" ? "note-editor--capture" : "note-editor--viewer",
        className,
      )}
    />
  );
}

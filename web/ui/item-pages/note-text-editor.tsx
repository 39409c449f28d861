// The note's rich-text editor on the item page: the note editor over its Markdown, given the
// text it opened with; later saves of the same note never push text back into it.
import { useState } from "react";
import { NoteEditor } from "../editors";

export interface NoteTextEditorProps {
  markdown: string;
  onMarkdownChange(text: string): void;
}

export function NoteTextEditor({ markdown, onMarkdownChange }: NoteTextEditorProps) {
  const [opened] = useState(markdown);
  return <NoteEditor markdown={opened} onMarkdownChange={onMarkdownChange} appearance="viewer" className="min-h-[50vh]" />;
}

// The note's text editor on the item page.
import TextareaAutosize from "react-textarea-autosize";

export interface NoteTextEditorProps {
  markdown: string;
  onMarkdownChange(text: string): void;
}

export function NoteTextEditor({ markdown, onMarkdownChange }: NoteTextEditorProps) {
  return (
    <TextareaAutosize
      aria-label="Note"
      placeholder="Write something worth keeping…"
      defaultValue={markdown}
      onChange={(event) => onMarkdownChange(event.target.value)}
      minRows={8}
      className="w-full resize-none bg-transparent font-editorial text-[19px] leading-relaxed outline-none placeholder:text-[#1c1b19]/35"
    />
  );
}

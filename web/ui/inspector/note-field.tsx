// A compact Markdown field that saves itself 600 ms after the last change and when it goes away
// with unsaved text; after each save its section shows "Saved" for 1,600 ms.
import { EditorContent } from "@tiptap/react";
import { useEffect, useRef, useState } from "react";
import { useMarkdownEditor } from "../editors/use-markdown-editor";
import { Icon, icons } from "../kit/icons";
import { createNoteSaver } from "../item-pages/note-saver";
import { InspectorSection } from "./inspector-frame";
import "../editors/note-editor.css";

export const SAVED_SHOWN_MS = 1_600;

export interface NoteFieldProps {
  value: string;
  onSave(text: string): void | Promise<unknown>;
  title?: string;
  placeholder?: string;
  label?: string;
}

export function NoteField({ value, onSave, title = "Note", placeholder = "What made you keep this?", label = title }: NoteFieldProps) {
  const [savedShown, setSavedShown] = useState(false);
  const save = useRef(onSave);
  save.current = onSave;
  const hideTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  // The stored text comes back after each save, behind what is typed by then: only a text this
  // field did not save, arriving while nothing waits to be saved, replaces what the editor shows.
  const lastSaved = useRef(value);
  const [shown, setShown] = useState(value);
  const [saver] = useState(() =>
    createNoteSaver((text) => {
      lastSaved.current = text;
      void Promise.resolve(save.current(text)).then(() => {
        setSavedShown(true);
        clearTimeout(hideTimer.current);
        hideTimer.current = setTimeout(() => setSavedShown(false), SAVED_SHOWN_MS);
      });
    }),
  );
  useEffect(
    () => () => {
      saver.flush();
      clearTimeout(hideTimer.current);
    },
    [saver],
  );

  useEffect(() => {
    if (value === lastSaved.current || saver.pending) return;
    lastSaved.current = value;
    setShown(value);
  }, [value, saver]);

  const editor = useMarkdownEditor(shown, (text) => saver.change(text), placeholder, label, "note-editor-content note-editor-content--capture note-field-content");

  return (
    <InspectorSection
      title={title}
      detail={
        savedShown ? (
          <span role="status" className="inline-flex items-center gap-1 text-tint-green">
            <Icon icon={icons.check} size={12} />
            Saved
          </span>
        ) : undefined
      }
    >
      <EditorContent editor={editor} className="note-field max-h-[224px] min-h-[72px] overflow-y-auto rounded-[8px] bg-ink/4 px-2.5 py-2 text-[13px]" />
    </InspectorSection>
  );
}

// The editors of text kinds: the note on its palette colour (saved 600 ms after the last change
// and on leaving), the list editor (saved at every change) and the code panel.
import { useEffect, useRef, useState } from "react";
import { NOTE_PALETTE_COLOURS, NOTE_PALETTE_PICKER, type NotePalette } from "../../library/record/colours";
import type { ItemContentOf, ItemRecord } from "../../library/record/item-record";
import { noteTitle } from "../../library/record/item-titles";
import { shortId } from "../../library/record/short-id";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { NoteTextEditor } from "./note-text-editor";
import { createNoteSaver } from "./note-saver";

export type SaveFields = (fields: Partial<ItemRecord>) => void;

export function NoteBody({ content, save }: { content: ItemContentOf<"note">; save: SaveFields }) {
  const [palette, setPalette] = useState<NotePalette | undefined>(content.note.palette);
  const latest = useRef({ text: content.note.text, palette, save });
  latest.current.save = save;
  const [saver] = useState(() =>
    createNoteSaver((text) => {
      const current = latest.current;
      current.save({ title: noteTitle(text), content: { kind: "note", note: { text, ...(current.palette ? { palette: current.palette } : {}) } } });
    }),
  );
  // Leaving the page (or moving to another item) saves what waits.
  useEffect(() => () => saver.flush(), [saver]);
  const background = palette ? NOTE_PALETTE_COLOURS[palette] : NOTE_PALETTE_COLOURS.sand;
  return (
    <div data-note-body className="absolute inset-0" style={{ background }}>
      <div className="absolute inset-0 overflow-y-auto">
        {/* The note's paper is light in both themes: the editor takes a dark ink of its own. */}
        <div className="mx-auto w-full max-w-[760px] px-10 pt-12 pb-28 text-ink [--color-ink:#1c1b19]">
          <NoteTextEditor
            markdown={content.note.text}
            onMarkdownChange={(text) => {
              latest.current.text = text;
              saver.change(text);
            }}
          />
        </div>
      </div>
      <div role="group" aria-label="Note background color" className="absolute bottom-5 left-5 flex gap-1.5 rounded-full bg-[#fff]/55 p-1.5 shadow backdrop-blur-md">
        {NOTE_PALETTE_PICKER.map((entry) => (
          <button
            key={entry.value}
            type="button"
            aria-label={entry.name}
            aria-pressed={palette === entry.value}
            className={cn("size-5 rounded-full ring-1 ring-[#000]/15", palette === entry.value && "ring-2 ring-[#000]/60")}
            style={{ background: NOTE_PALETTE_COLOURS[entry.value] }}
            onClick={() => {
              setPalette(entry.value);
              latest.current.palette = entry.value;
              saver.change(latest.current.text);
              saver.flush();
            }}
          />
        ))}
      </div>
    </div>
  );
}

type ListEntry = ItemContentOf<"list">["entries"][number];

export function ListEditor({ title, content, save }: { title: string; content: ItemContentOf<"list">; save: SaveFields }) {
  const [entries, setEntries] = useState<ListEntry[]>(content.entries);
  const [name, setName] = useState(title);
  const [adding, setAdding] = useState("");
  const change = (next: ListEntry[]) => {
    setEntries(next);
    save({ content: { kind: "list", entries: next } });
  };
  return (
    <div data-list-editor className="rounded-2xl bg-list-paper p-6 text-ink shadow-xl ring-1 ring-ink/10">
      <p className="text-[11px] font-semibold tracking-[0.12em] text-ink/65 uppercase">One thing at a time</p>
      <input
        aria-label="List title"
        placeholder="Untitled list"
        value={name}
        onChange={(event) => {
          setName(event.target.value);
          save({ title: event.target.value });
        }}
        className="mt-1 w-full bg-transparent font-desktop-heading text-[22px] font-semibold outline-none placeholder:text-ink/30"
      />
      <ul className="mt-4 flex flex-col gap-1">
        {entries.map((entry) => (
          <li key={entry.id} className="group flex items-center gap-2">
            <input
              type="checkbox"
              aria-label={`Complete ${entry.text}`}
              checked={entry.checked}
              onChange={() => change(entries.map((other) => (other.id === entry.id ? { ...other, checked: !other.checked } : other)))}
              className="size-4 accent-ink"
            />
            <input
              aria-label={entry.text || "Entry"}
              value={entry.text}
              onChange={(event) => change(entries.map((other) => (other.id === entry.id ? { ...other, text: event.target.value } : other)))}
              className={cn("min-w-0 flex-1 bg-transparent py-1 text-[15px] outline-none", entry.checked && "text-ink/65 line-through")}
            />
            <button
              type="button"
              aria-label={`Remove ${entry.text}`}
              onClick={() => change(entries.filter((other) => other.id !== entry.id))}
              className="rounded-full p-1 text-ink/65 opacity-0 group-hover:opacity-100 hover:text-ink focus-visible:opacity-100"
            >
              <Icon icon={icons.close} size={13} />
            </button>
          </li>
        ))}
      </ul>
      <form
        className="mt-3 flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          const text = adding.trim();
          if (!text) return;
          setAdding("");
          change([...entries, { id: shortId(), text, checked: false }]);
        }}
      >
        <input
          aria-label="Add a little something…"
          placeholder="Add a little something…"
          value={adding}
          onChange={(event) => setAdding(event.target.value)}
          className="min-w-0 flex-1 rounded-lg bg-ink/5 px-3 py-2 text-[14px] outline-none placeholder:text-ink/40"
        />
        <button type="submit" className="rounded-lg bg-ink px-3 py-2 text-[13px] font-medium text-canvas">
          Add
        </button>
      </form>
    </div>
  );
}

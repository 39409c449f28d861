// The six forms of the quick-capture panel. Each edits its kind's draft; the frame saves it.
import dayjs from "dayjs";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { formatByteSize } from "../../ui/kit/byte-size";
import { AppIcon, icons } from "../../ui/kit/icons";
import { cn } from "../../ui/kit/class-names";
import { CodeEditor } from "../../ui/editors/code-editor";
import { CodeThemePicker } from "../../ui/editors/code-theme-picker";
import { NoteEditor } from "../../ui/editors/note-editor";
import { SiteIcon } from "../../ui/site-icons";
import { acceptList } from "../capture-problems";
import { droppedFiles, isNativeFileDrag } from "../drop-paste/copied-files";
import { findCodeLanguage } from "../code-languages";
import { fileType } from "../item-from-file";
import { isSavableLink, type ChecklistEntryDraft, type FormDraft } from "../panel-protocol";
import { Key } from "./capture-window-frame";

export interface FormProps<K extends FormDraft["kind"]> {
  draft: Extract<FormDraft, { kind: K }>;
  onChange(draft: Extract<FormDraft, { kind: K }>): void;
  onSubmit(): void;
}

const fieldClass =
  "w-full rounded-2xl border border-ink/10 bg-ink/5 px-4 py-3 text-[15px] text-ink outline-none placeholder:text-ink/35 focus:border-ink/25";

export function wordCount(text: string): number {
  return text.split(/\s+/).filter((w) => /[\p{L}\p{N}]/u.test(w)).length;
}

export function NoteForm({ draft, onChange }: FormProps<"note">) {
  const openedAt = useMemo(() => dayjs().format("MMMM D, YYYY [at] h:mm A"), []);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      <div className="text-[12px] text-ink/65">{openedAt}</div>
      <NoteEditor
        markdown={draft.text}
        onMarkdownChange={(text) => onChange({ kind: "note", text })}
        appearance="capture"
        focusOnMount
        className={cn(fieldClass, "min-h-0 flex-1")}
      />
    </div>
  );
}

export function noteHint(text: string) {
  const n = wordCount(text);
  if (n === 0)
    return (
      <>
        Markdown works · <Key>Ctrl ↵</Key> saves
      </>
    );
  return n === 1 ? "1 word" : `${n} words`;
}

export function linkPreview(text: string): { host: string; path: string } | undefined {
  if (!isSavableLink(text)) return undefined;
  const url = new URL(text.trim());
  return { host: url.hostname.replace(/^www\./, ""), path: url.pathname + url.search || "/" };
}

export function LinkForm({ draft, onChange, onSubmit }: FormProps<"link">) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  const preview = linkPreview(draft.url);
  return (
    <div className="flex flex-col gap-3">
      <div className="relative">
        <input
          ref={ref}
          aria-label="Link to save"
          placeholder="Paste a link"
          inputMode="url"
          autoComplete="off"
          spellCheck={false}
          className={fieldClass}
          value={draft.url}
          onChange={(e) => onChange({ kind: "link", url: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.metaKey && !e.ctrlKey && isSavableLink(draft.url)) {
              e.preventDefault();
              onSubmit();
            }
          }}
        />
        {draft.url.trim() !== "" ? (
          <button
            type="button"
            aria-label="Clear link"
            className="absolute top-1/2 right-3 -translate-y-1/2 rounded-full p-1 text-ink/65 hover:text-ink"
            onClick={() => {
              onChange({ kind: "link", url: "" });
              ref.current?.focus();
            }}
          >
            <AppIcon icon={icons.close} size={14} />
          </button>
        ) : null}
      </div>
      {preview ? (
        <div data-link-preview className="flex items-center gap-3 rounded-2xl bg-ink/5 px-4 py-3">
          <SiteIcon url={draft.url.trim()} />
          <div className="min-w-0">
            <div className="truncate text-[14px] font-medium">{preview.host}</div>
            <div className="truncate text-[12px] text-ink/65">{preview.path}</div>
          </div>
        </div>
      ) : (
        <div className="px-1 text-[13px] text-ink/65">
          {draft.url.trim() !== "" ? "Add the full address, starting with https://" : "An article, a video, a repo, anything with an address."}
        </div>
      )}
    </div>
  );
}

export function linkHint(url: string) {
  return isSavableLink(url) ? (
    "Quarn reads the page after you save it"
  ) : (
    <>
      <Key>Ctrl V</Key> then <Key>↵</Key>
    </>
  );
}

export function QuoteForm({ draft, onChange }: FormProps<"quote">) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      <div className="text-[12px] text-ink/65">
        <span className="mr-1 font-editorial text-[20px] leading-none">“</span>The words
      </div>
      <textarea
        ref={ref}
        aria-label="Quote"
        placeholder="Write or paste the quote"
        spellCheck
        className={cn(fieldClass, "min-h-0 flex-1 resize-none font-editorial text-[17px]")}
        value={draft.text}
        onChange={(e) => onChange({ ...draft, text: e.target.value })}
      />
      <input
        aria-label="Author (optional)"
        placeholder="Author (optional)"
        className={fieldClass}
        value={draft.by}
        onChange={(e) => onChange({ ...draft, by: e.target.value })}
      />
    </div>
  );
}

export function quoteHint(by: string) {
  return (
    <>
      {by.trim() !== "" ? "Author added" : "Author is optional"} · <Key>Ctrl ↵</Key> saves
    </>
  );
}

export function CodeTitle({ draft, onChange, onPreview }: Pick<FormProps<"code">, "draft" | "onChange"> & { onPreview?(theme: string | null): void }) {
  const language = findCodeLanguage(undefined, draft.filename || "untitled.ts");
  return (
    <div className="flex items-center gap-2">
      <input
        aria-label="Filename"
        placeholder="untitled.ts"
        spellCheck={false}
        className="w-44 rounded-lg bg-transparent px-1 text-[15px] font-semibold outline-none placeholder:text-ink/35"
        value={draft.filename}
        onChange={(e) => onChange({ ...draft, filename: e.target.value })}
      />
      <span data-code-language className="rounded-full bg-ink/5 px-2 py-0.5 text-[11px] text-ink/65">
        {language?.name ?? "Plain text"}
      </span>
      <CodeThemePicker value={draft.theme} onChange={(theme) => onChange({ ...draft, theme })} onPreview={onPreview} />
    </div>
  );
}

/** The code form; a theme hovered in the picker shows in the editor until the picker lets go. */
export function CodeForm({ draft, onChange, onSubmit, previewTheme }: FormProps<"code"> & { previewTheme?: string | null }) {
  return (
    <CodeEditor
      code={draft.code}
      onCodeChange={(code) => onChange({ ...draft, code })}
      onSubmit={onSubmit}
      theme={previewTheme ?? draft.theme}
      filename={draft.filename || "untitled.ts"}
      density="compact"
      className="min-h-0 flex-1 overflow-hidden rounded-2xl border border-ink/10"
    />
  );
}

export function codeHint(code: string) {
  const lines = code === "" ? 0 : code.split("\n").length;
  return (
    <>
      {lines === 1 ? "1 line" : `${lines} lines`} · <Key>⇥</Key> indents
    </>
  );
}

export function checklistProgress(entries: readonly ChecklistEntryDraft[]): { done: number; total: number } {
  const withText = entries.filter((e) => e.text.trim() !== "");
  return { done: withText.filter((e) => e.checked).length, total: withText.length };
}

export function ChecklistForm({ draft, onChange }: FormProps<"checklist">) {
  const titleRef = useRef<HTMLInputElement>(null);
  const fields = useRef<(HTMLInputElement | null)[]>([]);
  const [focusAt, setFocusAt] = useState<number | null>(null);
  useEffect(() => titleRef.current?.focus(), []);
  useEffect(() => {
    if (focusAt === null) return;
    fields.current[focusAt]?.focus();
    setFocusAt(null);
  }, [focusAt, draft.entries.length]);
  const setEntries = (entries: ChecklistEntryDraft[]) => onChange({ ...draft, entries });
  const { done, total } = checklistProgress(draft.entries);

  const onEntryKey = (event: KeyboardEvent<HTMLInputElement>, i: number) => {
    const entries = draft.entries;
    if (event.key === "Enter" && !event.metaKey && !event.ctrlKey) {
      event.preventDefault();
      setEntries([...entries.slice(0, i + 1), { text: "", checked: false }, ...entries.slice(i + 1)]);
      setFocusAt(i + 1);
    } else if (event.key === "Backspace" && entries[i].text === "" && entries.length > 1) {
      event.preventDefault();
      setEntries(entries.filter((_, k) => k !== i));
      setFocusAt(Math.max(0, i - 1));
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      setFocusAt(Math.min(entries.length - 1, i + 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      if (i === 0) titleRef.current?.focus();
      else setFocusAt(i - 1);
    }
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      <div className="flex items-center gap-3">
        <input
          ref={titleRef}
          aria-label="Checklist title"
          placeholder="Untitled list"
          className={cn(fieldClass, "font-semibold")}
          value={draft.title}
          onChange={(e) => onChange({ ...draft, title: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.metaKey && !e.ctrlKey) {
              e.preventDefault();
              setFocusAt(0);
            } else if (e.key === "ArrowDown") {
              e.preventDefault();
              setFocusAt(0);
            }
          }}
        />
        <span
          role="img"
          aria-label={`${done} of ${total} done`}
          className="flex size-8 shrink-0 items-center justify-center rounded-full border-2 border-capture-checklist text-[11px]"
        >
          {total > 0 && done === total ? <AppIcon icon={icons.check} size={14} /> : done}
        </span>
      </div>
      <ul className="min-h-0 flex-1 space-y-1 overflow-y-auto">
        {draft.entries.map((entry, i) => (
          <li key={i} className="flex items-center gap-2">
            <input
              type="checkbox"
              aria-label={entry.text || `Item ${i + 1}`}
              checked={entry.checked}
              onChange={(e) => setEntries(draft.entries.map((x, k) => (k === i ? { ...x, checked: e.target.checked } : x)))}
              className="size-4 accent-ink"
            />
            <input
              ref={(el) => {
                fields.current[i] = el;
              }}
              aria-label={`Item ${i + 1}`}
              placeholder={i === 0 ? "First thing to do" : "Next item"}
              className={cn("flex-1 bg-transparent py-1.5 text-[14px] outline-none placeholder:text-ink/35", entry.checked && "text-ink/65 line-through")}
              value={entry.text}
              onChange={(e) => setEntries(draft.entries.map((x, k) => (k === i ? { ...x, text: e.target.value } : x)))}
              onKeyDown={(e) => onEntryKey(e, i)}
            />
          </li>
        ))}
      </ul>
      <button
        type="button"
        className="self-start rounded-full px-2 py-1 text-[13px] text-ink/65 hover:bg-ink/5"
        onClick={() => {
          setEntries([...draft.entries, { text: "", checked: false }]);
          setFocusAt(draft.entries.length);
        }}
      >
        Add item
      </button>
    </div>
  );
}

export function checklistHint() {
  return (
    <>
      <Key>↵</Key> adds the next item
    </>
  );
}

function extensionBadge(name: string): string {
  const dot = name.lastIndexOf(".");
  const ext = dot > 0 ? name.slice(dot + 1) : "";
  return ext ? ext.slice(0, 4).toUpperCase() : "FILE";
}

function FileTile({ file, onRemove }: { file: File; onRemove(): void }) {
  const [url, setUrl] = useState<string>();
  useEffect(() => {
    const type = fileType(file);
    if (!type.startsWith("image/")) return;
    const made = URL.createObjectURL(type === file.type ? file : file.slice(0, file.size, type));
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [file]);
  return (
    <div data-media-tile className="relative flex h-24 flex-col overflow-hidden rounded-2xl bg-ink/5">
      <div className="flex min-h-0 flex-1 items-center justify-center">
        {url ? <img src={url} alt="" className="h-full w-full object-cover" /> : <span className="text-[13px] font-semibold text-ink/65">{extensionBadge(file.name)}</span>}
      </div>
      <div className="truncate px-2 py-1 text-[11px] text-ink/70">{file.name}</div>
      <button
        type="button"
        aria-label={`Remove ${file.name}`}
        onClick={onRemove}
        className="absolute top-1 right-1 rounded-full bg-canvas/80 p-1 text-ink/70 hover:text-ink"
      >
        <AppIcon icon={icons.close} size={12} />
      </button>
    </div>
  );
}

export function MediaForm({ draft, onChange }: FormProps<"media">) {
  const chooser = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  // Files read after an await join the files of the draft as it is then.
  const latestFiles = useRef(draft.files);
  latestFiles.current = draft.files;
  const addFiles = (files: readonly File[]) => {
    if (files.length > 0) onChange({ kind: "media", files: [...latestFiles.current, ...files] });
  };
  const add = (files: FileList | null) => addFiles(files ? Array.from(files) : []);
  const choose = () => chooser.current?.click();
  return (
    <div
      className="flex min-h-0 flex-1 flex-col"
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        e.preventDefault();
        setOver(false);
        if (e.dataTransfer.files.length > 0 || !isNativeFileDrag(e.dataTransfer)) {
          add(e.dataTransfer.files);
          return;
        }
        // Dragged from a file manager: the window kept the files the drag named.
        void droppedFiles()
          .then(({ files }) => Promise.all(files.map((file) => file.open())))
          .then(addFiles, (error: unknown) => console.error("❌ Dropped files couldn't be read.", error));
      }}
    >
      <input
        ref={chooser}
        type="file"
        multiple
        hidden
        data-media-chooser
        accept={acceptList()}
        onChange={(e) => {
          add(e.target.files);
          e.target.value = "";
        }}
      />
      {draft.files.length === 0 ? (
        <div className={cn("flex flex-1 flex-col items-center justify-center gap-2 rounded-3xl border-2 border-dashed border-ink/15", over && "border-capture-media bg-ink/5")}>
          <AppIcon icon={icons.upload} size={26} className="text-capture-media" />
          <div className="text-[15px] font-semibold">{over ? "Let go to add them" : "Drop files here"}</div>
          <div className="text-[12px] text-ink/65">Photos, videos, screenshots, PDFs, and documents</div>
          <button type="button" onClick={choose} className="mt-1 rounded-full bg-ink px-4 py-1.5 text-[13px] text-canvas">
            Choose files
          </button>
        </div>
      ) : (
        <div className="grid min-h-0 flex-1 auto-rows-min grid-cols-4 gap-2 overflow-y-auto">
          {draft.files.map((file, i) => (
            <FileTile key={i} file={file} onRemove={() => onChange({ kind: "media", files: draft.files.filter((_, k) => k !== i) })} />
          ))}
          <button type="button" onClick={choose} className="flex h-24 items-center justify-center rounded-2xl border-2 border-dashed border-ink/15 text-[12px] text-ink/65">
            Add more files
          </button>
        </div>
      )}
    </div>
  );
}

export function mediaHint(files: readonly File[]): string {
  if (files.length === 0) return "Each file is saved as its own item";
  const size = formatByteSize(files.reduce((sum, f) => sum + f.size, 0));
  return `${files.length === 1 ? "1 file" : `${files.length} files`}, ${size}`;
}

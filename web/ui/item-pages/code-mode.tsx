// Code mode: a window-like panel with the file name as its title, a Preview / Edit switch, the
// copy button and the numbered, coloured lines. The height follows the line count when opened.
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { findCodeLanguage } from "../../capture/code-languages";
import type { ItemContentOf } from "../../library/record/item-record";
import { snippetLines } from "../cards/code-excerpt";
import { CodeEditor, CodeThemeFrame, CodeThemePicker, FilenameField, tokenizeCode, type CodeToken } from "../editors";
import { defaultClipboardRoute } from "../actions/item-clipboard";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { useUiSound } from "../sounds/use-sound-patch";
import { codePanelHeight, titleAfterFileName } from "./item-page-rules";
import type { SaveFields } from "./text-bodies";

export const COPY_CODE_FAILED = "Could not copy. Select the code to copy it manually.";
const COPIED_FOR_MS = 1600;

type Snippet = ItemContentOf<"code">["snippet"];

// The snippet's lines in its theme's colours; plain until they are ready, and plain for good past
// the tokenizer's limits. A late answer for older code is dropped.
function usePreviewTokens(code: string, language: string | undefined, theme: string | undefined): CodeToken[][] | null {
  const [tokens, setTokens] = useState<{ key: string; lines: CodeToken[][] } | null>(null);
  const key = `${theme}\n${language}\n${code}`;
  useEffect(() => {
    let live = true;
    void tokenizeCode(code, language, theme).then((result) => {
      if (live && result.status === "ready") setTokens({ key, lines: result.tokens });
    });
    return () => {
      live = false;
    };
  }, [code, language, theme, key]);
  return tokens?.key === key ? tokens.lines : null;
}

function Preview({ snippet, theme }: { snippet: Snippet; theme: string | undefined }) {
  const lines = snippetLines(snippet.code);
  const tokens = usePreviewTokens(lines.join("\n"), snippet.language, theme);
  if (!snippet.code.trim()) return <p className="p-6 text-[13px] text-code-muted">This snippet is empty. Choose Edit to add code.</p>;
  return (
    <div data-code-preview className="py-3 font-code text-[13px] leading-[24px]">
      {lines.map((line, at) => (
        <div key={at} className="flex gap-4 px-4">
          <span className="w-8 shrink-0 text-right text-code-number select-none">{at + 1}</span>
          <span className="whitespace-pre">
            {tokens?.[at]
              ? tokens[at].map((token, index) => (
                  <span
                    key={index}
                    style={{ color: token.color, fontStyle: token.fontStyle & 1 ? "italic" : undefined, fontWeight: token.fontStyle & 2 ? 600 : undefined }}
                  >
                    {token.content}
                  </span>
                ))
              : line || " "}
          </span>
        </div>
      ))}
    </div>
  );
}

export function CodeMode({ title, content, save }: { title: string; content: ItemContentOf<"code">; save: SaveFields }) {
  const [snippet, setSnippet] = useState<Snippet>(content.snippet);
  const [mode, setMode] = useState<"preview" | "edit">("preview");
  const [editorShown, setEditorShown] = useState(false);
  const [copied, setCopied] = useState(false);
  const [copyError, setCopyError] = useState(false);
  const titleNow = useRef(title);
  const [height] = useState(() => codePanelHeight(snippetLines(content.snippet.code).length));
  const play = useUiSound();

  const change = (next: Snippet, fields: { title?: string } = {}) => {
    setSnippet(next);
    save({ content: { kind: "code", snippet: next }, ...fields });
  };

  return (
    <CodeThemeFrame
      theme={snippet.theme}
      data-code-mode
      className="mx-auto flex w-full max-w-[800px] flex-col overflow-hidden rounded-2xl bg-code-canvas text-code-ink shadow-2xl ring-1 ring-[#fff]/8"
      style={{ height }}
    >
      <div className="flex shrink-0 items-center gap-3 bg-code-header px-4 py-2.5">
        <span aria-hidden className="flex gap-1.5">
          <span className="size-2.5 rounded-full bg-[#ff5f57]" />
          <span className="size-2.5 rounded-full bg-[#febc2e]" />
          <span className="size-2.5 rounded-full bg-[#28c840]" />
        </span>
        <FilenameField
          value={snippet.filename ?? ""}
          placeholder="Untitled snippet"
          onChange={(name) => {
            const language = findCodeLanguage(undefined, name)?.name ?? snippet.language;
            const nextTitle = titleAfterFileName(titleNow.current, snippet.filename, name);
            const fields = nextTitle !== titleNow.current ? { title: nextTitle } : {};
            titleNow.current = nextTitle;
            const next: Snippet = { ...snippet, filename: name, ...(language ? { language } : {}) };
            if (!name) delete next.filename;
            change(next, fields);
          }}
          className="flex-1 text-[13px] font-semibold"
        />
        <span className="text-[12px] text-code-muted">{snippet.language || "Plain text"}</span>
        {/* The picker's button takes the panel's ink. */}
        <span style={{ "--color-ink": "var(--color-code-ink)" } as CSSProperties}>
          <CodeThemePicker value={snippet.theme} onChange={(theme) => change({ ...snippet, theme })} />
        </span>
        <div role="radiogroup" aria-label="Code mode" className="flex rounded-full bg-[#fff]/8 p-0.5 text-[12px]">
          {(["preview", "edit"] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={mode === value}
              onClick={() => {
                setMode(value);
                if (value === "edit") setEditorShown(true);
              }}
              className={cn("rounded-full px-3 py-1", mode === value ? "bg-[#fff]/15 text-code-ink" : "text-code-muted")}
            >
              {value === "preview" ? "Preview" : "Edit"}
            </button>
          ))}
        </div>
        <button
          type="button"
          aria-label={copied ? "Code copied" : "Copy code"}
          className="rounded-full p-1.5 text-code-muted hover:text-code-ink"
          onClick={() => {
            defaultClipboardRoute()
              .writeText(snippet.code)
              .then(
                () => {
                  setCopyError(false);
                  setCopied(true);
                  play("copied");
                  setTimeout(() => setCopied(false), COPIED_FOR_MS);
                },
                () => setCopyError(true),
              );
          }}
        >
          <Icon icon={copied ? icons.check : icons.copy} size={14} />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        {mode === "preview" ? <Preview snippet={snippet} theme={snippet.theme} /> : null}
        {editorShown ? (
          <div hidden={mode !== "edit"} className="h-full">
            <CodeEditor
              code={snippet.code}
              theme={snippet.theme}
              filename={snippet.filename}
              language={snippet.language}
              onCodeChange={(code) => change({ ...snippet, code })}
              className="h-full"
            />
          </div>
        ) : null}
      </div>
      <p className="shrink-0 border-t border-[#fff]/8 px-4 py-2 text-[11px] text-code-muted">{copyError ? COPY_CODE_FAILED : "Changes saved on this device"}</p>
    </CodeThemeFrame>
  );
}


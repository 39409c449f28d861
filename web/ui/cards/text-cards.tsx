// Cards whose content is text: notes, lists, code snippets and articles.
// KaTeX's stylesheet and fonts: formulas show their drawn copy only.
import "katex/dist/katex.min.css";
import type { ItemContentOf } from "../../library/record/item-record";
import { fittedFontSize } from "../../library/display/durations";
import { noteMarkdownTree } from "../../documents/markdown/note-markdown";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { codeExcerpt, isDiffLanguage, snippetLines } from "./code-excerpt";
import { useCodeTokens } from "./code-tokens";
import { decodedText, RemotePicture, resolvedAddress } from "./card-support";
import { MarkdownTreeView } from "./markdown-view";

const NOTE_BACKGROUNDS: Record<string, string> = {
  sand: "bg-note-sand",
  ochre: "bg-note-ochre",
  rose: "bg-note-rose",
  sage: "bg-note-sage",
  sea: "bg-note-sea",
  slate: "bg-note-slate",
  lilac: "bg-note-lilac",
  white: "bg-note-white",
};

export function NoteCard({ content }: { content: ItemContentOf<"note"> }) {
  const text = content.note.text.trim();
  return (
    <div
      data-card-kind="note"
      className={cn("relative max-h-[360px] overflow-hidden rounded-2xl p-5 text-ink shadow-sm", NOTE_BACKGROUNDS[content.note.palette ?? "sand"])}
    >
      <span aria-hidden className="absolute right-0 top-0 h-[22px] w-[22px] rounded-bl-lg bg-[#000]/10" style={{ clipPath: "polygon(0 0, 100% 100%, 0 100%)" }} />
      {text ? (
        <div className="note-card-markdown relative max-h-[240px] overflow-hidden text-[13.5px] leading-snug [mask-image:linear-gradient(to_bottom,black_190px,transparent_240px)] [&_h1]:line-clamp-3 [&_h1]:text-[19px] [&_h1]:font-semibold [&_h2]:font-semibold [&_li]:ml-4 [&_p]:mb-2 [&_ul]:list-disc">
          <MarkdownTreeView tree={noteMarkdownTree(text)} />
        </div>
      ) : (
        <p className="text-[15px] font-semibold opacity-65">Untitled note</p>
      )}
    </div>
  );
}

export function ListCard({ title, content }: { title: string; content: ItemContentOf<"list"> }) {
  return (
    <div data-card-kind="list" className="rounded-2xl bg-list-paper p-5 text-ink shadow-sm">
      <p className="text-[11px] font-semibold uppercase tracking-[0.12em] opacity-65">A little list</p>
      <p className="mt-1 line-clamp-2 text-[17px] font-semibold leading-tight">{title}</p>
      <ul className="mt-3 space-y-1.5 text-[13.5px]">
        {content.entries.slice(0, 5).map((entry) => (
          <li key={entry.id} className="flex items-start gap-2">
            <span aria-hidden className={cn("mt-0.5 flex size-4 shrink-0 items-center justify-center rounded-full border", entry.checked ? "border-transparent bg-ink text-list-paper" : "border-ink/30")}>
              {entry.checked ? <Icon icon={icons.check} size={11} /> : null}
            </span>
            <span className={cn("min-w-0 break-words", entry.checked && "line-through opacity-65")}>{entry.text}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function codeCardLabel(content: ItemContentOf<"code">, title: string): string {
  return `View snippet: ${content.snippet.filename || title || "Code snippet"}`;
}

export function CodeCard({ title, content }: { title: string; content: ItemContentOf<"code"> }) {
  const snippet = content.snippet;
  const rows = snippet.code.trim() ? codeExcerpt(snippet.code, { diff: isDiffLanguage(snippet.language) }) : [];
  const tokens = useCodeTokens(snippetLines(snippet.code).join("\n"), snippet.language);
  return (
    <div data-card-kind="code" className="overflow-hidden rounded-2xl bg-code-canvas text-code-ink shadow-sm ring-1 ring-inset ring-[#fff]/5">
      <div className="flex items-center gap-2 bg-code-header px-3.5 py-2.5 text-[12px]">
        <Icon icon={icons.code} size={14} className="opacity-70" />
        <span className="min-w-0 flex-1 truncate font-semibold">{snippet.filename || title || "Untitled snippet"}</span>
        <span className="shrink-0 text-code-muted">{snippet.language || "Plain text"}</span>
      </div>
      {rows.length === 0 ? (
        <p className="px-4 py-5 text-[12.5px] text-code-muted">No code in this snippet yet.</p>
      ) : (
        <div className="py-2.5 font-code text-[11.5px] leading-[1.6]">
          {rows.map((row) =>
            row.type === "gap" ? (
              <div key={`gap-${row.first}`} className="flex gap-3 bg-[#fff]/5 px-3.5 py-0.5 text-code-muted" data-code-gap={row.range}>
                <span className="w-7 shrink-0 text-right">⋯</span>
                <span>{row.label}</span>
                <span className="ml-auto">{row.range}</span>
              </div>
            ) : (
              <div
                key={row.number}
                className={cn("flex gap-3 px-3.5", row.change === "added" && "bg-code-added/20", row.change === "removed" && "bg-code-removed/20")}
              >
                <span className="w-7 shrink-0 select-none text-right text-code-number">{row.number}</span>
                <span className="min-w-0 whitespace-pre overflow-hidden text-ellipsis">
                  {tokens?.[row.number - 1]
                    ? tokens[row.number - 1].map((token, index) => (
                        <span key={index} style={token.color ? { color: token.color } : undefined}>
                          {token.content}
                        </span>
                      ))
                    : row.text || " "}
                </span>
              </div>
            ),
          )}
        </div>
      )}
    </div>
  );
}

export function ArticleCard({ item, content }: { item: { id: string }; content: ItemContentOf<"article"> }) {
  const article = content.article;
  const title = decodedText(article.title);
  const picture = resolvedAddress(item, article.image?.src);
  return (
    <div data-card-kind="article" className="overflow-hidden rounded-2xl bg-paper text-paper-foreground shadow-sm ring-1 ring-inset ring-ink/10">
      <div className="p-5">
        {article.publication ? <p className="text-[11px] font-semibold uppercase tracking-[0.14em] text-paper-foreground/70 [font-variant:small-caps]">{decodedText(article.publication)}</p> : null}
        <p className="mt-2 font-editorial font-semibold leading-[1.15]" style={{ fontSize: fittedFontSize(title, 20, 20, 40) }}>
          {title}
        </p>
        <p className="mt-2 text-[12px] text-paper-foreground/70">{article.readingMinutes} min read</p>
      </div>
      {picture ? (
        <div className="relative aspect-video w-full bg-paper-foreground/5">
          <RemotePicture src={picture} className="absolute inset-0 h-full w-full object-cover" />
        </div>
      ) : null}
    </div>
  );
}

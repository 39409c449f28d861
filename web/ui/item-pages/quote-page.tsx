// The quote page: a paper page with a centred column, the words in their language, the
// translation with its language label and the credit; in edit mode the words and the speaker
// are fields. And the "Copy with credit" section that the inspector shows for a quote.
import { useState } from "react";
import TextareaAutosize from "react-textarea-autosize";
import { quoteCredit } from "../../library/display/quotes";
import { Icon, icons } from "../kit/icons";
import { useUiSound } from "../sounds/use-sound-patch";
import { COPY_FAILED_MESSAGE, COPY_FAILED_TITLE, defaultClipboardRoute } from "../actions/item-clipboard";
import { speakerChange, speakerLeave, translationLabel, wordsEdit, type PageQuote } from "./quote-page-rules";

export interface QuotePageProps {
  quote: PageQuote;
  onChange?: (quote: PageQuote) => void;
}

function Translation({ quote }: { quote: PageQuote }) {
  if (quote.translation === undefined) return null;
  const label = translationLabel(quote.language);
  return (
    <div data-quote-translation className="mt-6">
      {label ? <p className="text-[11px] font-semibold tracking-[0.12em] text-paper-foreground/70 uppercase">{label}</p> : null}
      <p className="mt-1 text-[17px] leading-relaxed text-paper-foreground/75 italic">{quote.translation}</p>
    </div>
  );
}

function EditableWords({ quote, onChange }: { quote: PageQuote; onChange(quote: PageQuote): void }) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <TextareaAutosize
      name="The words"
      aria-label="The words"
      lang={quote.language}
      value={draft ?? quote.text}
      onChange={(event) => {
        const edit = wordsEdit(quote, event.target.value);
        setDraft(edit.draft);
        if (edit.commit) onChange(edit.commit);
      }}
      onBlur={() => setDraft(null)}
      className="w-full resize-none bg-transparent font-editorial text-[28px] leading-snug text-paper-foreground outline-none"
    />
  );
}

function EditableSpeaker({ quote, onChange }: { quote: PageQuote; onChange(quote: PageQuote): void }) {
  return (
    <input
      name="Who said it"
      aria-label="Who said it"
      placeholder="Who said it"
      value={quote.by ?? ""}
      onChange={(event) => onChange(speakerChange(quote, event.target.value))}
      onBlur={(event) => onChange(speakerLeave(quote, event.target.value))}
      className="w-full bg-transparent text-[15px] font-semibold text-paper-foreground outline-none placeholder:text-paper-foreground/35"
    />
  );
}

export function QuotePage({ quote, onChange }: QuotePageProps) {
  const editing = onChange !== undefined;
  const credited = quote.by !== undefined || quote.work !== undefined;
  return (
    <div data-quote-page className="flex min-h-full justify-center bg-paper px-8 py-16">
      <div className="w-full max-w-[640px]">
        <span aria-hidden className="block font-editorial text-[96px] leading-none text-paper-foreground/20">
          “
        </span>
        {editing ? (
          <EditableWords quote={quote} onChange={onChange} />
        ) : (
          <p lang={quote.language} className="font-editorial text-[28px] leading-snug whitespace-pre-line text-paper-foreground">
            {quote.text}
          </p>
        )}
        <Translation quote={quote} />
        {editing || credited ? (
          <div className="mt-8 border-t border-paper-foreground/15 pt-4">
            {editing ? (
              <EditableSpeaker quote={quote} onChange={onChange} />
            ) : quote.by !== undefined ? (
              <p className="text-[15px] font-semibold text-paper-foreground">{quote.by}</p>
            ) : null}
            {quote.work !== undefined ? <p className="mt-1 text-[14px] text-paper-foreground/70 italic">{quote.work}</p> : null}
          </div>
        ) : null}
      </div>
    </div>
  );
}

export interface CopyWithCreditProps {
  quote: PageQuote;
  writeText?: (text: string) => Promise<void>;
  onError?: (description: string, title: string) => void;
}

export function CopyWithCredit({ quote, writeText = (text) => defaultClipboardRoute().writeText(text), onError }: CopyWithCreditProps) {
  const play = useUiSound();
  const credited = quoteCredit(quote);
  return (
    <section data-copy-with-credit aria-label="Copy with credit" className="flex flex-col gap-2">
      <h3 className="text-[12px] font-semibold text-ink/65">Copy with credit</h3>
      <p className="line-clamp-4 text-[13px] whitespace-pre-line text-ink/80">{credited}</p>
      <button
        type="button"
        aria-label="Copy with credit"
        className="inline-flex items-center gap-1.5 self-start rounded-full border border-ink/10 bg-ink/5 px-3 py-1 text-[12px] text-ink/80 hover:bg-ink/10"
        onClick={() => {
          writeText(credited).then(
            () => play("copied"),
            () => onError?.(COPY_FAILED_MESSAGE, COPY_FAILED_TITLE),
          );
        }}
      >
        <Icon icon={icons.copy} size={13} />
        Copy with credit
      </button>
    </section>
  );
}

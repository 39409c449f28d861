// The "Share quote" dialog: the quote on its card in a chosen design and paper, drawn to a PNG
// once per look and handed to the clipboard, the Downloads folder or a site's post page.
import { useCallback, useEffect, useRef, useState } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../kit/dialog";
import { cn } from "../kit/class-names";
import { Icon } from "../kit/icons/icon";
import { icons } from "../kit/icons/icon-set";
import { useUiSound } from "../sounds/use-sound-patch";
import { quotePictureFileName, type QuoteShareDialogProps } from "./shared-quote";
import { QuoteCard } from "./quote-card";
import {
  copyLabel,
  downloadLabel,
  lookOf,
  PictureKeeper,
  postLink,
  SHARE_FAILURE_LOG,
  SHARE_SITES,
  STATUS_RESET_MS,
  statusText,
  subtitleOf,
  type QuoteDesign,
  type QuotePaper,
  type QuotePictureStatus,
} from "./quote-picture-rules";
import { renderCard } from "./render-card";

const SITE_ICONS = { x: icons.brandX, linkedin: icons.brandLinkedin, reddit: icons.brandReddit };

export interface QuotePictureDesignerProps extends QuoteShareDialogProps {
  // Stand-ins for tests; the real card rasteriser otherwise.
  render?: (card: HTMLElement | null) => Promise<Blob>;
  log?: (message: string, error: unknown) => void;
}

function Pill({ pressed, label, onClick, children }: { pressed: boolean; label: string; onClick(): void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      aria-label={label}
      onClick={onClick}
      className={cn(
        "inline-flex h-7 items-center justify-center gap-1.5 rounded-full px-3 text-[12px] font-medium outline-none",
        "focus-visible:ring-2 focus-visible:ring-ink/35",
        pressed ? "bg-ink text-canvas" : "text-ink/70 hover:bg-ink/8 hover:text-ink",
      )}
    >
      {children}
    </button>
  );
}

const FOOTER_BUTTON = cn(
  "inline-flex h-8 shrink-0 items-center justify-center gap-1.5 rounded-[7px] bg-secondary px-2.5 text-[12px] font-medium whitespace-nowrap text-ink outline-none",
  "hover:bg-secondary-hover focus-visible:ring-2 focus-visible:ring-ink/35",
);

export function QuotePictureDesigner({ quote, open, onOpenChange, onCopyPicture, onDownloadPicture, onOpenLink, render = renderCard, log = console.error }: QuotePictureDesignerProps) {
  const [design, setDesign] = useState<QuoteDesign>("page");
  const [paper, setPaper] = useState<QuotePaper>("light");
  const [status, setStatusNow] = useState<QuotePictureStatus>("ready");
  const card = useRef<HTMLDivElement | null>(null);
  const keeper = useRef(new PictureKeeper());
  const reset = useRef<ReturnType<typeof setTimeout> | null>(null);
  const play = useUiSound();

  // A new status cancels a pending return to "ready"; copied and downloaded go back after 1.8 s.
  const setStatus = useCallback((next: QuotePictureStatus) => {
    if (reset.current) clearTimeout(reset.current);
    reset.current = null;
    setStatusNow(next);
    if (next === "copied" || next === "downloaded") {
      reset.current = setTimeout(() => {
        reset.current = null;
        setStatusNow("ready");
      }, STATUS_RESET_MS);
    }
  }, []);
  useEffect(() => () => void (reset.current && clearTimeout(reset.current)), []);

  const look = lookOf(design, paper);
  const run = useCallback(
    async (action: (picture: Blob) => Promise<void>, done: QuotePictureStatus) => {
      try {
        const picture = await keeper.current.picture(look, () => render(card.current));
        await action(picture);
        setStatus(done);
      } catch (error) {
        log(SHARE_FAILURE_LOG, error);
        keeper.current.drop();
        setStatus("failed");
      }
    },
    [look, render, log, setStatus],
  );

  const subtitle = subtitleOf(quote);
  const message = statusText(status);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="w-[420px] gap-4 sm:max-w-[420px]" onOpenAutoFocus={(event) => event.preventDefault()}>
        <DialogHeader className="gap-1">
          <DialogTitle className="text-[15px]">Share quote</DialogTitle>
          <DialogDescription className={cn("text-[12px]", !subtitle.visible && "sr-only")}>{subtitle.text}</DialogDescription>
        </DialogHeader>
        <div className="mx-auto h-[300px] w-[240px] overflow-hidden rounded-[10px] ring-1 ring-ink/15" data-part="preview">
          <div style={{ width: 360, height: 450, transform: "scale(0.6666667)", transformOrigin: "top left" }}>
            <QuoteCard quote={quote} design={design} paper={paper} cardRef={card} />
          </div>
        </div>
        <div className="flex items-center justify-between gap-3">
          <div role="group" aria-label="Style" className="flex items-center gap-1 rounded-full bg-soft p-0.5">
            <Pill pressed={design === "page"} label="Page" onClick={() => setDesign("page")}>
              Page
            </Pill>
            <Pill pressed={design === "ribbon"} label="Ribbon" onClick={() => setDesign("ribbon")}>
              Ribbon
            </Pill>
          </div>
          <div role="group" aria-label="Paper" className="flex items-center gap-1 rounded-full bg-soft p-0.5">
            <Pill pressed={paper === "light"} label="Light paper" onClick={() => setPaper("light")}>
              <Icon icon={icons.sun} size={14} />
            </Pill>
            <Pill pressed={paper === "dark"} label="Dark paper" onClick={() => setPaper("dark")}>
              <Icon icon={icons.moon} size={14} />
            </Pill>
          </div>
        </div>
        <div className="flex flex-col gap-2">
          <div className="flex items-center gap-1.5">
            {SHARE_SITES.map(({ site, name }) => (
              <button
                key={site}
                type="button"
                aria-label={`Post on ${name}`}
                title={name}
                className={cn(FOOTER_BUTTON, "w-8 px-0")}
                onClick={() =>
                  void run(async (picture) => {
                    await onCopyPicture(picture);
                    play("copied");
                    onOpenLink(postLink(site, quote));
                  }, "readyToPaste")
                }
              >
                <Icon icon={SITE_ICONS[site]} size={16} />
              </button>
            ))}
            <span className="flex-1" />
            <button
              type="button"
              className={FOOTER_BUTTON}
              onClick={() =>
                void run(async (picture) => {
                  await onCopyPicture(picture);
                  play("copied");
                }, "copied")
              }
            >
              <Icon icon={icons.copy} size={15} />
              {copyLabel(status)}
            </button>
            <button
              type="button"
              aria-label={status === "downloaded" ? "Saved" : "Download image"}
              className={FOOTER_BUTTON}
              onClick={() => void run((picture) => onDownloadPicture(picture, quotePictureFileName(quote)), "downloaded")}
            >
              <Icon icon={icons.download} size={15} />
              {downloadLabel(status)}
            </button>
          </div>
          <p aria-live="polite" className={cn("min-h-[18px] text-[12px] text-muted", status === "failed" && "text-destructive-text")}>
            {message}
          </p>
        </div>
      </DialogContent>
    </Dialog>
  );
}

export default QuotePictureDesigner;

// The AI section's existing-links group: the progress of the links being improved, the chooser,
// the offer, or the count of links that can still be improved.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useRef, useState } from "react";
import type { AiProvider } from "../../../enrichment/ai-key";
import type { EnrichableLink } from "../../../enrichment/links/enrichable-links";
import type { LinkEnrichmentQueue, LinkEnrichmentState } from "../../../enrichment/links/link-enrichment-queue";
import { AppSmallButton } from "../../kit/buttons";
import { cn } from "../../kit/class-names";
import { SettingsRow, SettingsSection } from "../../kit/settings-section";
import { Spinner } from "../../kit/spinner";
import { SettingsCheckbox, SettingsProgress } from "../controls";
import {
  eligibleDetail,
  formatCount,
  improveAllLabel,
  improveCheckedLabel,
  linkProgress,
  OFFER_DETAIL,
  offerQuestion,
} from "./ai-section-rules";

export interface AiLinksGroupProps {
  queue: LinkEnrichmentQueue;
  state: LinkEnrichmentState;
  links: readonly EnrichableLink[];
  ready: boolean;
  provider: AiProvider | null;
  locale?: string;
}

const ROW_HEIGHT = 44;

function LinkChooser({ links, onCancel, onConfirm, locale }: { links: readonly EnrichableLink[]; onCancel(): void; onConfirm(ids: string[]): void; locale?: string }) {
  const [checked, setChecked] = useState<ReadonlySet<string>>(new Set());
  const scroller = useRef<HTMLDivElement>(null);
  // A library can hold many thousands of links: only the rows in view are drawn.
  const rows = useVirtualizer({ count: links.length, getScrollElement: () => scroller.current, estimateSize: () => ROW_HEIGHT, overscan: 8, initialRect: { width: 560, height: 264 } });
  const toggle = (id: string, on: boolean) =>
    setChecked((current) => {
      const next = new Set(current);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });
  return (
    <SettingsSection title="Choose links to improve">
      <div ref={scroller} data-link-chooser className="max-h-[264px] overflow-y-auto">
        <div className="relative" style={{ height: rows.getTotalSize() }}>
          {rows.getVirtualItems().map((row) => {
            const link = links[row.index];
            return (
              <div
                key={link.id}
                className="absolute inset-x-0 flex items-center gap-3 px-4"
                style={{ top: row.start, height: ROW_HEIGHT }}
              >
                <SettingsCheckbox size="sm" label={link.title} checked={checked.has(link.id)} onCheckedChange={(on) => toggle(link.id, on)} />
                <span className="flex min-w-0 flex-col">
                  <span className="truncate text-[13px] text-ink">{link.title}</span>
                  <span className="truncate text-[11.5px] text-ink/65">{link.site}</span>
                </span>
              </div>
            );
          })}
        </div>
      </div>
      <div className="flex justify-end gap-2 px-4 py-2.5">
        <AppSmallButton onClick={onCancel}>Cancel</AppSmallButton>
        <AppSmallButton tone="primary" disabled={checked.size === 0} onClick={() => onConfirm(links.filter((link) => checked.has(link.id)).map((link) => link.id))}>
          {improveCheckedLabel(checked.size, locale)}
        </AppSmallButton>
      </div>
    </SettingsSection>
  );
}

export function AiLinksGroup({ queue, state, links, ready, provider, locale }: AiLinksGroupProps) {
  const [choosing, setChoosing] = useState(false);
  const [offerOpened, setOfferOpened] = useState(false);
  const queuedCount = state.queuedItemIds.length;

  if (queuedCount > 0) {
    const progress = linkProgress({ confirmedCount: state.confirmedCount, queuedCount, pausedBy: state.pausedBy }, ready, provider, locale);
    return (
      <SettingsSection title="Existing links">
        <div className="flex flex-col gap-2.5 px-4 py-3">
          <div className="flex items-center gap-3">
            {progress.running ? <Spinner size="sm" label="Improving links" /> : null}
            <div className="flex min-w-0 flex-1 flex-col gap-0.5">
              <div className="text-[13.5px] font-medium text-ink">{progress.title}</div>
              <div data-links-progress className="text-[12px] text-ink/65">
                {progress.detail}
              </div>
            </div>
            {progress.button === "Pause" ? <AppSmallButton onClick={() => queue.pause()}>Pause</AppSmallButton> : null}
            {progress.button === "Resume" ? <AppSmallButton onClick={() => queue.resume()}>Resume</AppSmallButton> : null}
          </div>
          <SettingsProgress label="Links improved" value={progress.fraction} className={cn(progress.warning && "[&>div]:bg-tint-orange")} />
        </div>
      </SettingsSection>
    );
  }
  if (links.length === 0) return null;

  const confirm = (ids: string[]) => {
    queue.confirm(ids);
    setChoosing(false);
    setOfferOpened(false);
  };

  if (choosing) return <LinkChooser links={links} locale={locale} onCancel={() => setChoosing(false)} onConfirm={confirm} />;

  if (ready && (state.isOfferDue || offerOpened)) {
    return (
      <SettingsSection title="Existing links">
        <div className="flex flex-col gap-3 px-4 py-3">
          <div className="flex flex-col gap-0.5">
            <div className="text-[13.5px] font-medium text-ink">{offerQuestion(links.length, provider, locale)}</div>
            <div className="text-[12px] text-ink/65">{OFFER_DETAIL}</div>
          </div>
          <div className="flex justify-end gap-2">
            <AppSmallButton
              onClick={() => {
                queue.declineOffer();
                setOfferOpened(false);
              }}
            >
              Keep as links
            </AppSmallButton>
            <AppSmallButton onClick={() => setChoosing(true)}>Choose…</AppSmallButton>
            <AppSmallButton tone="primary" onClick={() => confirm(links.map((link) => link.id))}>
              {improveAllLabel(links.length, locale)}
            </AppSmallButton>
          </div>
        </div>
      </SettingsSection>
    );
  }

  return (
    <SettingsSection title="Existing links">
      <SettingsRow
        title="Eligible links"
        detail={<span className="whitespace-normal">{eligibleDetail(ready)}</span>}
        control={
          <span className="flex items-center gap-3">
            <span data-eligible-count className="tabular-nums">
              {formatCount(links.length, locale)}
            </span>
            <AppSmallButton disabled={!ready} onClick={() => setOfferOpened(true)}>
              Improve…
            </AppSmallButton>
          </span>
        }
      />
    </SettingsSection>
  );
}

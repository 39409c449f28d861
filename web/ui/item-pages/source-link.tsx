// The source button: the site icon and the platform name of the item's source link, with the
// source label as its tooltip; it opens the link in the browser.
import { Icon, icons } from "../kit/icons";
import { AppTooltip } from "../kit/tooltip";
import { SiteIcon } from "../site-icons";
import { openInBrowser } from "./media-bodies";
import type { SourceButton } from "./item-page-rules";

export function SourceLink({ source, arrow = false }: { source: SourceButton; arrow?: boolean }) {
  return (
    <AppTooltip content={source.label}>
      <button
        type="button"
        data-source-button
        aria-label={source.label}
        onClick={() => openInBrowser(source.href)}
        className="inline-flex max-w-[220px] items-center gap-1.5 rounded-full border border-ink/10 bg-ink/5 px-2.5 py-1 text-[12px] text-ink/75 hover:bg-ink/10"
      >
        <SiteIcon url={source.href} className="size-4" />
        <span className="truncate">{source.platform}</span>
        {arrow ? <Icon icon={icons.arrowUpRight} size={12} /> : null}
      </button>
    </AppTooltip>
  );
}

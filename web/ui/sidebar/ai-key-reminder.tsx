// The footer's AI-key reminder: "Add AI key" without a stored key, "Check AI key" while the
// provider's refusal keeps link improvement paused; it opens the settings at "ai".
import { useQuery } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";
import { readAiKey } from "../../enrichment/ai-key";
import { pageLinkEnrichmentQueue } from "../../enrichment/links/link-enrichment-queue";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { useSidebarState } from "../kit/sidebar";
import { AppTooltip } from "../kit/tooltip";
import { aiKeyReminder } from "./sidebar-rules";

// The key is saved in the settings window: it is read again whenever this window regains focus.
export const AI_KEY_QUERY = ["ai-key-stored"] as const;

function usePausedBy() {
  const queue = pageLinkEnrichmentQueue();
  return useSyncExternalStore(
    (listener) => queue.subscribe(() => listener()),
    () => queue.state.pausedBy,
    () => queue.state.pausedBy,
  );
}

export function AiKeyReminder({ onOpen }: { onOpen(): void }) {
  const { collapsed } = useSidebarState();
  const stored = useQuery({ queryKey: AI_KEY_QUERY, queryFn: async () => (await readAiKey()) !== null, retry: false, refetchOnWindowFocus: "always" });
  const label = aiKeyReminder(stored.isSuccess ? stored.data : null, usePausedBy());
  if (!label) return null;
  const button = (
    <button
      type="button"
      data-ai-key-reminder
      aria-label={collapsed ? label : undefined}
      onClick={onOpen}
      className="flex h-9 w-full items-center gap-2.5 rounded-[11px] bg-tint-orange/14 px-2.5 text-left text-[13px] font-medium text-ink hover:bg-tint-orange/22"
    >
      <Icon icon={icons.key} size={17} className={cn("shrink-0 text-tint-orange transition-transform", collapsed && "translate-x-[5px]")} />
      <span className={cn("truncate transition-opacity", collapsed && "opacity-0")}>{label}</span>
    </button>
  );
  return <div className="px-3 pb-1">{collapsed ? <AppTooltip content={label} side="right" sideOffset={10}>{button}</AppTooltip> : button}</div>;
}

// The sidebar's update button: shown once a release is ready (and while it installs);
// pressing it installs the release and restarts Quarn.
import { motion, useReducedMotion } from "motion/react";
import { cn } from "../kit/class-names";
import { AppTooltip } from "../kit/tooltip";
import { useAppUpdate } from "../../updates/use-app-update";
import type { UpdateStage } from "../../updates/app-update";

export interface UpdateBannerLabels {
  visible: boolean;
  label: string;
  tooltip: string;
  dot: boolean;
  disabled: boolean;
}

export function updateBannerLabels(stage: UpdateStage, newVersion: string | null): UpdateBannerLabels {
  const installing = stage === "installing";
  const version = newVersion ?? "";
  return {
    visible: stage === "ready" || installing,
    label: installing ? "Installing…" : `Update to ${version}`,
    tooltip: installing ? "Installing…" : `Quarn ${version} is ready to install`,
    dot: !installing,
    disabled: installing,
  };
}

// A circle with a downward arrow, drawn with the sidebar's ink.
function DownloadCircle() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7.5v9M8 12.5l4 4 4-4" />
    </svg>
  );
}

export function UpdateBanner({ collapsed }: { collapsed: boolean }) {
  const { stage, newVersion, installUpdate } = useAppUpdate({ watch: true });
  const reduceMotion = useReducedMotion();
  const labels = updateBannerLabels(stage, newVersion);
  if (!labels.visible) return null;
  return (
    <motion.div
      initial={reduceMotion ? { opacity: 0 } : { opacity: 0, y: 8 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.25, ease: "easeOut" }}
      className="px-2 pb-1"
    >
      <AppTooltip content={labels.tooltip} side="right">
        <button
          type="button"
          data-update-banner={stage}
          aria-label={labels.label}
          disabled={labels.disabled}
          onClick={() => void installUpdate()}
          className={cn(
            "flex h-9 w-full items-center gap-2 rounded-[10px] bg-ink/6 px-2.5 text-[12.5px] font-medium text-ink ring-1 ring-ink/10",
            "transition-colors hover:bg-ink/10 disabled:opacity-60",
            collapsed && "justify-center px-0",
          )}
        >
          <span className="relative flex shrink-0">
            <DownloadCircle />
            {labels.dot ? <span className="absolute -top-0.5 -right-0.5 size-[7px] rounded-full bg-tint-blue" /> : null}
          </span>
          {collapsed ? null : <span className="truncate">{labels.label}</span>}
        </button>
      </AppTooltip>
    </motion.div>
  );
}

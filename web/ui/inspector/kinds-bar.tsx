// A thin bar of one segment per kind growing to its share, and the list of kinds below it.
import { motion } from "motion/react";
import { useState } from "react";
import { isItemKind, itemKindInfo } from "../../library/record/item-kinds";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { KINDS_SHOWN, type KindShare } from "./summary-rules";

const KIND_COLOURS: Record<string, string> = {
  image: "var(--color-tint-blue)",
  article: "var(--color-tint-orange)",
  link: "var(--color-tint-teal)",
  video: "var(--color-tint-purple)",
  post: "var(--color-tint-mint)",
  spotify: "var(--color-tint-green)",
  audio: "var(--color-tint-pink)",
  book: "var(--color-tint-brown)",
  product: "var(--color-tint-green)",
  recipe: "var(--color-tint-orange)",
  event: "var(--color-tint-red)",
  place: "var(--color-tint-teal)",
  quote: "var(--color-tint-indigo)",
  note: "var(--color-tint-yellow)",
  list: "var(--color-tint-yellow)",
  code: "var(--color-tint-mint)",
  github: "var(--color-tint-gray)",
  document: "var(--color-tint-red)",
};

export function kindName(kind: string): string {
  return isItemKind(kind) ? itemKindInfo(kind).label : kind;
}

export interface KindsBarProps {
  shares: readonly KindShare[];
  reducedMotion: boolean;
  picked?: ReadonlySet<string>;
  onPick?: (kind: string) => void;
}

export function KindsBar({ shares, reducedMotion, picked, onPick }: KindsBarProps) {
  const [pointed, setPointed] = useState<string | null>(null);
  const [all, setAll] = useState(false);
  const shown = all ? shares : shares.slice(0, KINDS_SHOWN);
  const grow = reducedMotion ? { duration: 0 } : { type: "spring" as const, duration: 0.7, bounce: 0 };
  return (
    <div className="flex flex-col gap-2">
      <div aria-hidden className="flex h-2 overflow-hidden rounded-full bg-ink/6">
        {shares.map((entry) => (
          <motion.span
            key={entry.kind}
            initial={{ width: 0 }}
            animate={{ width: `${entry.share * 100}%` }}
            transition={grow}
            style={{ background: KIND_COLOURS[entry.kind] ?? "var(--color-ink)" }}
            className={cn("h-full transition-opacity", pointed !== null && pointed !== entry.kind && "opacity-30")}
          />
        ))}
      </div>
      <ul className="flex flex-col gap-0.5 text-[12px]">
        {shown.map((entry) => {
          const content = (
            <>
              <span className="size-2 shrink-0 rounded-full" style={{ background: KIND_COLOURS[entry.kind] ?? "var(--color-ink)" }} />
              <span className="min-w-0 flex-1 truncate text-left">{kindName(entry.kind)}</span>
              {picked?.has(entry.kind) ? <Icon icon={icons.check} size={12} /> : null}
              <span className="text-ink/65 tabular-nums">{entry.count}</span>
            </>
          );
          return (
            <li key={entry.kind} onPointerEnter={() => setPointed(entry.kind)} onPointerLeave={() => setPointed(null)}>
              {onPick ? (
                <button type="button" aria-pressed={picked?.has(entry.kind) ?? false} onClick={() => onPick(entry.kind)} className="flex h-6 w-full items-center gap-2 rounded-[6px] px-1.5 hover:bg-ink/6">
                  {content}
                </button>
              ) : (
                <div className="flex h-6 items-center gap-2 px-1.5">{content}</div>
              )}
            </li>
          );
        })}
      </ul>
      {shares.length > KINDS_SHOWN ? (
        <button type="button" className="self-start text-[11px] font-medium text-tint-blue hover:underline" onClick={() => setAll(!all)}>
          {all ? "Show fewer" : `Show ${shares.length - KINDS_SHOWN} more`}
        </button>
      ) : null}
    </div>
  );
}

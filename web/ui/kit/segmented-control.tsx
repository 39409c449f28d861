// A segmented control: a pill of buttons with one chosen, its thumb sliding between items.
import { motion } from "motion/react";
import { type KeyboardEvent, type ReactNode, useId, useRef } from "react";
import { cn } from "./class-names";
import { Icon } from "./icons/icon";
import type { IconData } from "./icons/icon-format";
import { segmentedKeyTarget } from "./segmented-keys";

export interface SegmentedItem<V extends string> {
  value: V;
  label: ReactNode;
  icon?: IconData;
}

export interface SegmentedControlProps<V extends string> {
  items: readonly SegmentedItem<V>[];
  value: V;
  onChange: (value: V) => void;
  label: string;
  className?: string;
}

export const SEGMENT_THUMB_SPRING = { type: "spring", stiffness: 520, damping: 40 } as const;

export function SegmentedControl<V extends string>({ items, value, onChange, label, className }: SegmentedControlProps<V>) {
  const thumbId = useId();
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const chosen = items.findIndex((item) => item.value === value);

  function onKeyDown(event: KeyboardEvent<HTMLButtonElement>, index: number) {
    const target = segmentedKeyTarget(event.key, index, items.length);
    if (target === undefined) return;
    event.preventDefault();
    onChange(items[target].value);
    buttons.current[target]?.focus();
  }

  return (
    <div
      role="radiogroup"
      aria-label={label}
      className={cn("inline-flex h-10 items-center gap-0.5 rounded-full bg-ink/6 p-1", className)}
    >
      {items.map((item, index) => {
        const selected = index === chosen;
        return (
          <button
            key={item.value}
            ref={(node) => {
              buttons.current[index] = node;
            }}
            type="button"
            role="radio"
            aria-checked={selected}
            tabIndex={selected || (chosen < 0 && index === 0) ? 0 : -1}
            onClick={() => onChange(item.value)}
            onKeyDown={(event) => onKeyDown(event, index)}
            className={cn(
              "relative inline-flex h-full flex-1 items-center justify-center gap-1.5 rounded-full px-3.5",
              "text-[13px] font-medium whitespace-nowrap outline-none transition-colors",
              "focus-visible:ring-2 focus-visible:ring-ink/35",
              selected ? "text-ink" : "text-ink/65 hover:text-ink/80",
            )}
          >
            {selected ? (
              <motion.span
                layoutId={thumbId}
                data-segment-thumb=""
                className="absolute inset-0 rounded-full bg-ink/12 ring-1 ring-ink/8"
                transition={SEGMENT_THUMB_SPRING}
              />
            ) : null}
            {item.icon ? <Icon icon={item.icon} size={15} className="relative" /> : null}
            <span className="relative">{item.label}</span>
          </button>
        );
      })}
    </div>
  );
}

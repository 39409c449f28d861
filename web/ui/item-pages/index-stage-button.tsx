// Search readiness after the title: an orb while reading, one tick when saved, two otherwise
// (coloured when understood); its popover lists the stage, the steps and the next action.
import * as Popover from "@radix-ui/react-popover";
import type { ItemRecord } from "../../library/record/item-record";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { INDEX_STAGE_TEXTS, indexStage, indexStageAction, indexStageLabel, indexStageSteps } from "./item-page-rules";

export interface IndexStageButtonProps {
  item: Pick<ItemRecord, "indexState" | "indexText" | "content">;
  foundByMeaning: boolean;
  aiOn: boolean;
  onOpenAiSettings(): void;
  onIndex(): void;
}

function Ticks({ count, coloured }: { count: 1 | 2; coloured: boolean }) {
  return (
    <span className={cn("relative inline-flex items-center", coloured ? "text-desktop-positive" : "text-ink/65")}>
      <Icon icon={icons.check} size={13} />
      {count === 2 ? <Icon icon={icons.check} size={13} className="-ml-2" /> : null}
    </span>
  );
}

export function IndexStageButton({ item, foundByMeaning, aiOn, onOpenAiSettings, onIndex }: IndexStageButtonProps) {
  const stage = indexStage(item, foundByMeaning);
  const texts = INDEX_STAGE_TEXTS[stage];
  const steps = indexStageSteps(item, foundByMeaning);
  const action = indexStageAction(item, stage, aiOn);
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <button
          type="button"
          data-index-stage={stage}
          aria-label={indexStageLabel(stage)}
          className="inline-flex size-6 shrink-0 items-center justify-center rounded-full hover:bg-ink/8"
        >
          {stage === "reading" ? (
            <span aria-hidden className="size-2.5 animate-pulse rounded-full bg-accent motion-reduce:animate-none" />
          ) : (
            <Ticks count={stage === "saved" ? 1 : 2} coloured={stage === "understood"} />
          )}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content sideOffset={6} className="z-50 w-[232px] rounded-xl bg-popover p-3 text-popover-foreground shadow-lg ring-1 ring-ink/10">
          <p className="text-[13px] font-semibold">{texts.title}</p>
          <p className="text-[12px] text-ink/65">{texts.detail}</p>
          <ul className="mt-2 flex flex-col gap-1">
            {steps.map((step) => (
              <li key={step.label} className="flex items-center justify-between text-[12px]">
                <span>{step.label}</span>
                {step.done ? <Icon icon={icons.check} size={12} className="text-desktop-positive" /> : <span className="text-ink/65">Not yet</span>}
              </li>
            ))}
          </ul>
          {action ? (
            <Popover.Close asChild>
              <button
                type="button"
                className="mt-3 w-full rounded-lg bg-ink/8 px-2 py-1.5 text-[12px] font-medium hover:bg-ink/12"
                onClick={() => (action.run === "index" ? onIndex() : onOpenAiSettings())}
              >
                {action.label}
              </button>
            </Popover.Close>
          ) : null}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

// A method step's text: its words, ingredient references at the session's scale in bold, and
// its timers as buttons; shared by the recipe page ("text" size) and cook mode ("step" size).
import type { RecipeIngredient } from "../library/record/item-content";
import { ingredientLine, methodStepParts, servingsScale, timerKey, type RecipeServings } from "../library/display/recipe-text";
import { cn } from "../ui/kit/class-names";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../ui/kit/glass-menu";
import { isDone, isRunning, type CookingTimer } from "./cooking-sessions";
import type { TimerActions } from "./recipe-cooking-provider";
import { countdownText, timerDurationText } from "./timer-texts";

export const PACKET_MINUTES = [5, 8, 10, 12, 15, 20] as const;

export type ChipSize = "text" | "step";

export interface StepRecipe {
  ingredients: readonly RecipeIngredient[];
  method: readonly string[];
  servings?: RecipeServings;
}

export interface TimerButtonProps {
  name: string;
  seconds?: number;
  timer?: CookingTimer;
  actions: TimerActions;
  start(seconds: number): void;
  size: ChipSize;
}

const chip = (size: ChipSize) =>
  cn(
    "mx-0.5 inline-flex items-center gap-1 rounded-full border align-baseline font-sans font-semibold tabular-nums outline-none transition-colors focus-visible:ring-2 focus-visible:ring-tint-orange/60",
    size === "step" ? "px-3.5 py-1 text-[0.72em]" : "px-2 py-px text-[0.82em]",
  );

export function TimerButton({ name, seconds, timer, actions, start, size }: TimerButtonProps) {
  if (timer && isDone(timer))
    return (
      <button type="button" data-timer-button="done" aria-label={`${name} is done. Clear the timer`} onClick={() => actions.onDismiss(timer.key)} className={cn(chip(size), "border-transparent bg-tint-orange text-content-light")}>
        Done
      </button>
    );
  if (timer)
    return (
      <button
        type="button"
        data-timer-button={isRunning(timer) ? "running" : "paused"}
        aria-label={`${isRunning(timer) ? "Pause" : "Resume"} ${name}`}
        onClick={() => actions.onTogglePause(timer.key)}
        className={cn(chip(size), isRunning(timer) ? "border-tint-orange text-tint-orange" : "border-current/25 opacity-55")}
      >
        {countdownText(timer.remainingSeconds)}
      </button>
    );
  if (seconds !== undefined) {
    const duration = timerDurationText(seconds);
    return (
      <button type="button" data-timer-button="start" aria-label={`Start a ${duration} timer for ${name}`} onClick={() => start(seconds)} className={cn(chip(size), "border-current/25 hover:border-tint-orange hover:text-tint-orange")}>
        {duration}
      </button>
    );
  }
  return (
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger asChild>
        <button type="button" data-timer-button="packet" className={cn(chip(size), "border-current/25 hover:border-tint-orange hover:text-tint-orange")}>
          Set time
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label={`Packet time for ${name.toLowerCase()}`}>
        <p className="px-2.5 pb-1 pt-1.5 text-[12px] font-semibold text-ink/65">Packet time for {name.toLowerCase()}</p>
        {PACKET_MINUTES.map((minutes) => (
          <DropdownMenuItem key={minutes} label={`${minutes} min`} onSelect={() => start(minutes * 60)} />
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export interface MethodStepTextProps {
  recipe: StepRecipe;
  step: number;
  servings: number;
  timers: readonly CookingTimer[];
  actions: TimerActions;
  size: ChipSize;
}

export function MethodStepText({ recipe, step, servings, timers, actions, size }: MethodStepTextProps) {
  const text = recipe.method[step - 1] ?? "";
  const scale = servingsScale(recipe, servings);
  return (
    <>
      {methodStepParts(text).map((part) => {
        if (part.type === "words") return <span key={part.position}>{part.text}</span>;
        if (part.type === "ingredient") {
          const ingredient = recipe.ingredients.find((entry) => entry.id === part.id);
          return ingredient ? <strong key={part.position}>{ingredientLine(ingredient, scale)}</strong> : null;
        }
        const key = timerKey(step, part.position);
        return (
          <TimerButton
            key={part.position}
            name={part.name}
            seconds={part.seconds}
            timer={timers.find((timer) => timer.key === key)}
            actions={actions}
            size={size}
            start={(seconds) => actions.onStart(key, part.name, step, seconds, part.emoji)}
          />
        );
      })}
    </>
  );
}

/** The first timer of a step: its key and fixed seconds (none for a packet timer). */
export function firstTimerOfStep(recipe: StepRecipe, step: number): { key: string; name: string; seconds?: number; emoji?: string } | null {
  const part = methodStepParts(recipe.method[step - 1] ?? "").find((entry) => entry.type === "timer");
  if (!part || part.type !== "timer") return null;
  return { key: timerKey(step, part.position), name: part.name, ...(part.seconds !== undefined ? { seconds: part.seconds } : {}), ...(part.emoji ? { emoji: part.emoji } : {}) };
}

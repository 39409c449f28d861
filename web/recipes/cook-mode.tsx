// Cook mode: the whole window, one step per screen, opened from the button that started it by
// a growing clip rectangle. Mounted once for the main window; it follows the open cook mode.
import { useQuery } from "@tanstack/react-query";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useLibraryContext } from "../library/library-context";
import { servingsLabel } from "../library/display/recipe-text";
import { resolvedAddress } from "../ui/cards/card-support";
import { itemQueryKey } from "../ui/item-pages/item-page";
import { cn } from "../ui/kit/class-names";
import { Icon, icons } from "../ui/kit/icons";
import { cookModeKeyAction, stepOfScroll, clampStep } from "./cook-mode-rules";
import { isDone } from "./cooking-sessions";
import { firstTimerOfStep, MethodStepText } from "./method-step-text";
import { useCookingOverview, useRecipeCooking, type OriginRect } from "./recipe-cooking-provider";
import type { PageRecipe } from "./recipe-page";
import { TimerChips } from "./timer-chips";
import "./recipes.css";

const OPEN = { duration: 0.44, ease: [0.32, 0.72, 0, 1] } as const;
const CLOSE = { duration: 0.26, ease: [0.4, 0, 0.6, 1] } as const;

/** The clip rectangle an opening starts from: the origin's insets, or a centred pill. */
export function originClip(origin: OriginRect | null, width: number, height: number): string {
  if (!origin || width <= 0 || height <= 0) return "inset(46% 38% 46% 38% round 999px)";
  const right = Math.max(0, width - origin.x - origin.width);
  const bottom = Math.max(0, height - origin.y - origin.height);
  return `inset(${Math.max(0, origin.y)}px ${right}px ${bottom}px ${Math.max(0, origin.x)}px round ${origin.height / 2}px)`;
}

const FULL_CLIP = "inset(0px 0px 0px 0px round 0px)";

export interface CookModeProps {
  recipeKey: string;
  item: { id: string };
  recipe: PageRecipe;
  origin?: OriginRect | null;
}

export function CookModeView({ recipeKey, item, recipe, origin = null }: CookModeProps) {
  const cooking = useRecipeCooking(recipeKey, recipe);
  const reduced = useReducedMotion() ?? false;
  const count = Math.max(1, recipe.method.length);
  const scroller = useRef<HTMLDivElement>(null);
  const primary = useRef<HTMLButtonElement>(null);
  const [closedClip] = useState(() => originClip(origin, window.innerWidth, window.innerHeight));
  const step = clampStep(cooking.step, count);
  const { setStep, closeCookMode, endCooking, timers, timerActions } = cooking;

  const goTo = useCallback(
    (target: number, instant = reduced) => {
      const next = clampStep(target, count);
      setStep(next);
      const node = scroller.current;
      if (node?.scrollTo) node.scrollTo({ top: (next - 1) * node.clientHeight, behavior: instant ? "auto" : "smooth" });
    },
    [count, reduced, setStep],
  );

  // Opens at the session's step, with the primary button focused.
  useLayoutEffect(() => {
    goTo(step, true);
    primary.current?.focus({ preventScroll: true });
    // Only on opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const finish = useCallback(() => endCooking(), [endCooking]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = cookModeKeyAction(event);
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      if (action === "next") goTo(step + 1);
      else if (action === "previous") goTo(step - 1);
      else if (action === "leave") closeCookMode();
      else {
        const first = firstTimerOfStep(recipe, step);
        if (!first) return;
        const running = timers.find((timer) => timer.key === first.key);
        if (running && !isDone(running)) timerActions.onTogglePause(first.key);
        else if (!running && first.seconds !== undefined) timerActions.onStart(first.key, first.name, step, first.seconds, first.emoji);
      }
    };
    // Before the item page's own keys, which would close the page or move to another item.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [goTo, step, closeCookMode, recipe, timers, timerActions]);

  const picture = resolvedAddress(item, recipe.image?.src);
  const last = step >= count;
  return (
    <motion.div
      data-cook-mode={recipeKey}
      role="dialog"
      aria-modal
      aria-label={`Cook mode: ${recipe.title}`}
      initial={{ clipPath: closedClip, opacity: 0 }}
      animate={{ clipPath: FULL_CLIP, opacity: 1, transition: { clipPath: OPEN, opacity: { duration: 0.16 } } }}
      exit={{ clipPath: closedClip, opacity: 0, transition: { clipPath: CLOSE, opacity: { duration: 0.18, delay: 0.04 } } }}
      className="fixed inset-0 z-[60] flex flex-col overflow-hidden bg-recipe-paper text-ink"
    >
      {picture ? (
        <img src={picture} alt="" aria-hidden referrerPolicy="no-referrer" draggable={false} className="pointer-events-none absolute inset-0 size-full scale-125 object-cover opacity-20 blur-3xl [[data-theme=dark]_&]:opacity-30" />
      ) : null}
      <header className="relative flex flex-col gap-3 px-8 pt-6">
        <div className="flex items-center gap-3">
          <div className="flex flex-1 gap-1.5" role="group" aria-label="Steps">
            {recipe.method.map((_, index) => (
              <button
                key={index}
                type="button"
                aria-label={`Step ${index + 1}`}
                aria-current={index + 1 === step ? "step" : undefined}
                onClick={() => goTo(index + 1)}
                className={cn("h-1.5 flex-1 rounded-full transition-colors", index + 1 <= step ? "bg-ink" : "bg-ink/15")}
              />
            ))}
          </div>
          <button type="button" onClick={closeCookMode} className="inline-flex h-8 items-center gap-1.5 rounded-full bg-ink/8 px-3 text-[13px] font-medium hover:bg-ink/12">
            <Icon icon={icons.close} size={13} />
            Leave cook mode
          </button>
        </div>
        <p className="font-editorial text-[17px] font-semibold text-ink/70">
          {recipe.title}
          {recipe.servings ? ` · for ${servingsLabel(recipe, cooking.servings)}` : ""}
        </p>
        <TimerChips timers={timers} actions={timerActions} />
      </header>
      <div
        ref={scroller}
        data-cook-steps
        onScroll={(event) => {
          const node = event.currentTarget;
          const current = stepOfScroll(node.scrollTop, node.clientHeight, count);
          if (current !== cooking.step) setStep(current);
        }}
        className="relative min-h-0 flex-1 snap-y snap-mandatory overflow-y-auto"
      >
        {recipe.method.map((_, index) => (
          <section key={index} aria-label={`Step ${index + 1}`} data-cook-step={index + 1} className="flex h-full snap-start flex-col justify-center px-[8vw] pb-24">
            <p className="mb-4 text-[13px] font-semibold uppercase tracking-[0.14em] text-tint-orange">
              Step {index + 1} of {count}
            </p>
            <p className="max-w-[30ch] font-editorial text-[clamp(28px,4.2vw,46px)] leading-[1.3]">
              <MethodStepText recipe={recipe} step={index + 1} servings={cooking.servings} timers={timers} actions={timerActions} size="step" />
            </p>
          </section>
        ))}
      </div>
      <footer className="absolute bottom-6 right-8 flex gap-2">
        <button type="button" disabled={step <= 1} onClick={() => goTo(step - 1)} className="inline-flex h-11 items-center gap-1.5 rounded-full bg-ink/8 px-5 text-[14px] font-medium hover:bg-ink/12 disabled:opacity-35">
          Previous step
        </button>
        <button
          ref={primary}
          type="button"
          data-cook-primary
          onClick={() => (last ? finish() : goTo(step + 1))}
          className="inline-flex h-11 items-center gap-1.5 rounded-full bg-ink px-6 text-[14px] font-semibold text-canvas hover:opacity-90"
        >
          {last ? "Finish" : "Next step"}
        </button>
      </footer>
    </motion.div>
  );
}

/** The overlay of the open cook mode, when its item is a recipe. */
export function CookModeOverlay() {
  const { cookingKey, cookModeOrigin } = useCookingOverview();
  const { library } = useLibraryContext();
  const services = library.services;
  const stored = useQuery({
    queryKey: itemQueryKey(cookingKey ?? ""),
    queryFn: async () => (await services!.items.getItem(cookingKey!)) ?? null,
    enabled: services !== null && cookingKey !== null,
  });
  const item = cookingKey && stored.data?.content?.kind === "recipe" && stored.data.id === cookingKey ? stored.data : null;
  return (
    <AnimatePresence>
      {item && item.content.kind === "recipe" ? <CookModeView key={item.id} recipeKey={item.id} item={item} recipe={item.content.recipe} origin={cookModeOrigin} /> : null}
    </AnimatePresence>
  );
}

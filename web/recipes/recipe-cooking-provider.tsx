// Cooking sessions and kitchen timers of the main window, held in memory for every recipe at
// once: the 1 s tick while a timer runs, the done callback, the kitchen bell and cook mode.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { TrayTimer } from "../ui/actions/item-action-rules";
import {
  allTimers,
  anyRunning,
  bellChange,
  endCooking as endSession,
  isRinging,
  isRunning,
  newlyRinging,
  removeTimer,
  ringingCount,
  sessionOf,
  skipTimer,
  startCooking as startSession,
  startTimer,
  tickSessions,
  TICK_MS,
  toggleSetOut as toggleSessionSetOut,
  togglePause,
  updateSession,
  type CookingSession,
  type CookingSessions,
  type CookingTimer,
  type RecipeTimer,
  type TimerStart,
} from "./cooking-sessions";

export interface OriginRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

type Bell = Pick<HTMLAudioElement, "play" | "pause" | "currentTime"> & { loop?: boolean };

export interface RecipeCookingProviderProps {
  onTimerStart?: () => void;
  onTimerDone?: (timer: CookingTimer, recipeTitle: string | undefined) => void;
  /** The kitchen bell; none where the page cannot play sound. */
  bell?: () => Bell | undefined;
  clock?: () => number;
  children: ReactNode;
}

interface CookingState {
  sessions: CookingSessions;
  cookingKey: string | null;
  cookModeOrigin: OriginRect | null;
}

interface CookingContextValue extends CookingState {
  clock: () => number;
  change(recipeKey: string, change: (session: CookingSession) => CookingSession): void;
  start(recipeKey: string, recipeTitle: string, start: TimerStart): void;
  openCookMode(recipeKey: string, origin?: OriginRect): void;
  closeCookMode(): void;
}

const CookingContext = createContext<CookingContextValue | null>(null);

function ringBell(bell: Bell | undefined, change: "ring" | "silence" | null): void {
  if (!bell || !change) return;
  if (change === "silence") {
    bell.pause();
    return;
  }
  try {
    // It rings on until the last ready timer is stopped.
    bell.loop = true;
    bell.currentTime = 0;
    bell.play().catch((error: unknown) => console.error("❌ The kitchen bell couldn't ring.", error));
  } catch (error) {
    console.error("❌ The kitchen bell couldn't ring.", error);
  }
}

export function RecipeCookingProvider({ onTimerStart, onTimerDone, bell, clock = Date.now, children }: RecipeCookingProviderProps) {
  const [state, setState] = useState<CookingState>({ sessions: new Map(), cookingKey: null, cookModeOrigin: null });
  const sessions = state.sessions;
  const before = useRef<CookingSessions>(sessions);
  const callbacks = useRef({ onTimerStart, onTimerDone, bell, clock });
  callbacks.current = { onTimerStart, onTimerDone, bell, clock };

  // The done callbacks and the bell follow every change of the sessions.
  useEffect(() => {
    const previous = before.current;
    if (previous === sessions) return;
    before.current = sessions;
    for (const done of newlyRinging(previous, sessions)) callbacks.current.onTimerDone?.(done.timer, done.recipeTitle);
    ringBell(callbacks.current.bell?.(), bellChange(ringingCount(previous), ringingCount(sessions)));
  }, [sessions]);

  const running = anyRunning(sessions);
  useEffect(() => {
    if (!running) return;
    const interval = setInterval(() => {
      setState((current) => {
        const next = tickSessions(current.sessions, callbacks.current.clock());
        return next === current.sessions ? current : { ...current, sessions: next };
      });
    }, TICK_MS);
    return () => clearInterval(interval);
  }, [running]);

  const change = useCallback((recipeKey: string, change: (session: CookingSession) => CookingSession) => {
    setState((current) => {
      const next = updateSession(current.sessions, recipeKey, change);
      return { ...current, sessions: next };
    });
  }, []);

  const start = useCallback(
    (recipeKey: string, recipeTitle: string, timer: TimerStart) => {
      callbacks.current.onTimerStart?.();
      change(recipeKey, (session) => startTimer(session, timer, recipeTitle, callbacks.current.clock()));
    },
    [change],
  );

  const openCookMode = useCallback((recipeKey: string, origin?: OriginRect) => {
    setState((current) => ({
      sessions: updateSession(current.sessions, recipeKey, startSession),
      cookingKey: recipeKey,
      cookModeOrigin: origin ?? current.cookModeOrigin,
    }));
  }, []);

  const closeCookMode = useCallback(() => setState((current) => ({ ...current, cookingKey: null })), []);

  const value = useMemo<CookingContextValue>(
    () => ({ ...state, clock: () => callbacks.current.clock(), change, start, openCookMode, closeCookMode }),
    [state, change, start, openCookMode, closeCookMode],
  );
  return <CookingContext.Provider value={value}>{children}</CookingContext.Provider>;
}

function useCookingContext(): CookingContextValue {
  const context = useContext(CookingContext);
  if (!context) throw new Error("Cooking state is used outside its provider.");
  return context;
}

export interface TimerActions {
  onStart(key: string, name: string, step: number, totalSeconds: number, emoji?: string): void;
  onTogglePause(key: string): void;
  onSkip(key: string): void;
  onDismiss(key: string): void;
}

export interface RecipeCooking {
  servings: number;
  setServings(servings: number): void;
  setOut: ReadonlySet<string>;
  toggleSetOut(ingredientId: string): void;
  step: number;
  setStep(step: number): void;
  timers: readonly CookingTimer[];
  timerActions: TimerActions;
  isCooking: boolean;
  hasCookSession: boolean;
  startCooking(origin?: OriginRect): void;
  closeCookMode(): void;
  endCooking(): void;
}

export interface CookedRecipe {
  title: string;
  servings?: { count: number };
}

/** One recipe's session and what changes it. */
export function useRecipeCooking(recipeKey: string, recipe: CookedRecipe): RecipeCooking {
  const context = useCookingContext();
  const session = sessionOf(context.sessions, recipeKey);
  const { change, start, openCookMode, closeCookMode, clock } = context;
  const title = recipe.title;
  const timerActions = useMemo<TimerActions>(
    () => ({
      onStart: (key, name, step, totalSeconds, emoji) => start(recipeKey, title, { key, name, step, totalSeconds, ...(emoji ? { emoji } : {}) }),
      onTogglePause: (key) => change(recipeKey, (s) => togglePause(s, key, clock())),
      onSkip: (key) => change(recipeKey, (s) => skipTimer(s, key)),
      onDismiss: (key) => change(recipeKey, (s) => removeTimer(s, key)),
    }),
    [recipeKey, title, start, change, clock],
  );
  return {
    servings: session.servings ?? recipe.servings?.count ?? 1,
    setServings: (servings) => change(recipeKey, (s) => ({ ...s, servings })),
    setOut: session.setOut,
    toggleSetOut: (id) => change(recipeKey, (s) => toggleSessionSetOut(s, id)),
    step: session.step,
    setStep: (step) => change(recipeKey, (s) => (s.step === step ? s : { ...s, step })),
    timers: session.timers,
    timerActions,
    isCooking: context.cookingKey === recipeKey,
    hasCookSession: session.isUnderway,
    startCooking: (origin) => openCookMode(recipeKey, origin),
    closeCookMode,
    endCooking: () => {
      change(recipeKey, endSession);
      closeCookMode();
    },
  };
}

export interface CookingOverview {
  cookingKey: string | null;
  cookModeOrigin: OriginRect | null;
  timers: RecipeTimer[];
  ringing: RecipeTimer[];
  stop(recipeKey: string, timerKey: string): void;
}

function useOverviewOf(context: CookingContextValue | null): CookingOverview | null {
  const sessions = context?.sessions;
  const change = context?.change;
  const timers = useMemo(() => (sessions ? allTimers(sessions) : []), [sessions]);
  const ringing = useMemo(() => timers.filter(isRinging), [timers]);
  const stop = useCallback((recipeKey: string, timerKey: string) => change?.(recipeKey, (s) => removeTimer(s, timerKey)), [change]);
  if (!context) return null;
  return { cookingKey: context.cookingKey, cookModeOrigin: context.cookModeOrigin, timers, ringing, stop };
}

/** Every recipe's timers, the open cook mode and `stop`. */
export function useCookingOverview(): CookingOverview {
  return useOverviewOf(useCookingContext())!;
}

/** The cooking state where a provider is mounted, else none (views shown without one). */
export function useOptionalCookingOverview(): CookingOverview | null {
  return useOverviewOf(useContext(CookingContext));
}

/** What the tray title reads of the timers. */
export function trayTimers(timers: readonly RecipeTimer[]): TrayTimer[] {
  return timers.map((timer) => ({ name: timer.name, ready: isRinging(timer), running: isRunning(timer), remainingSeconds: timer.remainingSeconds }));
}

/** A recipe's session timers where a provider is mounted (cards of the library views). */
export function useRecipeTimers(recipeKey: string): readonly CookingTimer[] {
  const context = useContext(CookingContext);
  return context ? sessionOf(context.sessions, recipeKey).timers : noTimers;
}

const noTimers: readonly CookingTimer[] = [];

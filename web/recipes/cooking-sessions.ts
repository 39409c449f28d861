// Cooking sessions, one per recipe, and their kitchen timers: plain values that every change
// replaces whole, so the provider can compare a new map with the one before it.

export interface CookingTimer {
  key: string;
  name: string;
  emoji?: string;
  step: number;
  totalSeconds: number;
  remainingSeconds: number;
  endsAt?: number;
  isSkipped: boolean;
}

export interface CookingSession {
  servings?: number;
  setOut: ReadonlySet<string>;
  step: number;
  timers: readonly CookingTimer[];
  isUnderway: boolean;
  recipeTitle?: string;
}

export type CookingSessions = ReadonlyMap<string, CookingSession>;

export interface RecipeTimer extends CookingTimer {
  recipeKey: string;
  recipeTitle?: string;
}

export const TICK_MS = 1000;

export const emptySession: CookingSession = { setOut: new Set(), step: 1, timers: [], isUnderway: false };

export const isRunning = (timer: CookingTimer) => timer.endsAt !== undefined;
export const isPaused = (timer: CookingTimer) => timer.endsAt === undefined && timer.remainingSeconds > 0 && !timer.isSkipped;
export const isRinging = (timer: CookingTimer) => timer.remainingSeconds <= 0 && !timer.isSkipped;
export const isDone = (timer: CookingTimer) => timer.remainingSeconds <= 0;

export function sessionOf(sessions: CookingSessions, recipeKey: string): CookingSession {
  return sessions.get(recipeKey) ?? emptySession;
}

export function updateSession(sessions: CookingSessions, recipeKey: string, change: (session: CookingSession) => CookingSession): CookingSessions {
  const next = new Map(sessions);
  next.set(recipeKey, change(sessionOf(sessions, recipeKey)));
  return next;
}

// Seconds left until `endsAt`, with fractions rounded up, never below 0.
function secondsLeft(endsAt: number, now: number): number {
  return Math.max(0, Math.ceil((endsAt - now) / 1000));
}

// A running timer brought up to date with the clock; at 0 it stops running and rings.
export function brought(timer: CookingTimer, now: number): CookingTimer {
  if (timer.endsAt === undefined) return timer;
  const left = secondsLeft(timer.endsAt, now);
  if (left > 0) return left === timer.remainingSeconds ? timer : { ...timer, remainingSeconds: left };
  const { endsAt: _ended, ...rest } = timer;
  return { ...rest, remainingSeconds: 0 };
}

export interface TimerStart {
  key: string;
  name: string;
  step: number;
  totalSeconds: number;
  emoji?: string;
}

export function startTimer(session: CookingSession, start: TimerStart, recipeTitle: string, now: number): CookingSession {
  const timer: CookingTimer = {
    key: start.key,
    name: start.name,
    step: start.step,
    totalSeconds: start.totalSeconds,
    remainingSeconds: start.totalSeconds,
    endsAt: now + start.totalSeconds * 1000,
    isSkipped: false,
  };
  if (start.emoji) timer.emoji = start.emoji;
  return { ...session, recipeTitle, timers: [...session.timers.filter((t) => t.key !== start.key), timer] };
}

function changeTimer(session: CookingSession, key: string, change: (timer: CookingTimer) => CookingTimer): CookingSession {
  let changed = false;
  const timers = session.timers.map((timer) => {
    if (timer.key !== key) return timer;
    const next = change(timer);
    changed ||= next !== timer;
    return next;
  });
  return changed ? { ...session, timers } : session;
}

export function togglePause(session: CookingSession, key: string, now: number): CookingSession {
  return changeTimer(session, key, (timer) => {
    if (timer.endsAt !== undefined) {
      const { endsAt: _paused, ...rest } = brought(timer, now);
      return rest;
    }
    if (timer.remainingSeconds <= 0) return timer;
    return { ...timer, endsAt: now + timer.remainingSeconds * 1000 };
  });
}

export function skipTimer(session: CookingSession, key: string): CookingSession {
  return changeTimer(session, key, (timer) => {
    const { endsAt: _skipped, ...rest } = timer;
    return { ...rest, remainingSeconds: 0, isSkipped: true };
  });
}

export function removeTimer(session: CookingSession, key: string): CookingSession {
  const timers = session.timers.filter((timer) => timer.key !== key);
  return timers.length === session.timers.length ? session : { ...session, timers };
}

export function toggleSetOut(session: CookingSession, ingredientId: string): CookingSession {
  const setOut = new Set(session.setOut);
  if (setOut.has(ingredientId)) setOut.delete(ingredientId);
  else setOut.add(ingredientId);
  return { ...session, setOut };
}

/** Every running timer of every session brought up to date; the same map when nothing moved. */
export function tickSessions(sessions: CookingSessions, now: number): CookingSessions {
  let next: Map<string, CookingSession> | null = null;
  for (const [key, session] of sessions) {
    let changed = false;
    const timers = session.timers.map((timer) => {
      const updated = brought(timer, now);
      changed ||= updated !== timer;
      return updated;
    });
    if (!changed) continue;
    next ??= new Map(sessions);
    next.set(key, { ...session, timers });
  }
  return next ?? sessions;
}

export function anyRunning(sessions: CookingSessions): boolean {
  for (const session of sessions.values()) if (session.timers.some(isRunning)) return true;
  return false;
}

/** The timers that ring now and were running (same key, with an end time) in the state before. */
export function newlyRinging(before: CookingSessions, after: CookingSessions): { timer: CookingTimer; recipeKey: string; recipeTitle?: string }[] {
  const done: { timer: CookingTimer; recipeKey: string; recipeTitle?: string }[] = [];
  for (const [recipeKey, session] of after) {
    const earlier = before.get(recipeKey);
    if (!earlier) continue;
    for (const timer of session.timers) {
      if (!isRinging(timer)) continue;
      const was = earlier.timers.find((t) => t.key === timer.key);
      if (was && isRunning(was)) done.push({ timer, recipeKey, recipeTitle: session.recipeTitle });
    }
  }
  return done;
}

/** Every timer that is not skipped, sessions in creation order, timers in session order. */
export function allTimers(sessions: CookingSessions): RecipeTimer[] {
  const timers: RecipeTimer[] = [];
  for (const [recipeKey, session] of sessions) {
    for (const timer of session.timers) {
      if (timer.isSkipped) continue;
      const entry: RecipeTimer = { ...timer, recipeKey };
      if (session.recipeTitle !== undefined) entry.recipeTitle = session.recipeTitle;
      timers.push(entry);
    }
  }
  return timers;
}

export function ringingTimers(sessions: CookingSessions): RecipeTimer[] {
  return allTimers(sessions).filter(isRinging);
}

export function ringingCount(sessions: CookingSessions): number {
  let count = 0;
  for (const session of sessions.values()) for (const timer of session.timers) if (isRinging(timer)) count += 1;
  return count;
}

function group(timer: CookingTimer): number {
  if (isRinging(timer)) return 0;
  return isRunning(timer) ? 1 : 2;
}

/** Not skipped; ringing, then running, then paused; fewest seconds left first in each group. */
export function displayOrder<T extends CookingTimer>(timers: readonly T[]): T[] {
  return timers
    .filter((timer) => !timer.isSkipped)
    .map((timer, index) => ({ timer, index }))
    .sort((a, b) => group(a.timer) - group(b.timer) || a.timer.remainingSeconds - b.timer.remainingSeconds || a.index - b.index)
    .map(({ timer }) => timer);
}

export function startCooking(session: CookingSession): CookingSession {
  return session.isUnderway ? session : { ...session, isUnderway: true };
}

export function endCooking(session: CookingSession): CookingSession {
  return { ...session, step: 1, isUnderway: false };
}

/** What the bell does when the number of ringing timers changes. */
export function bellChange(before: number, after: number): "ring" | "silence" | null {
  if (before === 0 && after > 0) return "ring";
  if (before > 0 && after === 0) return "silence";
  return null;
}

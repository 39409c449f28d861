// Press feedback: a press shows for at least 140 ms, so that a quick click is still seen.
import { useCallback, useEffect, useRef, useState } from "react";

export const MIN_PRESS_MS = 140;

export interface PressFeedback {
  press(): void;
  release(): void;
  cancel(): void;
}

/** The rule without React: `onChange` hears every change of the pressed state. */
export function pressFeedback(onChange: (pressed: boolean) => void, now: () => number = Date.now): PressFeedback {
  let pressedAt = 0;
  let pending: ReturnType<typeof setTimeout> | undefined;
  const clearPending = () => {
    if (pending !== undefined) clearTimeout(pending);
    pending = undefined;
  };
  return {
    press() {
      clearPending();
      pressedAt = now();
      onChange(true);
    },
    release() {
      clearPending();
      const left = pressedAt + MIN_PRESS_MS - now();
      if (left <= 0) onChange(false);
      else
        pending = setTimeout(() => {
          pending = undefined;
          onChange(false);
        }, left);
    },
    cancel: clearPending,
  };
}

export interface PressFeedbackState {
  pressed: boolean;
  press(): void;
  release(): void;
  /** Pointer and key handlers that press and release. */
  handlers: {
    onPointerDown(): void;
    onPointerUp(): void;
    onPointerLeave(): void;
    onKeyDown(event: { key: string; repeat?: boolean }): void;
    onKeyUp(event: { key: string }): void;
  };
}

export function usePressFeedback(): PressFeedbackState {
  const [pressed, setPressed] = useState(false);
  const feedback = useRef<PressFeedback | null>(null);
  feedback.current ??= pressFeedback(setPressed);
  useEffect(() => () => feedback.current?.cancel(), []);
  const press = useCallback(() => feedback.current?.press(), []);
  const release = useCallback(() => feedback.current?.release(), []);
  return {
    pressed,
    press,
    release,
    handlers: {
      onPointerDown: press,
      onPointerUp: release,
      onPointerLeave: release,
      onKeyDown: (event) => {
        if ((event.key === " " || event.key === "Enter") && !event.repeat) press();
      },
      onKeyUp: (event) => {
        if (event.key === " " || event.key === "Enter") release();
      },
    },
  };
}

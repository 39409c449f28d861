// The native window while onboarding shows: fixed at 1000 by 680 and centred; afterwards the
// library window's limits, 1500 by 890, resizable and centred. Every sequence runs after the
// one before on a single chain, and a failed call is ignored so the next one still runs.
import { useEffect } from "react";
import { invoke, isDesktopShell } from "../../pages/shell";

export const ONBOARDING_WINDOW = { width: 1000, height: 680 };
export const LIBRARY_WINDOW = {
  maximum: { width: 1500, height: 1100 },
  minimum: { width: 1300, height: 890 },
  size: { width: 1500, height: 890 },
};

export type WindowCall = (operation: string, args?: Record<string, unknown>) => Promise<unknown>;

export type WindowStep = [operation: string, args?: Record<string, unknown>];

// The size comes before the fixed flag: the desktop shell fixes a window at the size it has then.
export const ONBOARDING_MOUNT_STEPS: WindowStep[] = [
  ["shell:window.set_min_size", ONBOARDING_WINDOW],
  ["shell:window.set_max_size", ONBOARDING_WINDOW],
  ["shell:window.set_size", ONBOARDING_WINDOW],
  ["shell:window.set_resizable", { resizable: false }],
  ["shell:window.center"],
];

export const ONBOARDING_UNMOUNT_STEPS: WindowStep[] = [
  ["shell:window.set_max_size", LIBRARY_WINDOW.maximum],
  ["shell:window.set_min_size", LIBRARY_WINDOW.minimum],
  ["shell:window.set_size", LIBRARY_WINDOW.size],
  ["shell:window.set_resizable", { resizable: true }],
  ["shell:window.center"],
];

let chain: Promise<void> = Promise.resolve();

// Queues the steps after everything queued before; gives the point where they are done.
export function queueWindowSteps(steps: WindowStep[], call: WindowCall = (op, args) => invoke(op, args)): Promise<void> {
  chain = chain.then(async () => {
    for (const [operation, args] of steps) {
      try {
        await call(operation, args);
      } catch {
        // Ignored: the window keeps its last size and the next step still runs.
      }
    }
  });
  return chain;
}

export function useOnboardingWindowSize(call?: WindowCall, desktop: () => boolean = isDesktopShell): void {
  // Read once: the page is or is not inside the desktop shell for its whole life.
  useEffect(() => {
    if (!desktop()) return;
    void queueWindowSteps(ONBOARDING_MOUNT_STEPS, call);
    return () => void queueWindowSteps(ONBOARDING_UNMOUNT_STEPS, call);
  }, [call, desktop]);
}

// Shows onboarding until it is finished and the application afterwards. The finished mark is
// read once, when the gate mounts.
import { useState, type ReactNode } from "react";
import { OnboardingPlaceholder } from "./onboarding-placeholder";

export const ONBOARDING_FINISHED_KEY = "quarn.onboarding.finished";

function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

// The mark is the plain text "true", not JSON.
export function isOnboardingFinished(storage: Storage | undefined = pageStorage()): boolean {
  try {
    return storage?.getItem(ONBOARDING_FINISHED_KEY) === "true";
  } catch {
    return false;
  }
}

export function markOnboardingFinished(storage: Storage | undefined = pageStorage()): void {
  try {
    storage?.setItem(ONBOARDING_FINISHED_KEY, "true");
  } catch {
    // Storage refused: onboarding shows again on the next start.
  }
}

export function OnboardingGate({ children }: { children: ReactNode }) {
  const [finished, setFinished] = useState(() => isOnboardingFinished());
  if (finished) return <>{children}</>;
  return (
    <OnboardingPlaceholder
      onFinish={() => {
        markOnboardingFinished();
        setFinished(true);
      }}
    />
  );
}

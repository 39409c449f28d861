// The mark that onboarding is finished, in the page's local storage. Apart from the gate, so
// that the main page's start-up can read it without loading the onboarding flow.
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

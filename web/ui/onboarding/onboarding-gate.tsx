// Shows onboarding until it is finished and the application afterwards. The finished mark is
// read once, when the gate mounts.
import { useState, type ReactNode } from "react";
import { OnboardingFlow } from "./onboarding-flow";
import { useOnboardingWindowSize, type WindowCall } from "./onboarding-window-size";
import { pageOnboardingServices, useOnboardingState, type OnboardingServices } from "./use-onboarding-state";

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

export interface OnboardingGateProps {
  children: ReactNode;
  // Stand-ins for the page's services and window calls (tests).
  services?: OnboardingServices;
  windowCall?: WindowCall;
  isDesktop?: () => boolean;
}

interface OnboardingProps extends Omit<OnboardingGateProps, "children" | "services"> {
  services: OnboardingServices;
  onFinish(): void;
}

function Onboarding({ services, windowCall, isDesktop, onFinish }: OnboardingProps) {
  useOnboardingWindowSize(windowCall, isDesktop);
  const state = useOnboardingState(services);
  return <OnboardingFlow state={state} onFinish={onFinish} />;
}

export function OnboardingGate({ children, services, windowCall, isDesktop }: OnboardingGateProps) {
  const [finished, setFinished] = useState(() => isOnboardingFinished());
  const [pageServices] = useState(() => services ?? pageOnboardingServices());
  if (finished) return <>{children}</>;
  return (
    <Onboarding
      services={pageServices}
      windowCall={windowCall}
      isDesktop={isDesktop}
      onFinish={() => {
        markOnboardingFinished();
        setFinished(true);
      }}
    />
  );
}

// Shows onboarding until it is finished and the application afterwards. The finished mark is
// read once, when the gate mounts.
import { useState, type ReactNode } from "react";
import { OnboardingFlow } from "./onboarding-flow";
import { useOnboardingWindowSize, type WindowCall } from "./onboarding-window-size";
import { isOnboardingFinished, markOnboardingFinished } from "./onboarding-mark";
import { pageOnboardingServices, useOnboardingState, type OnboardingServices } from "./use-onboarding-state";

export { ONBOARDING_FINISHED_KEY, isOnboardingFinished, markOnboardingFinished } from "./onboarding-mark";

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

// The main window's root component: the fallback page outside the desktop shell, else the
// providers around the application, outermost first.
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { HashRouter } from "react-router";
import { useLibraryAi } from "../../enrichment/library-ai-query";
import { LibraryProvider } from "../../library/library-context";
import type { LibraryService } from "../../library/library-service";
import { CookModeOverlay } from "../../recipes/cook-mode";
import { RecipeCookingProvider } from "../../recipes/recipe-cooking-provider";
import { notifyTimerDone } from "../../recipes/timer-done";
import { TimerNotchBridge } from "../../recipes/timer-notch-bridge";
import { MotionSettings } from "../../ui/kit/motion-settings";
import { TOOLTIP_DELAY_MS, TooltipProvider } from "../../ui/kit/tooltip-provider";
import { AppRoutes } from "../../ui/layout/app-routes";
import { MAIN_WINDOW_NOTICE_AREA, NoticeArea } from "../../ui/notices/notice-area";
import { OnboardingGate } from "../../ui/onboarding/onboarding-gate";
import { SoundSettingsFromPreference } from "../../ui/sounds/sound-settings-provider";
import { isMacPlatform } from "../services/desktop-wording";
import { isDesktopShell } from "../shell";
import { FallbackPage } from "./fallback-page";
import { openPageLibrary } from "../page-library";
import { kitchenBell, prepareForTimerStart } from "./timer-start";

export interface MainWindowRootProps {
  queryClient: QueryClient;
  // How the library context opens the library; the page's desktop library unless a test gives another.
  openLibrary?: () => Promise<LibraryService>;
}

function onTimerStart(): void {
  void prepareForTimerStart();
}

function onTimerDone(timer: { name: string }, recipeTitle: string | undefined): void {
  notifyTimerDone(timer, recipeTitle).catch((error: unknown) => console.error("❌ The timer notification couldn't be shown.", error));
}

export function MainApplication({ openLibrary }: Pick<MainWindowRootProps, "openLibrary">) {
  // The page's AI service, for meaning search; none while it is being built or could not be.
  const { data: ai } = useLibraryAi();
  return (
    <LibraryProvider open={openLibrary ?? openPageLibrary} ai={ai ?? null}>
      <RecipeCookingProvider onTimerStart={onTimerStart} onTimerDone={onTimerDone} bell={kitchenBell}>
        <AppRoutes />
        <CookModeOverlay />
        <TimerNotchBridge />
      </RecipeCookingProvider>
    </LibraryProvider>
  );
}

export function MainWindowRoot({ queryClient, openLibrary }: MainWindowRootProps) {
  if (!isDesktopShell()) return <FallbackPage />;
  return (
    <QueryClientProvider client={queryClient}>
      <SoundSettingsFromPreference>
        <MotionSettings>
          <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
            <NoticeArea {...MAIN_WINDOW_NOTICE_AREA} />
            <div className="h-full overflow-hidden font-desktop">
              <div className="h-full" data-native-macos={String(isMacPlatform())}>
                <HashRouter>
                  <OnboardingGate>
                    <MainApplication openLibrary={openLibrary} />
                  </OnboardingGate>
                </HashRouter>
              </div>
            </div>
          </TooltipProvider>
        </MotionSettings>
      </SoundSettingsFromPreference>
    </QueryClientProvider>
  );
}

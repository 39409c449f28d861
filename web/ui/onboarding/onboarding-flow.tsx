// The onboarding flow: welcome, where the library is mirrored, the browser extension, the
// AI key and the closing step, each sliding in by direction.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useState } from "react";
import { ComputerSymbol, AiHero, BRAND_PICTURES, ChromeHero, ReadyHero, SyncHero, WelcomeHero, type BrandPictures } from "./onboarding-heroes";
import { ChoiceList, Editorial, OnboardingStepLayout, PillButton, type ChoiceOption } from "./onboarding-kit";
import { aiContinueDisabled, libraryContinueDisabled, ONBOARDING_STEPS, type AiChoice, type SyncChoice } from "./onboarding-rules";
import type { OnboardingState } from "./use-onboarding-state";
import { Spinner } from "../kit/spinner";

export interface OnboardingFlowProps {
  state: OnboardingState;
  pictures?: BrandPictures;
  onFinish(): void;
}

function KeyGlyph() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <circle cx="8" cy="15" r="4" />
      <path d="M11 12l9-9M17 6l3 3M15 8l2 2" />
    </svg>
  );
}

function PauseGlyph() {
  return (
    <svg width={18} height={18} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" aria-hidden="true">
      <circle cx="12" cy="12" r="9" />
      <path d="M10 9v6M14 9v6" />
    </svg>
  );
}

const KEY_FIELD = {
  openai: { label: "OpenAI key", placeholder: "sk-proj-…" },
  openrouter: { label: "OpenRouter key", placeholder: "sk-or-v1-…" },
} as const;

function usePageIsDark(): boolean {
  const read = () => typeof document !== "undefined" && document.documentElement.getAttribute("data-theme") === "dark";
  const [dark, setDark] = useState(read);
  useEffect(() => {
    const observer = new MutationObserver(() => setDark(read()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
    return () => observer.disconnect();
  }, []);
  return dark;
}

function keyNotKept(error: unknown): string {
  const reason = error instanceof Error ? error.message : String(error);
  return `Quarn couldn’t keep your key. ${reason}`;
}

export function OnboardingFlow({ state, pictures = BRAND_PICTURES, onFinish }: OnboardingFlowProps) {
  const [index, setIndex] = useState(0);
  const [direction, setDirection] = useState(1);
  const reduceMotion = useReducedMotion();
  const dark = usePageIsDark();
  const step = ONBOARDING_STEPS[index];
  // The AI key is kept as the step is confirmed: a key the password store did not take keeps
  // the step open and says why.
  const [keyProblem, setKeyProblem] = useState<string | null>(null);
  const [keeping, setKeeping] = useState(false);

  useEffect(() => {
    for (const src of [pictures.markLight, pictures.markDark]) {
      const image = new Image();
      image.src = src;
    }
  }, [pictures]);

  const go = (next: number) => {
    setDirection(next > index ? 1 : -1);
    setIndex(Math.max(0, Math.min(ONBOARDING_STEPS.length - 1, next)));
  };
  const onward = () => go(index + 1);
  const back = index > 0 ? (
    <button type="button" aria-label="Back" onClick={() => go(index - 1)} className="flex size-11 items-center justify-center rounded-full bg-ink/10 text-ink ring-1 ring-ink/15 hover:ring-ink/16">
      <svg width={16} height={16} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2.2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
        <path d="M19 12H5M11 6l-6 6 6 6" />
      </svg>
    </button>
  ) : null;

  const syncOptions: ChoiceOption<SyncChoice>[] = [
    { value: "google-drive", title: "Google Drive", detail: state.sync.googleAccount ?? "Mac, Windows, iPhone and Android", icon: <img src={pictures.googleDrive} alt="" width={18} height={18} />, unavailable: state.sync.googleDriveUnavailable },
    { value: "icloud", title: "iCloud", detail: "Mac and iPhone, with your Apple ID", icon: <img src={pictures.icloud} alt="" width={18} height={18} />, unavailable: state.sync.icloudUnavailable },
    { value: "off", title: "This computer only", detail: "Turn sync on whenever you like", icon: <ComputerSymbol size={18} /> },
  ];
  const aiOptions: ChoiceOption<AiChoice>[] = [
    { value: "none", title: "Not now", detail: "Saving, sorting and search work without it", icon: <PauseGlyph /> },
    { value: "openai", title: "My OpenAI key", detail: "Requests go straight to OpenAI, on your account", icon: <KeyGlyph /> },
    { value: "openrouter", title: "My OpenRouter key", detail: "Requests go straight to OpenRouter, with your own spending limit", icon: <KeyGlyph /> },
  ];

  let content: Parameters<typeof OnboardingStepLayout>[0];
  if (step === "welcome") {
    content = {
      index,
      title: <>Keep what <Editorial>catches you.</Editorial></>,
      description: "Links, posts, pictures, notes and files, saved from anywhere into one library on this computer. Quarn reads each one and files it, so finding it later takes a word.",
      footer: <PillButton onward onClick={onward}>Set up Quarn</PillButton>,
      hero: <WelcomeHero pictures={pictures} />,
    };
  } else if (step === "library") {
    const signingIn = state.sync.connectingGoogleDrive;
    content = {
      index,
      title: <>Your library, <Editorial>everywhere.</Editorial></>,
      description: "Every save is a file in your Quarn folder. Choose a cloud of yours to keep your phone and other computers in step.",
      body: (
        <div className="flex flex-col gap-3">
          <ChoiceList label="Sync" options={syncOptions} value={state.sync.choice} onChoose={state.sync.onChoose} />
          {!state.sync.googleAccount && signingIn ? (
            <div className="flex items-center gap-3 text-[13px] text-ink/70" data-google-sign-in="waiting">
              <Spinner size="sm" label="Waiting for Google" />
              <span className="flex-1">Finish signing in to Google in your browser.</span>
              <PillButton tone="glass" className="h-8 px-3 text-[13px]" onClick={state.sync.onCancelGoogleDrive}>Cancel</PillButton>
            </div>
          ) : null}
          {!state.sync.googleAccount && !signingIn && state.sync.googleDriveProblem ? (
            <p className="text-[13px] text-destructive-text" data-google-sign-in="failed">{state.sync.googleDriveProblem}</p>
          ) : null}
        </div>
      ),
      footer: <>{back}<PillButton onward disabled={libraryContinueDisabled(state.sync.choice, signingIn)} onClick={onward}>Continue</PillButton></>,
      hero: <SyncHero choice={state.sync.choice} pictures={pictures} />,
    };
  } else if (step === "chrome") {
    const connected = state.browser.connected;
    content = {
      index,
      title: <>Save straight <Editorial>from Chrome.</Editorial></>,
      description: "Quarn for Chrome saves pages, pictures and your X bookmarks in one click, even behind a sign-in. Each one lands in your library here.",
      footer: (
        <>
          {back}
          {connected ? (
            <PillButton onward onClick={onward}>Continue</PillButton>
          ) : (
            <PillButton onClick={state.browser.onAdd}>
              <img src={pictures.chrome} alt="" width={18} height={18} />
              Add to Chrome
            </PillButton>
          )}
        </>
      ),
      corner: connected ? undefined : <PillButton tone="glass" className="h-8 px-3.5 text-[13px]" onClick={onward}>Skip</PillButton>,
      hero: <ChromeHero pictures={pictures} />,
    };
  } else if (step === "ai") {
    const choice = state.ai.choice;
    content = {
      index,
      title: <>AI that <Editorial>tidies up.</Editorial></>,
      description: "With your own OpenAI or OpenRouter key, Quarn writes summaries, turns pages into clean reading and makes everything findable by what’s in it. Requests go straight to your provider.",
      body: (
        <div className="flex flex-col gap-3">
          <ChoiceList label="AI" options={aiOptions} value={choice} onChoose={state.ai.onChoose} />
          {choice !== "none" ? (
            <label className="flex flex-col gap-1.5 text-[12px] font-medium text-ink/65">
              {KEY_FIELD[choice].label}
              <input
                type="password"
                autoComplete="off"
                spellCheck={false}
                aria-label={KEY_FIELD[choice].label}
                placeholder={KEY_FIELD[choice].placeholder}
                value={state.ai.apiKey}
                onChange={(event) => state.ai.onApiKeyChange(event.target.value)}
                className="h-11 rounded-full bg-ink/6 px-4 text-[14px] text-ink ring-1 ring-ink/10 outline-none focus:ring-ink/30"
              />
            </label>
          ) : null}
          {keyProblem ? (
            <p role="alert" className="text-[13px] text-destructive-text" data-ai-key-problem>
              {keyProblem}
            </p>
          ) : null}
        </div>
      ),
      footer: (
        <>
          {back}
          <PillButton
            onward
            disabled={aiContinueDisabled(choice, state.ai.apiKey) || keeping}
            onClick={() => {
              setKeyProblem(null);
              setKeeping(true);
              state.ai
                .onConfirm()
                .then(onward, (error: unknown) => setKeyProblem(keyNotKept(error)))
                .finally(() => setKeeping(false));
            }}
          >
            Continue
          </PillButton>
        </>
      ),
      hero: <AiHero />,
    };
  } else {
    content = {
      index,
      title: <>You’re <Editorial>all set.</Editorial></>,
      footer: <>{back}<PillButton onward onClick={onFinish}>Open your library</PillButton></>,
      hero: <ReadyHero pictures={pictures} dark={dark} />,
    };
  }

  const textOffset = reduceMotion ? 0 : 24 * direction;
  return (
    <section data-onboarding="flow" className="h-full overflow-hidden">
      <AnimatePresence mode="wait" initial={false} custom={direction}>
        <motion.div
          key={step}
          data-onboarding-step={step}
          className="h-full"
          initial={{ opacity: 0, x: textOffset }}
          animate={{ opacity: 1, x: 0 }}
          exit={{ opacity: 0, x: reduceMotion ? 0 : -16 * direction, transition: { duration: 0.16, ease: "easeIn" } }}
          transition={{ type: "spring", duration: 0.6, bounce: 0 }}
        >
          <OnboardingStepLayout {...content} />
        </motion.div>
      </AnimatePresence>
    </section>
  );
}

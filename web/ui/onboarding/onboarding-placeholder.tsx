// Stands in for the onboarding flow: its welcome and its closing action.
export function OnboardingPlaceholder({ onFinish }: { onFinish: () => void }) {
  return (
    <section data-onboarding="placeholder" className="flex h-full flex-col items-start justify-center gap-6 p-16">
      <h1 className="font-desktop-heading text-4xl font-semibold tracking-tight">Keep what catches you.</h1>
      <button
        type="button"
        onClick={onFinish}
        className="h-11 rounded-full bg-ink px-5 text-sm font-semibold text-canvas"
      >
        Open your library
      </button>
    </section>
  );
}

// What index.html shows when it is opened outside the desktop application.
import { PRODUCT_WEBSITE_URL } from "../services/desktop-wording";

export const APP_ICON_URL = "/brand/quarn-app-icon.png";

export function FallbackPage() {
  return (
    <main className="flex min-h-full items-center justify-center bg-canvas p-8 font-desktop text-ink">
      <div className="flex w-full max-w-sm flex-col items-center gap-4 rounded-2xl bg-ink/5 p-10 text-center ring-1 ring-ink/10">
        <img src={APP_ICON_URL} alt="Quarn" width={72} height={72} className="rounded-2xl" />
        <h1 className="font-desktop-heading text-2xl font-semibold tracking-tight">Your library lives in Quarn.</h1>
        <p className="text-sm text-ink/65">Open the desktop app to save, search, and organize your library.</p>
        <a
          href="quarn://open"
          className="mt-2 inline-flex h-10 items-center rounded-full bg-ink px-5 text-sm font-semibold text-canvas"
        >
          Open Quarn
        </a>
        <a href={`${PRODUCT_WEBSITE_URL}/auth`} className="text-xs text-ink/65 underline-offset-2 hover:underline">
          Sign in on the website
        </a>
      </div>
    </main>
  );
}

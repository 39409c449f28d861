// The right-hand pictures of the steps: the library window, the sync diagram, the browser
// extension's demonstration, the indexing orb and the brand mark.
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useState, type CSSProperties } from "react";
import "./onboarding.css";
import { cn } from "../kit/class-names";
import { deviceReached, SYNC_DEVICES, type SyncChoice } from "./onboarding-rules";

export interface BrandPictures {
  appIcon: string;
  markLight: string;
  markDark: string;
  chrome: string;
  googleDrive: string;
  icloud: string;
  libraryWindow: string;
}

export const BRAND_PICTURES: BrandPictures = {
  appIcon: "/brand/quarn-app-icon.png",
  markLight: "/brand/quarn-mark-light.webp",
  markDark: "/brand/quarn-mark-dark.webp",
  chrome: "/brand/chrome-mark.svg",
  googleDrive: "/brand/google-drive-mark.svg",
  icloud: "/brand/icloud-mark.svg",
  libraryWindow: "/welcome/library-window.webp",
};

export function WelcomeHero({ pictures }: { pictures: BrandPictures }) {
  return (
    <img
      src={pictures.libraryWindow}
      alt="Quarn's library: a grid of saved pictures, articles, books and posts"
      width={980}
      className="absolute top-[78px] left-0 max-w-none rounded-l-[14px] shadow-2xl ring-1 ring-ink/10"
      style={{ width: 980 }}
    />
  );
}

export function ComputerSymbol({ size = 44 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <rect x="3" y="4.5" width="18" height="12" rx="2" />
      <path d="M8 20h8M12 16.5V20" />
    </svg>
  );
}

export function SyncHero({ choice, pictures }: { choice: SyncChoice | null; pictures: BrandPictures }) {
  const reduceMotion = useReducedMotion();
  const mark = choice === "google-drive" ? pictures.googleDrive : choice === "icloud" ? pictures.icloud : null;
  return (
    <div className="flex h-full items-center justify-center">
      <div className="relative size-[420px]" data-sync-diagram={choice ?? "none"}>
        <svg width={420} height={420} className="absolute inset-0" aria-hidden="true">
          {SYNC_DEVICES.map((device, i) => {
            const reached = deviceReached(device, choice);
            const from = { x: 210 + (device.x - 210) * 0.34, y: 210 + (device.y - 210) * 0.34 };
            const to = { x: 210 + (device.x - 210) * 0.78, y: 210 + (device.y - 210) * 0.78 };
            return (
              <g key={device.label}>
                <line x1={from.x} y1={from.y} x2={to.x} y2={to.y} stroke="currentColor" strokeWidth={2} className="text-ink transition-opacity duration-[400ms]" opacity={reached ? 0.3 : 0.07} />
                {reached && !reduceMotion ? (
                  <circle
                    r={3.5}
                    cx={from.x}
                    cy={from.y}
                    className="onboarding-travel fill-tint-blue"
                    style={{ "--travel-x": `${to.x - from.x}px`, "--travel-y": `${to.y - from.y}px`, animationDelay: `${0.35 * i}s` } as CSSProperties}
                  />
                ) : null}
              </g>
            );
          })}
        </svg>
        <div className="absolute top-1/2 left-1/2 flex size-[104px] -translate-x-1/2 -translate-y-1/2 items-center justify-center rounded-[26px] bg-canvas shadow-lg ring-1 ring-ink/8">
          <AnimatePresence mode="wait" initial={false}>
            <motion.div key={mark ?? "computer"} initial={{ scale: 0.6, opacity: 0 }} animate={{ scale: 1, opacity: 1 }} exit={{ scale: 0.6, opacity: 0 }} transition={{ type: "spring", stiffness: 420, damping: 28 }} className="text-ink">
              {mark ? <img src={mark} alt="" width={52} height={52} /> : <ComputerSymbol size={48} />}
            </motion.div>
          </AnimatePresence>
        </div>
        {SYNC_DEVICES.map((device) => (
          <span
            key={device.label}
            data-device-reached={String(deviceReached(device, choice))}
            className={cn("absolute -translate-x-1/2 -translate-y-1/2 text-[13px] font-semibold whitespace-nowrap transition-opacity", deviceReached(device, choice) ? "text-ink" : "text-ink/65")}
            style={{ left: device.x, top: device.y }}
          >
            {device.label}
          </span>
        ))}
      </div>
    </div>
  );
}

const PHASES = [
  { name: "idle", ms: 1000 },
  { name: "working", ms: 1300 },
  { name: "saved", ms: 700 },
  { name: "landed", ms: 3400 },
] as const;
type Phase = (typeof PHASES)[number]["name"];

export function ChromeHero({ pictures }: { pictures: BrandPictures }) {
  const reduceMotion = useReducedMotion();
  const [phase, setPhase] = useState<Phase>(reduceMotion ? "landed" : "idle");
  useEffect(() => {
    if (reduceMotion) {
      setPhase("landed");
      return;
    }
    let index = 0;
    let timer: ReturnType<typeof setTimeout>;
    const next = () => {
      timer = setTimeout(() => {
        index = (index + 1) % PHASES.length;
        setPhase(PHASES[index].name);
        next();
      }, PHASES[index].ms);
    };
    next();
    return () => clearTimeout(timer);
  }, [reduceMotion]);
  const sending = phase !== "idle";
  const landed = phase === "landed";
  return (
    <div className="flex h-full items-center justify-center">
      <div className="flex w-[400px] flex-col gap-4" data-chrome-phase={phase}>
        <div className="flex h-10 items-center gap-2 rounded-full bg-canvas px-4 text-[12px] text-ink/65 shadow ring-1 ring-ink/8">
          <span className="flex-1 truncate">en.wikipedia.org/wiki/Public_library</span>
          <img src={pictures.appIcon} alt="" width={22} height={22} className={cn("rounded-[6px]", phase === "working" && "onboarding-pulse")} />
        </div>
        <div className={cn("flex items-center gap-3 rounded-[14px] bg-canvas px-4 py-3 shadow ring-1 ring-ink/8 transition-opacity", sending ? "opacity-100" : "opacity-0")}>
          <img src={pictures.appIcon} alt="" width={28} height={28} className="rounded-[7px]" />
          <div className="flex flex-col">
            <span className="text-[13px] font-semibold text-ink">{phase === "working" ? "Sending to Quarn" : "Sent to Quarn"}</span>
            <span className="text-[12px] text-ink/65">Wikipedia</span>
          </div>
        </div>
        <div className="flex flex-col gap-2 pt-2">
          <div className="flex items-baseline gap-2 text-[15px] font-semibold text-ink">
            Inbox <span className="text-[13px] font-medium text-ink/65 tabular-nums">{landed ? 21 : 20}</span>
          </div>
          <AnimatePresence>
            {landed ? (
              <motion.div initial={reduceMotion ? false : { y: -16, opacity: 0 }} animate={{ y: 0, opacity: 1 }} exit={{ opacity: 0 }} className="rounded-[14px] bg-canvas p-4 shadow ring-1 ring-ink/8">
                <div className="text-[11px] tracking-wide text-ink/65 uppercase">Wikipedia</div>
                <div className="font-editorial text-[17px] font-semibold text-ink">Public library</div>
                <div className="text-[12px] text-ink/65">9 min read</div>
              </motion.div>
            ) : null}
          </AnimatePresence>
        </div>
      </div>
    </div>
  );
}

export function AiHero() {
  return (
    <div className="flex h-full items-center justify-center">
      <div
        aria-hidden="true"
        className="onboarding-breathe size-[180px] rounded-full bg-[radial-gradient(circle_at_35%_30%,var(--color-tint-blue),var(--color-tint-purple)_60%,transparent_75%)] blur-[2px]"
      />
    </div>
  );
}

export function ReadyHero({ pictures, dark }: { pictures: BrandPictures; dark: boolean }) {
  return (
    <div className="flex h-full items-center justify-center">
      <img src={dark ? pictures.markLight : pictures.markDark} alt="" width={200} height={200} className="onboarding-float rounded-[44px]" />
    </div>
  );
}

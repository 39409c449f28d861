// The appearance section: the mode tiles, then the light and dark palettes the mode can show.
import type { ReactNode } from "react";
import { APPEARANCE_MODES, type AppearanceMode } from "../../appearance/appearance-settings";
import { DARK_PALETTES, LIGHT_PALETTES } from "../../appearance/palettes";
import { useAppearanceSettings } from "../../appearance/use-appearance-settings";
import { cn } from "../../kit";
import type { SettingsSectionView } from "../section-registry";
import { AppearanceMiniature } from "./appearance-miniature";

const MODE_LABELS: Record<AppearanceMode, string> = { system: "System", light: "Light", dark: "Dark" };

export function showsLightPalettes(mode: AppearanceMode): boolean {
  return mode !== "dark";
}

export function showsDarkPalettes(mode: AppearanceMode): boolean {
  return mode !== "light";
}

interface TileProps {
  label: string;
  chosen: boolean;
  onChoose(): void;
  children: ReactNode;
}

function AppearanceTile({ label, chosen, onChoose, children }: TileProps) {
  return (
    <button
      type="button"
      aria-pressed={chosen}
      onClick={onChoose}
      className="group flex w-24 flex-col items-center gap-1.5 rounded-[10px] outline-none"
    >
      <span
        className={cn(
          "relative block h-16 w-24 overflow-hidden rounded-[8px] ring-1 ring-ink/12 transition-shadow",
          "group-focus-visible:ring-2 group-focus-visible:ring-ink/40",
          chosen && "ring-[2.5px] ring-control-fill",
        )}
      >
        {children}
      </span>
      <span className={cn("text-[12px]", chosen ? "font-semibold text-ink" : "text-ink/65")}>{label}</span>
    </button>
  );
}

function TileGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h3 className="px-1 text-[13px] font-semibold text-ink/85">{title}</h3>
      <div className="flex flex-wrap gap-x-3 gap-y-3 rounded-[12px] bg-ink/3.5 p-4 ring-1 ring-ink/6">{children}</div>
    </section>
  );
}

export function AppearanceSection() {
  const { appearance, themes, setAppearance, setThemes } = useAppearanceSettings();
  return (
    <>
      <TileGroup title="Appearance">
        {APPEARANCE_MODES.map((mode) => (
          <AppearanceTile key={mode} label={MODE_LABELS[mode]} chosen={appearance === mode} onChoose={() => setAppearance(mode)}>
            {mode === "dark" ? (
              <AppearanceMiniature theme="dark" palette={themes.dark} />
            ) : (
              <AppearanceMiniature theme="light" palette={themes.light} />
            )}
            {mode === "system" ? (
              <span className="absolute inset-y-0 right-0 w-1/2 overflow-hidden">
                <span className="absolute inset-y-0 right-0 block w-24">
                  <AppearanceMiniature theme="dark" palette={themes.dark} />
                </span>
              </span>
            ) : null}
          </AppearanceTile>
        ))}
      </TileGroup>
      {showsLightPalettes(appearance) ? (
        <TileGroup title="Light theme">
          {LIGHT_PALETTES.map((palette) => (
            <AppearanceTile
              key={palette.value}
              label={palette.label}
              chosen={themes.light === palette.value}
              onChoose={() => setThemes({ light: palette.value, dark: themes.dark })}
            >
              <AppearanceMiniature theme="light" palette={palette.value} />
            </AppearanceTile>
          ))}
        </TileGroup>
      ) : null}
      {showsDarkPalettes(appearance) ? (
        <TileGroup title="Dark theme">
          {DARK_PALETTES.map((palette) => (
            <AppearanceTile
              key={palette.value}
              label={palette.label}
              chosen={themes.dark === palette.value}
              onChoose={() => setThemes({ light: themes.light, dark: palette.value })}
            >
              <AppearanceMiniature theme="dark" palette={palette.value} />
            </AppearanceTile>
          ))}
        </TileGroup>
      ) : null}
    </>
  );
}

export const settingsSection: SettingsSectionView = { id: "appearance", Component: AppearanceSection };

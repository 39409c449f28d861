// The theme picker: a swatch button opening a searchable list of theme cards drawn in their own
// colours. Pointing or focusing previews; choosing commits.
import * as Popover from "@radix-ui/react-popover";
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { cn } from "../kit/class-names";
import { Icon } from "../kit/icons/icon";
import { icons } from "../kit/icons/icon-set";
import { openingTone, pickerThemes, themeButtonLabel } from "./code-theme-picker-rules";
import { codeThemeList, loadCodeTheme, resolveCodeTheme, themeCardColors, type CodeThemeCardColors, type CodeThemeInfo, type CodeThemeTone } from "./code-themes";

export interface CodeThemePickerProps {
  value: string | null | undefined;
  onChange(id: string): void;
  onPreview?: (id: string | null) => void;
}

function useThemeList(): CodeThemeInfo[] {
  const [list, setList] = useState<CodeThemeInfo[]>([]);
  useEffect(() => {
    let live = true;
    codeThemeList().then((themes) => live && setList(themes), () => {});
    return () => {
      live = false;
    };
  }, []);
  return list;
}

function useCardColors(id: string): CodeThemeCardColors | null {
  const [colors, setColors] = useState<CodeThemeCardColors | null>(null);
  useEffect(() => {
    let live = true;
    loadCodeTheme(id).then((theme) => live && setColors(themeCardColors(theme)), () => {});
    return () => {
      live = false;
    };
  }, [id]);
  return colors;
}

function cardStyle(colors: CodeThemeCardColors | null): CSSProperties | undefined {
  if (!colors) return undefined;
  const { "color-scheme": colorScheme, ...variables } = colors;
  return { ...variables, colorScheme, background: colors["--color-code-canvas"], color: colors["--color-code-ink"] } as CSSProperties;
}

function Swatch({ id }: { id: string }) {
  const colors = useCardColors(id);
  return (
    <span aria-hidden className="inline-flex h-3.5 w-7 overflow-hidden rounded-[4px] ring-1 ring-ink/15">
      <span className="flex-1" style={{ background: colors?.["--color-code-canvas"] }} />
      <span className="flex-1" style={{ background: colors?.["--color-code-number"] }} />
      <span className="flex-1" style={{ background: colors?.["--color-code-added"] }} />
    </span>
  );
}

function ThemeCard({ theme, current, onPreview, onChoose }: { theme: CodeThemeInfo; current: boolean; onPreview(id: string): void; onChoose(id: string): void }) {
  const colors = useCardColors(theme.id);
  const ref = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (current) ref.current?.scrollIntoView?.({ block: "nearest" });
  }, [current]);
  return (
    <button
      ref={ref}
      type="button"
      role="option"
      aria-selected={current}
      aria-label={theme.displayName}
      style={cardStyle(colors)}
      onPointerEnter={() => onPreview(theme.id)}
      onFocus={() => onPreview(theme.id)}
      onClick={() => onChoose(theme.id)}
      className={cn(
        "relative flex h-[104px] w-full shrink-0 flex-col justify-between rounded-[10px] p-3 text-left outline-none ring-1 ring-ink/10",
        "focus-visible:ring-2 focus-visible:ring-tint-blue",
        current && "ring-2 ring-tint-blue",
      )}
    >
      <pre className="font-code text-[11px] leading-[17px]">
        <span style={{ color: "var(--color-code-number)" }}>const</span> greeting = <span style={{ color: "var(--color-code-added)" }}>"hello"</span>;{"\n"}
        <span style={{ color: "var(--color-code-muted)" }}>// say it once</span>
        {"\n"}
        <span style={{ color: "var(--color-code-function)" }}>print</span>(greeting);
      </pre>
      <span className="flex items-center justify-between text-[12px] font-medium">
        {theme.displayName}
        {current ? <Icon icon={icons.check} size={14} /> : null}
      </span>
    </button>
  );
}

export function CodeThemePicker({ value, onChange, onPreview }: CodeThemePickerProps) {
  const themes = useThemeList();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [tone, setTone] = useState<CodeThemeTone>("dark");
  const current = resolveCodeTheme(value);
  const shown = pickerThemes(themes, search, tone);
  const searching = search.trim() !== "";
  const [listShown, setListShown] = useState<HTMLDivElement | null>(null);

  // The current card scrolls into view once the list has its height: the popover gets its
  // available height only after it was placed, so at mount the list cannot scroll yet.
  useEffect(() => {
    if (!listShown || typeof ResizeObserver === "undefined") return;
    const reveal = () => listShown.querySelector<HTMLElement>("[aria-selected='true']")?.scrollIntoView?.({ block: "nearest" });
    const observer = new ResizeObserver(reveal);
    observer.observe(listShown);
    return () => observer.disconnect();
  }, [listShown]);

  const changeOpen = (next: boolean) => {
    setOpen(next);
    if (next) setTone(openingTone(themes, value));
    else {
      setSearch("");
      onPreview?.(null);
    }
  };

  return (
    <Popover.Root open={open} onOpenChange={changeOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label={themeButtonLabel(themes, value)}
          className="inline-flex h-7 items-center gap-2 rounded-[7px] px-2 text-[12px] font-medium text-ink hover:bg-ink/8 outline-none focus-visible:ring-2 focus-visible:ring-tint-blue"
        >
          <Swatch id={current} />
          <span>{themes.find((theme) => theme.id === current)?.displayName ?? current}</span>
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={10}
          collisionPadding={12}
          onPointerLeave={() => onPreview?.(null)}
          className="liquid-glass liquid-glass-rim z-50 flex max-h-[min(520px,var(--radix-popover-content-available-height))] w-[300px] flex-col gap-2 rounded-[14px] p-2 font-desktop text-ink"
        >
          <input
            type="search"
            aria-label="Find a theme"
            placeholder="Find a theme"
            value={search}
            autoComplete="off"
            spellCheck={false}
            onChange={(event) => setSearch(event.target.value)}
            className="h-8 rounded-[8px] bg-ink/6 px-2.5 text-[13px] outline-none placeholder:text-ink/40"
          />
          <div role="group" aria-label="Theme tone" className="flex gap-1 rounded-[8px] bg-ink/6 p-0.5">
            {(["dark", "light"] as const).map((choice) => (
              <button
                key={choice}
                type="button"
                disabled={searching}
                aria-pressed={tone === choice}
                onClick={() => setTone(choice)}
                className={cn("h-6 flex-1 rounded-[6px] text-[12px] disabled:opacity-40", tone === choice && "bg-canvas shadow-sm")}
              >
                {choice}
              </button>
            ))}
          </div>
          <div
            ref={setListShown}
            role="listbox"
            aria-label="Code themes"
            className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-0.5">
            {shown.length === 0 ? (
              <p className="p-3 text-center text-[12px] text-ink/65">No theme by that name</p>
            ) : (
              shown.map((theme) => (
                <ThemeCard
                  key={theme.id}
                  theme={theme}
                  current={theme.id === current}
                  onPreview={(id) => onPreview?.(id)}
                  onChoose={(id) => {
                    onChange(id);
                    changeOpen(false);
                  }}
                />
              ))
            )}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

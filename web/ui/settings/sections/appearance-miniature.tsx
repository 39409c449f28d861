// A miniature window painted in one theme and palette: a sidebar of 30 % width with a title line
// and three text lines, and a content area with a heading line, two cards and a highlight pill.
import type { CSSProperties } from "react";
import type { Theme } from "../../appearance/appearance-settings";
import { paletteColours } from "./appearance-palette-colours";

export interface MiniatureProps {
  theme: Theme;
  palette: string;
}

export function AppearanceMiniature({ theme, palette }: MiniatureProps) {
  const colours = paletteColours(theme, palette);
  const line = (width: string, strong = false): CSSProperties => ({
    width,
    height: 3,
    borderRadius: 2,
    background: colours["--color-ink"],
    opacity: strong ? 0.7 : 0.28,
  });
  return (
    <span
      data-miniature={`${theme}/${palette}`}
      className="flex h-full w-full overflow-hidden"
      style={{ background: colours["--color-desktop-canvas"], color: colours["--color-ink"] }}
    >
      <span
        className="flex h-full w-[30%] flex-col gap-[4px] px-[5px] pt-[8px]"
        style={{ background: colours["--color-desktop-sidebar"], borderRight: `1px solid ${colours["--color-line"]}` }}
      >
        <span style={line("80%", true)} />
        <span className="mt-[3px]" style={line("90%")} />
        <span style={line("70%")} />
        <span style={line("80%")} />
      </span>
      <span className="flex flex-1 flex-col gap-[5px] p-[7px]">
        <span style={line("55%", true)} />
        <span className="flex gap-[4px]">
          {[0, 1].map((card) => (
            <span
              key={card}
              className="h-[22px] flex-1 rounded-[3px]"
              style={{ background: colours["--color-panel"], border: `1px solid ${colours["--color-line"]}` }}
            />
          ))}
        </span>
        <span className="h-[5px] w-[18px] rounded-full bg-control-fill" />
      </span>
    </span>
  );
}

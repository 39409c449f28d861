// The icon renderer: an icon of the set drawn as an SVG of the given size, with no fill of its own.
import { createElement, type ReactNode, type SVGProps } from "react";
import type { IconData, IconElement } from "./icon-format";
import { drawnElements } from "./icon-elements";

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, "color" | "strokeWidth"> {
  icon: IconData;
  size?: number | string;
  color?: string;
  strokeWidth?: number | string;
  title?: string;
}

function render(elements: IconElement[], path: string): ReactNode[] {
  return elements.map(([tag, attributes, children], i) =>
    createElement(tag, { key: `${path}${i}`, ...attributes }, children ? render([...children], `${path}${i}.`) : undefined),
  );
}

export function Icon({ icon, size = 24, color, strokeWidth, title, ...rest }: IconProps) {
  const elements = drawnElements(icon.body, { color, strokeWidth });
  const labelled = title !== undefined && title !== "";
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox={icon.viewBox}
      fill="none"
      {...(labelled ? { role: "img" } : { "aria-hidden": true })}
      {...rest}
    >
      {labelled ? <title>{title}</title> : null}
      {render(elements, "")}
    </svg>
  );
}

/** The same icon with a default stroke width of 2. */
export function AppIcon({ strokeWidth = 2, ...props }: IconProps) {
  return <Icon strokeWidth={strokeWidth} {...props} />;
}

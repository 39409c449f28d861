// What an icon draws: the allowed elements of its body with the caller's colour and stroke
// width put in place. Any other element is skipped together with its children.
import type { IconAttributes, IconElement } from "./icon-format";

export const DRAWN_TAGS: ReadonlySet<string> = new Set([
  "path", "circle", "rect", "line", "polyline", "polygon", "g", "defs", "clipPath",
  "linearGradient", "radialGradient", "stop", "mask", "ellipse",
]);

export interface IconPaint {
  color?: string;
  strokeWidth?: number | string;
}

function painted(attributes: IconAttributes, paint: IconPaint): IconAttributes {
  const out: IconAttributes = { ...attributes };
  if (paint.color !== undefined) {
    if (out.stroke !== undefined && out.stroke !== "none") out.stroke = paint.color;
    if (out.fill !== undefined && out.fill !== "none") out.fill = paint.color;
  }
  if (paint.strokeWidth !== undefined && out.strokeWidth !== undefined) out.strokeWidth = paint.strokeWidth;
  return out;
}

export function drawnElements(body: readonly IconElement[], paint: IconPaint = {}): IconElement[] {
  const out: IconElement[] = [];
  for (const [tag, attributes, children] of body) {
    if (!DRAWN_TAGS.has(tag)) continue;
    const element: IconElement = children
      ? [tag, painted(attributes, paint), drawnElements(children, paint)]
      : [tag, painted(attributes, paint)];
    out.push(element);
  }
  return out;
}

// The icon format: a 24-unit view box and a body of elements, each a triple of tag name,
// attribute map (React attribute names) and optional children.

export type IconAttributes = Record<string, string | number>;
export type IconElement = readonly [tag: string, attributes: IconAttributes, children?: readonly IconElement[]];

export interface IconData {
  viewBox: string;
  body: readonly IconElement[];
}

export const ICON_VIEW_BOX = "0 0 24 24";

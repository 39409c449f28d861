import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, test } from "vitest";
import { AppIcon, Icon } from "./icon";
import { drawnElements } from "./icon-elements";
import type { IconData, IconElement } from "./icon-format";
import { ICON_SOURCES } from "./icon-manifest";
import { icons } from "./icon-set";

const stroked: IconElement = ["path", { d: "M1 1", stroke: "currentColor", strokeWidth: 1.5, fill: "none" }];
const filled: IconElement = ["path", { d: "M2 2", fill: "currentColor" }];
const bare: IconElement = ["circle", { cx: 12, cy: 12, r: 3 }];

describe("icon substitution", () => {
  test.each<[string, IconElement, { color?: string; strokeWidth?: number }, Record<string, unknown>]>([
    ["no paint keeps every attribute", stroked, {}, { stroke: "currentColor", strokeWidth: 1.5, fill: "none" }],
    ["a colour replaces a stroke but not fill none", stroked, { color: "red" }, { stroke: "red", fill: "none" }],
    ["a colour replaces a fill", filled, { color: "red" }, { fill: "red" }],
    ["a colour adds no stroke or fill", bare, { color: "red" }, { stroke: undefined, fill: undefined }],
    ["a stroke width replaces an existing one", stroked, { strokeWidth: 3 }, { strokeWidth: 3 }],
    ["a stroke width is not added where none is", filled, { strokeWidth: 3 }, { strokeWidth: undefined }],
  ])("%s", (_, element, paint, expected) => {
    const [[, attributes]] = drawnElements([element], paint);
    for (const [key, value] of Object.entries(expected)) expect(attributes[key]).toBe(value);
  });

  test("an unsupported element is skipped with its children and the rest is drawn", () => {
    const body: IconElement[] = [
      ["path", { d: "M0 0" }],
      ["script", {}, [["path", { d: "M9 9" }]]],
      ["foreignObject", { width: 4 }],
      ["g", { opacity: 0.4 }, [["rect", { width: 2 }], ["text", {}], ["ellipse", { rx: 1 }]]],
    ];
    expect(drawnElements(body)).toEqual([
      ["path", { d: "M0 0" }],
      ["g", { opacity: 0.4 }, [["rect", { width: 2 }], ["ellipse", { rx: 1 }]]],
    ]);
  });
});

describe("Icon", () => {
  const icon: IconData = { viewBox: "0 0 24 24", body: [stroked, ["image", { href: "x.png" }]] };

  test("draws at the given size, hidden from assistive technology without a title", () => {
    const html = renderToStaticMarkup(<Icon icon={icon} size={16} />);
    expect(html).toContain('width="16"');
    expect(html).toContain('aria-hidden="true"');
    expect(html).toContain('fill="none"');
    expect(html).not.toContain("<image");
    expect(html).not.toContain("role=");
  });

  test("with a title it is an image with a title element", () => {
    const html = renderToStaticMarkup(<Icon icon={icon} title="Search" />);
    expect(html).toContain('role="img"');
    expect(html).toContain("<title>Search</title>");
    expect(html).toContain('width="24"');
  });

  test("AppIcon defaults the stroke width to 2", () => {
    expect(renderToStaticMarkup(<AppIcon icon={icon} />)).toContain('stroke-width="2"');
    expect(renderToStaticMarkup(<AppIcon icon={icon} strokeWidth={1} />)).toContain('stroke-width="1"');
  });
});

describe("the icon set", () => {
  const all = Object.values(icons);
  const widths = (data: IconData) => new Set(data.body.map(([, a]) => a.strokeWidth).filter((w) => w !== undefined));

  test("every icon is a 24-unit view box of paths and circles", () => {
    expect(Object.keys(icons).sort()).toEqual(Object.keys(ICON_SOURCES).sort());
    for (const data of all) {
      expect(data.viewBox).toBe("0 0 24 24");
      expect(data.body.length).toBeGreaterThan(0);
      for (const [tag] of data.body) expect(["path", "circle"]).toContain(tag);
    }
  });

  test("holds 173 icons: 113 outline, 60 filled of which seven are two-tone", () => {
    const outline = all.filter((d) => d.body.every(([, a]) => a.fill === "none"));
    const twoTone = all.filter((d) => d.body.some(([, a]) => a.opacity === 0.4));
    const filled = all.filter((d) => !outline.includes(d));
    expect(all).toHaveLength(173);
    expect(outline).toHaveLength(113);
    expect(filled).toHaveLength(60);
    expect(twoTone).toHaveLength(7);
    const byWidth = (w: number) => outline.filter((d) => widths(d).has(w)).length;
    expect([byWidth(1.5), byWidth(2), byWidth(1.8)]).toEqual([108, 4, 1]);
  });

  test("outline shapes have round caps and joins in the current colour", () => {
    for (const [, a] of icons.search.body) {
      expect(a).toMatchObject({ stroke: "currentColor", strokeLinecap: "round", strokeLinejoin: "round", strokeWidth: 1.5 });
    }
    for (const [, a] of icons.starFilled.body) expect(a.fill).toBe("currentColor");
  });
});

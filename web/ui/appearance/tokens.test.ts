// @vitest-environment happy-dom
import { compile, optimize } from "@tailwindcss/node";
import { afterEach, beforeAll, describe, expect, test } from "vitest";
import { DARK_PALETTES, LIGHT_PALETTES } from "./palettes";

const utilities = [
  "bg-canvas",
  "bg-ink/6",
  "ring-action/25",
  "text-muted",
  "border-line",
  "bg-liquid-glass",
  "font-desktop",
  "font-editorial",
  "rounded-lg",
  "animate-indexing-flow",
];

let css = "";

// The test DOM knows neither cascade layers nor ":host": lift each layer's rules out in their
// order and keep ":root" alone.
function forTestDom(text: string): string {
  let out = "";
  let index = 0;
  const openers: boolean[] = [];
  while (index < text.length) {
    if (text.startsWith("@layer", index)) {
      const semicolon = text.indexOf(";", index);
      const brace = text.indexOf("{", index);
      if (semicolon !== -1 && (brace === -1 || semicolon < brace)) {
        index = semicolon + 1;
      } else {
        openers.push(true);
        index = brace + 1;
      }
      continue;
    }
    const char = text[index];
    if (char === "{") openers.push(false);
    if (char === "}" && openers.pop()) {
      index += 1;
      continue;
    }
    out += char;
    index += 1;
  }
  return out.replaceAll(":root, :host", ":root").replaceAll(":root,:host", ":root");
}

beforeAll(async () => {
  const compiler = await compile('@import "../styles.css";', {
    base: import.meta.dirname,
    onDependency() {},
  });
  // Lowered as the page build lowers it.
  css = optimize(compiler.build(utilities)).code;
  const style = document.createElement("style");
  style.textContent = forTestDom(css);
  document.head.append(style);
});

afterEach(() => {
  document.documentElement.removeAttribute("data-theme");
  document.documentElement.removeAttribute("data-palette");
});

function tokenValue(theme: string | null, palette: string | null, token: string): string {
  const root = document.documentElement;
  if (theme) root.setAttribute("data-theme", theme);
  if (palette) root.setAttribute("data-palette", palette);
  return getComputedStyle(root).getPropertyValue(`--${token}`).trim();
}

describe("token values per theme and palette", () => {
  test.each([
    // the base values are dark "graphite"
    [null, null, "color-canvas", "#212121"],
    [null, null, "color-desktop-chrome", "#141414"],
    [null, null, "color-ink", "#f6f5f3"],
    [null, null, "color-tint-red", "#ff453a"],
    [null, null, "color-background", "#212121"],
    ["dark", null, "color-panel", "#292a29"],
    ["dark", "graphite", "color-muted", "#a7a6a3"],
    ["dark", "obsidian", "color-desktop-chrome", "#000"],
    ["dark", "obsidian", "color-canvas", "#0e0e0e"],
    ["dark", "navy", "color-ink", "#edf3fc"],
    ["dark", "navy", "color-popover", "#20304a"],
    ["dark", "rosewood", "color-input", "#554249"],
    ["dark", "rosewood", "color-selection", "#bdd9ef"],
    ["dark", "ocean", "color-action", "#a4c8ee"],
    // a light page without a palette has "paper"
    ["light", null, "color-canvas", "#fbfaf8"],
    ["light", null, "color-desktop-raised", "#fff"],
    ["light", "paper", "color-ink", "#1c1c1a"],
    ["light", "sky", "color-desktop-chrome", "#e8f1fc"],
    ["light", "sky", "color-card", "#fff"],
    ["light", "blush", "color-muted-foreground", "#7a5f66"],
    ["light", "mint", "color-secondary-hover", "#cfe5da"],
    ["light", "mint", "color-tint-red", "#ff3b30"],
    ["light", "lilac", "color-action", "#007aff"],
    ["light", "lilac", "color-note-sand", "#eadcc6"],
    ["light", "snow", "color-tint-gray", "#8e8e93"],
    ["light", "snow", "color-code-canvas", "#171a20"],
    ["light", "ice", "color-primary-foreground", "#f9fdfe"],
    [null, null, "font-desktop", '"Instrument Sans Variable", sans-serif'],
    [null, null, "radius-md", "7px"],
    [null, null, "default-transition-duration", ".15s"],
  ])("%s / %s: --%s is %s", (theme, palette, token, expected) => {
    expect(tokenValue(theme, palette, token)).toBe(expected);
  });

  test("the glass shadow exists only in light mode", () => {
    expect(tokenValue("dark", "graphite", "glass-shadow")).toBe("");
    expect(tokenValue("light", "paper", "glass-shadow")).toContain("0 10px 32px -6px");
  });
});

test("every palette of both families has a rule", () => {
  for (const [theme, family] of [
    ["light", LIGHT_PALETTES],
    ["dark", DARK_PALETTES],
  ] as const) {
    for (const { value } of family) {
      expect(css).toContain(`:root[data-theme="${theme}"][data-palette="${value}"]`);
    }
  }
});

test("utility classes are named after the tokens", () => {
  expect(css).toMatch(/\.bg-canvas\s*\{\s*background-color: var\(--color-canvas\)/);
  expect(css).toMatch(/\.font-desktop\s*\{\s*font-family: var\(--font-desktop\)/);
  expect(css).toMatch(/\.rounded-lg\s*\{\s*border-radius: var\(--radius-lg\)/);
  expect(css).toContain("color-mix(in oklab, var(--color-action) 25%, transparent)");
  expect(css).toContain("animation: var(--animate-indexing-flow)");
});

test("only the design tokens are colours of the theme", () => {
  expect(css).not.toContain("--color-red-500");
  expect(css).not.toContain("--font-serif");
});

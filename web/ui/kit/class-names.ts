// Class names: the truthy values joined, with conflicting utility classes resolved so that the
// later one wins. The merger knows the design tokens' own names (colours, families, radii,
// animations), so "text-ink text-sm" keeps both and "bg-ink/8 bg-canvas" keeps the last.
import { type ClassValue, clsx } from "clsx";
import { extendTailwindMerge } from "tailwind-merge";

export const TOKEN_COLOURS = [
  "accent", "accent-dark", "accent-foreground", "action", "background", "border", "canvas",
  "capture-checklist", "capture-code", "capture-link", "capture-media", "capture-note", "capture-voice",
  "card", "card-foreground", "code-added", "code-canvas", "code-function", "code-header", "code-ink",
  "code-line", "code-muted", "code-number", "code-removed", "content-dark", "content-light",
  "control-fill", "desktop-canvas", "desktop-chrome", "desktop-positive", "desktop-raised",
  "desktop-selection", "desktop-sidebar", "destructive", "destructive-text", "extension-hud", "favorite",
  "folder-amber", "folder-blue", "folder-coral", "folder-lilac", "folder-mint", "folder-pink",
  "folder-sage", "folder-slate", "foreground", "glass-edge", "hud-badge", "hud-highlight", "ink", "input",
  "line", "liquid-glass", "liquid-glass-sheen", "list-paper", "muted", "muted-foreground", "night-ink",
  "night-muted", "night-paper", "note-lilac", "note-ochre", "note-rose", "note-sage", "note-sand",
  "note-sea", "note-slate", "note-white", "on-timer", "page-ink", "page-muted", "page-paper", "panel",
  "paper", "paper-foreground", "popover", "popover-foreground", "primary", "primary-foreground",
  "quarn-night", "quarn-slate", "quarn-white", "reader-ink", "reader-muted", "reader-paper",
  "recipe-paper", "ring", "search-date-glow", "search-date-ink", "search-date-rim", "search-day-end",
  "search-day-middle", "search-day-start", "search-month-end", "search-month-middle",
  "search-month-start", "search-week-end", "search-week-middle", "search-week-start", "search-year-end",
  "search-year-middle", "search-year-start", "secondary", "secondary-foreground", "secondary-hover",
  "selection", "selection-foreground", "soft", "summary-blue", "summary-gold", "summary-rose", "timer",
  "tint-blue", "tint-brown", "tint-gray", "tint-green", "tint-indigo", "tint-mint", "tint-orange",
  "tint-pink", "tint-purple", "tint-red", "tint-teal", "tint-yellow", "toast-surface", "viewer-lilac",
  "viewer-ochre", "viewer-rose", "viewer-sage", "viewer-sand", "viewer-sea", "viewer-slate",
  "viewer-teal", "viewer-white",
  // Colours that only the standard palette has.
  "white", "black", "transparent", "current", "inherit",
];

export const TOKEN_FONTS = [
  "sans", "mono", "desktop", "desktop-heading", "display", "editorial", "technical", "code", "geist",
  "lora", "mona-sans",
];

export const TOKEN_RADII = ["xs", "sm", "md", "lg", "xl", "2xl", "3xl"];

export const TOKEN_ANIMATIONS = [
  "activity-bar-fade", "ai-thinking-spin", "ai-thinking-sweep", "ai-writing-flow", "focus-reveal",
  "focus-reveal-quick", "indexing-breathe", "indexing-flow", "indexing-swirl", "indexing-wait",
  "search-ranking-sweep",
];

const merge = extendTailwindMerge({
  extend: {
    theme: {
      color: TOKEN_COLOURS,
      font: TOKEN_FONTS,
      radius: TOKEN_RADII,
      animate: TOKEN_ANIMATIONS,
    },
  },
});

export function mergeClassNames(...values: ClassValue[]): string {
  return merge(clsx(values));
}

/** The short name the components use. */
export const cn = mergeClassNames;

export type { ClassValue };

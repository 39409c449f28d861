// The settings window's ten sections in sidebar order, their groups, tints and search
// keywords, and the rules of choosing and finding a section. Framework-free.
import type { IconName } from "../kit/icons";

export type SettingsSectionId =
  | "appearance"
  | "notifications"
  | "updates"
  | "ai"
  | "transcription"
  | "shortcuts"
  | "integrations"
  | "storage"
  | "sync"
  | "privacy";

// The colour names of the "bg-tint-" tokens.
export type TintName =
  | "mint"
  | "red"
  | "teal"
  | "purple"
  | "indigo"
  | "green"
  | "blue"
  | "pink"
  | "orange"
  | "brown"
  | "yellow"
  | "gray";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
  tint: TintName;
  icon: IconName;
  keywords: readonly string[];
}

export interface SettingsGroup {
  // The first group has no title.
  title: string | null;
  sections: readonly SettingsSection[];
}

export const SETTINGS_GROUPS: readonly SettingsGroup[] = [
  {
    title: null,
    sections: [
      { id: "appearance", label: "Appearance", tint: "mint", icon: "palette", keywords: ["dark", "light", "theme", "mode", "colours", "colors"] },
      { id: "notifications", label: "Notifications", tint: "red", icon: "bellFilled", keywords: ["reminders", "alerts", "permission", "sounds", "updates"] },
      { id: "updates", label: "Updates", tint: "teal", icon: "refresh", keywords: ["version", "upgrade", "release"] },
      {
        id: "ai",
        label: "AI",
        tint: "purple",
        icon: "sparkles",
        keywords: ["openai", "openrouter", "key", "api", "library ai", "links", "mcp", "claude", "chatgpt", "cursor"],
      },
    ],
  },
  {
    title: "Capture",
    sections: [
      { id: "transcription", label: "Transcription", tint: "red", icon: "microphoneFilled", keywords: ["voice", "audio", "whisper", "openai", "language", "speech"] },
      { id: "shortcuts", label: "Shortcuts", tint: "indigo", icon: "keyboard", keywords: ["keyboard", "keys", "hotkeys"] },
      { id: "integrations", label: "Integrations", tint: "green", icon: "bolt", keywords: ["x", "twitter", "bookmarks", "import", "chrome", "extension"] },
    ],
  },
  {
    title: "Library",
    sections: [
      {
        id: "storage",
        label: "Storage",
        tint: "teal",
        icon: "folder",
        keywords: ["library", "folder", "files", "finder", "explorer", "size", "space", "disk", "trash", "x bookmarks"],
      },
      { id: "sync", label: "Sync", tint: "blue", icon: "cloudFilled", keywords: ["google drive", "icloud", "devices", "phone", "windows"] },
      { id: "privacy", label: "Privacy", tint: "pink", icon: "lockFilled", keywords: ["data", "ai", "indexing", "security"] },
    ],
  },
];

export const SETTINGS_SECTIONS: readonly SettingsSection[] = SETTINGS_GROUPS.flatMap((group) => group.sections);

export const DEFAULT_SETTINGS_SECTION: SettingsSectionId = "appearance";

export function isSettingsSectionId(value: unknown): value is SettingsSectionId {
  return typeof value === "string" && SETTINGS_SECTIONS.some((section) => section.id === value);
}

export function settingsSection(id: SettingsSectionId): SettingsSection {
  const section = SETTINGS_SECTIONS.find((candidate) => candidate.id === id);
  if (!section) throw new Error(`Unknown settings section ${id}.`);
  return section;
}

// The section named by the page address's query value "section", else the default.
export function firstSettingsSection(search: string): SettingsSectionId {
  const requested = new URLSearchParams(search).get("section");
  return isSettingsSectionId(requested) ? requested : DEFAULT_SETTINGS_SECTION;
}

export function normaliseSettingsQuery(query: string): string {
  return query.trim().toLowerCase();
}

// The groups whose sections' label or a keyword holds the query; empty groups are left out.
export function filterSettingsGroups(query: string, groups: readonly SettingsGroup[] = SETTINGS_GROUPS): SettingsGroup[] {
  const needle = normaliseSettingsQuery(query);
  if (!needle) return [...groups];
  return groups
    .map((group) => ({
      ...group,
      sections: group.sections.filter(
        (section) => section.label.toLowerCase().includes(needle) || section.keywords.some((keyword) => keyword.toLowerCase().includes(needle)),
      ),
    }))
    .filter((group) => group.sections.length > 0);
}

// The section Enter opens: the first of the first group left, or none.
export function firstMatchingSection(query: string): SettingsSectionId | null {
  return filterSettingsGroups(query)[0]?.sections[0]?.id ?? null;
}

export function noSettingsMatchText(query: string): string {
  return `No settings match “${normaliseSettingsQuery(query)}”`;
}

// The component of each settings section. A section's module under ./sections/ exports
// `settingsSection` ({id, Component}); the registry finds those modules at build time, so
// adding a section is one new file. A section without a component shows only its heading.
import type { ComponentType } from "react";
import { isSettingsSectionId, type SettingsSectionId } from "./settings-sections";

export interface SettingsSectionView {
  id: SettingsSectionId;
  // Rendered inside the section page's scrolling column; it takes no props and reads what it
  // needs from the page through the hooks of settings-page-context.
  Component: ComponentType;
}

type SectionModule = { settingsSection?: SettingsSectionView };

export function collectSectionViews(modules: Record<string, SectionModule>): Map<SettingsSectionId, ComponentType> {
  const views = new Map<SettingsSectionId, ComponentType>();
  for (const [path, module] of Object.entries(modules)) {
    const view = module.settingsSection;
    if (!view) continue;
    if (!isSettingsSectionId(view.id)) throw new Error(`${path} registers the unknown settings section ${String(view.id)}.`);
    if (views.has(view.id)) throw new Error(`${path} registers the settings section ${view.id} a second time.`);
    views.set(view.id, view.Component);
  }
  return views;
}

const sectionViews = collectSectionViews(
  import.meta.glob<SectionModule>(["./sections/*.tsx", "!./sections/*.test.tsx"], { eager: true }),
);

export function sectionComponent(id: SettingsSectionId): ComponentType | null {
  return sectionViews.get(id) ?? null;
}

export function registeredSectionIds(): SettingsSectionId[] {
  return [...sectionViews.keys()];
}

// The settings sidebar: a drag strip, the search field and the groups of section rows.
import { cn } from "../kit";
import { SettingsIconTile } from "./settings-icon-tile";
import { SettingsSearchField } from "./settings-search-field";
import { filterSettingsGroups, firstMatchingSection, noSettingsMatchText, type SettingsSectionId } from "./settings-sections";

export const SETTINGS_SIDEBAR_WIDTH = 220;
// The strip at the top of the sidebar and of the section page that drags the window.
export const SETTINGS_DRAG_STRIP = 52;

export interface SettingsSidebarProps {
  current: SettingsSectionId;
  query: string;
  onQueryChange(query: string): void;
  onChoose(id: SettingsSectionId): void;
}

export function SettingsSidebar({ current, query, onQueryChange, onChoose }: SettingsSidebarProps) {
  const groups = filterSettingsGroups(query);
  const submit = () => {
    const first = firstMatchingSection(query);
    if (first) onChoose(first);
  };
  return (
    <aside
      aria-label="Settings sections"
      style={{ width: SETTINGS_SIDEBAR_WIDTH }}
      className="flex h-full shrink-0 flex-col border-r border-ink/6 bg-desktop-sidebar"
    >
      <div data-window-drag="" style={{ height: SETTINGS_DRAG_STRIP }} className="shrink-0" />
      <div className="shrink-0 px-3 pb-2">
        <SettingsSearchField query={query} onQueryChange={onQueryChange} onSubmit={submit} />
      </div>
      <nav aria-label="Settings" className="min-h-0 flex-1 overflow-y-auto px-3 pb-4">
        {groups.length === 0 ? <p className="px-2 pt-3 text-[12.5px] text-ink/65">{noSettingsMatchText(query)}</p> : null}
        {groups.map((group) => (
          <section key={group.title ?? ""} aria-label={group.title ?? undefined} className={cn("flex flex-col gap-0.5", group.title && "mt-4")}>
            {group.title ? <h2 className="px-2 pb-1 text-[11.5px] font-semibold text-ink/65">{group.title}</h2> : null}
            {group.sections.map((section) => {
              const chosen = section.id === current;
              return (
                <button
                  key={section.id}
                  type="button"
                  data-section={section.id}
                  aria-current={chosen ? "page" : undefined}
                  onClick={() => onChoose(section.id)}
                  className={cn(
                    "flex h-8 items-center gap-2.5 rounded-[8px] px-2 text-left text-[13px] outline-none",
                    "focus-visible:ring-2 focus-visible:ring-ink/30",
                    chosen ? "bg-ink/10 font-medium text-ink" : "text-ink/78 hover:bg-ink/5",
                  )}
                >
                  <SettingsIconTile icon={section.icon} tint={section.tint} size="small" />
                  <span className="truncate">{section.label}</span>
                </button>
              );
            })}
          </section>
        ))}
      </nav>
    </aside>
  );
}

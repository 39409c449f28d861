// The shortcuts section: a read-only list of the keys, one titled group per area.
import { isMacPlatform } from "../../../pages/services/desktop-wording";
import { SettingsRow, SettingsSection } from "../../kit";
import type { SettingsSectionView } from "../section-registry";
import { shortcutGroups } from "./shortcut-rows";

function KeyCaps({ keys }: { keys: readonly string[] }) {
  return (
    <span className="flex items-center gap-1" aria-label={keys.join(" ")}>
      {keys.map((key, index) => (
        <kbd
          key={index}
          className="inline-flex h-[22px] min-w-[22px] items-center justify-center rounded-[5px] bg-ink/7 px-1.5 font-desktop text-[12px] font-medium text-ink/80 shadow-[inset_0_-1px_0_rgba(0,0,0,0.12)] ring-1 ring-ink/10"
        >
          {key}
        </kbd>
      ))}
    </span>
  );
}

export function ShortcutsSection() {
  return (
    <>
      {shortcutGroups(isMacPlatform()).map((group) => (
        <SettingsSection key={group.title} title={group.title}>
          {group.rows.map((row) => (
            <SettingsRow key={row.label} title={row.label} control={<KeyCaps keys={row.keys} />} />
          ))}
        </SettingsSection>
      ))}
    </>
  );
}

export const settingsSection: SettingsSectionView = { id: "shortcuts", Component: ShortcutsSection };

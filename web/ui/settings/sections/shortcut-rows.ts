// The shortcuts list: one group per area, each row a label and its key caps. The command key
// is Ctrl here, as the main window reads it, and ⌘ on a Mac.
export interface ShortcutRow {
  label: string;
  keys: readonly string[];
}

export interface ShortcutGroup {
  title: string;
  rows: readonly ShortcutRow[];
}

const COMMAND = "command";

const SHORTCUT_TABLE: readonly { title: string; rows: readonly [string, readonly string[]][] }[] = [
  {
    title: "Library",
    rows: [
      ["Show or hide the sidebar", [COMMAND, "\\"]],
      ["Open Settings", [COMMAND, ","]],
      ["Save what you paste", [COMMAND, "V"]],
      ["Undo the last change", [COMMAND, "Z"]],
      ["Previous or next item", ["←", "→"]],
    ],
  },
  {
    title: "Search",
    rows: [
      ["Turn a search term into a filter", ["↵"]],
      ["Remove the last filter", ["⌫"]],
    ],
  },
  {
    title: "Capture",
    rows: [
      ["Save", [COMMAND, "↵"]],
      ["Close", ["Esc"]],
    ],
  },
  {
    title: "Voice recorder",
    rows: [
      ["Pause or resume", ["Space"]],
      ["Save the voice note", ["↵"]],
      ["Throw it away", ["Esc"]],
    ],
  },
];

export function shortcutGroups(mac: boolean): ShortcutGroup[] {
  const command = mac ? "⌘" : "Ctrl";
  return SHORTCUT_TABLE.map((group) => ({
    title: group.title,
    rows: group.rows.map(([label, keys]) => ({ label, keys: keys.map((key) => (key === COMMAND ? command : key)) })),
  }));
}

// The reminder picker: a field that reads typed times, else the preset times, and, for an item
// that already has a pending reminder, its time and "Remove reminder".
import { useMemo, useState } from "react";
import { cn } from "../ui/kit/class-names";
import { movePickerActive } from "../ui/cards/picker-ranking";
import { readReminderTime, reminderPresets, reminderTimeLabel } from "./reminder-presets";

export const REMINDER_FIELD_PLACEHOLDER = "Type a time, like fri 3pm";
export const PAST_TIME_NOTE = "That time has already passed.";
export const UNREADABLE_TIME_NOTE = "Quarn can’t read that time.";

export interface ReminderPickerProps {
  reminderAt: Date | null;
  onPick(at: Date): void;
  onRemove(): void;
  now?: () => Date;
}

type Choice = { key: string; label: string; time?: string; destructive?: boolean; run(): void };

export function ReminderPicker({ reminderAt, onPick, onRemove, now = () => new Date() }: ReminderPickerProps) {
  const [typed, setTyped] = useState("");
  const [active, setActive] = useState(0);
  const { choices, note } = useMemo(() => {
    const current = now();
    if (typed.trim()) {
      const reading = readReminderTime(typed, current);
      if (reading.kind === "time") {
        const at = reading.at;
        return { choices: [{ key: "typed", label: `Remind me ${reminderTimeLabel(at, current)}`, run: () => onPick(at) }] as Choice[], note: null };
      }
      return { choices: [] as Choice[], note: reading.kind === "past" ? PAST_TIME_NOTE : UNREADABLE_TIME_NOTE };
    }
    const list: Choice[] = reminderPresets(current).map((preset) => ({
      key: preset.label,
      label: preset.label,
      time: reminderTimeLabel(preset.at, current),
      run: () => onPick(preset.at),
    }));
    if (reminderAt) list.push({ key: "remove", label: "Remove reminder", destructive: true, run: onRemove });
    return { choices: list, note: null };
    // `now` is read when the typed text changes; a new render keeps the list steady.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [typed, reminderAt, onPick, onRemove]);
  const presetCount = reminderAt && !typed.trim() ? choices.length - 1 : choices.length;

  const row = (choice: Choice, index: number) => (
    <button
      key={choice.key}
      type="button"
      role="option"
      aria-selected={index === active}
      data-destructive={choice.destructive === true}
      className={cn(
        "flex h-8 w-full items-center gap-2 rounded-[7px] px-2.5 text-left text-[13px] font-medium text-ink",
        index === active && "bg-hud-highlight text-content-light",
        choice.destructive && (index === active ? "bg-destructive" : "text-destructive-text"),
      )}
      onPointerMove={() => setActive(index)}
      onClick={() => choice.run()}
    >
      <span className="min-w-0 flex-1 truncate">{choice.label}</span>
      {choice.time ? <span className={cn("shrink-0 text-[12px] tabular-nums", index === active ? "text-content-light/75" : "text-ink/65")}>{choice.time}</span> : null}
    </button>
  );

  return (
    <div className="flex flex-col" data-reminder-picker>
      <input
        autoFocus
        value={typed}
        placeholder={REMINDER_FIELD_PLACEHOLDER}
        aria-label="Remind me at"
        className="h-10 border-b border-line bg-transparent px-3 text-[13.5px] text-ink outline-none placeholder:text-ink/40"
        onChange={(event) => {
          setTyped(event.target.value);
          setActive(0);
        }}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            setActive((current) => movePickerActive(current, choices.length, event.key === "ArrowDown" ? 1 : -1));
          } else if (event.key === "Enter" && !event.nativeEvent.isComposing && choices[active]) {
            event.preventDefault();
            choices[active].run();
          }
        }}
      />
      <div role="listbox" aria-label="Remind me at" className="p-1">
        {note ? <p className="px-2.5 py-3 text-center text-[12.5px] text-ink/65">{note}</p> : null}
        {choices.slice(0, presetCount).map(row)}
        {reminderAt && !typed.trim() ? (
          <>
            <div className="mx-2.5 my-[5px] h-px bg-ink/6" role="separator" />
            <p className="px-2.5 py-1 text-[12px] text-ink/65">Reminds you {reminderTimeLabel(reminderAt, now())}</p>
            {row(choices[choices.length - 1], choices.length - 1)}
          </>
        ) : null}
      </div>
    </div>
  );
}

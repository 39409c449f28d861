// The searchable picker for collections and tags: a field, the ranked entries with their marks
// and counts, and a last entry that creates the typed name.
import { useMemo, useState, type ReactNode } from "react";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { movePickerActive, pickerCreateName, rankPickerEntries } from "./picker-ranking";

export interface PickerEntry {
  id: string;
  name: string;
  count?: number;
  mark?: ReactNode;
  picked?: boolean;
}

export interface ItemPickerProps {
  entries: readonly PickerEntry[];
  placeholder: string;
  emptyText: string;
  onPick(entry: PickerEntry): void;
  onCreate(name: string): void;
  autoFocus?: boolean;
}

export function ItemPicker({ entries, placeholder, emptyText, onPick, onCreate, autoFocus = true }: ItemPickerProps) {
  const [typed, setTyped] = useState("");
  const [active, setActive] = useState(0);
  const ranked = useMemo(() => rankPickerEntries(entries, typed), [entries, typed]);
  const createName = pickerCreateName(entries, typed);
  const count = ranked.length + (createName ? 1 : 0);
  const choose = (index: number) => {
    if (index < ranked.length) onPick(ranked[index]);
    else if (createName) onCreate(createName);
    setTyped("");
    setActive(0);
  };
  return (
    <div className="flex flex-col" data-item-picker>
      <input
        autoFocus={autoFocus}
        value={typed}
        placeholder={placeholder}
        aria-label={placeholder}
        className="h-11 border-b border-line bg-transparent px-4 text-[14px] text-ink outline-none placeholder:text-ink/40"
        onChange={(event) => {
          setTyped(event.target.value);
          setActive(0);
        }}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            setActive((current) => movePickerActive(current, count, event.key === "ArrowDown" ? 1 : -1));
          } else if (event.key === "Enter" && !event.nativeEvent.isComposing && count > 0) {
            event.preventDefault();
            choose(Math.max(0, active));
          }
        }}
      />
      <div role="listbox" aria-label={placeholder} className="max-h-[320px] overflow-y-auto p-1.5">
        {count === 0 ? <p className="px-3 py-4 text-center text-[13px] text-ink/65">{emptyText}</p> : null}
        {ranked.map((entry, index) => (
          <button
            key={entry.id}
            type="button"
            role="option"
            aria-selected={index === active}
            className={cn("flex h-9 w-full items-center gap-2.5 rounded-lg px-2.5 text-left text-[13.5px] text-ink", index === active && "bg-ink/6")}
            onPointerMove={() => setActive(index)}
            onClick={() => choose(index)}
          >
            {entry.mark}
            <span className="min-w-0 flex-1 truncate">{entry.name}</span>
            {entry.count !== undefined ? <span className="text-[12px] text-ink/65">{entry.count}</span> : null}
            {entry.picked ? <Icon icon={icons.check} size={14} /> : null}
          </button>
        ))}
        {createName ? (
          <button
            type="button"
            role="option"
            aria-selected={active === ranked.length}
            className={cn("flex h-9 w-full items-center gap-2.5 rounded-lg px-2.5 text-left text-[13.5px] text-ink", active === ranked.length && "bg-ink/6")}
            onPointerMove={() => setActive(ranked.length)}
            onClick={() => choose(ranked.length)}
          >
            <Icon icon={icons.add} size={14} />
            <span className="min-w-0 flex-1 truncate">Create “{createName}”</span>
          </button>
        ) : null}
      </div>
    </div>
  );
}

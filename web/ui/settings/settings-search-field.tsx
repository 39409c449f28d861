// The sidebar's search field: Enter opens the first match, Escape clears a non-empty query.
import type { KeyboardEvent } from "react";
import { AppIcon, icons } from "../kit";

export interface SettingsSearchFieldProps {
  query: string;
  onQueryChange(query: string): void;
  onSubmit(): void;
}

export function SettingsSearchField({ query, onQueryChange, onSubmit }: SettingsSearchFieldProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      onSubmit();
    } else if (event.key === "Escape" && query !== "") {
      event.preventDefault();
      event.stopPropagation();
      onQueryChange("");
    }
  };
  return (
    <label className="flex h-8 items-center gap-1.5 rounded-[9px] bg-ink/6 px-2.5 text-ink/65 ring-1 ring-ink/5 focus-within:ring-ink/25">
      <AppIcon icon={icons.search} size={14} />
      <input
        type="search"
        value={query}
        placeholder="Search settings"
        aria-label="Search settings"
        spellCheck={false}
        autoComplete="off"
        onChange={(event) => onQueryChange(event.target.value)}
        onKeyDown={onKeyDown}
        className="min-w-0 flex-1 bg-transparent text-[13px] text-ink outline-none placeholder:text-ink/40 [&::-webkit-search-cancel-button]:hidden"
      />
    </label>
  );
}

// The tags popover: find or create a tag, keys Up, Down and Enter, rename and remove in place;
// the active entry's highlight glides between entries on a spring.
import * as Popover from "@radix-ui/react-popover";
import { motion } from "motion/react";
import { useId, useState, type ReactNode } from "react";
import { Icon, icons } from "../kit/icons";
import { removeTagQuestion, tagEntries, tagRename, typedTagText, type TagEntry } from "./sidebar-rules";

// Instant with reduced motion: the window's motion settings follow the system's preference.
export const TAG_HIGHLIGHT_SPRING = { type: "spring", stiffness: 520, damping: 40, mass: 0.7 } as const;

export interface TagsPopoverProps {
  tags: readonly { name: string; count: number }[];
  onSelect(name: string): void;
  onCreate(name: string): void;
  onRename(oldName: string, newName: string): void;
  onRemove(name: string): void;
  children: ReactNode;
}

export function TagsPopover({ tags, onSelect, onCreate, onRename, onRemove, children }: TagsPopoverProps) {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState("");
  const [active, setActive] = useState(0);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const entries = tagEntries(tags, typed);
  const highlightId = useId();

  const choose = (entry: TagEntry | undefined) => {
    if (!entry) return;
    if (entry.type === "create") {
      onCreate(entry.name);
      setTyped("");
      setActive(0);
      return;
    }
    setOpen(false);
    onSelect(entry.name);
  };

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>{children}</Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          side="right"
          align="start"
          sideOffset={12}
          aria-label="Tags"
          className="z-50 w-[276px] rounded-xl border border-ink/10 bg-desktop-raised p-2 text-ink shadow-xl"
        >
          <input
            autoFocus
            aria-label="Find or create a tag"
            placeholder="Find or create a tag"
            value={typed}
            onChange={(event) => {
              setTyped(typedTagText(event.target.value));
              setActive(0);
            }}
            onKeyDown={(event) => {
              if (entries.length === 0) return;
              if (event.key === "ArrowDown") {
                event.preventDefault();
                setActive((active + 1) % entries.length);
              } else if (event.key === "ArrowUp") {
                event.preventDefault();
                setActive((active - 1 + entries.length) % entries.length);
              } else if (event.key === "Enter") {
                event.preventDefault();
                choose(entries[active]);
              }
            }}
            className="mb-1 w-full rounded-lg bg-ink/[0.04] px-2.5 py-1.5 text-[13px] outline-none placeholder:text-ink/35"
          />
          <div role="listbox" className="max-h-[296px] overflow-y-auto">
            {entries.length === 0 ? <p className="px-2.5 py-2 text-[12px] text-ink/65">No tags yet. Type a name to make one.</p> : null}
            {entries.map((entry, index) => {
              const name = entry.name;
              if (entry.type === "tag" && renaming === name) {
                const commit = (text: string) => {
                  setRenaming(null);
                  const next = tagRename(name, text);
                  if (next) onRename(name, next);
                };
                return (
                  <input
                    key={`rename-${name}`}
                    autoFocus
                    aria-label="Tag name"
                    defaultValue={name}
                    onFocus={(event) => event.currentTarget.select()}
                    onBlur={(event) => commit(event.currentTarget.value)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter") commit(event.currentTarget.value);
                      else if (event.key === "Escape") {
                        event.preventDefault();
                        setRenaming(null);
                      }
                    }}
                    className="w-full rounded-lg bg-ink/[0.06] px-2.5 py-1.5 text-[13px] outline-none"
                  />
                );
              }
              if (entry.type === "tag" && removing === name) {
                return (
                  <div key={`remove-${name}`} className="flex items-center gap-2 rounded-lg px-2.5 py-1.5 text-[13px]">
                    <span className="flex-1">{removeTagQuestion(entry.count)}</span>
                    <button type="button" className="text-ink/65" onClick={() => setRemoving(null)}>
                      Cancel
                    </button>
                    <button
                      type="button"
                      className="font-semibold text-destructive-text"
                      onClick={() => {
                        setRemoving(null);
                        onRemove(name);
                      }}
                    >
                      Remove
                    </button>
                  </div>
                );
              }
              return (
                <div
                  key={`${entry.type}-${name}`}
                  role="option"
                  aria-selected={index === active}
                  onMouseEnter={() => setActive(index)}
                  onClick={() => choose(entry)}
                  className="group relative flex h-8 cursor-default items-center gap-2 rounded-lg px-2.5 text-[13px] [&>*]:relative"
                >
                  {index === active ? (
                    <motion.span layoutId={highlightId} data-tag-highlight="" className="!absolute inset-0 rounded-lg bg-ink/[0.07]" transition={TAG_HIGHLIGHT_SPRING} />
                  ) : null}
                  <Icon icon={entry.type === "create" ? icons.add : icons.hash} size={14} className="shrink-0 text-ink/65" />
                  <span className="min-w-0 flex-1 truncate">{entry.type === "create" ? `Create “${name}”` : name}</span>
                  {entry.type === "tag" ? (
                    <>
                      <span className="text-[12px] text-ink/65 tabular-nums group-hover:hidden">{entry.count}</span>
                      <span className="hidden items-center gap-1 group-hover:flex">
                        <button
                          type="button"
                          aria-label={`Rename ${name}`}
                          onClick={(event) => {
                            event.stopPropagation();
                            setRenaming(name);
                          }}
                        >
                          <Icon icon={icons.edit} size={13} />
                        </button>
                        <button
                          type="button"
                          aria-label={`Remove ${name}`}
                          onClick={(event) => {
                            event.stopPropagation();
                            setRemoving(name);
                          }}
                        >
                          <Icon icon={icons.trash} size={13} />
                        </button>
                      </span>
                    </>
                  ) : null}
                  {index === active ? <span className="text-[11px] text-ink/65">↵</span> : null}
                </div>
              );
            })}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

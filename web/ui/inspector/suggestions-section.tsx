// Collections suggested by AI: asked once per item while allowed, stored on the item, shown as chips
// that add the item to an existing collection or create one for it.
import { useQueryClient } from "@tanstack/react-query";
import { AnimatePresence, motion } from "motion/react";
import { useCallback, useEffect, useState } from "react";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { refreshLibraryQueries, useLibraryContext } from "../../library/library-context";
import { shortId } from "../../library/record/short-id";
import { FolderMark } from "../collections/folder-mark";
import { cn } from "../kit/class-names";
import { Icon, icons } from "../kit/icons";
import { markCollectionUsed } from "../views/collection-settings";
import { collectionSettings, useCollectionSettings } from "../collections/item-collection-picker";
import { askWithOneRetry, shouldAskSuggestions, suggestionChips, suggestionsState, type SuggestCollections, type SuggestionChip } from "./collection-suggestions";

const PLACEHOLDER_WIDTHS = [118, 92, 146, 104];
const REVEAL_MS = 1_150;

// Items asked about in this window, so that a panel shown again does not ask again.
const asked = new Set<string>();

export interface SuggestionsSectionProps {
  item: LibraryItem;
  aiOn: boolean;
  online: boolean;
  suggest: SuggestCollections | null;
  reducedMotion: boolean;
}

export function SuggestionsSection({ item, aiOn, online, suggest, reducedMotion }: SuggestionsSectionProps) {
  const { library } = useLibraryContext();
  const client = useQueryClient();
  const settings = useCollectionSettings();
  const expanded = settings.suggestionsOpen;
  const [failed, setFailed] = useState(false);
  const [revealing, setRevealing] = useState(false);
  const services = library.services;
  const available = aiOn && suggest !== null;

  const ask = useCallback(async () => {
    if (!services || !suggest) return;
    asked.add(item.id);
    setFailed(false);
    try {
      const names = await askWithOneRetry(() =>
        suggest({ item, collectionNames: library.collections.map((collection) => collection.name), readFile: (path) => services.items.readItemFile(item, path) }),
      );
      await services.items.changeItem(item.id, (record) => ({ ...record, suggestedCollections: names }));
      await refreshLibraryQueries(client);
      setRevealing(true);
    } catch {
      setFailed(true);
    }
  }, [services, suggest, item, library.collections, client]);

  useEffect(() => {
    if (asked.has(item.id) || !available) return;
    if (shouldAskSuggestions({ aiOn, online, expanded, item })) void ask();
  }, [item, aiOn, online, expanded, available, ask]);

  useEffect(() => {
    if (!revealing) return;
    const timer = setTimeout(() => setRevealing(false), REVEAL_MS);
    return () => clearTimeout(timer);
  }, [revealing]);

  const chips = suggestionChips(item.suggestedCollections ?? [], library.collections, item.collectionIds);
  const state = available ? suggestionsState({ aiOn, online, stored: item.suggestedCollections, chips, failed }) : "none";
  if (state === "none" || item.status === "trash") return null;

  const choose = (chip: SuggestionChip) => {
    const collection = chip.kind === "existing" ? chip.collection : { id: shortId(), name: chip.name, description: "", icon: "folder" };
    collectionSettings.write(markCollectionUsed(collectionSettings.read(), collection.id));
    void library.toggleCollection(item.id, collection);
  };
  const toggleOpen = () => collectionSettings.write({ ...collectionSettings.read(), suggestionsOpen: !expanded });
  const spring = reducedMotion ? { duration: 0 } : { type: "spring" as const, stiffness: 420, damping: 40 };
  const fade = reducedMotion ? { duration: 0 } : { duration: 0.18 };

  return (
    <section aria-label="Collections suggested by AI" className="flex flex-col gap-2 border-t border-ink/8 px-4 py-3">
      <header className="flex items-center justify-between gap-2 text-[11px] font-semibold tracking-wide text-ink/65 uppercase">
        <span className={cn("inline-flex items-center gap-1.5", state === "thinking" && "inspector-thinking")}>
          <Icon icon={icons.sparkles} size={12} />
          {state === "thinking" ? "Thinking…" : "Suggested by AI"}
        </span>
        <button
          type="button"
          aria-expanded={expanded}
          aria-label={expanded ? "Hide suggestions" : "Show suggestions"}
          onClick={toggleOpen}
          className="inline-flex size-6 items-center justify-center rounded-[6px] text-ink/65 outline-none hover:bg-ink/8 focus-visible:ring-2 focus-visible:ring-tint-blue"
        >
          <Icon icon={expanded ? icons.chevronUp : icons.chevronDown} size={13} />
        </button>
      </header>
      <AnimatePresence initial={false}>
        {expanded ? (
          <motion.div key="list" initial={{ height: 0, opacity: 0 }} animate={{ height: "auto", opacity: 1 }} exit={{ height: 0, opacity: 0 }} transition={{ height: spring, opacity: fade }} className="overflow-hidden">
            {state === "thinking" ? (
              <div aria-hidden className="flex flex-wrap gap-1.5">
                {PLACEHOLDER_WIDTHS.map((width) => (
                  <span key={width} className="h-7 animate-pulse rounded-full bg-ink/6" style={{ width }} />
                ))}
              </div>
            ) : state === "failed" ? (
              <p className="text-[12px] text-ink/65">
                Couldn’t get suggestions.{" "}
                <button type="button" className="text-tint-blue underline-offset-2 hover:underline" onClick={() => void ask()}>
                  Try again
                </button>
              </p>
            ) : (
              <div className={cn("flex flex-wrap gap-1.5", revealing && !reducedMotion && "inspector-reveal")}>
                <AnimatePresence initial={false}>
                  {chips.map((chip) => (
                    <motion.button
                      key={chip.label}
                      type="button"
                      aria-label={chip.label}
                      exit={reducedMotion ? { opacity: 0 } : { opacity: 0, filter: "blur(4px)" }}
                      transition={fade}
                      onClick={() => choose(chip)}
                      className="inline-flex h-7 items-center gap-1.5 rounded-full bg-tint-blue/10 px-2.5 text-[12px] font-medium text-ink outline-none hover:bg-tint-blue/18 focus-visible:ring-2 focus-visible:ring-tint-blue"
                    >
                      {chip.kind === "existing" ? <FolderMark collectionId={chip.collection.id} /> : <Icon icon={icons.add} size={12} />}
                      <span className="truncate">{chip.kind === "existing" ? chip.collection.name : chip.name}</span>
                    </motion.button>
                  ))}
                </AnimatePresence>
              </div>
            )}
          </motion.div>
        ) : null}
      </AnimatePresence>
    </section>
  );
}

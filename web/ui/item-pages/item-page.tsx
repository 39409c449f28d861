// An opened item as a page over the library view: the header, the keys (Escape back to the view,
// Left and Right through the current list), and the body of its kind keyed by the item's id.
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useLibraryAi } from "../../enrichment/library-ai-query";
import { useLibraryContext } from "../../library/library-context";
import type { ItemRecord } from "../../library/record/item-record";
import type { LibraryItem } from "../../library/repositories/item-rows";
import { isContentExcerpt } from "../../library/search/card-content";
import { emitTo, invoke } from "../../pages/shell";
import { openSettingsWindow } from "../layout/layout-actions";
import { pathOfItem, pathOfView, viewTitle } from "../layout/view-paths";
import { createFieldSaver } from "./field-saver";
import { IndexStageButton } from "./index-stage-button";
import { ItemPageBody } from "./item-page-body";
import { ItemPageHeader } from "./item-page-header";
import { listPosition, pageKeyAction } from "./item-page-rules";
import { PageBodyBoundary } from "./page-body-boundary";

export const ITEM_NOT_FOUND = "This item couldn’t be found.";

export const itemQueryKey = (id: string) => ["item", id] as const;

const settingsShell = { invoke: (command: string, args?: Record<string, unknown>) => invoke(command, args), emitTo };

function prefersDark(): boolean {
  return typeof document !== "undefined" && document.documentElement.getAttribute("data-theme") === "dark";
}

function OpeningSkeleton() {
  return (
    <div role="status" aria-label="Opening item" data-item-opening className="mx-auto flex w-full max-w-[760px] flex-col gap-4 px-8 py-12">
      <div className="item-page-skeleton h-8 w-2/3" />
      <div className="item-page-skeleton h-64 w-full" />
      <div className="item-page-skeleton h-4 w-5/6" />
      <div className="item-page-skeleton h-4 w-3/4" />
    </div>
  );
}

export interface ItemPageProps {
  itemId: string;
  now?: () => Date;
}

export function ItemPage({ itemId, now = () => new Date() }: ItemPageProps) {
  const { library, search, view } = useLibraryContext();
  const navigate = useNavigate();
  const services = library.services;
  const { data: ai } = useLibraryAi();
  const aiOn = ai?.hasAi ?? false;

  const stored = useQuery({
    queryKey: itemQueryKey(itemId),
    queryFn: async () => (await services!.items.getItem(itemId)) ?? null,
    enabled: services !== null,
  });
  // The listed record stands in while the stored one is read, unless its texts were cut for its card.
  const listed = useMemo(() => search.items.find((entry) => entry.id === itemId && !isContentExcerpt(entry)) ?? null, [search.items, itemId]);
  // A record without content can't be drawn; it reads as not found.
  const candidate: LibraryItem | null = stored.data ?? (stored.isPending ? listed : null);
  const item = candidate?.content ? candidate : null;
  const ids = useMemo(() => search.items.map((entry) => entry.id), [search.items]);
  const position = listPosition(ids, itemId);
  const foundByMeaning = item !== null && services !== null && (services.embeddingIndex?.holds(item.id) ?? false);

  const close = useCallback(() => navigate(pathOfView(view)), [navigate, view]);
  const step = useCallback(
    (to: string | null | undefined) => {
      if (to) navigate(pathOfItem(view, to), { replace: true });
    },
    [navigate, view],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = pageKeyAction(event);
      if (!action) return;
      if (action === "close") close();
      else if (action === "previous") step(position?.previous);
      else step(position?.next);
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [close, step, position?.previous, position?.next]);

  const { updateItem, indexItem } = library;
  const [saver] = useState(() => createFieldSaver((id, fields) => updateItem({ id, fields })));
  const save = useCallback((fields: Partial<ItemRecord>) => saver.save(itemId, fields), [saver, itemId]);

  const missing = (
    <p data-item-missing className="py-24 text-center text-[15px] text-ink/65">
      {ITEM_NOT_FOUND}
    </p>
  );
  let body;
  if (item)
    body = (
      <PageBodyBoundary key={item.id} fallback={missing}>
        <ItemPageBody item={item} save={save} now={now()} dark={prefersDark()} />
      </PageBodyBoundary>
    );
  else if (stored.isPending || services === null) body = <OpeningSkeleton />;
  else body = missing;

  return (
    <section data-item-page={itemId} data-item-kind={item?.content.kind} aria-label={item?.title ?? "Item"} className="flex h-full flex-col bg-desktop-canvas">
      <ItemPageHeader
        item={item}
        viewTitle={viewTitle(view, library.collections)}
        position={position}
        onBack={close}
        onPrevious={() => step(position?.previous)}
        onNext={() => step(position?.next)}
        readiness={
          item ? (
            <IndexStageButton
              item={item}
              foundByMeaning={foundByMeaning}
              aiOn={aiOn}
              onIndex={() => void indexItem(item.id)}
              onOpenAiSettings={() => void openSettingsWindow(settingsShell, "ai").catch((error) => console.error("❌ The settings window couldn't be opened.", error))}
            />
          ) : null
        }
      />
      <div data-item-page-body className="relative min-h-0 flex-1 overflow-hidden">
        {body}
      </div>
    </section>
  );
}

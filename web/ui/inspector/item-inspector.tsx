// The inspector at the right of the main window: the open or single selected item, a summary of a
// multiple selection, or an overview of the current view, cross-fading as the choice changes.
import { AnimatePresence, motion } from "motion/react";
import { useMemo, useSyncExternalStore } from "react";
import { useLocation, useNavigate } from "react-router";
import { useLibraryAi } from "../../enrichment/library-ai-query";
import { useOnline } from "../../pages/services/connectivity-watcher";
import { prefersReducedMotion, subscribeReducedMotion } from "../appearance/reduced-motion";
import { openItemOfPath, pathOfView } from "../layout/view-paths";
import { useLibraryContext } from "../../library/library-context";
import { useSelection, windowSelection } from "../views/selection-store";
import type { SuggestCollections } from "./collection-suggestions";
import { InspectorBoundary } from "./inspector-boundary";
import { INSPECTOR_LABELS, inspectorPanel, inspectorPanelKey } from "./inspector-rules";
import { ITEM_MISSING, ItemPanel } from "./item-panel";
import { InspectorFrame } from "./inspector-frame";
import { SelectionPanel, ViewPanel } from "./summary-panels";

export interface ItemInspectorProps {
  /** Turns the inspector setting off. */
  onClose(): void;
  /** Opens the capture menu, for the views' "New item". */
  onNewItem(): void;
  /** Asks which collections an item belongs in; the AI service's own question when not given. */
  suggestCollections?: SuggestCollections | null;
}

export function ItemInspector({ onClose, onNewItem, suggestCollections }: ItemInspectorProps) {
  const { view } = useLibraryContext();
  const location = useLocation();
  const navigate = useNavigate();
  const selection = useSelection();
  const online = useOnline();
  const { data: ai } = useLibraryAi();
  const suggest = useMemo<SuggestCollections | null>(() => {
    if (suggestCollections !== undefined) return suggestCollections;
    if (!ai?.hasAi) return null;
    return ({ item, collectionNames, readFile }) => ai.suggestCollections(item, collectionNames, readFile);
  }, [suggestCollections, ai]);
  const reducedMotion = useSyncExternalStore(subscribeReducedMotion, prefersReducedMotion, () => false);
  const openItemId = openItemOfPath(location.pathname);
  const panel = inspectorPanel(openItemId, selection.ids);
  const fade = reducedMotion ? { duration: 0 } : { duration: 0.12 };

  // After a status change or deletion: an open page closes, a selection is cleared.
  const leave = () => {
    if (openItemId) navigate(pathOfView(view));
    else windowSelection.clear();
  };

  return (
    <AnimatePresence mode="wait" initial={false}>
      <motion.div key={inspectorPanelKey(panel)} className="h-full" initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} transition={fade}>
        <InspectorBoundary
          fallback={
            <InspectorFrame label={INSPECTOR_LABELS[panel.panel]} bar={null} onClose={onClose}>
              <p className="px-4 py-10 text-center text-[13px] text-ink/65">{panel.panel === "item" ? ITEM_MISSING : "Nothing to show."}</p>
            </InspectorFrame>
          }
        >
        {panel.panel === "item" ? (
          <ItemPanel itemId={panel.id} aiOn={ai?.hasAi ?? false} online={online} suggest={suggest} reducedMotion={reducedMotion} onClose={onClose} onLeave={leave} />
        ) : panel.panel === "selection" ? (
          <SelectionPanel ids={panel.ids} reducedMotion={reducedMotion} onClose={onClose} />
        ) : (
          <ViewPanel reducedMotion={reducedMotion} onClose={onClose} onNewItem={onNewItem} />
        )}
        </InspectorBoundary>
      </motion.div>
    </AnimatePresence>
  );
}

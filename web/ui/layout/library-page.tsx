// The library page: the view and the open item read from the path, and the library views of
// that view (which show the library's loading and its errors, with a retry); an open item's page
// lies over the view, which stays rendered under it but inert.
import { useLocation } from "react-router";
import { useLibraryAi } from "../../enrichment/library-ai-query";
import { useLibraryContext } from "../../library/library-context";
import { ItemPageLayer } from "../item-pages/item-page-layer";
import { LibraryViews } from "../views/library-views";
import { openItemOfPath } from "./view-paths";

export function LibraryPage() {
  const { library, condition, view } = useLibraryContext();
  const location = useLocation();
  const openItem = openItemOfPath(location.pathname);
  const { data: ai } = useLibraryAi();
  return (
    <section
      data-library-page
      data-view={view}
      data-open-item={openItem ?? undefined}
      data-library-condition={condition}
      data-library-items={library.services ? library.overview.total : undefined}
      className="relative flex h-full min-h-0 flex-col"
    >
      <div className="flex h-full min-h-0 flex-col" inert={openItem !== null}>
        <LibraryViews aiOn={ai?.hasAi ?? false} itemPageOpen={openItem !== null} />
      </div>
      <ItemPageLayer itemId={openItem} />
    </section>
  );
}

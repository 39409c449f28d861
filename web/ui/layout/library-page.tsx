// The library page: the view and the open item read from the path. The view's list and the
// item page take this place; meanwhile it shows the library's loading and its errors, with a
// retry that retries the library's loading and reloads the search.
import { useLocation } from "react-router";
import { useLibraryContext } from "../../library/library-context";
import { openItemOfPath } from "./view-paths";

export function LibraryPage() {
  const { library, condition, search, view } = useLibraryContext();
  const location = useLocation();
  const openItem = openItemOfPath(location.pathname);
  const error = library.error ?? search.error;
  return (
    <section
      data-library-page
      data-view={view}
      data-open-item={openItem ?? undefined}
      data-library-condition={condition}
      data-library-items={library.services ? library.overview.total : undefined}
      className="flex h-full flex-col items-center justify-center gap-3"
    >
      {condition === "error" && (
        <>
          <p className="text-sm text-ink/60">{error}</p>
          <button
            type="button"
            onClick={() => {
              library.retryLoading();
              search.reload();
            }}
            className="text-sm font-semibold underline"
          >
            Try again
          </button>
        </>
      )}
    </section>
  );
}

// The main window's routes and layout. For now one stand-in view that shows how far the
// library has come.
import { Route, Routes } from "react-router";
import { useLibraryContext } from "../../library/library-context";

function LibraryStandIn() {
  const { library, condition } = useLibraryContext();
  return (
    <main
      data-library-condition={condition}
      data-library-items={library.services ? library.overview.total : undefined}
      className="flex h-full flex-col items-center justify-center gap-3 font-desktop text-ink"
    >
      {condition === "loading" && <p className="text-sm text-ink/60">Opening your library…</p>}
      {condition === "error" && (
        <>
          <p className="text-sm text-ink/60">{library.error}</p>
          <button type="button" onClick={library.retryLoading} className="text-sm font-semibold underline">
            Try again
          </button>
        </>
      )}
      {condition === "ready" && <h1 className="font-desktop-heading text-2xl font-semibold">Library</h1>}
    </main>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="*" element={<LibraryStandIn />} />
    </Routes>
  );
}

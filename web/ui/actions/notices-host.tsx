// What the main window shows over everything: the notice toasts, the collection editor that
// the library context names, and the quote share dialog.
import { useNavigate } from "react-router";
import { useLibraryContext } from "../../library/library-context";
import { CollectionEditor } from "../collections/collection-editor";
import { pathOfView } from "../layout/view-paths";
import { NoticeToaster } from "./notice-toaster";
import { QuoteShareHost } from "./quote-share";

export function NoticesHost() {
  const { library, collectionEditor, editCollection } = useLibraryContext();
  const navigate = useNavigate();
  const existing = collectionEditor && collectionEditor !== "new" ? collectionEditor : null;
  return (
    <>
      <NoticeToaster />
      <QuoteShareHost />
      {collectionEditor ? (
        <CollectionEditor
          key={existing?.id ?? "new"}
          collection={existing}
          itemCount={existing ? (library.overview.collectionCounts[existing.id] ?? 0) : 0}
          onClose={() => editCollection(null)}
          onSave={(collection) => {
            editCollection(null);
            void library.saveCollection(collection);
          }}
          onDelete={(collection) => {
            editCollection(null);
            void library.deleteCollection(collection.id);
            navigate(pathOfView("collections"));
          }}
        />
      ) : null}
    </>
  );
}

// What the main window shows over everything: the notice toasts, the collection editor that
// the library context names, and the quote share dialog.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { listCollectionPreviews } from "../../library/repositories/collection-repository";
import { onOpenFailure } from "../../pages/shell/opener";
import { useLibraryContext } from "../../library/library-context";
import { CollectionEditor } from "../collections/collection-editor";
import { pathOfView } from "../layout/view-paths";
import { NoticeToaster } from "./notice-toaster";
import { QuoteShareHost } from "./quote-share";

export function NoticesHost() {
  const { library, collectionEditor, editCollection } = useLibraryContext();
  const navigate = useNavigate();
  // An address or file the desktop could not open is said as an error notice.
  const report = useRef(library.reportError);
  report.current = library.reportError;
  useEffect(() => onOpenFailure((sentence) => report.current("", sentence)), []);
  const existing = collectionEditor && collectionEditor !== "new" ? collectionEditor : null;
  const services = library.services;
  const previews = useQuery({
    queryKey: ["item-previews", "collections", existing ? [existing.id] : []],
    queryFn: () => listCollectionPreviews(services!.items, [existing!.id], 4),
    enabled: services !== null && existing !== null,
  });
  return (
    <>
      <NoticeToaster />
      <QuoteShareHost />
      {collectionEditor ? (
        <CollectionEditor
          key={existing?.id ?? "new"}
          collection={existing}
          itemCount={existing ? (library.overview.collectionCounts[existing.id] ?? 0) : 0}
          previews={existing ? (previews.data?.get(existing.id) ?? []) : []}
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

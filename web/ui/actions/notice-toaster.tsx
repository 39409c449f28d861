// The library context's notice as a toast, with "Undo" for a change that can be undone and
// ⌘Z / Ctrl+Z while that toast shows; and the collection editor the context names.
import { useEffect, useRef } from "react";
import { toast, Toaster } from "sonner";
import { useLibraryContext, type LibraryNotice } from "../../library/library-context";
import { Icon, icons } from "../kit/icons";
import { isUndoKey, toastLifetime } from "./item-action-rules";

export const NOTICE_TOAST_ID = "library-notice";

// A loading notice can stay up through a minute-long edit: its icon stands still, since a spinner
// redraws the window on every frame for as long as it shows.
const WORKING_ICON = <Icon icon={icons.timer} size={16} data-notice-working="" />;

export function NoticeToaster() {
  const { library } = useLibraryContext();
  return <NoticeToasts notice={library.notice} canUndo={library.canUndo} clearNotice={library.clearNotice} undo={library.undo} />;
}

export interface NoticeToastsProps {
  notice: LibraryNotice | null;
  canUndo: boolean;
  clearNotice(): void;
  undo(): Promise<boolean>;
}

export function NoticeToasts({ notice, canUndo, clearNotice, undo }: NoticeToastsProps) {
  // Whether the toast on screen offers undo: only then does the key undo.
  const undoShown = useRef(false);
  const latest = useRef({ clearNotice, undo });
  latest.current = { clearNotice, undo };

  useEffect(() => {
    if (!notice) {
      undoShown.current = false;
      toast.dismiss(NOTICE_TOAST_ID);
      return;
    }
    const undoable = notice.tone === "success" && canUndo;
    undoShown.current = undoable;
    const done = () => {
      undoShown.current = false;
      latest.current.clearNotice();
    };
    const common = {
      id: NOTICE_TOAST_ID,
      duration: toastLifetime(notice.tone, undoable),
      onDismiss: done,
      onAutoClose: done,
    };
    if (notice.tone === "error") {
      toast.error(notice.title, {
        ...common,
        description: notice.description,
        cancel: { label: "Dismiss", onClick: () => undefined },
      });
    } else if (notice.tone === "loading") {
      toast.loading(notice.detail ? `${notice.title} ${notice.detail}` : notice.title, common);
    } else {
      toast.success(notice.detail ? `${notice.title} ${notice.detail}` : notice.title, {
        ...common,
        action: undoable ? { label: "Undo", onClick: () => void latest.current.undo() } : undefined,
      });
    }
  }, [notice, canUndo]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!undoShown.current || !isUndoKey(event)) return;
      event.preventDefault();
      undoShown.current = false;
      toast.dismiss(NOTICE_TOAST_ID);
      void latest.current.undo();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  return <Toaster position="bottom-center" toastOptions={{ style: { width: 480 } }} icons={{ loading: WORKING_ICON }} />;
}

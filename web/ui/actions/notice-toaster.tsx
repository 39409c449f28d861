// The library context's notice as a toast, with "Undo" for a change that can be undone and
// ⌘Z / Ctrl+Z while that toast shows; and the collection editor the context names.
import { type CSSProperties, type ReactNode, useEffect, useRef } from "react";
import { toast, Toaster } from "sonner";
import { useLibraryContext, type LibraryNotice } from "../../library/library-context";
import { Icon, icons } from "../kit/icons";
import { shortcutText } from "../layout/layout-shortcuts";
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
  // Each notice is a toast of its own, so that none keeps an earlier one's description, button,
  // action or timer; a loading notice's toast is the one its result replaces in place.
  const shown = useRef<{ id: string; notice: LibraryNotice } | null>(null);
  const serial = useRef(0);

  useEffect(() => {
    const previous = shown.current;
    if (!notice) {
      undoShown.current = false;
      shown.current = null;
      if (previous) toast.dismiss(previous.id);
      return;
    }
    const undoable = notice.tone === "success" && canUndo;
    undoShown.current = undoable;
    let id: string;
    if (previous && (previous.notice === notice || previous.notice.tone === "loading")) {
      id = previous.id;
    } else {
      if (previous) toast.dismiss(previous.id);
      serial.current += 1;
      id = `${NOTICE_TOAST_ID}-${serial.current}`;
    }
    shown.current = { id, notice };
    const done = () => {
      if (shown.current?.id !== id) return;
      undoShown.current = false;
      shown.current = null;
      latest.current.clearNotice();
    };
    const lifetime = toastLifetime(notice.tone, undoable);
    // Every field is given, so that a toast replaced in place keeps nothing of the one before.
    const options = {
      id,
      duration: lifetime,
      onDismiss: done,
      onAutoClose: done,
      description: undefined as ReactNode,
      cancel: undefined as ReactNode | { label: string; onClick(): void },
      action: undefined as { label: string; onClick(): void } | undefined,
      actionButtonStyle: undefined as CSSProperties | undefined,
    };
    if (notice.tone === "error") {
      toast.error(notice.title, { ...options, description: notice.description, cancel: { label: "Dismiss", onClick: () => undefined } });
    } else if (notice.tone === "loading") {
      toast.loading(notice.detail ? `${notice.title} ${notice.detail}` : notice.title, options);
    } else {
      const title = notice.detail ? `${notice.title} ${notice.detail}` : notice.title;
      toast.success(
        title,
        undoable
          ? {
              ...options,
              // The line runs down over the toast's lifetime (paused with the toast's timer while
              // the pointer is over the toasts).
              description: <span aria-hidden data-notice-countdown className="toast-countdown absolute inset-x-4 bottom-1.5 h-0.5 rounded-full bg-ink/35" style={{ animationDuration: `${lifetime}ms` }} />,
              // The key hint stands before the button, in the place of the toast's second button.
              cancel: (
                <kbd aria-hidden data-notice-shortcut className="ml-auto font-desktop text-[11px] text-ink/65">
                  {shortcutText("Z")}
                </kbd>
              ),
              action: { label: "Undo", onClick: () => void latest.current.undo() },
              actionButtonStyle: { marginLeft: 8 },
            }
          : options,
      );
    }
  }, [notice, canUndo]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!undoShown.current || !isUndoKey(event)) return;
      event.preventDefault();
      undoShown.current = false;
      if (shown.current) toast.dismiss(shown.current.id);
      void latest.current.undo();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  return <Toaster position="bottom-center" toastOptions={{ style: { width: 480 } }} icons={{ loading: WORKING_ICON }} />;
}

// The quick-capture page: opened on a kind by the main window, it puts up the kind's form with
// its kept draft, then sizes and shows its panel, and on save hides and hands the draft over.
import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { flushSync } from "react-dom";
import { invoke } from "../../pages/shell";
import { canSaveDraft, emptyDraft, onQuickCaptureOpen, sendQuickCaptureDraft, type FormDraft, type QuickCaptureKind } from "../panel-protocol";
import { stageFile } from "../staged-files";
import { CaptureWindowFrame } from "./capture-window-frame";
import { FormBoundary } from "./form-boundary";
import {
  checklistHint,
  ChecklistForm,
  codeHint,
  CodeForm,
  CodeTitle,
  linkHint,
  LinkForm,
  mediaHint,
  MediaForm,
  noteHint,
  NoteForm,
  quoteHint,
  QuoteForm,
} from "./capture-forms";
import { QuickCaptureDrafts } from "./quick-capture-drafts";
import { isSaveKey, quickCaptureKind } from "./quick-capture-kinds";

const handOver = { stage: stageFile, send: sendQuickCaptureDraft };

/**
 * The note and code editors mark every Escape as handled, to keep the web view's own use of it
 * away; one that still reaches the window was left alone by them (the code editor stops an
 * Escape that closes one of its widgets), so it closes the panel.
 */
export function editorLetEscapeBy(event: Event): boolean {
  const target = event.target as Element | null;
  return typeof target?.closest === "function" && target.closest(".ProseMirror, .monaco-editor") !== null;
}

export function QuickCaptureApp({ drafts: given }: { drafts?: QuickCaptureDrafts }) {
  // One set of drafts for the life of the page.
  const [drafts] = useState(() => given ?? new QuickCaptureDrafts());
  const [shown, setShown] = useState<{ kind: QuickCaptureKind; opening: number } | null>(null);
  // The code theme the picker previews, none when it previews nothing.
  const [previewTheme, setPreviewTheme] = useState<string | null>(null);
  useSyncExternalStore(
    (listener) => drafts.subscribe(listener),
    () => (shown ? drafts.draft(shown.kind) : null),
  );

  useEffect(() => {
    let opening = 0;
    const stop = onQuickCaptureOpen((kind) => {
      const entry = quickCaptureKind(kind);
      const mine = ++opening;
      // The form is in the page before the panel shows, so the panel's first frame on the
      // screen is the form.
      flushSync(() => setShown({ kind, opening: mine }));
      invoke("show_quick_capture", { width: entry.width, height: entry.height }).catch((error) => {
        console.error("❌ Quick capture couldn't be shown.", error);
        if (mine === opening) setShown(null);
      });
    });
    return () => void stop.then((unlisten) => unlisten());
  }, []);

  const close = useCallback(() => {
    void invoke("hide_quick_capture").catch((error) => console.error("❌ Quick capture couldn't be hidden.", error));
    setShown(null);
    setPreviewTheme(null);
  }, []);

  const save = useCallback(() => {
    if (!shown || !canSaveDraft(drafts.draft(shown.kind))) return;
    const saving = drafts.save(shown.kind, handOver);
    close();
    void saving;
  }, [shown, drafts, close]);

  useEffect(() => {
    if (!shown) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && (!event.defaultPrevented || editorLetEscapeBy(event))) {
        event.preventDefault();
        close();
      } else if (isSaveKey(event)) {
        event.preventDefault();
        save();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [shown, close, save]);

  if (!shown) return null;
  const entry = quickCaptureKind(shown.kind);
  const draft = drafts.draft(shown.kind);
  const onChange = (next: FormDraft) => drafts.set(next);
  const frame = { entry, canSave: canSaveDraft(draft), onSave: save, onClose: close };
  const key = `${shown.kind}-${shown.opening}`;
  const draftKept = JSON.stringify(draft) !== JSON.stringify(emptyDraft(shown.kind));
  const guarded = (form: React.ReactNode) => <FormBoundary draftKept={draftKept}>{form}</FormBoundary>;

  switch (draft.kind) {
    case "note":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={noteHint(draft.text)}>
          {guarded(<NoteForm draft={draft} onChange={onChange} onSubmit={save} />)}
        </CaptureWindowFrame>
      );
    case "link":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={linkHint(draft.url)}>
          {guarded(<LinkForm draft={draft} onChange={onChange} onSubmit={save} />)}
        </CaptureWindowFrame>
      );
    case "quote":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={quoteHint(draft.by)}>
          {guarded(<QuoteForm draft={draft} onChange={onChange} onSubmit={save} />)}
        </CaptureWindowFrame>
      );
    case "code":
      return (
        <CaptureWindowFrame key={key} {...frame} title={<CodeTitle draft={draft} onChange={onChange} onPreview={setPreviewTheme} />} hint={codeHint(draft.code)}>
          {guarded(<CodeForm draft={draft} onChange={onChange} onSubmit={save} previewTheme={previewTheme} />)}
        </CaptureWindowFrame>
      );
    case "checklist":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={checklistHint()}>
          {guarded(<ChecklistForm draft={draft} onChange={onChange} onSubmit={save} />)}
        </CaptureWindowFrame>
      );
    case "media":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={mediaHint(draft.files)} saveLabel={draft.files.length === 1 ? "Save file" : "Save files"}>
          {guarded(<MediaForm draft={draft} onChange={onChange} onSubmit={save} />)}
        </CaptureWindowFrame>
      );
  }
}

// The quick-capture page: opened on a kind by the main window, it sizes and shows its panel,
// shows the kind's form with its kept draft, and on save hides and hands the draft over.
import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { invoke } from "../../pages/shell";
import { canSaveDraft, onQuickCaptureOpen, sendQuickCaptureDraft, type FormDraft, type QuickCaptureKind } from "../panel-protocol";
import { stageFile } from "../staged-files";
import { CaptureWindowFrame } from "./capture-window-frame";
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

export function QuickCaptureApp({ drafts: given }: { drafts?: QuickCaptureDrafts }) {
  // One set of drafts for the life of the page.
  const [drafts] = useState(() => given ?? new QuickCaptureDrafts());
  const [shown, setShown] = useState<{ kind: QuickCaptureKind; opening: number } | null>(null);
  useSyncExternalStore(
    (listener) => drafts.subscribe(listener),
    () => (shown ? drafts.draft(shown.kind) : null),
  );

  useEffect(() => {
    let opening = 0;
    const stop = onQuickCaptureOpen((kind) => {
      const entry = quickCaptureKind(kind);
      const mine = ++opening;
      setShown(null);
      invoke("show_quick_capture", { width: entry.width, height: entry.height }).then(
        () => mine === opening && setShown({ kind, opening: mine }),
        (error) => console.error("❌ Quick capture couldn't be shown.", error),
      );
    });
    return () => void stop.then((unlisten) => unlisten());
  }, []);

  const close = useCallback(() => {
    void invoke("hide_quick_capture").catch((error) => console.error("❌ Quick capture couldn't be hidden.", error));
    setShown(null);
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
      if (event.key === "Escape" && !event.defaultPrevented) {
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

  switch (draft.kind) {
    case "note":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={noteHint(draft.text)}>
          <NoteForm draft={draft} onChange={onChange} onSubmit={save} />
        </CaptureWindowFrame>
      );
    case "link":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={linkHint(draft.url)}>
          <LinkForm draft={draft} onChange={onChange} onSubmit={save} />
        </CaptureWindowFrame>
      );
    case "quote":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={quoteHint(draft.by)}>
          <QuoteForm draft={draft} onChange={onChange} onSubmit={save} />
        </CaptureWindowFrame>
      );
    case "code":
      return (
        <CaptureWindowFrame key={key} {...frame} title={<CodeTitle draft={draft} onChange={onChange} />} hint={codeHint(draft.code)}>
          <CodeForm draft={draft} onChange={onChange} onSubmit={save} />
        </CaptureWindowFrame>
      );
    case "checklist":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={checklistHint()}>
          <ChecklistForm draft={draft} onChange={onChange} onSubmit={save} />
        </CaptureWindowFrame>
      );
    case "media":
      return (
        <CaptureWindowFrame key={key} {...frame} hint={mediaHint(draft.files)} saveLabel={draft.files.length === 1 ? "Save file" : "Save files"}>
          <MediaForm draft={draft} onChange={onChange} onSubmit={save} />
        </CaptureWindowFrame>
      );
  }
}

// The panel's drafts, one per kind for the life of the page, and the save hand-over: the form
// is cleared at once, and the draft is put back when staging or the hand-over fails.
import { canSaveDraft, emptyDraft, normaliseDraft, type FormDraft, type QuickCaptureDraft, type QuickCaptureKind } from "../panel-protocol";
import type { StagedFileRef } from "../staged-files";

export interface HandOver {
  stage(file: File): Promise<StagedFileRef>;
  send(draft: QuickCaptureDraft): Promise<void>;
}

export class QuickCaptureDrafts {
  private readonly drafts = new Map<QuickCaptureKind, FormDraft>();
  private readonly listeners = new Set<() => void>();

  draft<K extends QuickCaptureKind>(kind: K): Extract<FormDraft, { kind: K }> {
    // The same object until it changes: the form reads it as an external store.
    let draft = this.drafts.get(kind);
    if (!draft) {
      draft = emptyDraft(kind);
      this.drafts.set(kind, draft);
    }
    return draft as Extract<FormDraft, { kind: K }>;
  }

  set(draft: FormDraft): void {
    this.drafts.set(draft.kind, draft);
    for (const listener of this.listeners) listener();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Starts a save when the draft passes its check; resolves false when it did not reach the main window. */
  async save(kind: QuickCaptureKind, handOver: HandOver): Promise<boolean> {
    const kept = this.draft(kind);
    if (!canSaveDraft(kept)) return false;
    const normalised = normaliseDraft(kept);
    this.set(emptyDraft(kind));
    try {
      const draft: QuickCaptureDraft =
        normalised.kind === "media"
          ? { kind: "media", files: await Promise.all(normalised.files.map((file) => handOver.stage(file))) }
          : normalised;
      await handOver.send(draft);
      return true;
    } catch (error) {
      console.error("❌ Quick capture couldn't hand the draft over.", error);
      // Nothing typed is lost: the draft comes back unless a new one was begun meanwhile.
      if (!canSaveDraft(this.draft(kind))) this.set(kept);
      return false;
    }
  }
}

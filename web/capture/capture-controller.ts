// The main window's front door for captures: each goes through the link capture pipeline, and
// the latest one is the session the heads-up display shows.
import type { JobRunResult } from "../enrichment/background-job";
import type { ItemRecord } from "../library/record/item-record";
import { createLogger } from "../library/logger";
import { newChecklistItem, newQuoteItem, newSnippetItem, newTextItem, withComputedSize, type ItemContext } from "../library/repositories/new-items";
import { itemDescription } from "./capture-descriptions";
import { captureProblem, problemOfFailure, type CaptureProblem } from "./capture-problems";
import { findCodeLanguage } from "./code-languages";
import type { FileCaptureInput } from "./item-from-file";
import type { LinkCapturePipeline, LinkSaveResult } from "./link-capture-pipeline";
import { sameTarget } from "./organizer-options";
import type { CaptureHudSnapshot, OrganizerOption, OrganizerTarget, PanelAction, QuickCaptureDraft, SessionState } from "./panel-protocol";
import type { StagedFileRef } from "./staged-files";

export type CaptureSound = "itemSaved" | "itemAlreadySaved" | "itemFailed";

export interface CaptureSession {
  id: string;
  itemIds: string[];
  kind: "item" | "link" | "media";
  state: SessionState;
  title: string;
  detail?: string;
  applied: OrganizerTarget[];
}

export interface CaptureOptions {
  showHud?: boolean;
}

export const SAVING = "Saving to Quarn";
export const SAVED = "Saved to Quarn";
export const ALREADY_SAVED = "Already in Quarn";
export const SAVE_FAILED = "Couldn’t save to Quarn";
export const OFFLINE_DETAIL = "Finishes once you’re back online";
export const HUD_HIDE_DELAY_MS = 260;

/** What the controller needs of the window; the library parts are absent while no library is open. */
export interface CaptureControllerDependencies {
  pipeline(): LinkCapturePipeline | undefined;
  context: ItemContext;
  isOnline(): boolean;
  prepareLink(itemId: string): Promise<JobRunResult<unknown>>;
  takeStagedFile(ref: StagedFileRef): Promise<File>;
  itemFromFile(file: File, origin: "file" | "recording"): Promise<{ item: ItemRecord; files: FileCaptureInput["files"] }>;
  playSound(sound: CaptureSound): void;
  refreshItems(): void;
  organizer(): OrganizerLibrary | undefined;
  hud: { show(): void; hide(): void; focus(): void; send(snapshot: CaptureHudSnapshot): void };
  openItem(itemId: string): void;
}

/** The library's collections and tags as the organizer uses them. */
export interface OrganizerLibrary {
  collections(): { id: string; name: string; count?: number }[];
  tags(): { name: string; count: number }[];
  createCollection(collection: { id: string; name: string; description: string; icon: string }): Promise<void>;
  changeItems(ids: string[], change: (item: ItemRecord) => ItemRecord): Promise<void>;
}

const logger = createLogger("capture");

function hostDetail(address: string): string {
  try {
    const host = new URL(address).hostname;
    return host.startsWith("www.") ? host.slice(4) : host;
  } catch {
    return address;
  }
}

function tagTargets(item: ItemRecord): OrganizerTarget[] {
  return item.tags.map((name) => ({ kind: "tag", name }));
}

export function textAddress(text: string): string | undefined {
  const trimmed = text.trim();
  if (trimmed === "" || /\s/.test(trimmed)) return undefined;
  try {
    const url = new URL(trimmed);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}

export class CaptureController {
  capture: CaptureSession | null = null;
  pending = 0;
  private hideTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly held: QuickCaptureDraft[] = [];
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: CaptureControllerDependencies) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // --- Sessions

  private start(session: Omit<CaptureSession, "id">, options: CaptureOptions = {}): string | undefined {
    if (options.showHud === false) return undefined;
    const hadNone = this.capture === null;
    const id = this.deps.context.createId();
    this.capture = { id, ...session };
    this.playFor(session);
    if (hadNone || this.hideTimer !== undefined) this.showHud();
    this.changed();
    return id;
  }

  private update(id: string | undefined, changes: Partial<CaptureSession>): void {
    if (id === undefined) return;
    if (this.capture?.id === id) {
      this.capture = { ...this.capture, ...changes };
      this.changed();
    }
    this.playFor(changes);
  }

  private playFor(changes: Partial<CaptureSession>): void {
    if (changes.state === "failed") this.deps.playSound("itemFailed");
    else if (changes.state === "saved") this.deps.playSound(changes.title === ALREADY_SAVED ? "itemAlreadySaved" : "itemSaved");
  }

  private showHud(): void {
    if (this.hideTimer !== undefined) {
      clearTimeout(this.hideTimer);
      this.hideTimer = undefined;
    }
    this.deps.hud.show();
  }

  private async counting<T>(work: () => Promise<T>): Promise<T> {
    this.pending += 1;
    this.changed();
    try {
      return await work();
    } finally {
      this.pending -= 1;
      this.changed();
    }
  }

  /** A save that failed ends its session as failed, so the display never spins for ever. */
  private failed(id: string | undefined, error: unknown): void {
    const detail = typeof error === "string" ? error : error instanceof Error ? error.message : undefined;
    this.update(id, { state: "failed", title: SAVE_FAILED, ...(detail ? { detail } : {}) });
  }

  private changed(): void {
    this.sendSnapshot();
    for (const listener of this.listeners) listener();
  }

  snapshot(): CaptureHudSnapshot {
    const organizer = this.deps.organizer();
    const session = this.capture;
    return {
      session: session
        ? {
            id: session.id,
            state: session.state,
            title: session.title,
            ...(session.detail !== undefined ? { detail: session.detail } : {}),
            applied: session.applied,
          }
        : null,
      pending: this.pending,
      collections: organizer?.collections() ?? [],
      tags: organizer?.tags() ?? [],
    };
  }

  sendSnapshot(): void {
    this.deps.hud.send(this.snapshot());
  }

  // --- Captures

  captureText(text: string, collectionId?: string): Promise<unknown> {
    const collections = collectionId ? [collectionId] : [];
    const address = textAddress(text);
    if (address) return this.captureLink(address, collections);
    return this.captureItem(newTextItem("note", text, this.deps.context), collections);
  }

  async captureItem(item: ItemRecord, collectionIds: string[] = [], options: CaptureOptions = {}): Promise<ItemRecord | undefined> {
    const pipeline = this.deps.pipeline();
    if (!pipeline) return undefined;
    const stored = await pipeline.saveItem(item, collectionIds);
    this.deps.refreshItems();
    this.start(
      { itemIds: [stored.id], kind: "item", state: "saved", title: SAVED, detail: itemDescription(stored), applied: tagTargets(stored) },
      options,
    );
    return stored;
  }

  /** Ready-made items saved in one write, without the display; the caller refreshes the views. */
  async captureItemsTogether(items: readonly ItemRecord[]): Promise<ItemRecord[] | undefined> {
    const pipeline = this.deps.pipeline();
    if (!pipeline) return undefined;
    return pipeline.saveItems(items);
  }

  captureLink(address: string, collectionIds: string[] = [], options: CaptureOptions = {}): Promise<LinkSaveResult | undefined> {
    return this.linkCapture(address, (p) => p.saveLink(address, collectionIds), options);
  }

  capturePage(page: { url: string; title: string; html: string }, options: CaptureOptions = {}): Promise<LinkSaveResult | undefined> {
    return this.linkCapture(page.url, (p) => p.savePage(page), options);
  }

  private async linkCapture(
    address: string,
    save: (pipeline: LinkCapturePipeline) => Promise<LinkSaveResult>,
    options: CaptureOptions,
  ): Promise<LinkSaveResult | undefined> {
    const pipeline = this.deps.pipeline();
    if (!pipeline) return undefined;
    const detail = hostDetail(address);
    const id = this.start({ itemIds: [], kind: "link", state: "working", title: SAVING, detail, applied: [] }, options);
    let result: LinkSaveResult;
    try {
      result = await this.counting(() => save(pipeline));
    } catch (error) {
      this.failed(id, error);
      throw error;
    }
    if (result.duplicate) {
      this.update(id, {
        itemIds: [result.item.id],
        kind: "link",
        state: "saved",
        title: ALREADY_SAVED,
        detail: itemDescription(result.item),
        applied: tagTargets(result.item),
      });
      return result;
    }
    this.update(id, { itemIds: [result.item.id] });
    this.deps.refreshItems();
    if (!this.deps.isOnline()) {
      this.update(id, { state: "saved", title: SAVED, detail: OFFLINE_DETAIL });
      return result;
    }
    const run = await this.deps.prepareLink(result.item.id);
    let finished: string;
    if (!run.ok) finished = "Finishing in a moment";
    else if (run.output && typeof run.output === "object" && "content" in run.output)
      finished = itemDescription(run.output as ItemRecord);
    else finished = "Link";
    this.deps.refreshItems();
    this.update(id, { state: "saved", title: SAVED, detail: finished });
    return result;
  }

  /** A quick-capture draft; one that arrives while no library is open waits for it. */
  async captureDraft(draft: QuickCaptureDraft, options: CaptureOptions = {}): Promise<unknown> {
    if (!this.deps.pipeline()) {
      this.held.push(draft);
      return undefined;
    }
    const context = this.deps.context;
    switch (draft.kind) {
      case "link":
        return this.captureLink(draft.url, [], options);
      case "note":
        return this.captureItem(newTextItem("note", draft.text, context), [], options);
      case "code":
        return this.captureItem(snippetWithLanguage(newSnippetItem(draft, context)));
      case "checklist":
        return this.captureItem(newChecklistItem(draft, context));
      case "quote":
        return this.captureItem(newQuoteItem(draft, context));
      case "media":
        return this.captureStaged(draft.files, "file");
    }
  }

  /** Saves the drafts held while no library was open. */
  async libraryOpened(): Promise<void> {
    while (this.held.length > 0 && this.deps.pipeline()) {
      const draft = this.held.shift()!;
      await this.captureDraft(draft).catch((error) => logger.error("❌ Capture couldn't be saved.", error));
    }
  }

  get heldDrafts(): number {
    return this.held.length;
  }

  captureVoiceRecording(ref: StagedFileRef): Promise<unknown> {
    return this.captureStaged([ref], "recording");
  }

  private async captureStaged(refs: StagedFileRef[], origin: "file" | "recording"): Promise<unknown> {
    const settled = await Promise.allSettled(
      refs.map(async (ref) => {
        const file = await this.deps.takeStagedFile(ref);
        const made = await this.deps.itemFromFile(file, origin);
        return { ...made, name: file.name };
      }),
    );
    const inputs: FileCaptureInput[] = [];
    let lastFailure: { error: unknown; name: string } | undefined;
    settled.forEach((result, i) => {
      if (result.status === "fulfilled") inputs.push(result.value);
      else lastFailure = { error: result.reason, name: refs[i].name };
    });
    if (inputs.length === 0) {
      this.reportFailure(lastFailure ? problemOfFailure(lastFailure.error, lastFailure) : captureProblem("fileUnreadable"));
      return undefined;
    }
    return this.captureFiles(inputs, {}, settled.length - inputs.length);
  }

  async captureFiles(inputs: FileCaptureInput[], options: CaptureOptions = {}, unreadable = 0): Promise<LinkSaveResult[] | undefined> {
    const pipeline = this.deps.pipeline();
    if (!pipeline) return undefined;
    const count = inputs.length + unreadable;
    const id = this.start(
      {
        itemIds: inputs.map((input) => input.item.id),
        kind: "media",
        state: "working",
        title: SAVING,
        detail: count === 1 ? inputs[0].name : `${count} files`,
        applied: [],
      },
      options,
    );
    let results: LinkSaveResult[];
    try {
      results = await this.counting(() => pipeline.saveFileItems(inputs));
    } catch (error) {
      this.failed(id, error);
      throw error;
    }
    this.deps.refreshItems();
    let detail = results.length === 1 && unreadable === 0 ? itemDescription(results[0].item) : `${count} files`;
    if (unreadable > 0) detail += ` · ${unreadable} couldn't be read`;
    this.update(id, {
      itemIds: results.map((r) => r.item.id),
      state: "saved",
      title: results.every((r) => r.duplicate) ? ALREADY_SAVED : SAVED,
      detail,
    });
    return results;
  }

  reportFailure(problem: CaptureProblem): void {
    logger.error("❌ Capture couldn't be saved.", undefined, { problem });
    this.start({ itemIds: [], kind: "item", state: "failed", title: problem.title, detail: problem.detail, applied: [] });
  }

  // --- The display's actions

  async apply(option: OrganizerOption): Promise<void> {
    const session = this.capture;
    const organizer = this.deps.organizer();
    if (!session || !organizer) return;
    let target: OrganizerTarget;
    if (option.type === "collection") target = { kind: "collection", id: option.id, name: option.name };
    else if (option.type === "create-collection") {
      target = { kind: "collection", id: this.deps.context.createId(), name: option.name };
      await organizer.createCollection({ id: target.id, name: option.name, description: "", icon: "folder" });
    } else target = { kind: "tag", name: option.name };
    if (this.capture?.id === session.id) {
      this.capture = { ...this.capture, applied: [...this.capture.applied, target] };
      this.changed();
    }
    await organizer.changeItems(session.itemIds, (item) =>
      target.kind === "collection"
        ? { ...item, collectionIds: item.collectionIds.includes(target.id) ? item.collectionIds : [...item.collectionIds, target.id] }
        : { ...item, tags: item.tags.includes(target.name) ? item.tags : [...item.tags, target.name] },
    );
    this.deps.refreshItems();
    this.changed();
  }

  async remove(target: OrganizerTarget): Promise<void> {
    const session = this.capture;
    const organizer = this.deps.organizer();
    if (!session || !organizer) return;
    this.capture = { ...session, applied: session.applied.filter((t) => !sameTarget(t, target)) };
    this.changed();
    await organizer.changeItems(session.itemIds, (item) =>
      target.kind === "collection"
        ? { ...item, collectionIds: item.collectionIds.filter((id) => id !== target.id) }
        : { ...item, tags: item.tags.filter((name) => !sameTarget({ kind: "tag", name }, target)) },
    );
    this.deps.refreshItems();
    this.changed();
  }

  dismiss(sessionId: string): void {
    if (this.capture?.id !== sessionId) return;
    this.capture = null;
    this.changed();
    if (this.hideTimer !== undefined) clearTimeout(this.hideTimer);
    this.hideTimer = setTimeout(() => {
      this.hideTimer = undefined;
      if (this.capture === null) this.deps.hud.hide();
    }, HUD_HIDE_DELAY_MS);
  }

  handleAction(action: PanelAction): void {
    switch (action.type) {
      case "ready":
        this.sendSnapshot();
        return;
      case "dismiss":
        this.dismiss(action.sessionId);
        return;
      case "open": {
        const session = this.capture;
        if (!session) return;
        this.dismiss(session.id);
        if (session.itemIds[0]) this.deps.openItem(session.itemIds[0]);
        return;
      }
      case "apply":
        void this.apply(action.option).catch((error) => logger.error("❌ Capture couldn't be filed.", error));
        return;
      case "remove":
        void this.remove(action.target).catch((error) => logger.error("❌ Capture couldn't be filed.", error));
        return;
    }
  }

  /** Tab outside a text field during a saved session moves the keyboard into the display. */
  handleTab(event: { key: string; target: EventTarget | null; preventDefault(): void }): boolean {
    if (event.key !== "Tab" || this.capture?.state !== "saved" || isTextField(event.target)) return false;
    event.preventDefault();
    this.deps.hud.focus();
    return true;
  }
}

/** A snippet keeps the language its file name gives, as the panel named and coloured it. */
export function snippetWithLanguage(record: ItemRecord): ItemRecord {
  if (record.content.kind !== "code") return record;
  const snippet = record.content.snippet;
  const language = findCodeLanguage(undefined, snippet.filename)?.name;
  if (!language) return record;
  return withComputedSize({ ...record, content: { ...record.content, snippet: { ...snippet, language } } });
}

export function isTextField(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || typeof element.closest !== "function") return false;
  if (element.isContentEditable) return true;
  return element.closest("input, textarea, select, [role='textbox']") !== null;
}

// The main window's reader of the browser-extension inbox: every 2,000 ms one pass over
// ".local/inbox", oldest file first, never two passes at once. The files are read a batch at a
// time; notes that follow one another are saved in one write, every other entry on its own.
// A file goes once its entry was captured or found to be no entry at all. A capture that
// fails for any other reason (offline, a disk or repository error) moves the file to
// ".local/inbox-failed" with its attempt count in the name; those go back to the inbox once
// per start and on reconnect, and stay where they are after five attempts.
import { LIBRARY_PATHS_AT_ONCE, type LibraryFileAccess, type LibraryTextAnswer } from "../../library/native-command-bridge";
import { createLogger, type Logger } from "../../library/logger";
import { parseInboxEntry, type InboxEntry, type NoteEntry } from "./inbox-entries";

export const INBOX_FOLDER = ".local/inbox";
export const INBOX_FAILED_FOLDER = ".local/inbox-failed";
export const INBOX_POLL_INTERVAL_MS = 2_000;
export const INBOX_MAX_ATTEMPTS = 5;
// Files read in one call; the notes among them are saved in one write.
export const INBOX_READ_BATCH = 100;

export type InboxFiles = Pick<LibraryFileAccess, "list" | "readText" | "readTexts" | "writeText" | "remove" | "removeAll">;

export interface InboxCaptureDependencies {
  files: InboxFiles;
  capture(entry: InboxEntry): Promise<void>;
  // Notes that follow one another in the inbox, saved in one write in their order; the views
  // are left to `refreshItems`, called once at the end of a pass that saved any.
  captureNotes?(entries: readonly NoteEntry[]): Promise<void>;
  refreshItems?(): void;
  logger?: Logger;
  intervalMs?: number;
}

const ATTEMPTS = /~(\d+)\.json$/;

/** The attempts already made at an inbox file, from its name ("<time>-<random>~<n>.json"). */
export function attemptsOf(name: string): number {
  const match = ATTEMPTS.exec(name);
  return match ? Number(match[1]) : 0;
}

/** The file's name after one more failed attempt. */
export function withAttempts(name: string, attempts: number): string {
  const stem = name.replace(ATTEMPTS, "").replace(/\.json$/, "");
  return `${stem}~${attempts}.json`;
}

/** The inbox's entry files in arrival order (code-unit order of their names). */
export function inboxOrder(names: readonly string[]): string[] {
  return names.filter((name) => name.endsWith(".json")).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

interface PendingNote {
  name: string;
  text: string;
  entry: NoteEntry;
}

class InboxBatch {
  // Names whose files may go, in order.
  readonly done: string[] = [];
  // Notes saved in a write of several.
  together = 0;
}

export class InboxCapture {
  private readonly logger: Logger;
  private readonly intervalMs: number;
  private timer: ReturnType<typeof setInterval> | undefined;
  private running: Promise<void> | undefined;
  private stopped = false;
  // Files captured in this window whose delete failed: never captured a second time.
  private readonly captured = new Set<string>();
  private retryWanted = true;
  private listFailing = false;

  constructor(private readonly deps: InboxCaptureDependencies) {
    this.logger = deps.logger ?? createLogger("inbox");
    this.intervalMs = deps.intervalMs ?? INBOX_POLL_INTERVAL_MS;
  }

  /** The first pass at once (with the failed files put back first), then one every interval. */
  start(): void {
    this.stopped = false;
    this.retryWanted = true;
    void this.tick();
    this.timer = setInterval(() => void this.tick(), this.intervalMs);
  }

  stop(): void {
    this.stopped = true;
    if (this.timer !== undefined) clearInterval(this.timer);
    this.timer = undefined;
  }

  /** Back online: the failed files are put back before the next pass. */
  reconnected(): void {
    this.retryWanted = true;
    void this.tick();
  }

  /** One pass, unless one is running; resolves when the running or new pass ends. */
  tick(): Promise<void> {
    if (this.running) return this.running;
    if (this.stopped) return Promise.resolve();
    const run = this.pass().finally(() => {
      this.running = undefined;
    });
    this.running = run;
    return run;
  }

  private async pass(): Promise<void> {
    if (this.retryWanted) {
      this.retryWanted = false;
      await this.putBackFailed();
    }
    const { files } = this.deps;
    let names: string[];
    try {
      names = inboxOrder(await files.list(INBOX_FOLDER));
      this.listFailing = false;
    } catch (error) {
      // Said once, not every two seconds, until the folder reads again.
      if (!this.listFailing) this.logger.error("❌ The inbox couldn't be read.", error);
      this.listFailing = true;
      return;
    }
    let togetherCount = 0;
    try {
      for (let at = 0; at < names.length; at += INBOX_READ_BATCH) {
        if (this.stopped) return;
        const batch = new InboxBatch();
        const going = await this.handleBatch(names.slice(at, at + INBOX_READ_BATCH), batch);
        togetherCount += batch.together;
        // What the batch finished goes even when the pass ends here.
        if (!(await this.removedAll(batch.done)) || !going) return;
      }
    } finally {
      if (togetherCount > 0) this.deps.refreshItems?.();
    }
  }

  /**
   * Reads the files of one batch in one call and captures their entries in order: notes that
   * follow one another are saved together, every other entry on its own. The names whose files
   * may go are collected in `batch.done`; false when the pass has to end after them.
   */
  private async handleBatch(names: readonly string[], batch: InboxBatch): Promise<boolean> {
    let answers: LibraryTextAnswer[];
    try {
      answers = await this.deps.files.readTexts(names.map((name) => `${INBOX_FOLDER}/${name}`));
    } catch (error) {
      this.logger.error("❌ The inbox couldn't be read.", error);
      return false;
    }
    let notes: PendingNote[] = [];
    for (const [at, name] of names.entries()) {
      if (this.stopped) break;
      if (this.captured.has(name)) {
        batch.done.push(name);
        continue;
      }
      const answer = answers[at];
      let text: string | null;
      let entry: InboxEntry | undefined;
      try {
        if (answer === undefined) throw new Error("The inbox file couldn't be read.");
        if ("error" in answer) throw new Error(answer.error);
        text = answer.text;
        if (text === null) continue;
        entry = parseInboxEntry(text);
      } catch (error) {
        // Not JSON, or no text at all: nothing later can make it an entry.
        this.logger.error("❌ Inbox capture couldn't be added.", error, { name });
        batch.done.push(name);
        continue;
      }
      if (!entry) {
        batch.done.push(name);
        continue;
      }
      if (entry.kind === "note" && this.deps.captureNotes) {
        notes.push({ name, text, entry });
        continue;
      }
      const notesGoing = await this.captureNotes(notes, batch);
      notes = [];
      if (!notesGoing || !(await this.captureOne(name, text, entry, batch))) return false;
    }
    return this.captureNotes(notes, batch);
  }

  /** Saves notes in one write; when that fails, each is tried on its own. */
  private async captureNotes(notes: readonly PendingNote[], batch: InboxBatch): Promise<boolean> {
    if (notes.length === 0) return true;
    try {
      await this.deps.captureNotes!(notes.map((note) => note.entry));
    } catch {
      for (const { name, text, entry } of notes) if (!(await this.captureOne(name, text, entry, batch))) return false;
      return true;
    }
    batch.together += notes.length;
    for (const { name, entry } of notes) this.wasCaptured(name, entry, batch);
    return true;
  }

  /** Captures one entry; false when the pass has to end (a failed save that could not be moved). */
  private async captureOne(name: string, text: string, entry: InboxEntry, batch: InboxBatch): Promise<boolean> {
    try {
      await this.deps.capture(entry);
    } catch (error) {
      return this.failed(name, text, error);
    }
    this.wasCaptured(name, entry, batch);
    return true;
  }

  private wasCaptured(name: string, entry: InboxEntry, batch: InboxBatch): void {
    this.captured.add(name);
    this.logger.info("📥 Inbox capture added to the library.", { kind: entry.kind });
    batch.done.push(name);
  }

  /** Removes the batch's files in one call; false when one stayed, which ends the pass. */
  private async removedAll(names: readonly string[]): Promise<boolean> {
    for (let at = 0; at < names.length; at += LIBRARY_PATHS_AT_ONCE) {
      const slice = names.slice(at, at + LIBRARY_PATHS_AT_ONCE);
      let answer: { removed: number; error?: string };
      try {
        answer = await this.deps.files.removeAll(slice.map((name) => `${INBOX_FOLDER}/${name}`));
      } catch (error) {
        answer = { removed: 0, error: error instanceof Error ? error.message : String(error) };
      }
      for (const name of slice.slice(0, answer.removed)) this.captured.delete(name);
      if (answer.error !== undefined) {
        this.logger.error("❌ An inbox file couldn't be removed.", answer.error, { name: slice[answer.removed] });
        return false;
      }
    }
    return true;
  }

  private async removed(path: string, name: string): Promise<boolean> {
    try {
      await this.deps.files.remove(path);
      this.captured.delete(name);
      return true;
    } catch (error) {
      this.logger.error("❌ An inbox file couldn't be removed.", error, { name });
      return false;
    }
  }

  /** Keeps a save whose capture failed in the failed folder, counting the attempt. */
  private async failed(name: string, text: string, error: unknown): Promise<boolean> {
    const attempts = attemptsOf(name) + 1;
    const kept = withAttempts(name, attempts);
    this.logger.error("❌ Inbox capture couldn't be added.", error, { name, attempts });
    try {
      await this.deps.files.writeText(`${INBOX_FAILED_FOLDER}/${kept}`, text);
    } catch (moveError) {
      this.logger.error("❌ A failed inbox capture couldn't be kept for later.", moveError, { name });
      return false;
    }
    if (attempts >= INBOX_MAX_ATTEMPTS)
      this.logger.warn("⚠️ An inbox capture failed five times; it stays in the failed folder.", { name: kept });
    if (await this.removed(`${INBOX_FOLDER}/${name}`, name)) return true;
    // Still in the inbox: the copy goes, so the save is not tried from two places.
    await this.deps.files.remove(`${INBOX_FAILED_FOLDER}/${kept}`).catch(() => {});
    return false;
  }

  /** Moves the failed files with attempts left back into the inbox. */
  private async putBackFailed(): Promise<void> {
    const { files } = this.deps;
    let names: string[];
    try {
      names = inboxOrder(await files.list(INBOX_FAILED_FOLDER));
    } catch (error) {
      this.logger.error("❌ The failed inbox captures couldn't be read.", error);
      return;
    }
    for (const name of names) {
      if (attemptsOf(name) >= INBOX_MAX_ATTEMPTS) continue;
      const from = `${INBOX_FAILED_FOLDER}/${name}`;
      try {
        const text = await files.readText(from);
        if (text === null) continue;
        await files.writeText(`${INBOX_FOLDER}/${name}`, text);
      } catch (error) {
        this.logger.error("❌ A failed inbox capture couldn't be put back.", error, { name });
        return;
      }
      try {
        await files.remove(from);
      } catch (error) {
        await files.remove(`${INBOX_FOLDER}/${name}`).catch(() => {});
        this.logger.error("❌ A failed inbox capture couldn't be put back.", error, { name });
        return;
      }
    }
  }
}

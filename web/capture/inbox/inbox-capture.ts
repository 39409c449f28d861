// The main window's reader of the browser-extension inbox: every 2,000 ms one pass over
// ".local/inbox", oldest file first, one capture at a time, never two passes at once.
// A file goes once its entry was captured or found to be no entry at all. A capture that
// fails for any other reason (offline, a disk or repository error) moves the file to
// ".local/inbox-failed" with its attempt count in the name; those go back to the inbox once
// per start and on reconnect, and stay where they are after five attempts.
import type { LibraryFileAccess } from "../../library/native-command-bridge";
import { createLogger, type Logger } from "../../library/logger";
import { parseInboxEntry, type InboxEntry } from "./inbox-entries";

export const INBOX_FOLDER = ".local/inbox";
export const INBOX_FAILED_FOLDER = ".local/inbox-failed";
export const INBOX_POLL_INTERVAL_MS = 2_000;
export const INBOX_MAX_ATTEMPTS = 5;

export type InboxFiles = Pick<LibraryFileAccess, "list" | "readText" | "writeText" | "remove">;

export interface InboxCaptureDependencies {
  files: InboxFiles;
  capture(entry: InboxEntry): Promise<void>;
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
    for (const name of names) {
      if (this.stopped) return;
      if (!(await this.handle(name))) return;
    }
  }

  /** Handles one file; false when the pass has to end (a file that could not be removed or moved). */
  private async handle(name: string): Promise<boolean> {
    const { files } = this.deps;
    const path = `${INBOX_FOLDER}/${name}`;
    if (this.captured.has(name)) return this.removed(path, name);
    let text: string | null;
    let entry: InboxEntry | undefined;
    try {
      text = await files.readText(path);
      if (text === null) return true;
      entry = parseInboxEntry(text);
    } catch (error) {
      // Not JSON, or no text at all: nothing later can make it an entry.
      this.logger.error("❌ Inbox capture couldn't be added.", error, { name });
      return this.removed(path, name);
    }
    if (!entry) return this.removed(path, name);
    try {
      await this.deps.capture(entry);
    } catch (error) {
      return this.failed(name, text, error);
    }
    this.captured.add(name);
    this.logger.info("📥 Inbox capture added to the library.", { kind: entry.kind });
    return this.removed(path, name);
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

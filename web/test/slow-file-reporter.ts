// Names the test files that have been running for a long time, and the case each one is in, so
// that a run which never ends says where it stopped. Lines go to standard error and, when
// QUARN_SLOW_FILES_LOG names a file, are appended there too. Once every file has finished, a
// runner that has not ended within two minutes is ended with the files' outcome.
import { execFileSync } from "node:child_process";
import { appendFileSync } from "node:fs";
import type { Reporter, TestCase, TestModule, TestRunEndReason, TestSpecification } from "vitest/node";

const exitGraceMs = 120_000;

interface Running {
  started: number;
  current: string;
}

export interface SlowFileReporterOptions {
  // A file is named every minute once it has run this long.
  afterSeconds?: number;
}

export default class SlowFileReporter implements Reporter {
  private readonly afterMs: number;
  private readonly running = new Map<string, Running>();
  private timer: NodeJS.Timeout | null = null;
  private exitTimer: NodeJS.Timeout | null = null;
  private expected = 0;
  private finished = 0;
  private failed = false;
  private outcome: number | null = null;

  constructor(options: SlowFileReporterOptions = {}) {
    this.afterMs = (options.afterSeconds ?? 300) * 1000;
  }

  onTestRunStart(specifications: ReadonlyArray<TestSpecification>): void {
    this.expected = specifications.length;
    this.timer = setInterval(() => this.report(), Math.min(60_000, this.afterMs));
    this.timer.unref();
  }

  // A worker has taken the file: what follows is its import, its collection and its cases.
  onTestModuleQueued(module: TestModule): void {
    this.running.set(module.moduleId, { started: Date.now(), current: "(loading)" });
  }

  onTestModuleCollected(module: TestModule): void {
    const running = this.running.get(module.moduleId);
    if (running) running.current = "(before its first case)";
  }

  onTestCaseReady(test: TestCase): void {
    const running = this.running.get(test.module.moduleId);
    if (running) running.current = test.fullName;
  }

  onTestModuleEnd(module: TestModule): void {
    this.running.delete(module.moduleId);
    if (!module.ok()) this.failed = true;
    this.finished += 1;
    if (this.finished === this.expected) this.watchExit();
  }

  onTestRunEnd(_modules: ReadonlyArray<TestModule>, errors: ReadonlyArray<unknown>, reason: TestRunEndReason): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    this.outcome = reason === "passed" && errors.length === 0 ? 0 : 1;
    this.watchExit();
  }

  // Workers whose teardown never ends can hold the runner after the last file: it is ended then.
  private watchExit(): void {
    if (this.exitTimer) return;
    this.exitTimer = setTimeout(() => {
      const code = this.outcome ?? (this.failed ? 1 : 0);
      this.write(`every test file finished ${exitGraceMs / 1000} s ago and the runner has not ended: ending it and its workers (${code === 0 ? "passed" : "failed"})\n`);
      try {
        execFileSync("pkill", ["-KILL", "-P", String(process.pid)]);
      } catch {
        // No worker was left.
      }
      process.exit(code);
    }, exitGraceMs);
    this.exitTimer.unref();
  }

  private write(line: string): void {
    process.stderr.write(line);
    const log = process.env.QUARN_SLOW_FILES_LOG;
    if (log) appendFileSync(log, line);
  }

  private report(): void {
    const now = Date.now();
    for (const [file, running] of this.running) {
      const seconds = Math.round((now - running.started) / 1000);
      if (now - running.started < this.afterMs) continue;
      this.write(`still running after ${seconds} s: ${file} › ${running.current}\n`);
    }
  }
}

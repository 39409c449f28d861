// A private session bus for one end-to-end file, with stand-in desktop services on it
// (Python scripts beside this file that print "ready" once they own their name).
import { type ChildProcess, execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export class DesktopBus {
  private daemon: ChildProcess | undefined;
  private services: ChildProcess[] = [];
  readonly folder = mkdtempSync(join(tmpdir(), "quarn-bus-"));
  address = "";

  async start(): Promise<void> {
    const config = join(this.folder, "session.conf");
    writeFileSync(
      config,
      `<busconfig><type>session</type><listen>unix:dir=${this.folder}</listen><auth>EXTERNAL</auth>
       <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow receive_sender="*"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>`,
    );
    const daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
    this.daemon = daemon;
    this.address = await firstLine(daemon);
  }

  // Starts a stand-in service that writes what it is sent to `record`.
  async serve(script: string, record: string): Promise<void> {
    const service = spawn("/usr/bin/python3", [join(import.meta.dirname, script), record], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: this.address },
      stdio: ["ignore", "pipe", "inherit"],
    });
    this.services.push(service);
    const line = await firstLine(service);
    if (line !== "ready") throw new Error(`${script} did not start: ${line}`);
  }

  // An unlocked keyring on the bus for the secret store; it ends with the bus.
  async keyring(): Promise<void> {
    const home = join(this.folder, "keyring-home");
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), DBUS_SESSION_BUS_ADDRESS: this.address };
    // The daemon goes to the background; its output must not hold this process's pipes.
    await new Promise<void>((done, fail) => {
      const start = spawn("sh", ["-c", "printf pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1"], { env, stdio: "ignore" });
      start.once("error", fail);
      start.once("exit", () => done());
    });
    execFileSync("gdbus", ["wait", "--session", "--timeout", "10", "org.freedesktop.secrets"], { env, stdio: "ignore" });
  }

  stop(): void {
    for (const service of this.services) service.kill("SIGTERM");
    this.daemon?.kill("SIGTERM");
    rmSync(this.folder, { recursive: true, force: true });
  }
}

// The lines a stand-in has written to its record so far.
export function recordedLines(record: string): string[] {
  return existsSync(record) ? readFileSync(record, "utf8").split("\n").filter(Boolean) : [];
}

// What a stand-in service has written to its record, one JSON value a line.
export function recorded<T>(record: string): T[] {
  return recordedLines(record).map((line) => JSON.parse(line) as T);
}

export function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((done, fail) => {
    let text = "";
    const timer = setTimeout(() => fail(new Error("no first line")), 10000);
    child.stdout!.on("data", (chunk: Buffer) => {
      text += chunk.toString();
      const end = text.indexOf("\n");
      if (end >= 0) {
        clearTimeout(timer);
        done(text.slice(0, end).trim());
      }
    });
  });
}

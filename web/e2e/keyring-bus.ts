// A private session bus with an unlocked keyring on it, for tests that store an AI key.
import { type ChildProcess, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export class KeyringBus {
  private daemon: ChildProcess | undefined;
  readonly folder = mkdtempSync(join(tmpdir(), "quarn-keyring-bus-"));
  address = "";

  async start(): Promise<void> {
    const config = join(this.folder, "session.conf");
    writeFileSync(
      config,
      `<busconfig><type>session</type><listen>unix:dir=${this.folder}</listen><auth>EXTERNAL</auth>
       <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy></busconfig>`,
    );
    this.daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
    this.address = await new Promise<string>((done, fail) => {
      let text = "";
      const timer = setTimeout(() => fail(new Error("dbus-daemon gave no address")), 10000);
      this.daemon!.stdout!.on("data", (chunk: Buffer) => {
        text += chunk.toString();
        if (text.includes("\n")) {
          clearTimeout(timer);
          done(text.slice(0, text.indexOf("\n")).trim());
        }
      });
    });
    await new Promise<void>((done, fail) => {
      const keyring = spawn("gnome-keyring-daemon", ["--unlock", "--components=secrets"], {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: this.address },
        stdio: ["pipe", "ignore", "ignore"],
      });
      keyring.stdin!.end("pass");
      keyring.once("exit", (code) => (code === 0 ? done() : fail(new Error(`gnome-keyring-daemon ended with ${code}`))));
    });
  }

  stop(): void {
    this.daemon?.kill("SIGTERM");
    rmSync(this.folder, { recursive: true, force: true });
  }
}

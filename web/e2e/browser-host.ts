// The browser extension's side of native messaging: the executable started as a browser
// starts it, one message framed as a browser frames it (a 32-bit length, then JSON).
import { spawn } from "node:child_process";
import { quarnExecutable, type RunningApp } from "./app";

// Sends the message through a host process of its own and gives the reply's JSON text.
export function throughHost(app: RunningApp, message: unknown): Promise<string> {
  return new Promise((done, fail) => {
    const host = spawn(quarnExecutable, ["chrome-extension://quarn-test/"], { env: app.env, stdio: ["pipe", "pipe", "ignore"] });
    const body = Buffer.from(JSON.stringify(message));
    const prefix = Buffer.alloc(4);
    prefix.writeUInt32LE(body.length, 0);
    let reply = Buffer.alloc(0);
    host.stdout.on("data", (chunk: Buffer) => (reply = Buffer.concat([reply, chunk])));
    host.on("error", fail);
    host.on("exit", () => done(reply.subarray(4).toString("utf8")));
    host.stdin.end(Buffer.concat([prefix, body]));
  });
}

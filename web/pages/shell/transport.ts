// Which window shell the page's calls go to: the application's own (the IPC scheme of the
// web view) or the test host that serves the same commands over HTTP on 127.0.0.1.

export type ShellTransport =
  | { kind: "ipc" }
  | {
      kind: "test-host";
      // Base address printed by the test host, such as "http://127.0.0.1:41234".
      url: string;
      // The calling window's label, sent as "x-quarn-window" (default "main").
      windowLabel?: string;
      // The platform marker the page sees; null makes the page act as outside the shell (default "linux").
      platform?: string | null;
      // Whether the page takes the native clipboard commands as answered (default false: the
      // test host has no clipboard).
      nativeClipboard?: boolean;
      // Whether answers may come compressed (default false: plain answers, as the IPC scheme gives).
      compressed?: boolean;
    };

const ipcBase = "ipc://localhost";

let current: ShellTransport = { kind: "ipc" };

export function setShellTransport(transport: ShellTransport): void {
  current = transport;
}

export function shellTransport(): ShellTransport {
  return current;
}

// Where a call of the named command is sent.
export function commandUrl(command: string): string {
  const base = current.kind === "ipc" ? ipcBase : current.url.replace(/\/+$/, "");
  return `${base}/${command}`;
}

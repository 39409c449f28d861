import { afterEach, describe, expect, test, vi } from "vitest";
import { useTestHost } from "../../test/library-fixture";
import { startTestHost } from "../../test/test-host";
import {
  assetUrl,
  emit,
  emitTo,
  invoke,
  isDesktopShell,
  listen,
  requireDesktopShell,
  setShellTransport,
  shellPlatform,
  windowLabel,
} from ".";

const host = useTestHost();

afterEach(() => {
  vi.unstubAllGlobals();
  setShellTransport({ kind: "test-host", url: host.url });
});

describe("invoke through the test host", () => {
  test("answers a command's JSON value", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const path = await invoke<string>("mcp_server_path");
    expect(path).toMatch(/\/quarn-mcp$/);
  });

  test.each([
    ["an unknown command", "no_such_command", {}],
    ["a command name in other letter case", "MCP_SERVER_PATH", {}],
    ["a missing argument", "read_library_text", { root: "library" }],
    ["a JSON body where raw bytes are read", "write_library_bytes", { path: "a" }],
  ])("rejects %s with a plain sentence", async (_case, command, args) => {
    setShellTransport({ kind: "test-host", url: host.url });
    const rejection = await invoke(command, args).then(
      () => "answered",
      (error: unknown) => error,
    );
    expect(typeof rejection).toBe("string");
    expect(rejection).not.toBe("answered");
    expect((rejection as string).length).toBeGreaterThan(0);
  });

  test("a raw body command called with JSON answers its own sentence", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    await expect(invoke("write_library_bytes", {})).rejects.toBe("Send the file as raw bytes.");
  });

  test("a host that is not there rejects with a plain sentence", async () => {
    const closed = await startTestHost();
    await closed.stop();
    setShellTransport({ kind: "test-host", url: closed.url });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(invoke("mcp_server_path")).rejects.toBe("Quarn couldn't reach the desktop app.");
    vi.restoreAllMocks();
  });

  test("the test host passes for the desktop shell on Linux unless told otherwise", () => {
    setShellTransport({ kind: "test-host", url: host.url, windowLabel: "settings" });
    expect(isDesktopShell()).toBe(true);
    expect(shellPlatform()).toBe("linux");
    expect(windowLabel()).toBe("settings");
    setShellTransport({ kind: "test-host", url: host.url, platform: null });
    expect(isDesktopShell()).toBe(false);
    expect(() => requireDesktopShell()).toThrow("Open the Quarn desktop app to use this feature.");
  });
});

describe("events with the test host stay in this process", () => {
  test("emit reaches every listener of the event; unlisten stops one", async () => {
    setShellTransport({ kind: "test-host", url: host.url });
    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = await listen("library-changed", (e) => first.push(e.payload));
    const stopSecond = await listen("library-changed", (e) => second.push(e.payload));
    await emit("library-changed", { ids: ["a"] });
    await emit("something-else", 1);
    stopFirst();
    await emit("library-changed", 2);
    stopSecond();
    expect(first).toEqual([{ ids: ["a"] }]);
    expect(second).toEqual([{ ids: ["a"] }, 2]);
  });

  test("emitTo reaches this window only under its own label", async () => {
    setShellTransport({ kind: "test-host", url: host.url, windowLabel: "settings" });
    const seen: unknown[] = [];
    const stop = await listen("open-section", (e) => seen.push(e.payload));
    await emitTo("main", "open-section", "ai");
    await emitTo("settings", "open-section", "sync");
    stop();
    expect(seen).toEqual(["sync"]);
  });
});

describe("the application's IPC scheme", () => {
  function fakePage(dataset: Record<string, string>) {
    const page = Object.assign(new EventTarget(), { documentElement: { dataset }, baseURI: "quarn-app://localhost/" });
    vi.stubGlobal("document", page);
    return page;
  }

  function fakeShell(answer: (url: string, init: RequestInit) => Response) {
    const calls: { url: string; init: RequestInit }[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: RequestInit) => {
        calls.push({ url, init });
        return answer(url, init);
      }),
    );
    return calls;
  }

  const json = (value: unknown, status = 200) =>
    new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });

  test("JSON calls, raw bodies with their headers, raw answers and rejections", async () => {
    setShellTransport({ kind: "ipc" });
    const calls = fakeShell((url) => {
      if (url.endsWith("/read_library_bytes"))
        return new Response(new Uint8Array([1, 2, 255]), { headers: { "Content-Type": "application/octet-stream" } });
      if (url.endsWith("/remove_library_path")) return json("Couldn't remove a.", 400);
      return json(null);
    });
    await expect(invoke("write_library_text", { root: "library", path: "a", text: "é" })).resolves.toBeNull();
    await invoke("write_library_bytes", new Uint8Array([9, 8]), { headers: { "x-quarn-root": "library" } });
    const bytes = await invoke<ArrayBuffer>("read_library_bytes", { root: "library", path: "a" });
    await expect(invoke("remove_library_path", { root: "library", path: "a" })).rejects.toBe("Couldn't remove a.");

    expect(calls.map((c) => c.url)).toEqual([
      "ipc://localhost/write_library_text",
      "ipc://localhost/write_library_bytes",
      "ipc://localhost/read_library_bytes",
      "ipc://localhost/remove_library_path",
    ]);
    expect(calls[0].init).toMatchObject({ method: "POST", mode: "cors", body: '{"root":"library","path":"a","text":"é"}' });
    expect(calls[0].init.headers).toEqual({ "Content-Type": "application/json" });
    expect(calls[1].init.headers).toEqual({ "Content-Type": "application/octet-stream", "x-quarn-root": "library" });
    expect(Array.from(calls[1].init.body as Uint8Array)).toEqual([9, 8]);
    expect(bytes).toBeInstanceOf(ArrayBuffer);
    expect(Array.from(new Uint8Array(bytes))).toEqual([1, 2, 255]);
  });

  test("every string of a JSON call, keys included, goes out well formed: a lone surrogate as U+FFFD", async () => {
    setShellTransport({ kind: "ipc" });
    const calls = fakeShell(() => json(null));
    await invoke("write_library_text", { "k\ud800": ["a\udc00b", { n: "\ud83d😀", kept: 1 }], text: "\\ud83d" });
    expect(calls[0].init.body).toBe('{"k\ufffd":["a\ufffdb",{"n":"\ufffd😀","kept":1}],"text":"\\\\ud83d"}');
  });

  test.each([
    ["a lone surrogate alone", { n: "x\udfff" }, '{"n":"x\ufffd"}'],
    ["a lone surrogate in a key alone", { ["\udbff"]: 1 }, '{"\ufffd":1}'],
    ["text that only looks like an escape", { text: "\\udc00" }, '{"text":"\\\\udc00"}'],
    ["pairs and other text", { text: "é😀\\u00e9", list: [1, null, true] }, '{"text":"é😀\\\\u00e9","list":[1,null,true]}'],
  ])("a JSON call with %s goes out well formed", async (_case, args, body) => {
    setShellTransport({ kind: "ipc" });
    const calls = fakeShell(() => json(null));
    await invoke("write_library_text", args);
    expect(calls[0].init.body).toBe(body);
  });

  test("the platform marker and the window label come from the shell's user script", () => {
    setShellTransport({ kind: "ipc" });
    fakePage({});
    expect(isDesktopShell()).toBe(false);
    expect(shellPlatform()).toBeNull();
    fakePage({ quarnShell: "linux", quarnWindow: "quick-capture" });
    expect(isDesktopShell()).toBe(true);
    expect(shellPlatform()).toBe("linux");
    expect(windowLabel()).toBe("quick-capture");
  });

  test("listen tells the shell once per event name and hears the shell's DOM events", async () => {
    setShellTransport({ kind: "ipc" });
    const page = fakePage({ quarnShell: "linux", quarnWindow: "main" });
    const calls = fakeShell(() => json(null));
    const heard: unknown[] = [];
    const stopA = await listen("timer-tick", (e) => heard.push(["a", e.payload]));
    const stopB = await listen("timer-tick", (e) => heard.push(["b", e.payload]));
    page.dispatchEvent(new CustomEvent("quarn-shell-event", { detail: { event: "timer-tick", payload: 3 } }));
    page.dispatchEvent(new CustomEvent("quarn-shell-event", { detail: { event: "other", payload: 4 } }));
    stopA();
    stopB();
    await emit("timer-tick", { left: 1 });
    await emitTo("timer-notch", "timer-tick", 2);
    await vi.waitFor(() => expect(calls).toHaveLength(4));

    expect(heard).toEqual([
      ["a", 3],
      ["b", 3],
    ]);
    const sent = calls.map((c) => [c.url, JSON.parse(c.init.body as string)]);
    expect(sent).toEqual([
      ["ipc://localhost/shell:event.listen", { event: "timer-tick" }],
      ["ipc://localhost/shell:event.unlisten", { event: "timer-tick" }],
      ["ipc://localhost/shell:event.emit", { event: "timer-tick", payload: { left: 1 } }],
      ["ipc://localhost/shell:event.emit_to", { target: "timer-notch", event: "timer-tick", payload: 2 }],
    ]);
  });

  test("concurrent listeners share one registration; a refused one rejects and is tried again", async () => {
    setShellTransport({ kind: "ipc" });
    fakePage({ quarnShell: "linux", quarnWindow: "capture-hud" });
    let refuse = true;
    const calls = fakeShell(() => (refuse ? json("This page may not call Quarn.", 403) : json(null)));
    await expect(listen("hud-closed", () => {})).rejects.toBe("This page may not call Quarn.");
    refuse = false;
    const [stopA, stopB] = await Promise.all([listen("hud-closed", () => {}), listen("hud-closed", () => {})]);
    expect(calls.map((c) => c.url)).toEqual([
      "ipc://localhost/shell:event.listen",
      "ipc://localhost/shell:event.listen",
    ]);
    stopA();
    stopB();
    await vi.waitFor(() => expect(calls).toHaveLength(3));
    expect(calls[2].url).toBe("ipc://localhost/shell:event.unlisten");
  });

  test("asset addresses carry the absolute path as one encoded component", () => {
    expect(assetUrl("/home/ann/Quarn/items/a b/files/original.jpg")).toBe(
      "asset://localhost/%2Fhome%2Fann%2FQuarn%2Fitems%2Fa%20b%2Ffiles%2Foriginal.jpg",
    );
  });
});

// The desktop application as a user meets it: the main window's page from the asset table,
// IPC calls, the asset protocol's scope, hiding on close and bringing the window back.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, readdirSync, statSync, symlinkSync, writeFileSync, existsSync } from "node:fs";
import { join, relative } from "node:path";
import { Key } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { inPage, launchAgain, pageLoaded, repoRoot, type RunningApp, startApp, waitFor } from "./app";

// The built pages that the executable embeds.
const distFolder = process.env.QUARN_WEB_DIST ?? join(repoRoot, "web/dist");
const artifacts = join(repoRoot, "artifacts");

function filesUnder(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

function expectedPolicy(): string {
  const keys = filesUnder(distFolder)
    .map((path) => "/" + relative(distFolder, path).split("\\").join("/"))
    .sort((a, b) => (Buffer.from(a) < Buffer.from(b) ? -1 : 1));
  const hashes = keys
    .filter((key) => key.endsWith(".js") || key.endsWith(".mjs"))
    .map((key) => `'sha256-${createHash("sha256").update(readFileSync(join(distFolder, key))).digest("base64")}'`);
  return [
    "base-uri 'self'",
    "default-src 'self'",
    "connect-src 'self' ipc: ipc://localhost data: blob: asset: asset://localhost",
    "font-src 'self' data: blob:",
    "frame-src https://www.youtube-nocookie.com",
    "img-src 'self' asset: asset://localhost data: blob: https:",
    "media-src 'self' asset: asset://localhost data: blob: https: http://127.0.0.1:*",
    "object-src 'none'",
    ["script-src 'self' 'wasm-unsafe-eval'", ...hashes].join(" "),
    "style-src 'self' 'unsafe-inline'",
    "worker-src 'self' blob:",
  ].join("; ");
}

let app: RunningApp;
let library: string;

beforeAll(async () => {
  app = await startApp((home) => {
    // The library folder is itself a link to the real folder.
    const real = join(home, "library-on-disk");
    mkdirSync(join(real, "items/a/files"), { recursive: true });
    symlinkSync(real, join(home, "Quarn"));
    const sound = Buffer.alloc(4096);
    for (let i = 0; i < sound.length; i++) sound[i] = i % 251;
    writeFileSync(join(real, "items/a/files/original.wav"), sound);
    writeFileSync(join(home, "secret.txt"), "outside the library");
    const pixel = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    writeFileSync(join(real, "items/a/files/thumbnail.png"), Buffer.from(pixel, "base64"));
    symlinkSync(join(home, "secret.txt"), join(real, "items/a/files/escape.txt"));
  });
  library = join(app.home, "Quarn");
  await pageLoaded(app);
});

afterAll(async () => {
  await app?.stop();
});

async function call(command: string, body: unknown): Promise<{ status: number; type: string; text: string }> {
  return inPage(
    app.driver,
    `const r = await fetch("ipc://localhost/" + args[0], { method: "POST", mode: "cors",
       headers: { "Content-Type": "application/json" }, body: JSON.stringify(args[1]) });
     return { status: r.status, type: r.headers.get("Content-Type"), text: await r.text() };`,
    command,
    body,
  );
}

describe("the main window", () => {
  test("loads index.html from the asset table with the shell's markers and policy", async () => {
    expect((await app.driver.getCurrentUrl()).split("#")[0]).toBe("quarn-app://localhost/index.html");
    const page = await inPage<Record<string, unknown>>(
      app.driver,
      `const index = await fetch("/index.html");
       const fallback = await fetch("/no/such/page");
       const settings = await fetch("/settings");
       const script = document.querySelector("script[type=module]").getAttribute("src");
       const js = await fetch(script);
       return { shell: document.documentElement.dataset.quarnShell, label: document.documentElement.dataset.quarnWindow,
         policy: index.headers.get("Content-Security-Policy"), indexText: await index.text(),
         fallbackText: await fallback.text(), settingsText: await settings.text(),
         jsType: js.headers.get("Content-Type"), jsPolicy: js.headers.get("Content-Security-Policy"),
         imported: await import(script).then(() => true, (e) => String(e)) };`,
    );
    expect(page.shell).toBe("linux");
    expect(page.label).toBe("main");
    expect(page.policy).toBe(expectedPolicy());
    const indexHtml = readFileSync(join(distFolder, "index.html"), "utf8");
    expect(page.indexText).toBe(indexHtml);
    expect(page.fallbackText).toBe(indexHtml);
    expect(page.settingsText).toBe(readFileSync(join(distFolder, "settings.html"), "utf8"));
    expect(page.jsType).toMatch(/^text\/javascript/);
    expect(page.jsPolicy).toBeNull();
    expect(page.imported).toBe(true); // the page's policy admits its script
  });

  test("a screenshot of the main window is kept", async () => {
    const png = await app.driver.takeScreenshot();
    mkdirSync(artifacts, { recursive: true });
    writeFileSync(join(artifacts, "main-window.png"), Buffer.from(png, "base64"));
    expect(png.length).toBeGreaterThan(100);
    // The whole screen, with the window's frame.
    execFileSync("import", ["-window", "root", join(artifacts, "main-window-desktop.png")]);
  });

  test("the policy blocks inline scripts, foreign frames and plug-in objects", async () => {
    const blocked = await inPage<string[]>(
      app.driver,
      `const seen = [];
       document.addEventListener("securitypolicyviolation", (e) => seen.push(e.effectiveDirective));
       const inline = document.createElement("script");
       inline.textContent = "window.__inline = 1";
       document.body.appendChild(inline);
       const frame = document.createElement("iframe");
       frame.src = "https://example.invalid/";
       document.body.appendChild(frame);
       const object = document.createElement("object");
       object.data = "/index.html";
       document.body.appendChild(object);
       await new Promise((r) => setTimeout(r, 500));
       frame.remove(); object.remove(); inline.remove();
       return [String(window.__inline), ...seen.sort()];`,
    );
    expect(blocked).toEqual(["undefined", "frame-src", "object-src", "script-src-elem"]);
  });

  test("gets library_folder_path over IPC", async () => {
    const answer = await call("library_folder_path", {});
    expect(answer.status).toBe(200);
    expect(answer.type).toBe("application/json");
    expect(JSON.parse(answer.text)).toBe(library);
  });

  test("a rejection and an unknown command come back as sentences", async () => {
    const missing = await call("read_library_text", { root: "library" });
    expect(missing.status).toBe(400);
    expect(typeof JSON.parse(missing.text)).toBe("string");
    const unknown = await call("no_such_command", {});
    expect(unknown.status).toBe(404);
  });

  test("a raw body and a raw-byte answer cross the IPC scheme intact", async () => {
    const result = await inPage<{ status: number; same: boolean; type: string; length: number }>(
      app.driver,
      `const bytes = new Uint8Array(300000);
       for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + (i >> 8)) & 255;
       const w = await fetch("ipc://localhost/write_library_bytes", { method: "POST", mode: "cors",
         headers: { "Content-Type": "application/octet-stream", "x-quarn-root": "library",
                    "x-quarn-path": encodeURIComponent("e2e/bytes ü.bin") }, body: bytes });
       if (!w.ok) return { status: w.status, same: false, type: await w.text(), length: 0 };
       const r = await fetch("ipc://localhost/read_library_bytes", { method: "POST", mode: "cors",
         headers: { "Content-Type": "application/json" }, body: JSON.stringify({ root: "library", path: "e2e/bytes ü.bin" }) });
       const back = new Uint8Array(await r.arrayBuffer());
       return { status: r.status, type: r.headers.get("Content-Type"), length: back.length,
                same: back.length === bytes.length && back.every((b, i) => b === bytes[i]) };`,
    );
    expect(result).toMatchObject({ status: 200, type: "application/octet-stream", length: 300000, same: true });
    const onDisk = readFileSync(join(library, "e2e/bytes ü.bin"));
    expect(onDisk.length).toBe(300000);
    expect(onDisk[1000]).toBe((1000 * 7 + (1000 >> 8)) & 255);
  });

  test("the window's own operations pass its grants; others are refused", async () => {
    const version = await call("shell:app.version", {});
    expect(JSON.parse(version.text)).toBe("1.0.8");
    const size = await call("shell:window.set_size", { width: 1400, height: 900 });
    expect(size.status).toBe(200);
    const refused = await call("shell:window.hide", {});
    expect(refused.status).toBe(400);
  });

  test("the window theme and the desktop's preference reach prefers-color-scheme", async () => {
    const dark = async () => Boolean(await app.driver.executeScript(`return matchMedia("(prefers-color-scheme: dark)").matches`));
    expect(await dark()).toBe(false);
    expect((await call("shell:window.set_theme", { theme: "dark" })).status).toBe(200);
    await waitFor(dark, "the dark scheme");
    expect(JSON.parse((await call("shell:window.theme", {})).text)).toBe("dark");
    expect((await call("shell:window.set_theme", { theme: null })).status).toBe(200);
    await waitFor(async () => !(await dark()), "the desktop's light scheme");
  });

  test("a page from a foreign origin cannot call", async () => {
    const driver = app.driver;
    await inPage(
      driver,
      `const frame = document.createElement("iframe");
       frame.id = "foreign"; frame.setAttribute("sandbox", "allow-scripts");
       frame.srcdoc = "<p>foreign</p>";
       await new Promise((r) => { frame.onload = r; document.body.appendChild(frame); });
       return true;`,
    );
    await driver.switchTo().frame(await driver.findElement({ css: "#foreign" }));
    const foreign = await inPage<Record<string, unknown>>(
      driver,
      `const out = { origin: String(self.origin) };
       try {
         await fetch("ipc://localhost/write_library_text", { method: "POST", mode: "no-cors",
           headers: { "Content-Type": "text/plain" },
           body: JSON.stringify({ root: "library", path: "foreign.txt", text: "from outside" }) });
         out.sent = true;
       } catch (e) { out.sent = String(e); }
       try {
         const r = await fetch("ipc://localhost/library_folder_path", { method: "POST", mode: "cors",
           headers: { "Content-Type": "application/json" }, body: "{}" });
         out.read = await r.text();
       } catch (e) { out.read = "refused"; }
       return out;`,
    );
    await driver.switchTo().defaultContent();
    await driver.executeScript(`document.getElementById("foreign").remove()`);
    expect(foreign.origin).toBe("null");
    expect(foreign.read).toBe("refused");
    await new Promise((r) => setTimeout(r, 500));
    expect(existsSync(join(library, "foreign.txt"))).toBe(false);
    // The same call from the app's own page does its work.
    const own = await call("write_library_text", { root: "library", path: "own.txt", text: "from the page" });
    expect(own.status).toBe(200);
    expect(readFileSync(join(library, "own.txt"), "utf8")).toBe("from the page");
  });

  test("navigation away from the app origin and new windows are refused", async () => {
    // The hidden panels' pages are views of their own.
    const views = (await app.driver.getAllWindowHandles()).length;
    await app.driver.executeScript(`window.open("https://example.invalid/"); location.href = "http://127.0.0.1:9/";`);
    await new Promise((r) => setTimeout(r, 1000));
    expect((await app.driver.getCurrentUrl()).split("#")[0]).toBe("quarn-app://localhost/index.html");
    expect((await app.driver.getAllWindowHandles()).length).toBe(views);
  });
});

describe("the asset protocol", () => {
  test.each([
    ["inside the linked library folder", (l: string) => encodeURIComponent(`${l}/items/a/files/original.wav`), 200],
    ["outside the library folder", (l: string) => encodeURIComponent(`${l}/../secret.txt`), 403],
    [
      "an encoded .. out of the library",
      (l: string) => `${encodeURIComponent(`${l}/items/`)}%2e%2e/%2e%2e/%2E%2E${encodeURIComponent("/secret.txt")}`,
      403,
    ],
    ["a link pointing out", (l: string) => encodeURIComponent(`${l}/items/a/files/escape.txt`), 403],
    ["a folder beside the library", (l: string) => encodeURIComponent(`${l}-x/secret.txt`), 404],
    ["a relative path", () => encodeURIComponent("Quarn/items/a/files/original.wav"), 403],
  ])("%s", async (_name, address, status) => {
    const url = `asset://localhost/${address(library)}`;
    const answer = await inPage<{ status: number; body: string }>(
      app.driver,
      `const r = await fetch(args[0]); return { status: r.status, body: await r.text() };`,
      url,
    );
    expect(answer.status).toBe(status);
    if (status !== 200) expect(answer.body).not.toContain("outside the library");
  });

  test("a picture element loads an item file under the policy", async () => {
    const url = `asset://localhost/${encodeURIComponent(`${library}/items/a/files/thumbnail.png`)}`;
    const width = await inPage<number>(
      app.driver,
      `const img = new Image();
       await new Promise((ok, fail) => { img.onload = ok; img.onerror = () => fail("not loaded"); img.src = args[0]; });
       return img.naturalWidth;`,
      url,
    );
    expect(width).toBe(1);
  });

  test("a range request is answered with 206 and the asked bytes", async () => {
    const url = `asset://localhost/${encodeURIComponent(`${library}/items/a/files/original.wav`)}`;
    const answer = await inPage<{ status: number; range: string; bytes: number[] }>(
      app.driver,
      `const r = await fetch(args[0], { headers: { Range: "bytes=100-109" } });
       return { status: r.status, range: r.headers.get("Content-Range"), bytes: Array.from(new Uint8Array(await r.arrayBuffer())) };`,
      url,
    );
    expect(answer.status).toBe(206);
    expect(answer.range).toBe("bytes 100-109/4096");
    expect(answer.bytes).toEqual(Array.from({ length: 10 }, (_, i) => (100 + i) % 251));
  });
});

describe("the main window's lifetime", () => {
  const visibility = async () => String(await app.driver.executeScript("return document.visibilityState"));
  const visible = () => waitFor(async () => (await visibility()) === "visible", "the window to be visible");
  const hidden = () => waitFor(async () => (await visibility()) === "hidden", "the window to hide");
  const mainWindowId = () => execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Quarn$"], { encoding: "utf8" }).trim().split("\n")[0];
  const pressKeys = (keys: string) => {
    const id = mainWindowId();
    execFileSync("xdotool", ["windowactivate", "--sync", id], { timeout: 5000 });
    execFileSync("xdotool", ["key", "--clearmodifiers", keys], { timeout: 5000 });
  };

  test("the window's size stays within its limits", async () => {
    const size = async () => JSON.parse((await call("shell:window.inner_size", {})).text) as { width: number; height: number };
    expect((await call("shell:window.set_size", { width: 1500, height: 950 })).status).toBe(200);
    await waitFor(async () => (await size()).width === 1500, "the configured size");
    expect(await size()).toEqual({ width: 1500, height: 950 });
    execFileSync("xdotool", ["windowsize", "--sync", mainWindowId(), "1800", "1050"]);
    await new Promise((r) => setTimeout(r, 300));
    expect((await size()).width).toBeLessThanOrEqual(1500);
    execFileSync("xdotool", ["windowsize", mainWindowId(), "900", "500"]);
    await new Promise((r) => setTimeout(r, 300));
    const small = await size();
    expect(small.width).toBeGreaterThanOrEqual(1300);
    expect(small.height).toBeGreaterThanOrEqual(890);
  });

  test("the close button hides the window and keeps the process; a second launch shows it again", async () => {
    await visible();
    await app.driver.executeScript(`window.__ticks = 0; setInterval(() => window.__ticks++, 50);`);
    execFileSync("wmctrl", ["-F", "-c", "Quarn"]);
    await hidden();
    // The hidden page's timers keep their pace.
    await new Promise((r) => setTimeout(r, 2000));
    expect(Number(await app.driver.executeScript("return window.__ticks"))).toBeGreaterThan(25);
    // The page keeps running while hidden.
    const answer = await call("library_folder_path", {});
    expect(JSON.parse(answer.text)).toBe(library);
    expect(await launchAgain(app)).toBe(0);
    await visible();
  });

  test("Ctrl+W hides the window and a quarn: link brings it back", async () => {
    pressKeys("ctrl+w");
    await hidden();
    expect(await launchAgain(app, ["quarn://open/anything?x=1"])).toBe(0);
    await visible();
    expect((await app.driver.getCurrentUrl()).split("#")[0]).toBe("quarn-app://localhost/index.html");
  });

  test("a page's window.close() hides the window too", async () => {
    await app.driver.executeScript("window.close()");
    await hidden();
    expect(await launchAgain(app)).toBe(0);
    await visible();
  });

  test("a minimised window comes back through a second launch and through the page's show, unminimise and focus", async () => {
    const id = mainWindowId();
    const viewable = () => execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }).includes("Map State: IsViewable");
    execFileSync("xdotool", ["windowminimize", "--sync", id], { timeout: 5000 });
    await hidden();
    expect(await launchAgain(app)).toBe(0);
    await visible();
    expect(viewable()).toBe(true);

    execFileSync("xdotool", ["windowminimize", "--sync", id], { timeout: 5000 });
    await hidden();
    for (const step of ["shell:window.show", "shell:window.unminimize", "shell:window.set_focus"])
      expect((await call(step, {})).status, step).toBe(200);
    await visible();
    expect(viewable()).toBe(true);
  });

  test("Ctrl+Q quits", async () => {
    const pid = Number(execFileSync("xdotool", ["getwindowpid", mainWindowId()], { encoding: "utf8" }).trim());
    const alive = () => {
      try {
        process.kill(pid, 0);
        return true;
      } catch {
        return false;
      }
    };
    expect(alive()).toBe(true);
    pressKeys("ctrl+q");
    await waitFor(async () => !alive(), "the process to end");
  });
});

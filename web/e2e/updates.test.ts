// Updates as a user meets them, from a signed feed served on a loopback https address. The app
// runs from a writable copy of its folder. At start the main window finds and downloads a
// release and offers it in the sidebar; the settings window then meets a tampered archive and a
// release that holds no app, neither of which changes the app folder; the sidebar's button
// installs the good release, which swaps the folder and executes the remembered path again.
import { execFileSync } from "node:child_process";
import { generateKeyPairSync, randomBytes } from "node:crypto";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:https";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { ipcFromPage, pageLoaded, quarnExecutable, repoRoot, retryUntil, type RunningApp, startApp, waitFor } from "./app";
import { pageAtRest, screenshot } from "./screens";

const VERSION = "99.0.0";
const NOTES = "Faster search and a calmer sidebar.";
const PROBLEM = "Quarn couldn’t reach the update server.";

let app: RunningApp | undefined;
let server: Server | undefined;
let work = "";
let appFolder = "";
let feed: Buffer = Buffer.alloc(0);
const files = new Map<string, Buffer>();
const served: string[] = [];
interface Manifest {
  version: string;
  notes: string;
  pub_date: string;
  platforms: Record<string, { url: string; signature: string }>;
}
let manifests: Record<"good" | "empty" | "tampered", Manifest> | undefined;
// What the feed announces from now on.
function serve(name: "good" | "empty" | "tampered") {
  feed = Buffer.from(JSON.stringify(manifests![name]));
}

const script = <T>(body: string, ...args: unknown[]) => app!.driver.executeScript(body, ...args) as Promise<T>;
const textOf = (selector: string) => script<string | null>("return document.querySelector(arguments[0])?.textContent ?? null", selector);
const run = (command: string, args: string[], cwd = work) => execFileSync(command, args, { cwd, stdio: ["ignore", "pipe", "pipe"] }).toString();

// Every file under a folder with its size and modification time.
function listing(folder: string): string[] {
  const out: string[] = [];
  const walk = (at: string) => {
    for (const entry of readdirSync(at, { withFileTypes: true })) {
      const path = join(at, entry.name);
      if (entry.isDirectory()) walk(path);
      else {
        const s = statSync(path);
        out.push(`${relative(folder, path)} ${s.size} ${s.mtimeMs}`);
      }
    }
  };
  walk(folder);
  return out.sort();
}

// A throwaway Ed25519 key: its PKCS#8 file for OpenSSL and its minisign public key file.
function releaseKey(): { secret: string; publicFile: string; publicText: string } {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x!, "base64url");
  const keyId = randomBytes(8);
  const publicText = `untrusted comment: minisign public key ${keyId.toString("hex").toUpperCase()}\n${Buffer.concat([Buffer.from("Ed"), keyId, raw]).toString("base64")}\n`;
  const secret = join(work, "release-key.pem");
  const publicFile = join(work, "release-key.pub");
  writeFileSync(secret, privateKey.export({ format: "pem", type: "pkcs8" }), { mode: 0o600 });
  writeFileSync(publicFile, publicText);
  return { secret, publicFile, publicText };
}

// A test CA and a certificate for 127.0.0.1 signed by it.
function loopbackCertificate(): { ca: string; key: Buffer; cert: Buffer } {
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  run("openssl", ["req", "-x509", ...ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Quarn update test CA"]);
  run("openssl", ["req", ...ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"]);
  writeFileSync(join(work, "server.ext"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  run("openssl", ["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"]);
  return { ca: join(work, "ca.pem"), key: readFileSync(join(work, "server.key")), cert: readFileSync(join(work, "server.pem")) };
}

// Signs a release of `folder` with the release script; gives its manifest and serves its archive
// under /<name>/.
function release(name: string, folder: string, base: string, key: { secret: string; publicFile: string }): Manifest {
  const out = join(work, `out-${name}`);
  run(join(repoRoot, "scripts/make-update-release.sh"), [folder, VERSION, `${base}/${name}`, key.secret, key.publicFile, out]);
  const manifest = JSON.parse(readFileSync(join(out, "latest.json"), "utf8")) as Manifest;
  manifest.notes = NOTES;
  const archive = `quarn-${VERSION}-linux-x86_64.tar.gz`;
  files.set(`/${name}/${archive}`, readFileSync(join(out, archive)));
  return manifest;
}

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), "quarn-update-e2e-"));
  // The installed app: the executable with what it loads from beside itself.
  appFolder = join(work, "Quarn");
  mkdirSync(appFolder);
  const build = dirname(quarnExecutable);
  for (const name of readdirSync(build))
    if (name === "quarn" || name === "vec0.so" || name === "quarn-document-helper" || name.startsWith("libggml")) copyFileSync(join(build, name), join(appFolder, name));
  for (const name of readdirSync(appFolder)) chmodSync(join(appFolder, name), 0o755);

  const key = releaseKey();
  const tls = loopbackCertificate();
  server = createServer({ key: tls.key, cert: tls.cert }, (request, response) => {
    served.push(request.url ?? "");
    const body = request.url === "/latest.json" ? feed : files.get(request.url ?? "");
    if (!body) return void response.writeHead(404).end();
    response.writeHead(200, { "Content-Length": body.length }).end(body);
  });
  await new Promise<void>((done) => server!.listen(0, "127.0.0.1", done));
  const address = server.address();
  const base = `https://127.0.0.1:${typeof address === "object" && address ? address.port : 0}`;

  // The new version's folder: an executable that records how it was started, and its version.
  const good = join(work, "release-good");
  mkdirSync(good);
  writeFileSync(join(good, "quarn"), `#!/bin/sh\nprintf '%s\\n' "$0" "$@" > "$(dirname "$0")/started-with.txt"\n`, { mode: 0o755 });
  writeFileSync(join(good, "VERSION"), `${VERSION}\n`);
  const goodManifest = release("good", good, base, key);
  // A release signed as it should be whose archive holds no app.
  const empty = join(work, "release-empty");
  mkdirSync(empty);
  writeFileSync(join(empty, "VERSION"), `${VERSION}\n`);
  const emptyManifest = release("empty", empty, base, key);
  // The good release's signature over an archive changed after signing.
  const tampered = Buffer.from(files.get(`/good/quarn-${VERSION}-linux-x86_64.tar.gz`)!);
  tampered[Math.floor(tampered.length / 2)] ^= 0xff;
  files.set(`/tampered/quarn-${VERSION}-linux-x86_64.tar.gz`, tampered);
  const tamperedManifest = structuredClone(goodManifest);
  tamperedManifest.platforms["linux-x86_64"].url = `${base}/tampered/quarn-${VERSION}-linux-x86_64.tar.gz`;
  manifests = { good: goodManifest, empty: emptyManifest, tampered: tamperedManifest };
  serve("good");

  app = await startApp(undefined, {
    executable: join(appFolder, "quarn"),
    env: { QUARN_UPDATE_ENDPOINT: `${base}/latest.json`, QUARN_UPDATE_PUBLIC_KEY: key.publicText, QUARN_UPDATE_CA_FILE: tls.ca },
  });
  await pageLoaded(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
  await new Promise((done) => (server ? server.close(done) : done(undefined)));
  if (work) rmSync(work, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
});

test("a release is offered, a tampered or empty one changes nothing, and the good one replaces the app folder and starts it again", async () => {
  const installed = listing(appFolder);
  const around = () => readdirSync(work).filter((name) => name.startsWith(".Quarn") || name.startsWith("Quarn"));

  // The main window looked at start: the release is downloaded and offered in the sidebar.
  const mainHandle = await app!.driver.getWindowHandle();
  await waitFor(async () => (await script("return document.querySelector('[data-update-banner]')?.getAttribute('data-update-banner') ?? null")) === "ready", "the update button", 30000);
  expect(await script("return document.querySelector('[data-update-banner]').getAttribute('aria-label')")).toBe(`Update to ${VERSION}`);
  expect(await textOf("[data-update-banner]")).toBe(`Update to ${VERSION}`);
  expect(served).toContain(`/good/quarn-${VERSION}-linux-x86_64.tar.gz`);
  await pageAtRest(app!);
  await screenshot(app!, "updates-sidebar-button.png");
  // The announcement carries the version, the running version and the notes.
  const announced = await ipcFromPage<Record<string, unknown>>(app!, "check_for_update");
  expect(announced.value).toMatchObject({ version: VERSION, currentVersion: "1.0.8", notes: NOTES });

  // The settings window looks once when the section shows: the tampered archive is refused.
  serve("tampered");
  expect((await ipcFromPage(app!, "open_settings_window", { section: "updates" })).ok).toBe(true);
  let settingsHandle = "";
  await waitFor(async () => {
    for (const handle of await app!.driver.getAllWindowHandles()) {
      await app!.driver.switchTo().window(handle);
      if ((await app!.driver.getCurrentUrl()).includes("settings.html")) settingsHandle = handle;
    }
    return settingsHandle !== "";
  }, "the settings window", 20000);
  await app!.driver.switchTo().window(settingsHandle);
  const row = async () => ({ title: await textOf("[data-update-row-title]"), detail: await textOf("[data-update-row-detail]") });
  const button = (label: string) => script<boolean>(
    `const b = [...document.querySelectorAll("button")].find((e) => e.textContent.trim() === arguments[0]); if (!b || b.disabled) return false; b.click(); return true;`,
    label,
  );
  const hasButton = (label: string) => script<boolean>(`return [...document.querySelectorAll("button")].some((e) => e.textContent.trim() === arguments[0])`, label);
  await waitFor(async () => (await row()).detail === PROBLEM && (await hasButton("Try again")), "the refused download", 30000);
  expect(await row()).toEqual({ title: "Quarn 1.0.8", detail: PROBLEM });
  expect(served).toContain(`/tampered/quarn-${VERSION}-linux-x86_64.tar.gz`);
  expect(listing(appFolder)).toEqual(installed);
  expect(around()).toEqual(["Quarn"]);
  await pageAtRest(app!);
  await screenshot(app!, "updates-settings-refused.png");

  // Try again finds a release signed as it should be, shown with its version.
  serve("empty");
  await retryUntil(() => button("Try again"), async () => (await row()).title === "Update available", "the offered release", 3, 15000);
  expect(await row()).toEqual({ title: "Update available", detail: `1.0.8 → ${VERSION}` });
  expect(await hasButton("Update now")).toBe(true);
  await pageAtRest(app!);
  await screenshot(app!, "updates-settings-available.png");
  // It holds no app: the install fails, the old folder is put back and nothing is left beside it.
  await retryUntil(() => button("Update now"), async () => (await row()).detail === PROBLEM, "the failed install", 3, 15000);
  await waitFor(() => hasButton("Try again"), "Try again after the failed install");
  expect(listing(appFolder)).toEqual(installed);
  expect(around()).toEqual(["Quarn"]);

  // The sidebar's button installs the good release: the folder is swapped, the old one kept
  // beside it, and the remembered path runs the new version.
  await app!.driver.switchTo().window(mainHandle);
  await retryUntil(
    // The app may end before the click's answer comes back.
    () => script("document.querySelector('[data-update-banner=\"ready\"]')?.click()").catch(() => undefined),
    async () => existsSync(join(appFolder, "started-with.txt")),
    "the restart into the new version",
    2,
    20000,
  );
  expect(readFileSync(join(appFolder, "VERSION"), "utf8")).toBe(`${VERSION}\n`);
  const started = readFileSync(join(appFolder, "started-with.txt"), "utf8").trim().split("\n");
  expect(started[0]).toBe(join(appFolder, "quarn"));
  expect(started).toContain("--automation");
  expect(listing(`${appFolder}.previous`)).toEqual(installed);
  expect(around().sort()).toEqual(["Quarn", "Quarn.previous"]);
}, 150000);

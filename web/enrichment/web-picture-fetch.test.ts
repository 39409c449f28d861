import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { fetch as shellFetch, setShellTransport } from "../pages/shell";
import { useTestHost } from "../test/library-fixture";
import { picture, redirect, startPageServer, type PageServer } from "../test/page-server";
import { PageReaderSettings } from "./page-reader";
import { fetchWebPicture, IMAGE_TOO_LARGE, isWebImageFetchError, NOT_A_RASTER_IMAGE, TOO_MANY_REDIRECTS, WebImageFetchError } from "./web-picture-fetch";

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
let server: PageServer;

beforeAll(async () => {
  server = await startPageServer();
  for (let hop = 1; hop <= 5; hop++) server.route(`/hop${hop}`, redirect(`/hop${hop + 1}`, 301));
  server.route("/hop5", redirect("/hop6", 307));
  server.route("/hop6", picture(PNG));
  server.route("/hop2-start", redirect("hop3", 302));
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
});

async function failure(address: string): Promise<WebImageFetchError> {
  try {
    await fetchWebPicture(globalThis.fetch, `${server.origin}${address}`);
  } catch (error) {
    if (isWebImageFetchError(error)) return error;
    throw error;
  }
  throw new Error("the download did not fail");
}

test("a picture that redirects four times is downloaded with the browser-like headers", async () => {
  // The headers as handed to the shell's fetch (Node's own fetch rewrites Sec-Fetch-Mode).
  const sent: { url: string; headers: Headers; redirect?: RequestRedirect }[] = [];
  const recording = (input: string | URL | Request, init?: RequestInit) => {
    sent.push({ url: String(input), headers: new Headers(init?.headers), redirect: init?.redirect });
    return globalThis.fetch(input, init);
  };
  const result = await fetchWebPicture(recording, `${server.origin}/hop2`);
  expect(result).toEqual({ bytes: PNG, mediaType: "image/png" });
  expect(server.requests.map((r) => r.path)).toEqual(["/hop2", "/hop3", "/hop4", "/hop5", "/hop6"]);
  expect(sent.every((request) => request.redirect === "manual")).toBe(true);
  expect(Object.fromEntries(sent[4].headers)).toEqual({
    accept: "image/avif,image/webp,image/apng,image/*,*/*;q=0.8",
    "accept-language": "en-US,en;q=0.9",
    referer: `${server.origin}/`,
    "sec-fetch-dest": "image",
    "sec-fetch-mode": "no-cors",
    "sec-fetch-site": "same-site",
    "user-agent": PageReaderSettings.browserUserAgent,
  });
});

test("a picture that redirects five times fails without a status", async () => {
  const error = await failure("/hop1");
  expect(error.message).toBe(TOO_MANY_REDIRECTS);
  expect(error.status).toBeUndefined();
  expect(error.challenged).toBe(false);
  expect(server.requests).toHaveLength(5);
});

test("an svg is not a raster image", async () => {
  server.route("/logo.svg", picture(new TextEncoder().encode("<svg/>"), "image/svg+xml"));
  expect((await failure("/logo.svg")).message).toBe(NOT_A_RASTER_IMAGE);
});

test("the media type is read up to its parameters, lower-cased", async () => {
  server.route("/upper", picture(PNG, "Image/WEBP; charset=binary"));
  expect((await fetchWebPicture(globalThis.fetch, `${server.origin}/upper`)).mediaType).toBe("image/webp");
});

test("an announced length of 5,000,001 bytes fails before the body", async () => {
  let bodyWritten = false;
  server.route("/declared", (_q, response) => {
    response.writeHead(200, { "content-type": "image/jpeg", "content-length": "5000001" });
    response.write(new Uint8Array(1000));
    // The rest never comes; the download must not wait for it.
    setTimeout(() => {
      bodyWritten = true;
      response.destroy();
    }, 2000);
  });
  expect((await failure("/declared")).message).toBe(IMAGE_TOO_LARGE);
  expect(bodyWritten).toBe(false);
});

test("a chunked body growing past 5,000,000 bytes fails while it is read", async () => {
  let sent = 0;
  server.route("/chunked", (_q, response) => {
    response.writeHead(200, { "content-type": "image/png" });
    const write = () => {
      while (sent < 60) {
        sent += 1;
        if (!response.write(new Uint8Array(100_000))) return void response.once("drain", write);
      }
      response.end();
    };
    write();
  });
  expect((await failure("/chunked")).message).toBe(IMAGE_TOO_LARGE);
});

test("a 403 challenge is marked challenged with its status", async () => {
  server.route("/challenge", (_q, r) => r.writeHead(403, { "cf-mitigated": "challenge", "content-type": "text/html" }).end("prove it"));
  server.route("/forbidden", (_q, r) => r.writeHead(403, { "content-type": "text/html" }).end("no"));
  const challenged = await failure("/challenge");
  expect(challenged).toMatchObject({ name: "WebImageFetchError", message: "The remote server returned HTTP 403.", status: 403, challenged: true });
  expect(await failure("/forbidden")).toMatchObject({ status: 403, challenged: false });
});

test("one time-out covers the redirects and the body", async () => {
  server.route("/slow", (_q, response) => {
    response.writeHead(200, { "content-type": "image/png" });
    response.write(new Uint8Array(10));
  });
  await expect(fetchWebPicture(globalThis.fetch, `${server.origin}/slow`, 300)).rejects.toMatchObject({ name: "TimeoutError" });
});

describe("through the shell's HTTP plug-in", () => {
  const checked = useTestHost();
  const unchecked = useTestHost({ env: { QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES: "1" } });

  test("a page-derived picture on 127.0.0.1 is refused while the address check is on", async () => {
    setShellTransport({ kind: "test-host", url: checked.url });
    server.requests.length = 0;
    await expect(fetchWebPicture(shellFetch, `${server.origin}/hop6`, 5_000, true)).rejects.toThrow(/error sending request/);
    expect(server.requests).toHaveLength(0);
  });

  test("the check is off for tests by the host's environment only", async () => {
    setShellTransport({ kind: "test-host", url: unchecked.url });
    expect((await fetchWebPicture(shellFetch, `${server.origin}/hop6`, 5_000, true)).bytes).toEqual(PNG);
  });
});

import { describe, expect, test } from "vitest";
import { WebImageFetchError } from "../web-picture-fetch";
import { previewImageInspector, type PreviewImageServices } from "./preview-image";

const png = (width: number, height: number) => {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
};

const timeoutError = () => new DOMException("The operation timed out.", "TimeoutError");

// A download that fails with the given errors first, then gives a 300 × 200 picture; every
// attempt is recorded with its address, time-out and public-only flag.
function inspector(failures: unknown[], overrides: Partial<PreviewImageServices> = {}) {
  const attempts: { address: string; timeoutMs: number; publicOnly: boolean }[] = [];
  const inspect = previewImageInspector({
    fetch: async () => new Response(),
    readColors: async () => ({ dominantColor: "#112233", palette: ["#112233"] }),
    readSize: async () => ({ width: 1, height: 1 }),
    readMapsAccess: () => ({ origin: "https://maps.example", accessToken: "pk.secret" }),
    download: async (_fetch, address, timeoutMs, publicOnly) => {
      attempts.push({ address, timeoutMs, publicOnly });
      const failure = failures.shift();
      if (failure) throw failure;
      return { bytes: png(300, 200), mediaType: "image/png" };
    },
    ...overrides,
  });
  return { inspect, attempts };
}

const facts = { dominantColor: "#112233", palette: ["#112233"], width: 300, height: 200 };

describe("the attempts", () => {
  test.each([
    ["HTTP 503 is fetched again with the longer time-out", new WebImageFetchError("The remote server returned HTTP 503.", { status: 503 }), [8_000, 15_000], facts],
    ["HTTP 429 is fetched again", new WebImageFetchError("The remote server returned HTTP 429.", { status: 429 }), [8_000, 15_000], facts],
    ["a time-out is fetched again", timeoutError(), [8_000, 15_000], facts],
    ["HTTP 404 is not fetched again and gives no facts", new WebImageFetchError("The remote server returned HTTP 404.", { status: 404 }), [8_000], {}],
    ["a picture that is not a raster picture gives no facts", new WebImageFetchError("The remote URL did not return a supported raster image."), [8_000], {}],
  ])("%s", async (_name, failure, timeouts, expected) => {
    const { inspect, attempts } = inspector([failure]);
    expect(await inspect("https://cdn.example/a.png")).toEqual(expected);
    expect(attempts.map((a) => a.timeoutMs)).toEqual(timeouts);
    expect(attempts.every((a) => a.publicOnly)).toBe(true);
  });

  test("a second failure gives no facts", async () => {
    const { inspect, attempts } = inspector([timeoutError(), new WebImageFetchError("HTTP 503", { status: 503 })]);
    expect(await inspect("https://cdn.example/a.png")).toEqual({});
    expect(attempts).toHaveLength(2);
  });

  test("once the run's signal has fired there is no second attempt", async () => {
    const run = new AbortController();
    run.abort();
    const { inspect, attempts } = inspector([timeoutError()], { signal: run.signal });
    expect(await inspect("https://cdn.example/a.png")).toEqual({});
    expect(attempts).toHaveLength(1);
  });
});

describe("map pictures", () => {
  test.each([
    ["a static map of the maps service gets the token for this request", "https://maps.example/styles/v1/mapbox/light-v11/static/2.35,48.85,16/640x640@2x?attribution=false&logo=false", true],
    ["a picture on another host does not", "https://cdn.example/styles/v1/mapbox/light-v11/static/2.35,48.85,16/640x640@2x", false],
  ])("%s", async (_name, address, withToken) => {
    const { inspect, attempts } = inspector([]);
    await inspect(address);
    expect(new URL(attempts[0].address).searchParams.get("access_token")).toBe(withToken ? "pk.secret" : null);
  });
});

test("colours that cannot be read leave the size", async () => {
  const { inspect } = inspector([], { readColors: async () => Promise.reject(new Error("no canvas")) });
  expect(await inspect("https://cdn.example/a.png")).toEqual({ width: 300, height: 200 });
});

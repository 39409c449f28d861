// The page side of the manifest worker against the worker's own module, run here with a message
// channel standing in for the thread boundary (the real worker in the web view is proven by the
// end-to-end sync tests).
import { beforeAll, describe, expect, test } from "vitest";
import { manifestText, UnreadableManifest } from "./cloud-manifest";
import { createWorkerCodec, inPlaceCodec, type ManifestCodec, type ManifestWorkerLike } from "./manifest-codec";
import type { FromManifestWorker, ToManifestWorker } from "./manifest-messages";

let codec: ManifestCodec;

beforeAll(async () => {
  const scope: { onmessage: ((event: MessageEvent<ToManifestWorker>) => void) | null; postMessage(message: FromManifestWorker): void } = {
    onmessage: null,
    postMessage: () => undefined,
  };
  (globalThis as unknown as { self: unknown }).self = scope;
  await import("./manifest.worker");
  codec = createWorkerCodec(() => {
    const page: ManifestWorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage: (message, transfer) => {
        const copy = structuredClone(message, { transfer });
        setTimeout(() => scope.onmessage?.({ data: copy } as MessageEvent<ToManifestWorker>), 0);
      },
      terminate: () => undefined,
    };
    scope.postMessage = (message) => {
      const copy = structuredClone(message);
      setTimeout(() => page.onmessage?.({ data: copy } as MessageEvent<FromManifestWorker>), 0);
    };
    return page;
  });
});

const stamp = (n: number) => `2026-01-01T00:00:${String(n % 60).padStart(2, "0")}.000Z#dev_A`;

function largeManifestText(count: number): string {
  const items = Array.from({ length: count }, (_, n) => `"i${count - n}":"${stamp(n)}"`).join(",");
  const deleted = `"d1":"${stamp(1)}","bad":"zzz"`;
  const embeddings = `"i1":{"changedAt":"${stamp(2)}","sha256":"ab"}`;
  const tags = `"2024":{"name":"2024","changedAt":"${stamp(3)}"},"a":{"name":"A","changedAt":"${stamp(4)}"}`;
  return `{"items":{${items}},"deleted":{${deleted}},"embeddings":{${embeddings}},"collections":{},"tags":{${tags}},"phone":{"x":[1,2]}}\n`;
}

describe("the manifest worker", () => {
  test("reads 12,000 entries in slices, in their order, as the page would read them", async () => {
    const text = largeManifestText(12_000);
    const bytes = new TextEncoder().encode(text);
    const [inWorker, inPlace] = await Promise.all([codec.read(bytes.slice()), inPlaceCodec.read(bytes)]);
    expect([...inWorker.manifest.items]).toEqual([...inPlace.manifest.items]);
    expect([...inWorker.manifest.tags.keys()]).toEqual(["2024", "a"]);
    expect(inWorker.skipped).toEqual({ count: 1, keys: ["deleted/bad"] });
    expect(manifestText(inWorker.manifest)).toBe(text.replace(`,"bad":"zzz"`, ""));
  });

  test("writes a manifest to the same bytes as the page", async () => {
    const { manifest } = await inPlaceCodec.read(new TextEncoder().encode(largeManifestText(11_000)));
    const [inWorker, inPlace] = await Promise.all([codec.write(manifest), inPlaceCodec.write(manifest)]);
    expect(new TextDecoder().decode(inWorker)).toBe(new TextDecoder().decode(inPlace));
  });

  test.each([
    ["not JSON", "{nope"],
    ["nested 200,000 deep", `{"collections":{"c1":${"[".repeat(200_000)}${"]".repeat(200_000)}}}`],
  ])("a manifest %s is refused as unreadable", async (_case, text) => {
    await expect(codec.read(new TextEncoder().encode(text))).rejects.toBeInstanceOf(UnreadableManifest);
  });
});

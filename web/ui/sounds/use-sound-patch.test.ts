import { afterEach, expect, test, vi } from "vitest";
import { fetchSoundPatch } from "./use-sound-patch";

afterEach(() => vi.unstubAllGlobals());

test("a patch that cannot be fetched names its address and status", async () => {
  vi.stubGlobal("fetch", async () => new Response("", { status: 404 }));
  await expect(fetchSoundPatch("/patches/missing.json")).rejects.toThrow("Failed to load patch from /patches/missing.json: 404");
});

test("a fetched patch is read as JSON", async () => {
  vi.stubGlobal("fetch", async () => new Response(JSON.stringify({ name: "P", sounds: {} }), { status: 200 }));
  await expect(fetchSoundPatch("/p.json")).resolves.toEqual({ name: "P", sounds: {} });
});

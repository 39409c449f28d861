import { describe, expect, test } from "vitest";
import { decodeBase64, decodeItemEmbedding, encodeBase64, encodeItemEmbedding } from "./embedding-file";
import { sha256Hex } from "../sha256";

const values = Array.from({ length: 512 }, (_, i) => i / 512 - 0.5);
const stamp = "2025-03-01T09:30:00.000Z#dev_abc";
const model = "text-embedding-3-small";

async function encoded(changedAt = stamp) {
  return encodeItemEmbedding("item1", model, await sha256Hex("A desk with a monitor"), changedAt, values);
}

function fileOf(fields: Record<string, unknown>): Uint8Array {
  return new TextEncoder().encode(`${JSON.stringify(fields)}\n`);
}

describe("embedding.json", () => {
  test("is one compact line whose bytes and hash every device shares", async () => {
    const { bytes, embedding } = await encoded();
    const text = new TextDecoder().decode(bytes);
    expect(text.startsWith(`{"version":1,"model":"${model}","descriptionHash":"1b30508ce4d67e1d6eb783f2b428f80d62c55fc6de93d542e98469cfe243ef85","changedAt":"${stamp}","vector":"`)).toBe(true);
    expect(text.endsWith('"}\n')).toBe(true);
    expect(text.split("\n")).toHaveLength(2);
    expect(embedding.sha256).toBe("0da222dfb4ef91ccf3e08268f3316ee4225610f371aed98e6933c9d9e2351a55");
    expect(embedding).toMatchObject({ itemId: "item1", model, changedAt: stamp });
    expect(embedding.vector).toHaveLength(2048);
    expect(new DataView(embedding.vector.buffer).getFloat32(4, true)).toBeCloseTo(1 / 512 - 0.5, 6);
  });

  test("the vector text is 2,732 characters ending with exactly one '='", async () => {
    const { bytes } = await encoded();
    const vector = JSON.parse(new TextDecoder().decode(bytes)).vector as string;
    expect(vector).toHaveLength(2732);
    expect(vector.endsWith("=")).toBe(true);
    expect(vector.endsWith("==")).toBe(false);
  });

  test("the hash changes when only the change stamp changes", async () => {
    const a = await encoded();
    const b = await encoded("2025-03-01T09:30:00.001Z#dev_abc");
    expect(a.embedding.sha256).not.toBe(b.embedding.sha256);
  });

  test("decoding gives back the stored embedding, the caller's item id and the file's hash", async () => {
    const { bytes, embedding } = await encoded();
    const decoded = await decodeItemEmbedding("other-id", bytes);
    expect(decoded).toEqual({ ...embedding, itemId: "other-id" });
  });

  test.each([
    ["511 values", values.slice(1)],
    ["513 values", [...values, 0]],
    ["an infinite value", [...values.slice(1), Infinity]],
    ["a NaN", [NaN, ...values.slice(1)]],
    ["a value beyond float32", [1e39, ...values.slice(1)]],
  ])("an embedding of %s fails", async (_case, numbers) => {
    await expect(encodeItemEmbedding("item1", model, "h", stamp, numbers)).rejects.toThrow(
      "The AI provider must return 512 finite values.",
    );
  });

  test("a vector written with the URL-safe digits reads the same", async () => {
    const { bytes, embedding } = await encoded();
    const fields = JSON.parse(new TextDecoder().decode(bytes));
    const urlSafe = { ...fields, vector: (fields.vector as string).replace(/\+/g, "-").replace(/\//g, "_") };
    expect(urlSafe.vector).not.toBe(fields.vector);
    const decoded = await decodeItemEmbedding("item1", fileOf(urlSafe));
    expect(decoded?.vector).toEqual(embedding.vector);
  });

  test.each<[string, (fields: Record<string, unknown>) => Uint8Array]>([
    ["version 2", (f) => fileOf({ ...f, version: 2 })],
    ["version as text", (f) => fileOf({ ...f, version: "1" })],
    ["a model that is not text", (f) => fileOf({ ...f, model: 3 })],
    ["no change stamp", (f) => fileOf({ ...f, changedAt: undefined })],
    ["a vector of 2,044 bytes", (f) => fileOf({ ...f, vector: encodeBase64(new Uint8Array(2044)) })],
    ["a NaN float", (f) => {
      const vector = new Uint8Array(2048);
      new DataView(vector.buffer).setFloat32(8, NaN, true);
      return fileOf({ ...f, vector: encodeBase64(vector) });
    }],
    ["a Base64 length that is not a multiple of four", (f) => fileOf({ ...f, vector: (f.vector as string).slice(0, -1) })],
    ["a character outside Base64", (f) => fileOf({ ...f, vector: `*${(f.vector as string).slice(1)}` })],
    ["no JSON", () => new TextEncoder().encode("{not json")],
    ["bytes that are not UTF-8", () => new Uint8Array([0xff, 0xfe, 0x7b])],
    ["a JSON array", () => new TextEncoder().encode("[1]")],
  ])("a file with %s reads as absent", async (_case, make) => {
    const { bytes } = await encoded();
    const fields = JSON.parse(new TextDecoder().decode(bytes));
    expect(await decodeItemEmbedding("item1", make(fields))).toBeNull();
  });
});

describe("Base64", () => {
  test.each([
    [[], ""],
    [[102], "Zg=="],
    [[102, 111], "Zm8="],
    [[102, 111, 111], "Zm9v"],
    [[251, 255, 191], "+/+/"],
  ])("%j is %s and reads back", (bytes, text) => {
    expect(encodeBase64(new Uint8Array(bytes))).toBe(text);
    expect(Array.from(decodeBase64(text) ?? [])).toEqual(bytes);
  });

  test.each(["Zg=", "Z===", "Zg==Zm9v", "Zm9v\n"])("%j does not read", (text) => {
    expect(decodeBase64(text)).toBeNull();
  });
});

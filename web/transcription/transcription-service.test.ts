// The engines through the real test host: the HTTP plug-in to a stand-in OpenAI server on
// 127.0.0.1, and the on-device command over a real file in the library folder.
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { fetch as shellFetch, setShellTransport } from "../pages/shell";
import { useTestHost } from "../test/library-fixture";
import {
  createTranscriptionServices,
  OPENAI_ANSWER_UNREADABLE,
  OPENAI_KEY_NEEDED,
  OPENAI_KEY_REFUSED,
  OPENAI_TRANSCRIPTION_FAILED,
  transcribeOnDevice,
  transcribeWithOpenAi,
  type AudioContent,
  type OpenAiRequest,
} from "./transcription-service";

interface Received {
  path: string;
  authorization?: string;
  parts: [string, FormDataEntryValue][];
}

const resources = mkdtempSync(join(tmpdir(), "quarn-no-model-"));
const host = useTestHost({ env: { QUARN_RESOURCE_DIR: resources } });

let server: Server;
let base: string;
const received: Received[] = [];
let reply: { status: number; body: string } = { status: 200, body: "{}" };

beforeAll(async () => {
  server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", async () => {
      const form = await new Request("http://stand-in/", {
        method: "POST",
        headers: { "content-type": req.headers["content-type"] ?? "" },
        body: Buffer.concat(chunks),
      }).formData();
      received.push({ path: req.url ?? "", authorization: req.headers.authorization, parts: [...form.entries()] });
      res.writeHead(reply.status, { "Content-Type": "application/json" }).end(reply.body);
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`;
});
afterAll(() => new Promise<void>((done) => server.close(() => done())));

beforeEach(() => {
  received.length = 0;
  setShellTransport({ kind: "test-host", url: host.url });
});

const recording: OpenAiRequest = {
  bytes: new Uint8Array([1, 2, 3, 4]),
  fileName: "Voice note.m4a",
  mimeType: "audio/mp4",
  apiKey: "sk-test",
  language: null,
};

function answer(status: number, body: unknown) {
  reply = { status, body: typeof body === "string" ? body : JSON.stringify(body) };
}

const connection = () => ({ baseUrl: base, fetch: shellFetch });

describe("OpenAI audio transcriptions", () => {
  test("one multipart request with its parts in order, and the answer's segments trimmed", async () => {
    answer(200, {
      text: " Hello there. ",
      language: "english",
      segments: [
        { id: 0, start: 0, end: 1.5, text: " Hello " },
        { id: 1, start: 1.5, end: 2, text: "there." },
      ],
    });
    const transcript = await transcribeWithOpenAi({ ...recording, language: "pt_BR" }, connection());
    expect(transcript).toEqual({
      text: " Hello there. ",
      segments: [
        { start: 0, end: 1.5, text: "Hello" },
        { start: 1.5, end: 2, text: "there." },
      ],
      language: "english",
      engine: "openai",
      model: "whisper-1",
    });
    const [request] = received;
    expect(request.path).toBe("/v1/audio/transcriptions");
    expect(request.authorization).toBe("Bearer sk-test");
    expect(request.parts.map(([name]) => name)).toEqual(["file", "model", "response_format", "timestamp_granularities[]", "language"]);
    const file = request.parts[0][1] as File;
    expect(file.name).toBe("Voice note.m4a");
    expect(file.type).toBe("audio/mp4");
    expect([...new Uint8Array(await file.arrayBuffer())]).toEqual([1, 2, 3, 4]);
    expect(request.parts.slice(1).map(([, value]) => value)).toEqual(["whisper-1", "verbose_json", "segment", "pt"]);
  });

  test("automatic language sends no language part; an answer without segments or language keeps the asked code", async () => {
    answer(200, { text: "Olá" });
    expect(await transcribeWithOpenAi(recording, connection())).toMatchObject({ segments: [], language: null });
    expect(received[0].parts.map(([name]) => name)).not.toContain("language");

    expect(await transcribeWithOpenAi({ ...recording, language: "pt" }, connection())).toMatchObject({ language: "pt" });
  });

  test.each([
    [401, OPENAI_KEY_REFUSED],
    [429, OPENAI_TRANSCRIPTION_FAILED],
    [500, OPENAI_TRANSCRIPTION_FAILED],
  ])("status %i fails with its sentence", async (status, sentence) => {
    answer(status, { error: { message: "no" } });
    await expect(transcribeWithOpenAi(recording, connection())).rejects.toThrow(sentence);
  });

  test.each([
    ["not JSON", "<html>"],
    ["no text", { segments: [] }],
    ["a negative start", { text: "a", segments: [{ start: -1, end: 1, text: "a" }] }],
    ["an end before the start", { text: "a", segments: [{ start: 2, end: 1, text: "a" }] }],
    ["a time that is not a number", { text: "a", segments: [{ start: "0", end: 1, text: "a" }] }],
    ["segments that are not a list", { text: "a", segments: {} }],
  ])("an answer with %s is refused instead of stored", async (_, body) => {
    answer(200, body);
    await expect(transcribeWithOpenAi(recording, connection())).rejects.toThrow(OPENAI_ANSWER_UNREADABLE);
  });

  test("with nothing listening the run fails with the HTTP plug-in's error text", async () => {
    const closed = createServer();
    await new Promise<void>((done) => closed.listen(0, "127.0.0.1", done));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((done) => closed.close(() => done()));
    await expect(transcribeWithOpenAi(recording, { baseUrl: `http://127.0.0.1:${port}/v1`, fetch: shellFetch })).rejects.toThrow(
      /error sending request/,
    );
  });
});

const audio: AudioContent = {
  kind: "audio",
  origin: "recording",
  name: "Voice note",
  extension: "webm",
  mimeType: "audio/webm",
  size: "4 B",
  durationSeconds: 1,
  waveform: [],
  url: "files/recording.webm",
};

describe("the main window's transcription services", () => {
  test("OpenAI chosen while the key has since become OpenRouter's fails with the key sentence", async () => {
    const readAiKey = vi
      .fn()
      .mockResolvedValueOnce({ provider: "openai", apiKey: "sk" })
      .mockResolvedValueOnce({ provider: "openrouter", apiKey: "or" });
    const services = createTranscriptionServices({ readAiKey, readSettings: () => ({ engine: "openai" }), openAiBaseUrl: () => base, fetch: shellFetch });
    const choice = await services.choose(false);
    expect(choice).toEqual({ engine: "openai", language: null, whisperModel: "base" });
    await expect(services.transcribe({ id: "a", content: audio }, choice!, async () => new Uint8Array())).rejects.toThrow(OPENAI_KEY_NEEDED);
  });

  test("OpenAI reads the recording through the file reader and names it after the audio content", async () => {
    answer(200, { text: "Hi", segments: [] });
    const readFile = vi.fn(async () => new Uint8Array([9]));
    const services = createTranscriptionServices({
      readAiKey: async () => ({ provider: "openai", apiKey: "sk-user" }),
      readSettings: () => ({ engine: "openai", language: "de" }),
      openAiBaseUrl: () => base,
      fetch: shellFetch,
    });
    const choice = (await services.choose(false))!;
    expect(await services.transcribe({ id: "a", content: audio }, choice, readFile)).toMatchObject({ text: "Hi", language: "de" });
    expect(readFile).toHaveBeenCalledWith("files/recording.webm");
    const file = received[0].parts[0][1] as File;
    expect([file.name, file.type]).toEqual(["Voice note.webm", "audio/webm"]);
  });

  test("on the device the path is the item's file under items/<id>", async () => {
    const onDevice = vi.fn(async () => ({ text: "", segments: [], language: null, engine: "whisper" as const, model: "base" }));
    const services = createTranscriptionServices({
      readAiKey: async () => null,
      readSettings: () => ({ engine: "openai", language: "pt", whisperModel: "small" }),
      openAiBaseUrl: () => base,
      fetch: shellFetch,
      transcribeOnDevice: onDevice,
    });
    const choice = (await services.choose(false))!;
    await services.transcribe({ id: "item1", content: audio }, choice, async () => new Uint8Array());
    expect(onDevice).toHaveBeenCalledWith("items/item1/files/recording.webm", "pt", "small");
  });
});

// A second of 16 kHz mono silence as 16-bit PCM WAV.
function silentWav(): Uint8Array {
  const samples = 16_000;
  const buffer = Buffer.alloc(44 + samples * 2);
  buffer.write("RIFF", 0);
  buffer.writeUInt32LE(36 + samples * 2, 4);
  buffer.write("WAVEfmt ", 8);
  buffer.writeUInt32LE(16, 16);
  buffer.writeUInt16LE(1, 20);
  buffer.writeUInt16LE(1, 22);
  buffer.writeUInt32LE(16_000, 24);
  buffer.writeUInt32LE(32_000, 28);
  buffer.writeUInt16LE(2, 32);
  buffer.writeUInt16LE(16, 34);
  buffer.write("data", 36);
  buffer.writeUInt32LE(samples * 2, 40);
  return buffer;
}

describe("transcribeOnDevice through the real command", () => {
  test("a recording that is not in the library", async () => {
    await expect(transcribeOnDevice("items/missing/files/recording.wav", null, "base")).rejects.toBe(
      "This audio isn't in the library on this device.",
    );
  });

  test("with no model installed the recording is decoded and the model sentence answered", async () => {
    const folder = join(host.libraryFolder, "items", "item1", "files");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "recording.wav"), silentWav());
    await expect(transcribeOnDevice("items/item1/files/recording.wav", "en", "small")).rejects.toBe(
      "Quarn's transcription model couldn't be loaded. Reinstall Quarn.",
    );
  });
});

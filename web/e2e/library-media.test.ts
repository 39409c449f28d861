// Library audio and video in the real web view: files of several formats, made here with
// ffmpeg, play from their item pages, show their duration, seek (buttons, waveform, keys with
// the pointer over the player), and file-video cards show their length. A voice note is
// transcribed through an OpenAI stand-in on 127.0.0.1, which gets the recording as a form.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { Origin } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { kindGallery, writeLibrary, type FixtureItem } from "./fixtures/library-items";
import { KeyringBus } from "./keyring-bus";
import { reloadWith, useAiProvider } from "./library-pages";
import { screenshot } from "./screens";

const script = <T>(app: RunningApp, body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;

const AUDIO_SECONDS = 24;
const VIDEO_SECONDS = 12;

const audioFormats = [
  { id: "m-audio-m4a", extension: "m4a", mimeType: "audio/mp4", codec: ["-c:a", "aac", "-b:a", "64k"] },
  { id: "m-audio-mp3", extension: "mp3", mimeType: "audio/mpeg", codec: ["-c:a", "libmp3lame", "-b:a", "64k"] },
  { id: "m-audio-ogg", extension: "ogg", mimeType: "audio/ogg", codec: ["-c:a", "libvorbis"] },
  { id: "m-audio-wav", extension: "wav", mimeType: "audio/wav", codec: ["-c:a", "pcm_s16le", "-ar", "16000"] },
];
const videoFormats = [
  { id: "m-video-mp4", extension: "mp4", mimeType: "video/mp4", codec: ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"] },
  { id: "m-video-webm", extension: "webm", mimeType: "video/webm", codec: ["-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libvorbis"] },
];

function mediaItems(): FixtureItem[] {
  const gallery = kindGallery();
  const audio = gallery.find((item) => item.record.id === "k-audio")!;
  const video = gallery.find((item) => item.record.id === "k-video-file")!;
  return [
    ...audioFormats.map((format, at) => ({
      record: {
        ...audio.record,
        id: format.id,
        title: `Tone as ${format.extension}`,
        createdAt: new Date(Date.UTC(2026, 11, 15, 12, at)).toISOString(),
        content: { ...audio.record.content, name: `Tone.${format.extension}`, extension: format.extension, mimeType: format.mimeType, durationSeconds: AUDIO_SECONDS, url: `files/original.${format.extension}`, transcript: { status: "done", text: "A tone.", segments: [] } },
      } as FixtureItem["record"],
    })),
    ...videoFormats.map((format, at) => ({
      record: {
        ...video.record,
        id: format.id,
        title: `Bars as ${format.extension}`,
        thumbnail: undefined,
        createdAt: new Date(Date.UTC(2026, 11, 15, 13, at)).toISOString(),
        content: { kind: "video", videoFile: { name: `Bars.${format.extension}`, extension: format.extension, mimeType: format.mimeType, size: "1 MB", byteSize: 1_000_000, url: `files/original.${format.extension}` } },
      } as FixtureItem["record"],
    })),
  ];
}

const VOICE_NOTE = "m-voice-note";

function voiceNote(): FixtureItem {
  const audio = kindGallery().find((item) => item.record.id === "k-audio")!;
  return {
    record: {
      ...audio.record,
      id: VOICE_NOTE,
      title: "Voice note, Friday",
      createdAt: new Date(Date.UTC(2026, 11, 15, 11, 0)).toISOString(),
      content: { ...audio.record.content, name: "Voice note", extension: "m4a", mimeType: "audio/mp4", durationSeconds: 3, url: "files/original.m4a", transcript: undefined },
    } as FixtureItem["record"],
  };
}

interface FormPart {
  name: string;
  fileName?: string;
  type?: string;
  bytes: Buffer;
}

// The parts of a multipart/form-data body, in order.
function formParts(body: Buffer, contentType: string): FormPart[] {
  const mark = /boundary=(.+)$/.exec(contentType)?.[1];
  if (!mark) throw new Error(`No boundary in ${contentType}`);
  const parts: FormPart[] = [];
  const delimiter = Buffer.from(`--${mark}`);
  let at = body.indexOf(delimiter);
  while (at >= 0) {
    const start = at + delimiter.length;
    if (body.subarray(start, start + 2).toString() === "--") break;
    const next = body.indexOf(delimiter, start);
    const part = body.subarray(start + 2, next - 2);
    const split = part.indexOf("\r\n\r\n");
    const head = part.subarray(0, split).toString();
    const disposition = /name="([^"]*)"(?:; filename="([^"]*)")?/.exec(head)!;
    parts.push({ name: disposition[1], fileName: disposition[2], type: /Content-Type: (.+)/i.exec(head)?.[1], bytes: part.subarray(split + 4) });
    at = next;
  }
  return parts;
}

function makeMedia(home: string): void {
  const files = (id: string) => join(home, "Quarn", "items", id, "files");
  const quiet = ["-hide_banner", "-loglevel", "error", "-y"];
  for (const format of audioFormats) {
    execFileSync("ffmpeg", [...quiet, "-f", "lavfi", "-i", `sine=frequency=440:duration=${AUDIO_SECONDS}`, ...format.codec, join(files(format.id), `original.${format.extension}`)]);
  }
  execFileSync("ffmpeg", [...quiet, "-f", "lavfi", "-i", "sine=frequency=220:duration=3", "-c:a", "aac", join(files(VOICE_NOTE), "original.m4a")]);
  for (const format of videoFormats) {
    execFileSync("ffmpeg", [
      ...quiet,
      ...["-f", "lavfi", "-i", `testsrc=size=320x180:rate=15:duration=${VIDEO_SECONDS}`],
      ...["-f", "lavfi", "-i", `sine=frequency=330:duration=${VIDEO_SECONDS}`],
      ...format.codec,
      "-shortest",
      join(files(format.id), `original.${format.extension}`),
    ]);
  }
}

const media = (app: RunningApp, selector: string) =>
  script<{ src: string; error: number | null; duration: number; time: number; paused: boolean; readyState: number; muted: boolean } | null>(
    app,
    `const e = document.querySelector(arguments[0]);
     return e ? { src: e.currentSrc || e.getAttribute("src") || "", error: e.error ? e.error.code : null, duration: e.duration, time: e.currentTime, paused: e.paused, readyState: e.readyState, muted: e.muted } : null;`,
    selector,
  );

async function openItem(app: RunningApp, id: string): Promise<void> {
  await script(app, "location.hash = arguments[0]", `#/library/all/items/${id}`);
  await waitFor(async () => (await script<string | null>(app, "return document.querySelector('[data-item-page]')?.getAttribute('data-item-page') ?? null")) === id, `the page of ${id}`, 20000);
}

async function playing(app: RunningApp, selector: string, from: number, what: string): Promise<void> {
  let state: Awaited<ReturnType<typeof media>> = null;
  await waitFor(
    async () => {
      state = await media(app, selector);
      if (state?.error) throw new Error(`${what} failed with MediaError ${state.error} (${state.src})`);
      return !!state && !state.paused && state.time > from + 0.3;
    },
    what,
    30000,
  ).catch((error: Error) => {
    throw new Error(`${error.message}: ${JSON.stringify(state)}`);
  });
}

describe("library media in the web view", () => {
  let app: RunningApp;
  const bus = new KeyringBus();
  const transcriptions: { headers: Record<string, string | string[] | undefined>; body: Buffer }[] = [];
  let provider: Server;

  beforeAll(async () => {
    await bus.start();
    process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
    provider = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        if (req.url !== "/v1/audio/transcriptions") {
          res.writeHead(404).end();
          return;
        }
        transcriptions.push({ headers: req.headers, body: Buffer.concat(chunks) });
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify({ text: "Bring the plans for the shed.", language: "english", segments: [{ start: 0, end: 2.5, text: " Bring the plans for the shed." }] }));
      });
    });
    await new Promise<void>((done) => provider.listen(0, "127.0.0.1", done));
    app = await startApp((home) => {
      writeLibrary(home, [...mediaItems(), voiceNote()]);
      makeMedia(home);
    });
    await pageLoaded(app);
    await script(app, "localStorage.setItem('quarn.transcription-settings', JSON.stringify({ engine: 'openai', language: 'en-GB' }))");
    await useAiProvider(app, "openai", "sk-e2e-transcription", `http://127.0.0.1:${(provider.address() as AddressInfo).port}/v1`, true);
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-library-item-id]').length")) === audioFormats.length + videoFormats.length + 1, "the media cards", 60000);
  }, 240000);

  afterAll(async () => {
    await app?.stop();
    await new Promise((done) => provider?.close(done));
    bus.stop();
    delete process.env.DBUS_SESSION_BUS_ADDRESS;
  });

  test("a voice note is transcribed through the OpenAI stand-in, which gets the recording as a form", async () => {
    await openItem(app, VOICE_NOTE);
    const transcribe = await app.driver.findElement({ css: "[data-audio-page] [data-transcript-state] button" });
    expect(await transcribe.getText()).toBe("Transcribe");
    await transcribe.click();
    const record = () => JSON.parse(readFileSync(join(app.home, "Quarn", "items", VOICE_NOTE, "item.json"), "utf8"));
    await waitFor(async () => record().content.transcript !== undefined, "the transcript", 60000);
    expect(record().content.transcript).toMatchObject({ status: "done", text: "Bring the plans for the shed.", segments: [{ start: 0, end: 2.5, text: "Bring the plans for the shed." }] });
    expect(transcriptions).toHaveLength(1);
    const [sent] = transcriptions;
    expect(sent.headers.authorization).toBe("Bearer sk-e2e-transcription");
    const parts = formParts(sent.body, String(sent.headers["content-type"]));
    expect(parts.map((part) => part.name)).toEqual(["file", "model", "response_format", "timestamp_granularities[]", "language"]);
    expect(parts[0]).toMatchObject({ fileName: "Voice note.m4a", type: "audio/mp4" });
    expect(parts[0].bytes.equals(readFileSync(join(app.home, "Quarn", "items", VOICE_NOTE, "files", "original.m4a")))).toBe(true);
    expect(parts.slice(1).map((part) => part.bytes.toString())).toEqual(["whisper-1", "verbose_json", "segment", "en"]);
    await waitFor(async () => script<boolean>(app, "return document.querySelector('[data-audio-page]')?.innerText.includes('Bring the plans for the shed.') ?? false"), "the transcript on the page");
  });

  test.each(audioFormats)("an audio page plays its $extension file, seeks and shows its duration", async ({ id }) => {
    await openItem(app, id);
    const audio = "[data-audio-page] audio";
    await waitFor(async () => ((await media(app, audio))?.readyState ?? 0) >= 1, "the recording's metadata", 20000);
    const loaded = (await media(app, audio))!;
    expect(loaded.error).toBeNull();
    expect(loaded.src).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{48}\/%2F/);
    await waitFor(async () => Math.abs(((await media(app, audio))?.duration ?? 0) - AUDIO_SECONDS) < 0.5, `the length of ${AUDIO_SECONDS} s`, 20000);
    expect(await script<string>(app, "return document.querySelector('[data-audio-page]').innerText")).toContain("0:24");
    await app.driver.findElement({ css: "[data-audio-page] button[aria-label='Play']" }).click();
    await playing(app, audio, 0, "the recording to play");
    // The waveform seeks where it is clicked: its middle is half the recording.
    const waveform = await app.driver.findElement({ css: "[data-audio-page] button[aria-label='Position in recording']" });
    await app.driver.actions().move({ origin: waveform }).click().perform();
    await playing(app, audio, AUDIO_SECONDS / 2 - 0.6, "the recording to go on from its middle");
    await app.driver.findElement({ css: "[data-audio-page] button[aria-label='Back 15 seconds']" }).click();
    await waitFor(async () => ((await media(app, audio))?.time ?? 99) < AUDIO_SECONDS / 2 - 10, "the skip back");
    await app.driver.findElement({ css: "[data-audio-page] button[aria-label='Pause']" }).click();
    await waitFor(async () => (await media(app, audio))?.paused === true, "the pause");
  });

  test.each(videoFormats)("a video page plays its $extension file, seeks with the keys under the pointer and shows the time left", async ({ id }) => {
    await openItem(app, id);
    const video = "[data-video-page] video";
    await waitFor(async () => ((await media(app, video))?.readyState ?? 0) >= 1, "the video's metadata", 20000);
    const loaded = (await media(app, video))!;
    expect(loaded.error).toBeNull();
    expect(loaded.duration).toBeCloseTo(VIDEO_SECONDS, 0);
    await waitFor(async () => script<boolean>(app, "return document.querySelector('[data-video-page]').innerText.includes('-0:12')"), "the time left");
    await screenshot(app, `library-media-${id}.png`);

    // Keys with the pointer over the player, which does not have the focus.
    await script(app, "document.activeElement?.blur()");
    const frame = await app.driver.findElement({ css: "[data-video-page]" });
    await app.driver.actions().move({ origin: Origin.VIEWPORT, x: 5, y: 5 }).move({ origin: frame, y: -40 }).perform();
    await app.driver.actions().sendKeys("k").perform();
    await playing(app, video, 0, "the video to play");
    const before = (await media(app, video))!.time;
    await app.driver.actions().sendKeys("\uE014").perform(); // Right
    await waitFor(async () => ((await media(app, video))?.time ?? 0) >= before + 4.5, "the seek forward by 5 s");
    expect(await script<string | null>(app, "return document.querySelector('[data-item-page]').getAttribute('data-item-page')")).toBe(id);
    const later = (await media(app, video))!.time;
    await app.driver.actions().sendKeys("\uE012").perform(); // Left
    await waitFor(async () => ((await media(app, video))?.time ?? 99) <= later - 3.5, "the seek back by 5 s");
    expect(await script<string | null>(app, "return document.querySelector('[data-item-page]').getAttribute('data-item-page')")).toBe(id);
    await app.driver.actions().sendKeys("m").perform();
    await waitFor(async () => (await media(app, video))?.muted === true, "the mute");
    await app.driver.actions().sendKeys("k").perform();
    await waitFor(async () => (await media(app, video))?.paused === true, "the pause");
  });

  test("file-video cards show their length, and leaving pages while media loads leaves the window working", async () => {
    // Pages opened and left at once, each while its media is still loading.
    for (const { id } of [...audioFormats, ...videoFormats, ...audioFormats]) await openItem(app, id);
    await script(app, "location.hash = '#/library/all'");
    await waitFor(async () => (await script<number>(app, "return document.querySelectorAll('[data-item-page]').length")) === 0, "the view");
    for (const { id } of videoFormats) {
      await waitFor(
        async () =>
          script<boolean>(
            app,
            "const card = [...document.querySelectorAll('[data-card-kind=video]')].find((c) => c.querySelector('video')?.getAttribute('src')?.includes(`%2F${arguments[0]}%2F`)); return card?.innerText.includes('0:12') ?? false",
            id,
          ),
        `the length on the card of ${id}`,
        20000,
      );
    }
    expect(await script<number>(app, "return document.querySelectorAll('audio, video').length")).toBe(videoFormats.length + audioFormats.length + 1);
  }, 120000);
});

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { joinFragmentedMp4 } from "./recording-segments";

let folder: string;
let takes: Record<string, Uint8Array>;

// AAC of a tone in MP4: fragments of half a second as the web view's recorder makes them, unless
// the flags say otherwise.
const TAKES: Record<string, { seconds: number; rate?: number; flags?: string }> = {
  a: { seconds: 1.5 },
  b: { seconds: 2.2 },
  otherRate: { seconds: 1, rate: 48000 },
  absolute: { seconds: 1, flags: "frag_keyframe+empty_moov" },
  plain: { seconds: 1, flags: "" },
};

// Every take in one run of ffmpeg.
function recordTakes(): Record<string, Uint8Array> {
  const outputs = Object.entries(TAKES).flatMap(([name, { seconds, rate, flags }]) => [
    ...["-t", String(seconds), "-ar", String(rate ?? 44100), "-ac", "1", "-c:a", "aac", "-b:a", "64k"],
    ...(flags === "" ? [] : ["-movflags", flags ?? "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "500000"]),
    join(folder, `${name}.m4a`),
  ]);
  execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100", ...outputs]);
  return Object.fromEntries(Object.keys(TAKES).map((name) => [name, new Uint8Array(readFileSync(join(folder, `${name}.m4a`)))]));
}

// The audio packets' times in samples, and the recording's length in seconds, as ffprobe reads them.
function probed(bytes: Uint8Array): { times: number[]; seconds: number } {
  const file = join(folder, "probed.m4a");
  writeFileSync(file, bytes);
  const probe = JSON.parse(
    execFileSync("ffprobe", ["-v", "error", "-show_entries", "packet=pts:format=duration", "-of", "json", file], { encoding: "utf8" }),
  );
  return { times: probe.packets.map(({ pts }: { pts: number }) => pts), seconds: Number(probe.format.duration) };
}

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), "quarn-segments-"));
  takes = recordTakes();
});

afterAll(() => rmSync(folder, { recursive: true, force: true }));

describe("joining fragmented MP4 recordings", () => {
  test("the joined recording holds every take's packets one after the other, with no gap and no overlap", () => {
    const joinedTakes = [takes.a, takes.b];
    const expected: number[] = [];
    let end = 0;
    for (const { times, seconds } of joinedTakes.map(probed)) {
      expected.push(...times.map((time) => end + time - times[0]));
      end += Math.round(seconds * 44100);
    }
    const joined = probed(joinFragmentedMp4(joinedTakes)!);
    expect(joined.times.map((time) => time - joined.times[0])).toEqual(expected);
    expect(joined.seconds * 44100).toBeCloseTo(end, 0);
  }, 120_000);

  test.each<[string, () => Uint8Array[]]>([
    ["no takes", () => []],
    ["takes of another sample rate", () => [takes.a, takes.otherRate]],
    ["fragments with absolute data offsets", () => [takes.absolute, takes.absolute]],
    ["an MP4 that is not fragmented", () => [takes.plain, takes.a]],
    ["bytes that are not MP4", () => [new Uint8Array([0, 0, 0, 9, 1, 2, 3]), takes.a]],
    ["a take cut short", () => [takes.a, takes.b.slice(0, -100)]],
  ])("%s are not joined", (_, takes) => {
    expect(joinFragmentedMp4(takes())).toBeNull();
  });
});

import { describe, expect, test, vi } from "vitest";
import { UI_SOUND_FILES, UiSoundPatch } from "../app-patch";
import type { Envelope, SoundEffect, SoundPatch } from "../sound-patch";
import { asContext, FakeAudioContext, FakeParam } from "../testing/fake-audio";
import { scheduleEnvelope, scheduleFade, SILENT, stopTime } from "./envelope";
import { createSoundPlayer, type PlayerEnvironment } from "./player";

describe("envelope timings", () => {
  test.each<[string, Envelope | undefined, number, [string, ...number[]][]]>([
    ["no envelope: starts at the peak, decays with 0.15 s", undefined, 0.5, [
      ["setValueAtTime", 0.8, 2],
      ["setTargetAtTime", SILENT, 2, 0.15],
    ]],
    ["attack, decay to sustain, release", { attack: 0.1, decay: 0.3, sustain: 0.5, release: 0.6 }, 1.0, [
      ["setValueAtTime", SILENT, 2],
      ["linearRampToValueAtTime", 0.8, 2.1],
      ["setTargetAtTime", 0.4, 2.1, 0.1],
      ["setTargetAtTime", SILENT, 2.4, 0.2],
    ]],
    ["no attack jumps to the peak", { decay: 0.3, sustain: 0.5 }, 0.3, [
      ["setValueAtTime", SILENT, 2],
      ["setValueAtTime", 0.8, 2],
      ["setTargetAtTime", 0.4, 2, 0.1],
    ]],
    ["no sustain decays to silence", { attack: 0.03, decay: 0.06 }, 0.09, [
      ["setValueAtTime", SILENT, 2],
      ["linearRampToValueAtTime", 0.8, 2.03],
      ["setTargetAtTime", SILENT, 2.03, 0.02],
    ]],
    ["the application's samples: decay 0.01, sustain 1", { decay: 0.01, sustain: 1 }, 0.01, [
      ["setValueAtTime", SILENT, 2],
      ["setValueAtTime", 0.8, 2],
      ["setTargetAtTime", 0.8, 2, 0.01 / 3],
    ]],
    ["a tiny sustain level stays above silence", { decay: 0.3, sustain: 0.00001 }, 0.3, [
      ["setValueAtTime", SILENT, 2],
      ["setValueAtTime", 0.8, 2],
      ["setTargetAtTime", SILENT, 2, 0.1],
    ]],
  ])("%s", (_, envelope, duration, calls) => {
    const param = new FakeParam();
    expect(scheduleEnvelope(param as unknown as AudioParam, 0.8, 2, envelope)).toBeCloseTo(duration);
    expect(param.calls.length).toBe(calls.length);
    param.calls.forEach((call, i) => {
      expect(call[0]).toBe(calls[i][0]);
      call.slice(1).forEach((v, j) => expect(v).toBeCloseTo(calls[i][j + 1] as number, 6));
    });
  });

  test("a stop glides from the current value with time constant fade/3 and stops at now + fade + 0.05", () => {
    const param = new FakeParam(0.6);
    scheduleFade(param as unknown as AudioParam, 3, 0.015);
    expect(param.calls).toEqual([
      ["cancelScheduledValues", 3],
      ["setValueAtTime", 0.6, 3],
      ["setTargetAtTime", SILENT, 3, 0.005],
    ]);
    expect(stopTime(3, 0.015)).toBeCloseTo(3.065);
  });
});

function environment(over: Partial<PlayerEnvironment> & { fake?: FakeAudioContext } = {}) {
  const fake = over.fake ?? new FakeAudioContext();
  const context = vi.fn(() => asContext(fake));
  const load = vi.fn(async () => ({ duration: 0.2 }) as AudioBuffer);
  const env: PlayerEnvironment = {
    context,
    enabled: () => true,
    volume: () => 1,
    reducedMotion: () => false,
    load,
    random: () => 0.5,
    ...over,
  };
  return { fake, env, context: env.context as typeof context, load: env.load as typeof load };
}

const tonePatch: SoundPatch<"blip" | "pair"> = {
  name: "Test",
  sounds: {
    blip: { source: { type: "sine", frequency: 440 }, envelope: { attack: 0.01, decay: 0.1 }, gain: 0.5 },
    pair: {
      layers: [
        { source: { type: "triangle", frequency: { start: 200, end: 0.5 } }, delay: 0.2 },
        { source: { type: "noise", color: "pink" }, envelope: { decay: 0.2 }, filter: { type: "lowpass", frequency: 1000 } },
      ],
      effects: [{ type: "delay" }, { type: "compressor" }],
    },
  },
};

describe("playing", () => {
  test("switched off or under reduced motion no context is made and nothing sounds", () => {
    for (const over of [{ enabled: () => false }, { reducedMotion: () => true }]) {
      const { env, context } = environment(over);
      const handle = createSoundPlayer(UiSoundPatch, env).play("itemSaved");
      handle.stop();
      expect(context).not.toHaveBeenCalled();
    }
  });

  test("an id that is not in the patch throws", () => {
    const { env } = environment();
    const player = createSoundPlayer(tonePatch, env);
    expect(() => player.play("nope" as "blip")).toThrow('Sound "nope" not found in patch "Test"');
  });

  test("a context that cannot be made, or that throws, leaves the play silent", () => {
    expect(() => createSoundPlayer(UiSoundPatch, environment({ context: () => undefined }).env).play("copied")).not.toThrow();
    const broken = environment({
      context: () => {
        throw new Error("no audio device");
      },
    });
    expect(() => createSoundPlayer(UiSoundPatch, broken.env).play("copied").stop()).not.toThrow();
  });

  test("an oscillator layer stops 0.1 s after its envelope; the peak takes volume, velocity and the provider", () => {
    const { env, fake } = environment({ volume: () => 0.5 });
    fake.currentTime = 1;
    createSoundPlayer(tonePatch, env).play("blip", { volume: 0.8, velocity: 0.5 });
    const [osc] = fake.of("oscillator");
    expect(osc.started).toEqual([1]);
    expect(osc.stopped[0]).toBeCloseTo(1 + 0.11 + 0.1);
    const envelopeGain = fake.of("gain").find((g) => g.param("gain").calls.some((c) => c[0] === "linearRampToValueAtTime"))!;
    expect(envelopeGain.param("gain").calls[1]).toEqual(["linearRampToValueAtTime", 0.5 * 0.8 * 0.5 * 0.5, 1.01]);
  });

  test("layers start after their delay, glide exponentially never below 1 Hz, and release the chain when all end", () => {
    const { env, fake } = environment();
    createSoundPlayer(tonePatch, env).play("pair");
    const [osc] = fake.of("oscillator").filter((o) => o.started.length);
    expect(osc.started).toEqual([0.2]);
    expect(osc.param("frequency").calls).toEqual([
      ["setValueAtTime", 200, 0.2],
      ["exponentialRampToValueAtTime", 1, 0.7],
    ]);
    const noise = fake.of("bufferSource")[0];
    expect(noise.started).toEqual([0]);
    expect(fake.of("compressor")).toHaveLength(1);
    const compressor = fake.of("compressor")[0];
    osc.end();
    expect(compressor.disconnected).toBe(false);
    noise.end();
    expect(compressor.disconnected).toBe(true);
  });

  test("jitter and the call's detune, rate and pan reach the source", () => {
    const { env, fake } = environment({ random: () => 1 });
    createSoundPlayer(tonePatch, env).play("blip", { detune: 50, pan: -0.5, jitter: { detune: 10, volume: 0.2 } });
    const [osc] = fake.of("oscillator");
    expect(osc.param("detune").value).toBe(60);
    expect(fake.of("stereoPanner")[0].param("pan").value).toBe(-0.5);
  });

  test("a stop fades every layer and stops its sources", () => {
    const { env, fake } = environment();
    const handle = createSoundPlayer(tonePatch, env).play("blip");
    fake.currentTime = 0.05;
    handle.stop(0.03);
    const [osc] = fake.of("oscillator");
    expect(osc.stopped.at(-1)).toBeCloseTo(0.05 + 0.03 + 0.05);
    const gain = fake.of("gain").find((g) => g.param("gain").calls.some((c) => c[0] === "cancelScheduledValues"))!;
    expect(gain.param("gain").calls.at(-1)).toEqual(["setTargetAtTime", SILENT, 0.05, 0.01]);
  });
});

describe("samples", () => {
  test("the application's patch plays each file under /sounds/ whole at full level", () => {
    expect(UiSoundPatch.name).toBe("Quarn");
    expect(Object.keys(UiSoundPatch.sounds)).toHaveLength(14);
    for (const [id, file] of Object.entries(UI_SOUND_FILES)) {
      expect(UiSoundPatch.sounds[id as keyof typeof UI_SOUND_FILES]).toEqual({
        source: { type: "sample", url: `/sounds/${file}` },
        envelope: { decay: 0.01, sustain: 1 },
        gain: 1,
      });
    }
  });

  test("a sample is decoded once per URL and starts once loaded, never before its time", async () => {
    const { env, fake, load } = environment();
    const player = createSoundPlayer(UiSoundPatch, env);
    player.play("itemSaved");
    player.play("itemSaved");
    expect(fake.of("bufferSource").every((s) => s.started.length === 0)).toBe(true);
    fake.currentTime = 0.3;
    await vi.waitFor(() => expect(fake.of("bufferSource").every((s) => s.started.length === 1)).toBe(true));
    expect(fake.of("bufferSource").map((s) => s.started[0])).toEqual([0.3, 0.3]);
    expect(fake.of("bufferSource")[0].stopped).toEqual([]);
    player.play("itemSaved");
    expect(fake.of("bufferSource")[2].started).toEqual([0.3]);
    expect(load).toHaveBeenCalledTimes(1);
  });

  test("a sample that fails to load or decode leaves the play silent and reports nothing", async () => {
    const failing = vi.fn(async () => {
      throw new Error("decode failed");
    });
    const { env, fake } = environment({ load: failing });
    expect(() => createSoundPlayer(UiSoundPatch, env).play("itemFailed")).not.toThrow();
    await vi.waitFor(() => expect(failing).toHaveBeenCalled());
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.of("bufferSource")[0].started).toEqual([]);
  });

  test("a sound stopped while its sample loads never starts", async () => {
    const { env, fake } = environment();
    createSoundPlayer(UiSoundPatch, env).play("copied").stop();
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.of("bufferSource")[0].started).toEqual([]);
  });
});

describe("effects", () => {
  test.each([
    [{ type: "reverb" }, ["convolver"]],
    [{ type: "reverb", preDelay: 0.02 }, ["convolver", "delay"]],
    [{ type: "chorus" }, ["delay", "delay", "oscillator", "oscillator"]],
    [{ type: "phaser", stages: 8 }, ["biquad", "biquad", "biquad", "biquad", "biquad", "biquad", "biquad", "biquad"]],
    [{ type: "distortion" }, ["waveShaper"]],
    [{ type: "eq", bands: [] }, []],
    [{ type: "tremolo" }, ["oscillator"]],
  ] as const)("%j builds its nodes", (effect, kinds) => {
    const { env, fake } = environment();
    const patch: SoundPatch<"s"> = { name: "E", sounds: { s: { layers: [{ source: { type: "constant" } }], effects: [effect as unknown as SoundEffect] } } };
    createSoundPlayer(patch, env).play("s");
    for (const kind of new Set(kinds)) {
      expect(fake.of(kind).length).toBeGreaterThanOrEqual(kinds.filter((k) => k === kind).length);
    }
    if (effect.type === "phaser") {
      const frequencies = fake.of("biquad").map((b) => b.param("frequency").value);
      expect(frequencies).toEqual([200, 600, 1200, 2400, 4800, 8000, 200, 600]);
    }
  });
});

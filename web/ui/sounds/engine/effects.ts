// Effect chains: each effect is a pair of nodes (input, output) with a release of what it started.
import type { SoundEffect } from "../sound-patch";

export interface EffectChain {
  input: AudioNode;
  output: AudioNode;
  release(): void;
}

export interface EffectContext {
  context: BaseAudioContext;
  /** A decoded impulse for a URL, cached; undefined while it loads or when it fails. */
  impulse(url: string, ready: (buffer: AudioBuffer) => void): void;
}

type Built = { input: AudioNode; output: AudioNode; sources: AudioScheduledSourceNode[] };

function sine(context: BaseAudioContext, rate: number, depth: number, target: AudioParam, sources: AudioScheduledSourceNode[]) {
  const lfo = context.createOscillator();
  lfo.frequency.value = rate;
  const amount = context.createGain();
  amount.gain.value = depth;
  lfo.connect(amount).connect(target);
  lfo.start();
  sources.push(lfo);
}

// A wet/dry mix around an effect's own input and output.
function mixed(context: BaseAudioContext, mix: number, build: (input: AudioNode, output: AudioNode) => void): Built & { sources: AudioScheduledSourceNode[] } {
  const input = context.createGain();
  const output = context.createGain();
  const dry = context.createGain();
  const wet = context.createGain();
  dry.gain.value = 1 - mix;
  wet.gain.value = mix;
  input.connect(dry).connect(output);
  const effectIn = context.createGain();
  input.connect(effectIn);
  build(effectIn, wet);
  wet.connect(output);
  return { input, output, sources: [] };
}

export function reverbImpulse(context: BaseAudioContext, seconds: number, damping: number): AudioBuffer {
  const length = Math.max(1, Math.floor(seconds * context.sampleRate));
  const buffer = context.createBuffer(2, length, context.sampleRate);
  for (let channel = 0; channel < 2; channel++) {
    const data = buffer.getChannelData(channel);
    let last = 0;
    const k = Math.min(damping, 0.99);
    for (let i = 0; i < length; i++) {
      let v = (Math.random() * 2 - 1) * Math.exp(-i / (0.28 * length));
      if (damping > 0) {
        last = last * k + v * (1 - k);
        v = last;
      }
      data[i] = v;
    }
  }
  return buffer;
}

export function distortionCurve(amount: number, points = 44100): Float32Array<ArrayBuffer> {
  const curve = new Float32Array(points);
  for (let i = 0; i < points; i++) {
    const x = (i * 2) / (points - 1) - 1;
    curve[i] = Math.tanh(amount * x);
  }
  return curve;
}

export function bitcrusherCurve(bits: number, reduction: number, points = 65536): Float32Array<ArrayBuffer> {
  const curve = new Float32Array(points);
  const levels = 2 ** bits;
  const step = Math.max(1, Math.floor(reduction));
  for (let i = 0; i < points; i++) {
    const held = step > 1 ? i - (i % step) : i;
    const x = (held * 2) / (points - 1) - 1;
    curve[i] = Math.round(x * levels) / levels;
  }
  return curve;
}

const PHASER_FREQUENCIES = [200, 600, 1200, 2400, 4800, 8000];

function buildEffect(effect: SoundEffect, env: EffectContext): Built {
  const { context } = env;
  switch (effect.type) {
    case "reverb": {
      const { decay = 0.5, mix = 0.3, preDelay = 0, damping = 0, roomSize = 1 } = effect;
      return mixed(context, mix, (input, output) => {
        const convolver = context.createConvolver();
        convolver.buffer = reverbImpulse(context, decay * roomSize, damping);
        if (preDelay > 0) {
          const delay = context.createDelay(Math.max(1, preDelay));
          delay.delayTime.value = preDelay;
          input.connect(delay).connect(convolver);
        } else input.connect(convolver);
        convolver.connect(output);
      });
    }
    case "convolver": {
      const { mix = 0.5 } = effect;
      return mixed(context, mix, (input, output) => {
        const convolver = context.createConvolver();
        if (effect.buffer) convolver.buffer = effect.buffer;
        else if (effect.url) env.impulse(effect.url, (buffer) => (convolver.buffer = buffer));
        input.connect(convolver).connect(output);
      });
    }
    case "delay": {
      const { time = 0.25, feedback = 0.3, mix = 0.3, feedbackFilter } = effect;
      return mixed(context, mix, (input, output) => {
        const delay = context.createDelay(Math.max(1, time * 2));
        delay.delayTime.value = time;
        const loop = context.createGain();
        loop.gain.value = feedback;
        input.connect(delay);
        delay.connect(output);
        if (feedbackFilter) {
          const filter = context.createBiquadFilter();
          filter.type = feedbackFilter.type;
          filter.frequency.value = feedbackFilter.frequency;
          filter.Q.value = feedbackFilter.Q ?? 1;
          delay.connect(filter).connect(loop).connect(delay);
        } else delay.connect(loop).connect(delay);
      });
    }
    case "distortion": {
      const { amount = 50, mix = 0.5 } = effect;
      return mixed(context, mix, (input, output) => {
        const shaper = context.createWaveShaper();
        shaper.curve = distortionCurve(amount);
        shaper.oversample = "4x";
        input.connect(shaper).connect(output);
      });
    }
    case "chorus": {
      const { rate = 1.5, depth = 0.003, mix = 0.3 } = effect;
      const sources: AudioScheduledSourceNode[] = [];
      const built = mixed(context, mix, (input, output) => {
        [
          [0.012, rate],
          [0.016, rate * 1.1],
        ].forEach(([base, r]) => {
          const delay = context.createDelay(0.1);
          delay.delayTime.value = base;
          sine(context, r, depth, delay.delayTime, sources);
          input.connect(delay).connect(output);
        });
      });
      return { ...built, sources };
    }
    case "flanger": {
      const { rate = 0.5, depth = 0.002, feedback = 0.5, mix = 0.5 } = effect;
      const sources: AudioScheduledSourceNode[] = [];
      const built = mixed(context, mix, (input, output) => {
        const delay = context.createDelay(0.1);
        delay.delayTime.value = 0.005;
        sine(context, rate, depth, delay.delayTime, sources);
        const loop = context.createGain();
        loop.gain.value = feedback;
        input.connect(delay).connect(output);
        delay.connect(loop).connect(delay);
      });
      return { ...built, sources };
    }
    case "phaser": {
      const { rate = 0.5, depth = 1000, stages = 4, feedback = 0.5, mix = 0.5 } = effect;
      const sources: AudioScheduledSourceNode[] = [];
      const built = mixed(context, mix, (input, output) => {
        const filters = Array.from({ length: Math.max(1, stages) }, (_, i) => {
          const f = context.createBiquadFilter();
          f.type = "allpass";
          f.Q.value = 0.5;
          f.frequency.value = PHASER_FREQUENCIES[i % PHASER_FREQUENCIES.length];
          sine(context, rate, depth, f.frequency, sources);
          return f;
        });
        const loop = context.createGain();
        loop.gain.value = feedback;
        let node: AudioNode = input;
        for (const f of filters) node = node.connect(f);
        node.connect(output);
        filters[filters.length - 1].connect(loop).connect(filters[0]);
      });
      return { ...built, sources };
    }
    case "tremolo": {
      const { rate = 4, depth = 0.5 } = effect;
      const gain = context.createGain();
      gain.gain.value = 1 - depth / 2;
      const sources: AudioScheduledSourceNode[] = [];
      sine(context, rate, depth / 2, gain.gain, sources);
      return { input: gain, output: gain, sources };
    }
    case "vibrato": {
      const { rate = 5, depth = 0.002 } = effect;
      const delay = context.createDelay(0.1);
      delay.delayTime.value = depth;
      const sources: AudioScheduledSourceNode[] = [];
      sine(context, rate, depth, delay.delayTime, sources);
      return { input: delay, output: delay, sources };
    }
    case "bitcrusher": {
      const { bits = 8, mix = 1, sampleRateReduction = 1 } = effect;
      return mixed(context, mix, (input, output) => {
        const shaper = context.createWaveShaper();
        shaper.curve = bitcrusherCurve(bits, sampleRateReduction);
        input.connect(shaper).connect(output);
      });
    }
    case "compressor": {
      const compressor = context.createDynamicsCompressor();
      compressor.threshold.value = effect.threshold ?? -24;
      compressor.knee.value = effect.knee ?? 30;
      compressor.ratio.value = effect.ratio ?? 4;
      compressor.attack.value = effect.attack ?? 0.003;
      compressor.release.value = effect.release ?? 0.25;
      return { input: compressor, output: compressor, sources: [] };
    }
    case "eq": {
      if (effect.bands.length === 0) {
        const through = context.createGain();
        return { input: through, output: through, sources: [] };
      }
      const filters = effect.bands.map((band) => {
        const f = context.createBiquadFilter();
        f.type = band.type;
        f.frequency.value = band.frequency;
        f.gain.value = band.gain ?? 0;
        f.Q.value = band.Q ?? 1;
        return f;
      });
      for (let i = 1; i < filters.length; i++) filters[i - 1].connect(filters[i]);
      return { input: filters[0], output: filters[filters.length - 1], sources: [] };
    }
    case "gain": {
      const gain = context.createGain();
      gain.gain.value = effect.value;
      return { input: gain, output: gain, sources: [] };
    }
    case "pan": {
      const pan = context.createStereoPanner();
      pan.pan.value = effect.value;
      return { input: pan, output: pan, sources: [] };
    }
  }
}

/** Builds the chain of effects in order, ending at `destination`; an empty chain is a plain gain. */
export function buildEffectChain(effects: readonly SoundEffect[], destination: AudioNode, env: EffectContext): EffectChain {
  const built = effects.map((effect) => buildEffect(effect, env));
  const entry = env.context.createGain();
  let node: AudioNode = entry;
  for (const b of built) {
    node.connect(b.input);
    node = b.output;
  }
  node.connect(destination);
  return {
    input: entry,
    output: node,
    release() {
      for (const b of built) {
        for (const s of b.sources) {
          try {
            s.stop();
          } catch {
            // already stopped
          }
          s.disconnect();
        }
        b.input.disconnect();
        b.output.disconnect();
      }
      entry.disconnect();
    },
  };
}

// The sound-patch player: builds each layer's graph on the shared audio context and starts it.
// A context that cannot be made or resumed, or a sample that fails to load, leaves the play
// silent; only an id that is not in the patch throws.
import {
  type Frequency,
  type Lfo,
  type PlayOptions,
  type SoundFilter,
  type SoundHandle,
  type SoundLayer,
  type SoundPatch,
  soundLayers,
} from "../sound-patch";
import { buildEffectChain, type EffectChain } from "./effects";
import { scheduleEnvelope, scheduleFade, stopTime } from "./envelope";

export interface PlayerEnvironment {
  /** The shared audio context, or undefined when none can be had. */
  context(): BaseAudioContext | undefined;
  enabled(): boolean;
  volume(): number;
  reducedMotion(): boolean;
  /** Fetches and decodes a sample or impulse, once per URL. */
  load(url: string, context: BaseAudioContext): Promise<AudioBuffer>;
  random?(): number;
}

export interface SoundPlayer<Id extends string = string> {
  play(id: Id, options?: PlayOptions): SoundHandle;
}

const SILENT_HANDLE: SoundHandle = { stop() {} };

function spread(random: () => number, amount: number | undefined): number {
  return amount ? (random() * 2 - 1) * amount : 0;
}

function setFrequency(param: AudioParam, frequency: Frequency, t: number, duration: number, scale = 1): void {
  if (typeof frequency === "number") {
    param.setValueAtTime(Math.max(1, frequency * scale), t);
    return;
  }
  param.setValueAtTime(Math.max(1, frequency.start * scale), t);
  param.exponentialRampToValueAtTime(Math.max(1, frequency.end * scale), t + Math.max(duration, 0.001));
}

function noiseBuffer(context: BaseAudioContext, color: "white" | "pink" | "brown", seconds: number): AudioBuffer {
  const length = Math.max(1, Math.ceil(seconds * context.sampleRate));
  const buffer = context.createBuffer(1, length, context.sampleRate);
  const data = buffer.getChannelData(0);
  let b0 = 0, b1 = 0, b2 = 0, last = 0;
  for (let i = 0; i < length; i++) {
    const white = Math.random() * 2 - 1;
    if (color === "pink") {
      b0 = 0.99765 * b0 + white * 0.099046;
      b1 = 0.963 * b1 + white * 0.2965164;
      b2 = 0.57 * b2 + white * 1.0526913;
      data[i] = (b0 + b1 + b2 + white * 0.1848) * 0.2;
    } else if (color === "brown") {
      last = (last + 0.02 * white) / 1.02;
      data[i] = last * 3.5;
    } else data[i] = white;
  }
  return buffer;
}

interface BuiltSource {
  node: AudioNode;
  scheduled?: AudioScheduledSourceNode;
  frequency?: AudioParam;
  detune?: AudioParam;
  playbackRate?: AudioParam;
  extra: AudioScheduledSourceNode[];
  /** Samples play to their end; the rest stop 0.1 s after the layer's duration. */
  playsWhole: boolean;
}

export function createSoundPlayer<Id extends string>(patch: SoundPatch<Id>, env: PlayerEnvironment): SoundPlayer<Id> {
  const random = env.random ?? Math.random;
  const buffers = new Map<string, AudioBuffer>();

  const pending = new Map<string, Promise<AudioBuffer>>();

  function loadBuffer(url: string, context: BaseAudioContext, ready: (buffer: AudioBuffer) => void): void {
    const known = buffers.get(url);
    if (known) {
      ready(known);
      return;
    }
    let loading = pending.get(url);
    if (!loading) {
      loading = env.load(url, context);
      pending.set(url, loading);
      loading.then(
        (buffer) => buffers.set(url, buffer),
        () => {},
      ).finally(() => pending.delete(url));
    }
    loading.then(
      (buffer) => {
        try {
          ready(buffer);
        } catch {
          // the context went away while the sample loaded
        }
      },
      () => {
        // A sample that cannot be fetched or decoded leaves this play silent.
      },
    );
  }

  function buildSource(layer: SoundLayer, context: BaseAudioContext, t: number, duration: number, options: PlayOptions): BuiltSource {
    const source = layer.source;
    switch (source.type) {
      case "sine":
      case "triangle":
      case "square":
      case "sawtooth":
      case "wavetable": {
        const osc = context.createOscillator();
        if (source.type === "wavetable") {
          const real = new Float32Array(source.harmonics.length + 1);
          const imag = new Float32Array([0, ...source.harmonics]);
          osc.setPeriodicWave(context.createPeriodicWave(real, imag));
        } else osc.type = source.type;
        setFrequency(osc.frequency, source.frequency, t, duration);
        const extra: AudioScheduledSourceNode[] = [];
        if (source.type !== "wavetable") {
          if (source.detune) osc.detune.value = source.detune;
          if (source.fm) {
            const modulator = context.createOscillator();
            modulator.type = "sine";
            setFrequency(modulator.frequency, source.frequency, t, duration, source.fm.ratio);
            const depth = context.createGain();
            depth.gain.value = source.fm.depth;
            modulator.connect(depth).connect(osc.frequency);
            extra.push(modulator);
          }
        }
        return { node: osc, scheduled: osc, frequency: osc.frequency, detune: osc.detune, extra, playsWhole: false };
      }
      case "noise": {
        const node = context.createBufferSource();
        node.buffer = noiseBuffer(context, source.color ?? "white", duration + 0.1);
        return { node, scheduled: node, playbackRate: node.playbackRate, detune: node.detune, extra: [], playsWhole: false };
      }
      case "constant": {
        const node = context.createConstantSource();
        node.offset.value = source.offset ?? 1;
        return { node, scheduled: node, extra: [], playsWhole: false };
      }
      case "stream": {
        const audio = context as AudioContext;
        const node = audio.createMediaStreamSource(source.stream);
        return { node, extra: [], playsWhole: true };
      }
      case "sample": {
        const node = context.createBufferSource();
        node.playbackRate.value = source.playbackRate ?? 1;
        if (source.detune) node.detune.value = source.detune;
        if (source.loop) {
          node.loop = true;
          if (source.loopStart !== undefined) node.loopStart = source.loopStart;
          if (source.loopEnd !== undefined) node.loopEnd = source.loopEnd;
        }
        void options;
        return { node, scheduled: node, playbackRate: node.playbackRate, detune: node.detune, extra: [], playsWhole: !source.loop };
      }
    }
  }

  function buildFilters(filters: SoundFilter[], context: BaseAudioContext, t: number, velocity: number): AudioNode[] {
    const scale = velocity < 1 ? 0.5 + 0.5 * velocity : 1;
    return filters.map((filter) => {
      if (filter.type === "iir") return context.createIIRFilter(filter.feedforward, filter.feedback);
      const node = context.createBiquadFilter();
      node.type = filter.type;
      node.Q.value = filter.resonance ?? 1;
      if (filter.gain !== undefined) node.gain.value = filter.gain;
      const base = filter.frequency * scale;
      node.frequency.setValueAtTime(base, t);
      if (filter.envelope) {
        const { attack, peak, decay } = filter.envelope;
        node.frequency.linearRampToValueAtTime(peak * scale, t + attack);
        node.frequency.setTargetAtTime(base, t + attack, decay / 3);
      }
      return node;
    });
  }

  function lfoTarget(lfo: Lfo, parts: { source: BuiltSource; gain: GainNode; pan?: StereoPannerNode; filter?: AudioNode }): AudioParam | undefined {
    const filter = parts.filter instanceof Object && "frequency" in parts.filter ? (parts.filter as BiquadFilterNode) : undefined;
    switch (lfo.target) {
      case "frequency": return parts.source.frequency;
      case "detune": return parts.source.detune;
      case "gain": return parts.gain.gain;
      case "pan": return parts.pan?.pan;
      case "playbackRate": return parts.source.playbackRate;
      case "filter.frequency": return filter?.frequency;
      case "filter.detune": return filter?.detune;
      case "filter.Q": return filter?.Q;
      case "filter.gain": return filter?.gain;
    }
  }

  function play(id: Id, options: PlayOptions = {}): SoundHandle {
    if (!env.enabled() || env.reducedMotion()) return SILENT_HANDLE;
    const sound = patch.sounds[id];
    if (!sound) throw new Error(`Sound "${id}" not found in patch "${patch.name}"`);
    try {
      const context = env.context();
      if (!context) return SILENT_HANDLE;
      return start(context, sound, options);
    } catch {
      return SILENT_HANDLE;
    }
  }

  function start(context: BaseAudioContext, sound: SoundPatch<Id>["sounds"][Id], options: PlayOptions): SoundHandle {
    const { layers, effects } = soundLayers(sound);
    const volume = (options.volume ?? 1) * env.volume();
    const velocity = options.velocity ?? 1;
    const jitter = options.jitter ?? {};
    const chain = buildEffectChain(effects, context.destination, {
      context,
      impulse: (url, ready) => loadBuffer(url, context, ready),
    });
    let open = layers.length;
    const closeOne = () => {
      open -= 1;
      if (open === 0) chain.release();
    };
    const running: { gain: GainNode; sources: AudioScheduledSourceNode[] }[] = [];
    let stopped = false;

    for (const layer of layers) {
      const t = context.currentTime + (layer.delay ?? 0);
      const peak = (layer.gain ?? 0.5) * volume * velocity * (1 + spread(random, jitter.volume));
      const gain = context.createGain();
      const duration = scheduleEnvelope(gain.gain, peak, t, layer.envelope);
      const source = buildSource(layer, context, t, duration, options);
      const detune = (options.detune ?? 0) + spread(random, jitter.detune);
      if (detune && source.detune) source.detune.value += detune;
      const rate = (options.playbackRate ?? 1) * (1 + spread(random, jitter.playbackRate));
      if (rate !== 1 && source.playbackRate) source.playbackRate.value *= rate;

      const filters = buildFilters(layer.filter === undefined ? [] : ([] as SoundFilter[]).concat(layer.filter), context, t, velocity);
      const layerChain: EffectChain | undefined = layer.effects?.length
        ? buildEffectChain(layer.effects, chain.input, { context, impulse: (url, ready) => loadBuffer(url, context, ready) })
        : undefined;

      let node: AudioNode = source.node;
      for (const f of filters) node = node.connect(f);
      node = node.connect(gain);
      let pan: StereoPannerNode | undefined;
      const panValue = options.pan ?? layer.pan;
      if (layer.panner && options.pan === undefined) {
        const p = layer.panner;
        const panner = context.createPanner();
        panner.panningModel = p.panningModel ?? "HRTF";
        panner.distanceModel = p.distanceModel ?? "inverse";
        panner.positionX.value = p.position.x;
        panner.positionY.value = p.position.y;
        panner.positionZ.value = p.position.z;
        if (p.orientation) {
          panner.orientationX.value = p.orientation.x;
          panner.orientationY.value = p.orientation.y;
          panner.orientationZ.value = p.orientation.z;
        }
        if (p.refDistance !== undefined) panner.refDistance = p.refDistance;
        if (p.maxDistance !== undefined) panner.maxDistance = p.maxDistance;
        if (p.rolloffFactor !== undefined) panner.rolloffFactor = p.rolloffFactor;
        if (p.coneInnerAngle !== undefined) panner.coneInnerAngle = p.coneInnerAngle;
        if (p.coneOuterAngle !== undefined) panner.coneOuterAngle = p.coneOuterAngle;
        if (p.coneOuterGain !== undefined) panner.coneOuterGain = p.coneOuterGain;
        node = node.connect(panner);
      } else if (panValue !== undefined) {
        pan = context.createStereoPanner();
        pan.pan.value = panValue;
        node = node.connect(pan);
      }
      node.connect(layerChain ? layerChain.input : chain.input);

      const lfoSources: AudioScheduledSourceNode[] = [];
      for (const lfo of layer.lfo === undefined ? [] : ([] as Lfo[]).concat(layer.lfo)) {
        const target = lfoTarget(lfo, { source, gain, pan, filter: filters[0] });
        if (!target) continue;
        const osc = context.createOscillator();
        osc.type = lfo.type ?? "sine";
        osc.frequency.value = lfo.frequency;
        const depth = context.createGain();
        depth.gain.value = lfo.depth;
        osc.connect(depth).connect(target);
        osc.start(t);
        osc.stop(t + duration);
        lfoSources.push(osc);
      }

      const sources = [...(source.scheduled ? [source.scheduled] : []), ...source.extra, ...lfoSources];
      running.push({ gain, sources });
      const finish = () => {
        for (const s of sources) s.disconnect();
        source.node.disconnect();
        for (const f of filters) f.disconnect();
        gain.disconnect();
        pan?.disconnect();
        layerChain?.release();
        closeOne();
      };

      const scheduled = source.scheduled;
      if (!scheduled) {
        // A live stream plays until stopped.
        continue;
      }
      scheduled.onended = finish;
      const startAll = (at: number) => {
        if (stopped) {
          finish();
          return;
        }
        scheduled.start(at);
        for (const s of source.extra) s.start(at);
        if (!source.playsWhole) {
          scheduled.stop(at + duration + 0.1);
          for (const s of source.extra) s.stop(at + duration + 0.1);
        }
      };
      if (layer.source.type === "sample") {
        const sample = layer.source;
        const node = scheduled as AudioBufferSourceNode;
        if (sample.buffer) {
          node.buffer = sample.buffer;
          startAll(t);
        } else if (sample.url) {
          loadBuffer(sample.url, context, (buffer) => {
            node.buffer = buffer;
            startAll(Math.max(t, context.currentTime));
          });
        }
      } else startAll(t);
    }

    return {
      stop(fade = 0.015) {
        stopped = true;
        const now = context.currentTime;
        for (const { gain, sources } of running) {
          scheduleFade(gain.gain, now, fade);
          for (const s of sources) {
            try {
              s.stop(stopTime(now, fade));
            } catch {
              // a sample still loading has not started
            }
          }
        }
      },
    };
  }

  return { play };
}

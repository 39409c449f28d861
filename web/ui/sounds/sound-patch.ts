// The sound-patch format: named sounds, each one layer or layers with an effect chain.

export type OscillatorShape = "sine" | "triangle" | "square" | "sawtooth";
export type Frequency = number | { start: number; end: number };

export type SoundSource =
  | { type: OscillatorShape; frequency: Frequency; detune?: number; fm?: { ratio: number; depth: number } }
  | { type: "noise"; color?: "white" | "pink" | "brown" }
  | { type: "wavetable"; harmonics: number[]; frequency: Frequency }
  | {
      type: "sample";
      url?: string;
      buffer?: AudioBuffer;
      playbackRate?: number;
      detune?: number;
      loop?: boolean;
      loopStart?: number;
      loopEnd?: number;
    }
  | { type: "stream"; stream: MediaStream }
  | { type: "constant"; offset?: number };

export interface Envelope {
  attack?: number;
  decay?: number;
  sustain?: number;
  release?: number;
}

export type BiquadFilter = {
  type: BiquadFilterType;
  frequency: number;
  resonance?: number;
  gain?: number;
  envelope?: { attack: number; peak: number; decay: number };
};
export type IirFilter = { type: "iir"; feedforward: number[]; feedback: number[] };
export type SoundFilter = BiquadFilter | IirFilter;

export type LfoTarget =
  | "frequency"
  | "detune"
  | "gain"
  | "pan"
  | "playbackRate"
  | "filter.frequency"
  | "filter.detune"
  | "filter.Q"
  | "filter.gain";

export interface Lfo {
  type?: OscillatorShape;
  frequency: number;
  depth: number;
  target: LfoTarget;
}

export interface SpatialPanner {
  position: { x: number; y: number; z: number };
  orientation?: { x: number; y: number; z: number };
  refDistance?: number;
  maxDistance?: number;
  rolloffFactor?: number;
  coneInnerAngle?: number;
  coneOuterAngle?: number;
  coneOuterGain?: number;
  panningModel?: PanningModelType;
  distanceModel?: DistanceModelType;
}

export type SoundEffect =
  | { type: "reverb"; decay?: number; mix?: number; preDelay?: number; damping?: number; roomSize?: number }
  | { type: "convolver"; url?: string; buffer?: AudioBuffer; mix?: number }
  | {
      type: "delay";
      time?: number;
      feedback?: number;
      mix?: number;
      feedbackFilter?: { type: BiquadFilterType; frequency: number; Q?: number };
    }
  | { type: "distortion"; amount?: number; mix?: number }
  | { type: "chorus"; rate?: number; depth?: number; mix?: number }
  | { type: "flanger"; rate?: number; depth?: number; feedback?: number; mix?: number }
  | { type: "phaser"; rate?: number; depth?: number; stages?: number; feedback?: number; mix?: number }
  | { type: "tremolo"; rate?: number; depth?: number }
  | { type: "vibrato"; rate?: number; depth?: number }
  | { type: "bitcrusher"; bits?: number; mix?: number; sampleRateReduction?: number }
  | { type: "compressor"; threshold?: number; knee?: number; ratio?: number; attack?: number; release?: number }
  | { type: "eq"; bands: { type: BiquadFilterType; frequency: number; gain?: number; Q?: number }[] }
  | { type: "gain"; value: number }
  | { type: "pan"; value: number };

export interface SoundLayer {
  source: SoundSource;
  envelope?: Envelope;
  gain?: number;
  delay?: number;
  filter?: SoundFilter | SoundFilter[];
  effects?: SoundEffect[];
  pan?: number;
  panner?: SpatialPanner;
  lfo?: Lfo | Lfo[];
}

export type Sound = SoundLayer | { layers: SoundLayer[]; effects?: SoundEffect[] };

export interface SoundPatch<Id extends string = string> {
  name: string;
  author?: string;
  version?: string;
  description?: string;
  tags?: string[];
  sounds: Record<Id, Sound>;
}

export interface PlayOptions {
  volume?: number;
  velocity?: number;
  detune?: number;
  playbackRate?: number;
  pan?: number;
  jitter?: { detune?: number; volume?: number; playbackRate?: number };
}

export interface SoundHandle {
  stop(fade?: number): void;
}

export function soundLayers(sound: Sound): { layers: SoundLayer[]; effects: SoundEffect[] } {
  return "layers" in sound ? { layers: sound.layers, effects: sound.effects ?? [] } : { layers: [sound], effects: [] };
}

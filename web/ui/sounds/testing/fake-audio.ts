// A recording stand-in for the audio context: every node and parameter call is kept.

export type ParamCall = [method: string, ...args: number[]];

export class FakeParam {
  value: number;
  calls: ParamCall[] = [];
  constructor(value = 0) {
    this.value = value;
  }
  private record(method: string, ...args: number[]) {
    this.calls.push([method, ...args]);
    return this;
  }
  setValueAtTime(v: number, t: number) {
    this.value = v;
    return this.record("setValueAtTime", v, t);
  }
  linearRampToValueAtTime(v: number, t: number) {
    return this.record("linearRampToValueAtTime", v, t);
  }
  exponentialRampToValueAtTime(v: number, t: number) {
    return this.record("exponentialRampToValueAtTime", v, t);
  }
  setTargetAtTime(v: number, t: number, tau: number) {
    return this.record("setTargetAtTime", v, t, tau);
  }
  cancelScheduledValues(t: number) {
    return this.record("cancelScheduledValues", t);
  }
}

export class FakeNode {
  connections: unknown[] = [];
  disconnected = false;
  started: number[] = [];
  stopped: number[] = [];
  onended: (() => void) | null = null;
  buffer: unknown = null;
  constructor(
    readonly kind: string,
    params: string[] = [],
  ) {
    for (const p of params) (this as unknown as Record<string, FakeParam>)[p] = new FakeParam(p === "playbackRate" || p === "gain" ? 1 : 0);
  }
  param(name: string): FakeParam {
    return (this as unknown as Record<string, FakeParam>)[name];
  }
  connect<T>(target: T): T {
    this.connections.push(target);
    return target;
  }
  disconnect() {
    this.disconnected = true;
  }
  start(t = 0) {
    this.started.push(t);
  }
  stop(t = 0) {
    this.stopped.push(t);
  }
  setPeriodicWave() {}
  end() {
    this.onended?.();
  }
}

export class FakeAudioContext {
  currentTime = 0;
  sampleRate = 44100;
  state: "running" | "suspended" | "closed" = "running";
  destination = new FakeNode("destination");
  nodes: FakeNode[] = [];
  decoded = 0;

  private made(kind: string, params: string[] = []) {
    const node = new FakeNode(kind, params);
    this.nodes.push(node);
    return node;
  }
  of(kind: string): FakeNode[] {
    return this.nodes.filter((n) => n.kind === kind);
  }
  createGain() {
    return this.made("gain", ["gain"]);
  }
  createOscillator() {
    return this.made("oscillator", ["frequency", "detune"]);
  }
  createBufferSource() {
    return this.made("bufferSource", ["playbackRate", "detune"]);
  }
  createConstantSource() {
    return this.made("constant", ["offset"]);
  }
  createBiquadFilter() {
    return this.made("biquad", ["frequency", "detune", "Q", "gain"]);
  }
  createIIRFilter() {
    return this.made("iir");
  }
  createStereoPanner() {
    return this.made("stereoPanner", ["pan"]);
  }
  createPanner() {
    return this.made("panner", ["positionX", "positionY", "positionZ", "orientationX", "orientationY", "orientationZ"]);
  }
  createDelay() {
    return this.made("delay", ["delayTime"]);
  }
  createConvolver() {
    return this.made("convolver");
  }
  createWaveShaper() {
    return this.made("waveShaper");
  }
  createDynamicsCompressor() {
    return this.made("compressor", ["threshold", "knee", "ratio", "attack", "release"]);
  }
  createPeriodicWave() {
    return {};
  }
  createBuffer(channels: number, length: number, sampleRate: number) {
    const data = Array.from({ length: channels }, () => new Float32Array(length));
    return { numberOfChannels: channels, length, sampleRate, duration: length / sampleRate, getChannelData: (c: number) => data[c] };
  }
}

export function asContext(fake: FakeAudioContext): BaseAudioContext {
  return fake as unknown as BaseAudioContext;
}

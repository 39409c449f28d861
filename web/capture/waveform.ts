// The 120-value loudness outline of an audio file.
export const WAVEFORM_BINS = 120;

/** Root-mean-square loudness of 120 equal spans over all channels, scaled to the loudest span, 3 decimals. */
export function waveformOf(channels: readonly ArrayLike<number>[], length: number): number[] {
  const count = channels.length;
  const bins: number[] = [];
  for (let i = 0; i < WAVEFORM_BINS; i += 1) {
    const start = Math.floor((i * length) / WAVEFORM_BINS);
    const end = Math.floor(((i + 1) * length) / WAVEFORM_BINS);
    const n = (end - start) * count;
    if (n === 0) {
      bins.push(0);
      continue;
    }
    let sum = 0;
    for (const channel of channels)
      for (let k = start; k < end; k += 1) {
        const sample = channel[k] ?? 0;
        sum += sample * sample;
      }
    const value = Math.sqrt(sum / n);
    bins.push(Number.isFinite(value) ? value : 0);
  }
  const loudest = Math.max(...bins);
  return bins.map((bin) => (loudest <= 0 ? 0 : Math.round(Math.min(1, Math.max(0, bin / loudest)) * 1000) / 1000));
}

export interface AudioAnalysis {
  durationSeconds: number;
  waveform: number[];
}

/** Decodes audio at 8,000 Hz in the web view and outlines it. */
export async function analyseAudio(bytes: Uint8Array): Promise<AudioAnalysis> {
  const context = new OfflineAudioContext(1, 1, 8000);
  const buffer = await context.decodeAudioData(bytes.slice().buffer);
  const channels: Float32Array[] = [];
  for (let c = 0; c < buffer.numberOfChannels; c += 1) channels.push(buffer.getChannelData(c));
  return {
    durationSeconds: Number.isFinite(buffer.duration) ? buffer.duration : 0,
    waveform: waveformOf(channels, buffer.length),
  };
}

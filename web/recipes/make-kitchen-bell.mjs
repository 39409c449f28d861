// Synthesises the kitchen bell, a mono 16-bit 22.05 kHz WAV of two bell strikes and a rest that
// loops while a timer rings, into web/public/sounds/timer-ringing.wav.
// Run: node web/recipes/make-kitchen-bell.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { monoWav } from "../ui/sounds/wav-file.mjs";

const RATE = 22050;
const LENGTH = 1.6; // seconds, one loop
const out = join(import.meta.dirname, "../public/sounds");

// A struck bell: inharmonic partials, each with its own decay.
const PARTIALS = [
  [1, 0.5, 0.9],
  [2.0, 0.22, 0.55],
  [2.76, 0.16, 0.4],
  [5.4, 0.08, 0.18],
  [8.9, 0.04, 0.1],
];

function strike(at, frequency, gain) {
  return (t) => {
    const local = t - at;
    if (local < 0) return 0;
    const attack = Math.min(1, local / 0.003);
    let value = 0;
    for (const [ratio, amplitude, decay] of PARTIALS) value += amplitude * Math.exp(-local / decay) * Math.sin(2 * Math.PI * frequency * ratio * local);
    return gain * attack * value;
  };
}

const strikes = [strike(0, 1318.5, 0.7), strike(0.32, 1318.5, 0.6)];
const count = Math.round(LENGTH * RATE);
const samples = new Float64Array(count);
for (let i = 0; i < count; i += 1) {
  const t = i / RATE;
  // Fades out before the loop point so that the loop does not click.
  const tail = Math.min(1, (LENGTH - t) / 0.05);
  samples[i] = strikes.reduce((sum, part) => sum + part(t), 0) * tail;
}
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "timer-ringing.wav"), monoWav(samples, RATE));

// Synthesises the kitchen bell, a mono 16-bit 22.05 kHz WAV of two bell strikes and a rest that
// loops while a timer rings, into web/public/sounds/timer-ringing.wav.
// Run: node web/recipes/make-kitchen-bell.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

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
const data = Buffer.alloc(count * 2);
for (let i = 0; i < count; i += 1) {
  const t = i / RATE;
  // Fades out before the loop point so that the loop does not click.
  const tail = Math.min(1, (LENGTH - t) / 0.05);
  const value = strikes.reduce((sum, part) => sum + part(t), 0) * tail;
  data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, value)) * 32767), i * 2);
}
const header = Buffer.alloc(44);
header.write("RIFF", 0);
header.writeUInt32LE(36 + data.length, 4);
header.write("WAVE", 8);
header.write("fmt ", 12);
header.writeUInt32LE(16, 16);
header.writeUInt16LE(1, 20); // PCM
header.writeUInt16LE(1, 22); // mono
header.writeUInt32LE(RATE, 24);
header.writeUInt32LE(RATE * 2, 28);
header.writeUInt16LE(2, 32);
header.writeUInt16LE(16, 34);
header.write("data", 36);
header.writeUInt32LE(data.length, 40);
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "timer-ringing.wav"), Buffer.concat([header, data]));

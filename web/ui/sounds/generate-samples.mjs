// Synthesises the interface sounds as mono 16-bit 44.1 kHz WAV files into web/public/sounds/.
// Run: node web/ui/sounds/generate-samples.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { monoWav } from "./wav-file.mjs";

const RATE = 44100;
const out = join(import.meta.dirname, "../../public/sounds");

// A seeded generator so that the files come out the same on every run.
let seed = 0x2f6b1d;
function random() {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed / 2 ** 32;
}

// One tone: frequency glide from f0 to f1, attack a and exponential decay with time constant tau.
function tone({ at = 0, length, f0, f1 = f0, gain = 0.5, attack = 0.004, tau = length / 4, harmonics = [1] }) {
  return (t) => {
    const local = t - at;
    if (local < 0 || local > length) return 0;
    const progress = local / length;
    const f = f0 * (f1 / f0) ** progress;
    // Phase of an exponential glide: integral of f over time.
    const k = Math.log(f1 / f0) / length;
    const phase = k === 0 ? f0 * local : (f0 * (Math.exp(k * local) - 1)) / k;
    let v = 0;
    harmonics.forEach((amp, i) => {
      v += amp * Math.sin(2 * Math.PI * phase * (i + 1));
    });
    const env = Math.min(1, local / attack) * Math.exp(-local / tau);
    const tail = Math.min(1, (length - local) / 0.006);
    return gain * env * tail * v;
  };
}

// Filtered noise: a one-pole low-pass over white noise, with its own envelope.
function noise({ at = 0, length, gain = 0.3, smooth = 0.2, attack = 0.002, tau = length / 4 }) {
  let last = 0;
  return (t) => {
    const local = t - at;
    if (local < 0 || local > length) return 0;
    last += smooth * (random() * 2 - 1 - last);
    const env = Math.min(1, local / attack) * Math.exp(-local / tau);
    const tail = Math.min(1, (length - local) / 0.006);
    return gain * env * tail * last;
  };
}

const bell = [1, 0.35, 0.12, 0.05];
const soft = [1, 0.15];

const SOUNDS = {
  "saved.wav": { length: 0.26, parts: [tone({ length: 0.12, f0: 660, gain: 0.35, harmonics: soft }), tone({ at: 0.07, length: 0.19, f0: 990, gain: 0.35, harmonics: bell })] },
  "already-saved.wav": { length: 0.22, parts: [tone({ length: 0.1, f0: 880, gain: 0.3, harmonics: soft }), tone({ at: 0.09, length: 0.13, f0: 880, gain: 0.25, harmonics: soft })] },
  "failed.wav": { length: 0.32, parts: [tone({ length: 0.14, f0: 330, f1: 300, gain: 0.35, harmonics: [1, 0.4, 0.2] }), tone({ at: 0.12, length: 0.2, f0: 262, f1: 220, gain: 0.35, harmonics: [1, 0.4, 0.2] })] },
  "finished.wav": { length: 0.489, parts: [tone({ length: 0.2, f0: 523, gain: 0.3, harmonics: bell }), tone({ at: 0.1, length: 0.2, f0: 659, gain: 0.3, harmonics: bell }), tone({ at: 0.2, length: 0.289, f0: 784, gain: 0.3, harmonics: bell, tau: 0.12 })] },
  "reminder.wav": { length: 0.36, parts: [tone({ length: 0.36, f0: 1175, gain: 0.3, harmonics: bell, tau: 0.1 }), tone({ at: 0.05, length: 0.3, f0: 1568, gain: 0.15, harmonics: bell, tau: 0.08 })] },
  "trashed.wav": { length: 0.2, parts: [noise({ length: 0.2, gain: 0.5, smooth: 0.12, tau: 0.05 }), tone({ length: 0.12, f0: 420, f1: 180, gain: 0.3 })] },
  "deleted.wav": { length: 0.28, parts: [noise({ length: 0.28, gain: 0.55, smooth: 0.06, tau: 0.08 }), tone({ length: 0.2, f0: 220, f1: 90, gain: 0.35, harmonics: soft })] },
  "restored.wav": { length: 0.24, parts: [tone({ length: 0.24, f0: 392, f1: 784, gain: 0.35, harmonics: soft, tau: 0.1 })] },
  "undone.wav": { length: 0.18, parts: [tone({ length: 0.18, f0: 740, f1: 494, gain: 0.33, harmonics: soft, tau: 0.07 })] },
  "filed.wav": { length: 0.16, parts: [noise({ length: 0.05, gain: 0.25, smooth: 0.4, tau: 0.015 }), tone({ at: 0.02, length: 0.14, f0: 587, gain: 0.32, harmonics: soft, tau: 0.05 })] },
  "unfiled.wav": { length: 0.16, parts: [tone({ length: 0.14, f0: 587, f1: 440, gain: 0.3, harmonics: soft, tau: 0.05 }), noise({ at: 0.1, length: 0.06, gain: 0.2, smooth: 0.4, tau: 0.015 })] },
  "favorited.wav": { length: 0.2, parts: [tone({ length: 0.08, f0: 988, gain: 0.28, harmonics: bell }), tone({ at: 0.06, length: 0.14, f0: 1319, gain: 0.3, harmonics: bell, tau: 0.05 })] },
  "unfavorited.wav": { length: 0.14, parts: [tone({ length: 0.14, f0: 988, f1: 740, gain: 0.25, harmonics: soft, tau: 0.04 })] },
  "copied.wav": { length: 0.036, parts: [tone({ length: 0.036, f0: 1760, gain: 0.3, harmonics: soft, attack: 0.001, tau: 0.01 }), noise({ length: 0.02, gain: 0.12, smooth: 0.6, tau: 0.005 })] },
};

mkdirSync(out, { recursive: true });
for (const [file, { length, parts }] of Object.entries(SOUNDS)) {
  const count = Math.round(length * RATE);
  const samples = new Float64Array(count);
  for (let i = 0; i < count; i++) {
    const t = i / RATE;
    for (const part of parts) samples[i] += part(t);
  }
  writeFileSync(join(out, file), monoWav(samples, RATE));
}
console.log(`wrote ${Object.keys(SOUNDS).length} sounds to ${out}`);

#!/usr/bin/env node
// Draws the three cover patterns of link cards without a picture ("survey", "halftone",
// "currents") as greyscale-tinted pictures and encodes them with cwebp into
// web/public/cards/covers/. Run it again after changing a drawing.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const WIDTH = 764;
const HEIGHT = 400;
const out = join(dirname(fileURLToPath(import.meta.url)), "..", "web", "public", "cards", "covers");

const paper = [236, 231, 222];
const ink = [120, 112, 100];

function mix(amount) {
  return paper.map((channel, index) => Math.round(channel + (ink[index] - channel) * Math.max(0, Math.min(1, amount))));
}

// Smooth step of a distance to a line of the given half width, one pixel of anti-aliasing.
function line(distance, halfWidth) {
  return Math.max(0, Math.min(1, halfWidth + 0.5 - Math.abs(distance)));
}

const drawings = {
  // Contour lines of a gentle terrain.
  survey(x, y) {
    const level = (px, py) => {
      const u = px / WIDTH;
      const v = py / HEIGHT;
      return 6 * (Math.sin(u * 5.1 + 0.7) * Math.cos(v * 4.3 - 0.4) + 0.6 * Math.sin(u * 9.7 - v * 6.1 + 1.3) + 0.25 * Math.cos(u * 13.3 + v * 9.9));
    };
    const here = level(x, y);
    const slope = Math.hypot(level(x + 1, y) - here, level(x, y + 1) - here) || 1e-6;
    const nearest = Math.round(here);
    const distance = (here - nearest) / slope;
    return line(distance, nearest % 4 === 0 ? 1.1 : 0.6) * (nearest % 4 === 0 ? 0.6 : 0.4);
  },
  // Dots on a grid, growing towards one corner.
  halftone(x, y) {
    const step = 16;
    const cx = (Math.floor(x / step) + 0.5) * step;
    const cy = (Math.floor(y / step) + 0.5) * step;
    const weight = 0.04 + 0.7 * ((cx / WIDTH) * 0.6 + (1 - cy / HEIGHT) * 0.4) ** 2;
    const radius = (step / 2) * Math.sqrt(weight) * 0.92;
    return line(Math.hypot(x - cx, y - cy) - radius, radius) * 0.4 * (Math.hypot(x - cx, y - cy) <= radius + 0.5 ? 1 : 0);
  },
  // Flowing horizontal lines.
  currents(x, y) {
    const spacing = 16;
    const u = x / WIDTH;
    const shift = 14 * Math.sin(u * 6.3 + y * 0.011) + 9 * Math.sin(u * 13.1 - y * 0.007 + 2);
    const offset = (y + shift) / spacing;
    const distance = (offset - Math.round(offset)) * spacing;
    return line(distance, 1.1) * 0.5;
  },
};

mkdirSync(out, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), "quarn-covers-"));
try {
  for (const [name, draw] of Object.entries(drawings)) {
    const header = Buffer.from(`P6\n${WIDTH} ${HEIGHT}\n255\n`, "ascii");
    const pixels = Buffer.alloc(WIDTH * HEIGHT * 3);
    for (let y = 0; y < HEIGHT; y += 1) {
      for (let x = 0; x < WIDTH; x += 1) {
        const [r, g, b] = mix(draw(x, y));
        const at = (y * WIDTH + x) * 3;
        pixels[at] = r;
        pixels[at + 1] = g;
        pixels[at + 2] = b;
      }
    }
    const ppm = join(scratch, `${name}.ppm`);
    writeFileSync(ppm, Buffer.concat([header, pixels]));
    execFileSync("cwebp", ["-quiet", "-q", "82", "-m", "6", ppm, "-o", join(out, `${name}.webp`)]);
    console.log(`${name}.webp`);
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

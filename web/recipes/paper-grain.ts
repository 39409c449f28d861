// The paper grain of recipe cards without a photo: short strokes on a golden-angle spiral in a
// 100 x 100 box, seeded by the title and spaced by the number of ingredients.
import { seededRandom } from "../library/display/seeded-random";

export interface GrainPath {
  opacity: number;
  d: string;
}

export interface PaperGrain {
  strokeWidth: number;
  paths: GrainPath[];
  strokes: number;
}

const GOLDEN_ANGLE = Math.PI * (3 - Math.sqrt(5));
const two = (value: number) => value.toFixed(2);

export function paperGrain(title: string, ingredientCount: number): PaperGrain {
  const random = seededRandom(title);
  const rotation = random() * 2 * Math.PI;
  const turn = 0.5 + random() * 0.6;
  const count = ingredientCount === 0 ? 8 : Math.min(24, Math.max(4, ingredientCount));
  const spacing = 3.1 * (1.12 - count / 60);
  const limit = 50 - spacing;
  const n = Math.ceil((limit / spacing) ** 2);
  const groups = new Map<number, string[]>();
  let strokes = 0;
  for (let p = 1; p <= n; p += 1) {
    const d = spacing * Math.sqrt(p - 0.5);
    const h = Math.min(1, d / limit);
    const strength = 1 - h ** 3.2;
    if (strength < 0.05) continue;
    const g = p * GOLDEN_ANGLE + rotation;
    const cx = 50 + Math.cos(g) * d;
    const cy = 50 + Math.sin(g) * d;
    const half = (spacing * (0.5 + 0.18 * h)) / 2;
    const dx = Math.cos(g + turn) * half;
    const dy = Math.sin(g + turn) * half;
    const tenth = Math.ceil(strength * 10) / 10;
    const list = groups.get(tenth) ?? [];
    list.push(`M${two(cx - dx)} ${two(cy - dy)}L${two(cx + dx)} ${two(cy + dy)}`);
    groups.set(tenth, list);
    strokes += 1;
  }
  const paths = [...groups.entries()].sort(([a], [b]) => a - b).map(([opacity, parts]) => ({ opacity, d: parts.join("") }));
  return { strokeWidth: Math.round(spacing * 27) / 100, paths, strokes };
}

const cache = new Map<string, PaperGrain>();

/** The grain of a title and count, made once per pair. */
export function memoPaperGrain(title: string, ingredientCount: number): PaperGrain {
  const key = `${ingredientCount}\u0000${title}`;
  let grain = cache.get(key);
  if (!grain) {
    grain = paperGrain(title, ingredientCount);
    if (cache.size > 2000) cache.clear();
    cache.set(key, grain);
  }
  return grain;
}

// The benchmarks' library: a deterministic mix of item kinds written into a real library folder
// (one item folder with its item.json per item, and collections.json), as a user's would be.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { collectionsFileText, itemRecordFileText, type CollectionRecord, type StoredItemRecord } from "../library/folder/folder-records";
import type { ItemContent } from "../library/record/item-content";
import type { ItemRecord } from "../library/record/item-record";
import { withComputedSize } from "../library/repositories/new-items";

export const BENCH_DEVICE = "dev_BenchDevice1";

let seed = 20260311;
function random(): number {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed / 2 ** 32;
}
const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)];

const VOCABULARY = Array.from({ length: 1500 }, (_, i) => `w${i.toString(36)}${"aeiou"[i % 5]}${"nrstl"[(i >> 2) % 5]}`);
// Words with a known share of the items: each is put into about 5% of them.
export const WORD_A = "lantern";
export const WORD_B = "meadow";
// A word with a letter outside ASCII, written with a capital at the start of every 20th note
// (about 1.25% of the items; no random draw, so the rest of the library stays as it was).
export const WORD_FOLDED = "Ölfass";
const TAGS = [...Array.from({ length: 300 }, (_, i) => `topic ${i}`), "travel", "travel japan", "reading", "recipes to try", "work"];

function words(count: number): string {
  const out: string[] = [];
  for (let i = 0; i < count; i++) out.push(pick(VOCABULARY));
  if (random() < 0.05) out.splice(Math.floor(random() * out.length), 0, WORD_A);
  if (random() < 0.05) out.splice(Math.floor(random() * out.length), 0, WORD_B);
  return out.join(" ");
}

function contentOf(at: number): { content: ItemContent; title: string; extra: Partial<ItemRecord> } {
  const roll = random();
  const url = `https://site${at % 997}.example/page/${at}`;
  const source = { sourceAction: { href: url, label: "Open", provider: "website" as const } };
  if (roll < 0.25) {
    const drawn = words(10 + Math.floor(random() * 60));
    const text = at % 20 === 7 ? `${WORD_FOLDED} ${drawn}` : drawn;
    return { content: { kind: "note", note: { text, palette: pick(["sand", "sage", "sea", "lilac"] as const) } }, title: text.slice(0, 60), extra: {} };
  }
  if (roll < 0.45) {
    return { content: { kind: "link", url, description: words(20) }, title: words(6), extra: source };
  }
  if (roll < 0.55) {
    const markdown = Array.from({ length: 8 }, () => words(60)).join("\n\n");
    return {
      content: { kind: "article", article: { title: words(6), readingMinutes: 4, markdown, sourceUrl: url } },
      title: words(6),
      extra: source,
    };
  }
  if (roll < 0.63) {
    const text = words(30);
    return { content: { kind: "post", platform: "x", post: { author: "Ann", handle: "ann", text, xBookmark: true } }, title: text.slice(0, 60), extra: {} };
  }
  if (roll < 0.7) {
    const title = words(5);
    return {
      content: { kind: "video", video: { title, creator: "Cat", poster: `${url}.jpg`, duration: "3:10", source: "web", youtubeId: `v${at}` } },
      title,
      extra: source,
    };
  }
  if (roll < 0.8) {
    return { content: { kind: "code", snippet: { code: words(40), language: "typescript" } }, title: words(3), extra: {} };
  }
  if (roll < 0.9) {
    return {
      content: { kind: "list", entries: Array.from({ length: 5 }, (_, n) => ({ id: `e${at}x${n}`, text: words(4), checked: n % 2 === 0 })) },
      title: words(3),
      extra: {},
    };
  }
  return { content: { kind: "quote", quote: { text: words(25), by: "Someone" } }, title: words(4), extra: {} };
}

const COLLECTIONS: CollectionRecord[] = Array.from({ length: 20 }, (_, i) => ({
  id: `col_${i}`,
  name: `Collection ${i}`,
  description: "",
  icon: "folder",
  createdAt: "2024-01-01T00:00:00.000Z",
  changedAt: `2024-01-01T00:00:00.000Z#${BENCH_DEVICE}`,
}));

export function generateLibrary(libraryFolder: string, itemCount: number): void {
  const start = Date.parse("2022-01-01T00:00:00.000Z");
  const step = Math.floor((Date.parse("2026-03-01T00:00:00.000Z") - start) / itemCount);
  mkdirSync(join(libraryFolder, "items"), { recursive: true });
  writeFileSync(join(libraryFolder, "collections.json"), collectionsFileText(new Map(COLLECTIONS.map((c) => [c.id, c]))));
  for (let at = 0; at < itemCount; at++) {
    const { content, title, extra } = contentOf(at);
    const tagCount = Math.floor(random() * 4);
    const tags = [...new Set(Array.from({ length: tagCount }, () => pick(TAGS)))];
    const statusRoll = random();
    const record = withComputedSize({
      id: `bench${at.toString().padStart(6, "0")}`,
      title,
      content,
      note: random() < 0.1 ? words(8) : "",
      tags,
      collectionIds: random() < 0.3 ? [pick(COLLECTIONS).id] : [],
      createdAt: new Date(start + at * step).toISOString(),
      favorite: random() < 0.05,
      status: statusRoll < 0.9 ? "active" : statusRoll < 0.97 ? "archived" : "trash",
      appearance: { dominantColor: pick(["#e45757", "#5e86c7", "#5c9c6d", "#cfc8b9"]) },
      ...(random() < 0.2 ? { indexText: words(30), indexState: "indexed" as const } : {}),
      ...extra,
    } as ItemRecord);
    const stored: StoredItemRecord = { ...record, changedAt: `${record.createdAt}#${BENCH_DEVICE}` };
    const folder = join(libraryFolder, "items", stored.id);
    mkdirSync(folder);
    writeFileSync(join(folder, "item.json"), itemRecordFileText(stored));
  }
}

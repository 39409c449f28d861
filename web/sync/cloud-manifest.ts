// The cloud copy's manifest, library.json: every record's stamp, so that one read tells what
// changed. Entries keep their order (tags such as "2024" included), unknown keys are kept and
// written last, and the file is compact JSON followed by one newline.
import { compareChangeStamps, isChangeStamp, type ChangeStamp } from "../library/record/change-stamp";
import { jsonObjectMemberTexts } from "../library/folder/folder-json";

export interface ManifestEmbedding {
  changedAt: ChangeStamp;
  sha256: string;
}

export interface CloudManifest {
  items: Map<string, ChangeStamp>;
  deleted: Map<string, ChangeStamp>;
  embeddings: Map<string, ManifestEmbedding>;
  // Collection id → CollectionRecord or Tombstone, as collections.json holds them.
  collections: Map<string, unknown>;
  // Normalized tag name → TagRecord or Tombstone, as tags.json holds them.
  tags: Map<string, unknown>;
  // Top-level keys this version doesn't know, as JSON texts.
  others: Map<string, string>;
}

const knownKeys = ["items", "deleted", "embeddings", "collections", "tags"] as const;

export function emptyManifest(): CloudManifest {
  return { items: new Map(), deleted: new Map(), embeddings: new Map(), collections: new Map(), tags: new Map(), others: new Map() };
}

// Why a manifest file can't be read; the caller turns it into the problem text.
export class UnreadableManifest extends Error {}

// Deeper than any manifest Quarn or a companion writes, and shallow enough for every engine's
// JSON reader and writer.
export const maxManifestNesting = 256;

// Entries of a manifest read that were left out because their stamp is not a change stamp.
export interface SkippedStamps {
  count: number;
  // The first few, as "section/key".
  keys: string[];
}

export interface ParsedManifest {
  manifest: CloudManifest;
  skipped: SkippedStamps;
}

// Whether the JSON text nests arrays and objects more than `limit` deep (strings skipped).
export function nestsDeeperThan(text: string, limit: number): boolean {
  let depth = 0;
  for (let at = 0; at < text.length; at++) {
    const code = text.charCodeAt(at);
    if (code === 0x22) {
      for (at++; at < text.length; at++) {
        const inner = text.charCodeAt(at);
        if (inner === 0x5c) at++;
        else if (inner === 0x22) break;
      }
    } else if (code === 0x7b || code === 0x5b) {
      if (++depth > limit) return true;
    } else if (code === 0x7d || code === 0x5d) {
      depth--;
    }
  }
  return false;
}

function objectMembers(text: string): Map<string, unknown> {
  const members = jsonObjectMemberTexts(text);
  if (members === null) throw new UnreadableManifest("a member of library.json is not an object");
  return new Map(Array.from(members, ([key, value]) => [key, JSON.parse(value) as unknown]));
}

class StampFilter {
  readonly skipped: SkippedStamps = { count: 0, keys: [] };

  skip(section: string, key: string): void {
    this.skipped.count++;
    if (this.skipped.keys.length < 20) this.skipped.keys.push(`${section}/${key}`);
  }

  stamps(section: string, members: Map<string, unknown>): Map<string, ChangeStamp> {
    const stamps = new Map<string, ChangeStamp>();
    for (const [key, value] of members) {
      if (isChangeStamp(value)) stamps.set(key, value);
      else this.skip(section, key);
    }
    return stamps;
  }

  embeddings(members: Map<string, unknown>): Map<string, ManifestEmbedding> {
    const entries = new Map<string, ManifestEmbedding>();
    for (const [key, value] of members) {
      const { changedAt, sha256 } = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
      if (isChangeStamp(changedAt) && typeof sha256 === "string") entries.set(key, { changedAt, sha256 });
      else this.skip("embeddings", key);
    }
    return entries;
  }

  // Collection and tag entries: any shape is passed on to the readers of the run, but one whose
  // stamp is not a change stamp is left out.
  entries(section: string, members: Map<string, unknown>): Map<string, unknown> {
    const kept = new Map<string, unknown>();
    for (const [key, value] of members) {
      if (isChangeStamp(entryStamp(value))) kept.set(key, value);
      else this.skip(section, key);
    }
    return kept;
  }
}

// The manifest in the bytes. Anything but a UTF-8 JSON object whose five known members are
// objects is refused: read as empty, it would be replaced by a manifest without the other
// devices' records and deletions. Entries whose stamp is not a change stamp are left out and
// counted; the others are read as they are.
export function readManifest(bytes: Uint8Array): ParsedManifest {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new UnreadableManifest("library.json is not UTF-8");
  }
  if (nestsDeeperThan(text, maxManifestNesting)) throw new UnreadableManifest("library.json nests too deeply");
  const members = jsonObjectMemberTexts(text);
  if (members === null) throw new UnreadableManifest("library.json is not a JSON object");
  const manifest = emptyManifest();
  const filter = new StampFilter();
  for (const [key, value] of members) {
    if (!(knownKeys as readonly string[]).includes(key)) {
      manifest.others.set(key, value);
      continue;
    }
    const entries = objectMembers(value);
    if (key === "items") manifest.items = filter.stamps("items", entries);
    else if (key === "deleted") manifest.deleted = filter.stamps("deleted", entries);
    else if (key === "embeddings") manifest.embeddings = filter.embeddings(entries);
    else if (key === "collections") manifest.collections = filter.entries("collections", entries);
    else manifest.tags = filter.entries("tags", entries);
  }
  return { manifest, skipped: filter.skipped };
}

export function parseManifest(bytes: Uint8Array): CloudManifest {
  return readManifest(bytes).manifest;
}

function objectText(map: ReadonlyMap<string, unknown>): string {
  return `{${Array.from(map, ([key, value]) => `${JSON.stringify(key)}:${JSON.stringify(value)}`).join(",")}}`;
}

export function manifestText(manifest: CloudManifest): string {
  const members = [
    `"items":${objectText(manifest.items)}`,
    `"deleted":${objectText(manifest.deleted)}`,
    `"embeddings":${objectText(manifest.embeddings)}`,
    `"collections":${objectText(manifest.collections)}`,
    `"tags":${objectText(manifest.tags)}`,
    ...Array.from(manifest.others, ([key, value]) => `${JSON.stringify(key)}:${value}`),
  ];
  return `{${members.join(",")}}\n`;
}

// The stamp of an item: its record's, else its deletion's, else "".
export function itemStamp(manifest: CloudManifest, id: string): ChangeStamp {
  return manifest.items.get(id) ?? manifest.deleted.get(id) ?? "";
}

function entryStamp(entry: unknown): ChangeStamp {
  const changedAt = typeof entry === "object" && entry !== null ? (entry as Record<string, unknown>).changedAt : undefined;
  return typeof changedAt === "string" ? changedAt : "";
}

// Lays a manifest read again from the cloud over the run's own, entry by entry: the greater
// stamp wins, an item ends in exactly one of `items` and `deleted`, and entries new to the run
// follow its own. Another device that saved meanwhile keeps its records and deletions.
// A large manifest is merged in slices, with the page's other work let in between.
const entriesBetweenPauses = 10_000;
const pause = () => new Promise<void>((done) => setTimeout(done, 0));

export async function mergeFreshManifest(own: CloudManifest, fresh: CloudManifest): Promise<void> {
  let counted = 0;
  const walked = async () => {
    if (++counted % entriesBetweenPauses === 0) await pause();
  };
  // Every id the fresh manifest lists or has deleted, once.
  for (const [ids, skipped] of [
    [fresh.items, null],
    [fresh.deleted, fresh.items],
  ] as const) {
    for (const id of ids.keys()) {
      await walked();
      if (skipped?.has(id)) continue;
      const theirs = itemStamp(fresh, id);
      if (compareChangeStamps(theirs, itemStamp(own, id)) <= 0) continue;
      if (fresh.items.has(id)) {
        own.items.set(id, theirs);
        own.deleted.delete(id);
      } else {
        own.deleted.set(id, theirs);
        own.items.delete(id);
        own.embeddings.delete(id);
      }
    }
  }
  for (const [id, entry] of fresh.embeddings) {
    await walked();
    if (own.deleted.has(id)) continue;
    const mine = own.embeddings.get(id);
    if (compareChangeStamps(entry.changedAt, mine?.changedAt) > 0) own.embeddings.set(id, entry);
  }
  for (const [map, theirs] of [
    [own.collections, fresh.collections],
    [own.tags, fresh.tags],
  ] as const) {
    for (const [key, entry] of theirs) {
      if (compareChangeStamps(entryStamp(entry), entryStamp(map.get(key))) > 0) map.set(key, entry);
    }
  }
  for (const [key, value] of fresh.others) if (!own.others.has(key)) own.others.set(key, value);
}

export { entryStamp };

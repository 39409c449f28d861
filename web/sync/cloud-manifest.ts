// The cloud copy's manifest, library.json: every record's stamp, so that one read tells what
// changed. Entries keep their order (tags such as "2024" included), unknown keys are kept and
// written last, and the file is compact JSON followed by one newline.
import { compareChangeStamps, type ChangeStamp } from "../library/change-stamp";
import { jsonObjectMemberTexts } from "../library/folder-json";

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

function objectMembers(text: string): Map<string, unknown> {
  const members = jsonObjectMemberTexts(text);
  if (members === null) throw new UnreadableManifest("a member of library.json is not an object");
  return new Map(Array.from(members, ([key, value]) => [key, JSON.parse(value) as unknown]));
}

function stampsOf(members: Map<string, unknown>): Map<string, ChangeStamp> {
  const stamps = new Map<string, ChangeStamp>();
  for (const [key, value] of members) if (typeof value === "string") stamps.set(key, value);
  return stamps;
}

function embeddingsOf(members: Map<string, unknown>): Map<string, ManifestEmbedding> {
  const entries = new Map<string, ManifestEmbedding>();
  for (const [key, value] of members) {
    if (typeof value !== "object" || value === null) continue;
    const { changedAt, sha256 } = value as Record<string, unknown>;
    if (typeof changedAt === "string" && typeof sha256 === "string") entries.set(key, { changedAt, sha256 });
  }
  return entries;
}

// The manifest in the bytes. Anything but a UTF-8 JSON object whose five known members are
// objects is refused: read as empty, it would be replaced by a manifest without the other
// devices' records and deletions.
export function parseManifest(bytes: Uint8Array): CloudManifest {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new UnreadableManifest("library.json is not UTF-8");
  }
  const members = jsonObjectMemberTexts(text);
  if (members === null) throw new UnreadableManifest("library.json is not a JSON object");
  const manifest = emptyManifest();
  for (const [key, value] of members) {
    if (!(knownKeys as readonly string[]).includes(key)) {
      manifest.others.set(key, value);
      continue;
    }
    const entries = objectMembers(value);
    if (key === "items") manifest.items = stampsOf(entries);
    else if (key === "deleted") manifest.deleted = stampsOf(entries);
    else if (key === "embeddings") manifest.embeddings = embeddingsOf(entries);
    else if (key === "collections") manifest.collections = entries;
    else manifest.tags = entries;
  }
  return manifest;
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
export function mergeFreshManifest(own: CloudManifest, fresh: CloudManifest): void {
  for (const id of new Set([...fresh.items.keys(), ...fresh.deleted.keys()])) {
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
  for (const [id, entry] of fresh.embeddings) {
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

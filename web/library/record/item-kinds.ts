// The eighteen item kinds with their labels, search aliases, display names and storage tints,
// in the order of the kind filters of the library window.

export const ITEM_KINDS = [
  "image",
  "article",
  "link",
  "video",
  "post",
  "spotify",
  "audio",
  "book",
  "product",
  "recipe",
  "event",
  "place",
  "quote",
  "note",
  "list",
  "code",
  "github",
  "document",
] as const;

export type ItemKind = (typeof ITEM_KINDS)[number];

export interface ItemKindInfo {
  kind: ItemKind;
  /** Plural name used for filters and storage buckets. */
  label: string;
  /** Lower-case words that the search box turns into a filter on this kind. */
  aliases: readonly string[];
  /** Singular name shown on an item. */
  displayName: string;
  /** The item's own text is the item: never sent to the AI for a description. */
  textKind: boolean;
  /** CSS class of the kind's swatch in storage usage. */
  storageTint: string;
}

export const ITEM_KIND_TABLE: readonly ItemKindInfo[] = [
  { kind: "image", label: "Images", aliases: ["images", "image", "photos", "photo", "visuals"], displayName: "Image", textKind: false, storageTint: "bg-tint-blue" },
  { kind: "article", label: "Articles", aliases: ["articles", "article"], displayName: "Article", textKind: false, storageTint: "bg-tint-orange" },
  { kind: "link", label: "Links", aliases: ["links", "link", "web", "website", "websites", "webpages"], displayName: "Link", textKind: false, storageTint: "bg-tint-teal" },
  { kind: "video", label: "Videos", aliases: ["videos", "video", "media"], displayName: "Video", textKind: false, storageTint: "bg-tint-purple" },
  { kind: "post", label: "Posts", aliases: ["posts", "post", "social"], displayName: "Post", textKind: false, storageTint: "bg-tint-mint" },
  { kind: "spotify", label: "Music", aliases: ["music", "spotify", "songs", "song"], displayName: "Spotify", textKind: false, storageTint: "bg-tint-green" },
  {
    kind: "audio",
    label: "Audio",
    aliases: ["voice notes", "voice note", "voice", "audio", "recordings", "recording", "sound", "sounds"],
    displayName: "Audio",
    textKind: false,
    storageTint: "bg-tint-pink",
  },
  { kind: "book", label: "Books", aliases: ["books", "book"], displayName: "Book", textKind: false, storageTint: "bg-tint-brown" },
  { kind: "product", label: "Products", aliases: ["products", "product", "shopping", "shop"], displayName: "Product", textKind: false, storageTint: "bg-tint-green" },
  { kind: "recipe", label: "Recipes", aliases: ["recipes", "recipe", "food", "cooking"], displayName: "Recipe", textKind: false, storageTint: "bg-tint-orange" },
  { kind: "event", label: "Events", aliases: ["events", "event", "shows", "concerts", "gigs"], displayName: "Event", textKind: false, storageTint: "bg-tint-red" },
  { kind: "place", label: "Places", aliases: ["places", "place", "maps", "map", "restaurants"], displayName: "Place", textKind: false, storageTint: "bg-tint-teal" },
  { kind: "quote", label: "Quotes", aliases: ["quotes", "quote", "quotations"], displayName: "Quote", textKind: false, storageTint: "bg-tint-indigo" },
  { kind: "note", label: "Notes", aliases: ["notes", "note", "writing"], displayName: "Note", textKind: true, storageTint: "bg-tint-yellow" },
  { kind: "list", label: "Lists", aliases: ["lists", "list", "checklists", "checklist"], displayName: "List", textKind: true, storageTint: "bg-tint-yellow" },
  { kind: "code", label: "Code", aliases: ["code", "snippets", "snippet"], displayName: "Snippet", textKind: true, storageTint: "bg-tint-mint" },
  { kind: "github", label: "GitHub", aliases: ["github"], displayName: "GitHub", textKind: false, storageTint: "bg-tint-gray" },
  { kind: "document", label: "Documents", aliases: ["documents", "document", "docs", "files", "file"], displayName: "Document", textKind: true, storageTint: "bg-tint-red" },
];

const kindInfoByKind = new Map<string, ItemKindInfo>(ITEM_KIND_TABLE.map((info) => [info.kind, info]));

export function isItemKind(value: unknown): value is ItemKind {
  return typeof value === "string" && kindInfoByKind.has(value);
}

export function itemKindInfo(kind: ItemKind): ItemKindInfo {
  return kindInfoByKind.get(kind)!;
}

/** Display name of an audio recording (the kind's own display name is "Audio"). */
export const VOICE_NOTE_DISPLAY_NAME = "Voice note";

/** The kinds whose own text is the item. */
export const TEXT_KINDS: ReadonlySet<ItemKind> = new Set(ITEM_KIND_TABLE.filter((info) => info.textKind).map((info) => info.kind));

/** The kind whose search alias is exactly the given lower-cased text, if any. */
export function itemKindForAlias(alias: string): ItemKind | undefined {
  for (const info of ITEM_KIND_TABLE) {
    if (info.aliases.includes(alias)) return info.kind;
  }
  return undefined;
}

/** Storage usage's extra bucket for posts imported from X bookmarks. */
export const X_BOOKMARKS_BUCKET = { key: "x-bookmarks", label: "X bookmarks", storageTint: "bg-tint-indigo" } as const;

/** Label of a storage-usage bucket: the X bookmarks bucket, a kind's label, or the bucket's own key. */
export function storageBucketLabel(bucket: string): string {
  if (bucket === X_BOOKMARKS_BUCKET.key) return X_BOOKMARKS_BUCKET.label;
  return kindInfoByKind.get(bucket)?.label ?? bucket;
}

/** Limits of the item model; text lengths count UTF-16 code units. */
export const MAX_TAGS_PER_ITEM = 100;
export const MAX_WAVEFORM_VALUES = 120;
export const MAX_TAG_NAME_LENGTH = 120;

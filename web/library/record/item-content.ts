// The content forms of an item, one per kind (two for video, five GitHub subtypes, four post platforms).
// Parsing drops unknown keys at every level, refuses null for optional fields, and gives the fields
// in writer order; the forms are tried in a fixed order and the first that fits wins.
import { z } from "zod";
import { NOTE_PALETTES } from "./colours";
import { MAX_WAVEFORM_VALUES } from "./item-kinds";
import { SPOTIFY_SUBTYPES } from "../sources/source-classification";
import {
  count,
  httpUrl,
  imageSource,
  nonNegativeNumber,
  offsetDateTime,
  positiveCount,
  text,
} from "./value-types";

export const pictureSchema = z.object({
  src: imageSource,
  alt: text,
  width: positiveCount.optional(),
  height: positiveCount.optional(),
});
export type Picture = z.output<typeof pictureSchema>;

export const linkContentSchema = z.object({
  kind: z.literal("link"),
  url: httpUrl,
  description: text.optional(),
  image: text.optional(),
  siteName: text.optional(),
});

export const imageContentSchema = z.object({
  kind: z.literal("image"),
  src: imageSource,
  alt: text,
  metadata: z
    .object({ width: positiveCount, height: positiveCount, mimeType: text, byteSize: positiveCount })
    .optional(),
});

export const articleContentSchema = z.object({
  kind: z.literal("article"),
  article: z.object({
    title: text,
    author: text.optional(),
    publication: text.optional(),
    publishedOn: text.optional(),
    readingMinutes: positiveCount,
    markdown: text,
    sourceUrl: httpUrl,
    image: pictureSchema.optional(),
  }),
});

export const bookContentSchema = z.object({
  kind: z.literal("book"),
  book: z.object({
    title: text,
    author: text.optional(),
    cover: imageSource,
    year: text.optional(),
    pages: positiveCount.optional(),
  }),
});

export const productContentSchema = z.object({
  kind: z.literal("product"),
  product: z.object({
    name: text,
    price: text,
    brand: text.optional(),
    image: imageSource.optional(),
    availability: text.optional(),
    variant: text.optional(),
  }),
});

export const codeContentSchema = z.object({
  kind: z.literal("code"),
  snippet: z.object({
    code: text,
    language: text.optional(),
    theme: text.optional(),
    filename: text.optional(),
    title: text.optional(),
  }),
});

export const spotifyContentSchema = z.object({
  kind: z.literal("spotify"),
  spotify: z.object({
    subtype: z.enum(SPOTIFY_SUBTYPES),
    title: text,
    description: text.optional(),
    artwork: text.optional(),
  }),
});

export const webVideoContentSchema = z.object({
  kind: z.literal("video"),
  video: z.object({
    title: text,
    creator: text,
    poster: text,
    duration: text,
    source: text,
    youtubeId: text,
    isShort: z.boolean().optional(),
  }),
});

export const fileVideoContentSchema = z.object({
  kind: z.literal("video"),
  videoFile: z.object({
    name: text,
    extension: text,
    mimeType: text,
    size: text,
    byteSize: count.optional(),
    url: imageSource,
  }),
});

export const noteContentSchema = z.object({
  kind: z.literal("note"),
  note: z.object({
    text: text.default(""),
    palette: z.enum(NOTE_PALETTES).optional(),
  }),
});

export const listContentSchema = z.object({
  kind: z.literal("list"),
  entries: z.array(z.object({ id: text, text, checked: z.boolean() })),
});

export const recipeIngredientSchema = z.object({
  id: text,
  measures: z.array(
    z.object({
      amount: z.number().gt(0),
      unit: text.optional(),
      pluralUnit: text.optional(),
    }),
  ),
  name: text,
  singularName: text.optional(),
  note: text.optional(),
  group: text.optional(),
});
export type RecipeIngredient = z.output<typeof recipeIngredientSchema>;

export const recipeContentSchema = z.object({
  kind: z.literal("recipe"),
  recipe: z.object({
    title: text,
    publication: text.optional(),
    author: text.optional(),
    publishedOn: text.optional(),
    minutes: positiveCount.optional(),
    image: pictureSchema.optional(),
    servings: z.object({ count: positiveCount, label: text, singularLabel: text }).optional(),
    ingredients: z.array(recipeIngredientSchema).default([]),
    method: z.array(text).default([]),
    notes: z.array(text).default([]),
    markdown: text.optional(),
    filledInByAi: z.literal(true).optional(),
  }),
});

export const eventContentSchema = z.object({
  kind: z.literal("event"),
  event: z.object({
    name: text,
    subtitle: text.optional(),
    startsAt: offsetDateTime,
    endsAt: offsetDateTime.optional(),
    venue: z.object({ name: text, address: text.optional() }),
    price: text.optional(),
    image: pictureSchema.optional(),
  }),
});

export const placeContentSchema = z.object({
  kind: z.literal("place"),
  place: z.object({
    name: text.optional(),
    category: text.optional(),
    address: text.optional(),
    area: text.optional(),
    coordinates: z.object({
      latitude: z.number().min(-90).max(90),
      longitude: z.number().min(-180).max(180),
    }),
    mapsUrl: httpUrl,
    map: z.object({ light: imageSource, dark: imageSource }).optional(),
  }),
});

export const quoteContentSchema = z.object({
  kind: z.literal("quote"),
  quote: z.object({
    text,
    by: text.optional(),
    work: text.optional(),
    language: text.optional(),
    translation: text.optional(),
  }),
});

export const documentContentSchema = z.object({
  kind: z.literal("document"),
  name: text,
  extension: text,
  size: text,
  byteSize: count,
  url: imageSource,
  pages: positiveCount.optional(),
  text: text.optional(),
});

const TRANSCRIPT_ENGINES = ["whisper", "openai"] as const;

/** An `engine` other than the known ones is dropped, not refused. */
function dropUnknownEngine(value: unknown): unknown {
  if (typeof value !== "object" || value === null || !("engine" in value)) return value;
  const engine = (value as { engine: unknown }).engine;
  if (engine === "whisper" || engine === "openai") return value;
  const { engine: _dropped, ...rest } = value as Record<string, unknown>;
  return rest;
}

export const audioTranscriptSchema = z.preprocess(
  dropUnknownEngine,
  z.object({
    status: z.enum(["done", "failed"]),
    text,
    segments: z.array(
      z
        .object({ start: nonNegativeNumber, end: nonNegativeNumber, text })
        .refine((segment) => segment.end >= segment.start, "A segment must not end before it starts"),
    ),
    language: text.optional(),
    engine: z.enum(TRANSCRIPT_ENGINES).optional(),
    model: text.optional(),
    error: text.optional(),
  }),
);
export type AudioTranscript = z.output<typeof audioTranscriptSchema>;

export const audioContentSchema = z.object({
  kind: z.literal("audio"),
  origin: z.enum(["recording", "file"]),
  name: text,
  extension: text,
  mimeType: text,
  size: text,
  byteSize: count.optional(),
  durationSeconds: nonNegativeNumber,
  waveform: z.array(z.number().min(0).max(1)).max(MAX_WAVEFORM_VALUES),
  url: imageSource,
  transcript: audioTranscriptSchema.optional(),
});

const githubLanguages = z.array(z.object({ name: text, bytes: count, color: text.optional() }));

const threadFields = {
  owner: text,
  repository: text,
  title: text,
  number: count,
  author: z.object({ login: text, avatar: text.optional() }),
  comments: count,
  openedOn: text,
  languages: githubLanguages.optional(),
};

export const githubRepositoryContentSchema = z.object({
  kind: z.literal("github"),
  subtype: z.literal("repository"),
  repository: z.object({
    owner: text,
    repository: text,
    avatar: text.optional(),
    description: text.optional(),
    stats: z
      .object({
        contributors: count.optional(),
        issues: count.optional(),
        discussions: count.optional(),
        stars: count.optional(),
        forks: count.optional(),
      })
      .optional(),
    languages: githubLanguages.optional(),
  }),
});

export const githubProfileContentSchema = z.object({
  kind: z.literal("github"),
  subtype: z.literal("profile"),
  profile: z.object({
    name: text,
    username: text,
    avatar: text.optional(),
    bio: text.optional(),
    followers: count.optional(),
    repositories: count.optional(),
  }),
});

export const githubIssueContentSchema = z.object({
  kind: z.literal("github"),
  subtype: z.literal("issue"),
  issue: z.object({ ...threadFields, state: z.enum(["open", "closed"]) }),
});

export const githubPullRequestContentSchema = z.object({
  kind: z.literal("github"),
  subtype: z.literal("pull-request"),
  pullRequest: z.object({ ...threadFields, state: z.enum(["open", "closed", "merged", "draft"]) }),
});

export const githubDiscussionContentSchema = z.object({
  kind: z.literal("github"),
  subtype: z.literal("discussion"),
  discussion: z.object(threadFields),
});

const postBodyFields = {
  author: text,
  handle: text,
  avatar: text.optional(),
  text,
  date: text.optional(),
};

const xPostMedia = z.union([
  z.object({ ...pictureSchema.shape, kind: z.literal("image") }),
  z.object({ kind: z.literal("video"), poster: pictureSchema }),
]);

export const xPostContentSchema = z.object({
  kind: z.literal("post"),
  platform: z.literal("x").optional(),
  post: z.object({
    ...postBodyFields,
    media: z.array(xPostMedia).optional(),
    xBookmark: z.literal(true).optional(),
    ogImage: pictureSchema.optional(),
    image: pictureSchema.optional(),
  }),
});

export const instagramPostContentSchema = z.object({
  kind: z.literal("post"),
  platform: z.literal("instagram"),
  post: z.object({ ...postBodyFields, image: pictureSchema.optional() }),
});

export const tiktokPostContentSchema = z.object({
  kind: z.literal("post"),
  platform: z.literal("tiktok"),
  post: z.object({ ...postBodyFields, format: z.enum(["video", "photo"]), image: pictureSchema.optional() }),
});

export const linkedinPostContentSchema = z.object({
  kind: z.literal("post"),
  platform: z.literal("linkedin"),
  post: z.object({
    ...postBodyFields,
    image: pictureSchema.optional(),
    isVideo: z.literal(true).optional(),
    article: z.object({ title: text, source: text }).optional(),
  }),
});

/** Every content form, in the order in which they are tried. */
export const itemContentSchema = z.union([
  linkContentSchema,
  imageContentSchema,
  articleContentSchema,
  bookContentSchema,
  productContentSchema,
  codeContentSchema,
  spotifyContentSchema,
  webVideoContentSchema,
  fileVideoContentSchema,
  noteContentSchema,
  listContentSchema,
  recipeContentSchema,
  eventContentSchema,
  placeContentSchema,
  quoteContentSchema,
  documentContentSchema,
  audioContentSchema,
  githubRepositoryContentSchema,
  githubProfileContentSchema,
  githubIssueContentSchema,
  githubPullRequestContentSchema,
  githubDiscussionContentSchema,
  xPostContentSchema,
  instagramPostContentSchema,
  tiktokPostContentSchema,
  linkedinPostContentSchema,
]);

export type ItemContent = z.output<typeof itemContentSchema>;
export type ItemContentOf<K extends ItemContent["kind"]> = Extract<ItemContent, { kind: K }>;

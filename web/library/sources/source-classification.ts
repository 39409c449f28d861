// The classification of a saved link: its link kind, the item kind it decides, and the link kind's own fields.
import { z } from "zod";
import { httpUrl, positiveCount, text } from "../record/value-types";

export const SPOTIFY_SUBTYPES = ["track", "album", "artist", "playlist", "show", "episode", "audiobook", "user", "page"] as const;
export type SpotifySubtype = (typeof SPOTIFY_SUBTYPES)[number];

export const LINK_KINDS = [
  "github",
  "x-post",
  "instagram-post",
  "tiktok-post",
  "linkedin-post",
  "spotify",
  "pinterest-pin",
  "youtube-video",
  "article",
  "product",
  "recipe",
  "book",
  "event",
  "quote",
  "link",
  "maps-place",
] as const;
export type LinkKind = (typeof LINK_KINDS)[number];

const common = {
  normalizedUrl: httpUrl,
  confidence: z.number().min(0).max(1),
  decidedBy: z.enum(["url", "model", "fallback"]),
};

const githubLinkFields = z.union([
  z.object({ subtype: z.literal("repository"), owner: text, repository: text }),
  z.object({ subtype: z.enum(["issue", "pull-request", "discussion"]), owner: text, repository: text, number: positiveCount }),
  z.object({ subtype: z.literal("profile"), username: text }),
]);

export const sourceClassificationSchema = z.union([
  z.object({ ...common, linkKind: z.literal("github"), itemKind: z.literal("github"), github: githubLinkFields }),
  z.object({ ...common, linkKind: z.literal("x-post"), itemKind: z.literal("post"), post: z.object({ id: text, username: text }) }),
  z.object({ ...common, linkKind: z.literal("instagram-post"), itemKind: z.literal("post"), post: z.object({ shortcode: text }) }),
  z.object({ ...common, linkKind: z.literal("tiktok-post"), itemKind: z.literal("post"), post: z.object({ handle: text, id: text }).optional() }),
  z.object({ ...common, linkKind: z.literal("linkedin-post"), itemKind: z.literal("post"), post: z.object({ id: text }) }),
  z.object({
    ...common,
    linkKind: z.literal("spotify"),
    itemKind: z.literal("spotify"),
    spotify: z.object({ subtype: z.enum(SPOTIFY_SUBTYPES), id: text.optional() }),
  }),
  z.object({ ...common, linkKind: z.literal("pinterest-pin"), itemKind: z.literal("image") }),
  z.object({ ...common, linkKind: z.literal("youtube-video"), itemKind: z.literal("video"), youtube: z.object({ id: text }) }),
  z.object({ ...common, linkKind: z.literal("article"), itemKind: z.literal("article") }),
  z.object({ ...common, linkKind: z.literal("product"), itemKind: z.literal("product") }),
  z.object({ ...common, linkKind: z.literal("recipe"), itemKind: z.literal("recipe") }),
  z.object({ ...common, linkKind: z.literal("book"), itemKind: z.literal("book") }),
  z.object({ ...common, linkKind: z.literal("event"), itemKind: z.literal("event") }),
  z.object({ ...common, linkKind: z.literal("quote"), itemKind: z.literal("quote") }),
  z.object({ ...common, linkKind: z.literal("link"), itemKind: z.literal("link") }),
  z.object({ ...common, linkKind: z.literal("maps-place"), itemKind: z.literal("place") }),
]);

export type SourceClassification = z.output<typeof sourceClassificationSchema>;

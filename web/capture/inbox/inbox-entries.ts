// The saves the browser extension leaves in the inbox folder: one JSON file each, of exactly
// these shapes. Optional fields may be missing but never null; unknown fields are dropped.
import { z } from "zod";

const picture = z.object({
  src: z.string(),
  alt: z.string(),
  width: z.number().optional(),
  height: z.number().optional(),
});

export const xBookmarkPostSchema = z.object({
  id: z.string(),
  handle: z.string(),
  author: z.string(),
  avatar: z.string().optional(),
  text: z.string(),
  date: z.string().optional(),
  media: z.array(
    z.discriminatedUnion("kind", [
      picture.extend({ kind: z.literal("image") }),
      z.object({ kind: z.literal("video"), poster: picture }),
    ]),
  ),
});

export type XBookmarkPost = z.infer<typeof xBookmarkPostSchema>;

const page = z.object({ url: z.string(), title: z.string(), html: z.string() });

export const inboxEntrySchema = z.discriminatedUnion("kind", [
  page.extend({ kind: z.literal("page") }),
  z.object({ kind: z.literal("link"), url: z.string() }),
  z.object({ kind: z.literal("note"), text: z.string(), pageUrl: z.string().optional() }),
  z.object({ kind: z.literal("quote"), text: z.string().trim().min(1), page }),
  z.object({
    kind: z.literal("image"),
    pageUrl: z.string(),
    imageUrl: z.string().optional(),
    dataUrl: z.string().startsWith("data:").optional(),
    alt: z.string().optional(),
  }),
  z.object({ kind: z.literal("x-bookmarks"), importId: z.string(), posts: z.array(xBookmarkPostSchema), finished: z.boolean() }),
]);

export type InboxEntry = z.infer<typeof inboxEntrySchema>;
export type XBookmarksBatch = Extract<InboxEntry, { kind: "x-bookmarks" }>;

export class InboxJsonError extends Error {
  constructor(cause: unknown) {
    super(`The inbox file isn't JSON: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = "InboxJsonError";
  }
}

/** The entry of an inbox file; none for an empty file or a value of no known shape. Text that is not JSON throws. */
export function parseInboxEntry(text: string): InboxEntry | undefined {
  if (text === "") return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new InboxJsonError(error);
  }
  const parsed = inboxEntrySchema.safeParse(value);
  return parsed.success ? parsed.data : undefined;
}

// The saves the browser extension leaves in the inbox folder: one JSON file each, of exactly
// these shapes. Optional fields may be missing but never null; unknown fields are dropped.
import { z } from "zod";
import { parseWebUrl } from "../../library/sources/link-url";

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
export type NoteEntry = Extract<InboxEntry, { kind: "note" }>;

export class InboxJsonError extends Error {
  constructor(cause: unknown) {
    super(`The inbox file isn't JSON: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = "InboxJsonError";
  }
}

/** The longest text a save may hold, other than a page's HTML and a picture's data; the browser host refuses longer ones. */
export const INBOX_TEXT_LIMIT = 1_048_576;
export const INBOX_TEXT_TOO_LONG = "That text is too long for Quarn to save from the browser (over 1 MB).";

/** Whether a text of the value (or a key) passes the limit; walked without recursing. */
function holdsTooLongText(value: unknown): boolean {
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const next = pending.pop();
    if (typeof next === "string") {
      if (next.length > INBOX_TEXT_LIMIT) return true;
    } else if (Array.isArray(next)) {
      pending.push(...next);
    } else if (typeof next === "object" && next !== null) {
      for (const [key, field] of Object.entries(next)) {
        if (key.length > INBOX_TEXT_LIMIT) return true;
        if (!(typeof field === "string" && (key === "html" || key === "dataUrl"))) pending.push(field);
      }
    }
  }
  return false;
}

/**
 * Whether what the entry would open is a web address (or, for a picture, its own data). A save
 * of a javascript: or file: address can never be captured, so it is no entry at all rather
 * than a capture to try again.
 */
function opensWebAddress(entry: InboxEntry): boolean {
  switch (entry.kind) {
    case "page":
    case "link":
      return parseWebUrl(entry.url) !== undefined;
    case "image":
      return entry.dataUrl !== undefined || entry.imageUrl === undefined || parseWebUrl(entry.imageUrl) !== undefined;
    default:
      return true;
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
  // Left by a host that let it through: refused as the host refuses it now.
  if (holdsTooLongText(value)) throw new Error(INBOX_TEXT_TOO_LONG);
  const parsed = inboxEntrySchema.safeParse(value);
  return parsed.success && opensWebAddress(parsed.data) ? parsed.data : undefined;
}

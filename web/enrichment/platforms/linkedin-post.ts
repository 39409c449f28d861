// A LinkedIn post read from the JSON-LD of its page: the first SocialMediaPosting or
// VideoObject entry that has the expected form and names a person.
import { z } from "zod";
import { entryTypes, parseHtmlDocument, structuredDataEntries } from "../html-document";
import { longDate } from "./post-text";
import { defined } from "./platform-steps";

const person = z.object({ name: z.string(), image: z.object({ url: z.string().optional() }).optional() });
const picture = z.object({ url: z.string() });
const postingSchema = z.object({
  datePublished: z.string().optional(),
  headline: z.string().optional(),
  articleBody: z.string().optional(),
  description: z.string().optional(),
  thumbnailUrl: z.string().optional(),
  width: z.number().optional(),
  height: z.number().optional(),
  author: person.optional(),
  creator: person.optional(),
  image: z.union([picture, z.array(picture)]).optional(),
  sharedContent: z.object({ headline: z.string().optional(), author: z.object({ name: z.string().optional() }).optional() }).optional(),
});

const POST_TYPES = ["SocialMediaPosting", "VideoObject"];

function postText(text: string): string {
  return text.normalize("NFKC").replace(/\u00a0/g, " ").trim();
}

function size(value: number | undefined): number | undefined {
  return value !== undefined && Number.isSafeInteger(value) && value > 0 ? value : undefined;
}

export interface LinkedinPost {
  author: string;
  handle: "LinkedIn";
  text: string;
  avatar?: string;
  date?: string;
  image?: { src: string; alt: string; width?: number; height?: number };
  isVideo?: true;
  article?: { title: string; source: string };
}

export function linkedinPost(html: string): LinkedinPost | undefined {
  const entry = structuredDataEntries(parseHtmlDocument(html)).find((candidate) => entryTypes(candidate).some((type) => POST_TYPES.includes(type)));
  if (!entry) return undefined;
  const parsed = postingSchema.safeParse(entry);
  if (!parsed.success) return undefined;
  const posting = parsed.data;
  const who = posting.author ?? posting.creator;
  if (!who) return undefined;
  const author = who.name.trim();
  const text = postText(posting.articleBody ?? posting.description ?? posting.headline ?? "");
  const width = size(posting.width);
  const height = size(posting.height);
  const firstImage = Array.isArray(posting.image) ? posting.image[0]?.url : posting.image?.url;
  const cover = posting.thumbnailUrl
    ? defined({ src: posting.thumbnailUrl, width: width && height ? width : undefined, height: width && height ? height : undefined })
    : firstImage
      ? { src: firstImage }
      : undefined;
  const shared = posting.sharedContent;
  const sharedTitle = shared?.headline?.split(/\r?\n/)[0]?.trim();
  const sharedSource = shared?.author?.name?.trim();
  return defined({
    author,
    handle: "LinkedIn" as const,
    text,
    avatar: who.image?.url,
    date: longDate(posting.datePublished),
    image: cover ? { ...cover, alt: `Post by ${author}` } : undefined,
    isVideo: posting.thumbnailUrl ? (true as const) : undefined,
    article: sharedTitle && sharedSource ? { title: sharedTitle, source: sharedSource } : undefined,
  });
}

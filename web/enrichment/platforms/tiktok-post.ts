// A TikTok post read from the data its video page carries for the page's own scripts.
import { z } from "zod";
import { recognizeLink } from "../../library/sources/link-recognisers";
import { parseHtmlDocument } from "../html-document";
import { endpointUrl } from "./platform-endpoints";
import { postDocument } from "../links/prepared-link";
import { longDate, titleFromText } from "./post-text";
import type { SocialPageReader } from "./social-pages";
import { defined, type ClassificationOf, type LinkPreparationSteps, type PlatformResult } from "./platform-steps";

export type TiktokClassification = ClassificationOf<"tiktok-post">;

export interface TiktokDependencies {
  pages: SocialPageReader;
  // For the subtitle address the page names.
  publicPages: SocialPageReader;
  steps: LinkPreparationSteps;
  // TikTok's origin for video pages, a setting of the window.
  origin: string;
}

const textList = z.array(z.string()).optional();
const itemStructSchema = z.object({
  desc: z.string(),
  createTime: z.union([z.number(), z.string().regex(/^\d+$/)]).optional(),
  author: z.object({ uniqueId: z.string(), nickname: z.string().optional() }),
  video: z
    .object({
      cover: z.string().optional(),
      width: z.number().optional(),
      height: z.number().optional(),
      subtitleInfos: z.array(z.object({ Url: z.string().optional(), Format: z.string().optional() })).optional(),
    })
    .optional(),
  imagePost: z
    .object({
      images: z.array(
        z.object({
          imageURL: z.object({ urlList: z.array(z.string()) }),
          imageWidth: z.number().optional(),
          imageHeight: z.number().optional(),
        }),
      ),
    })
    .optional(),
  diversificationLabels: textList,
  suggestedWords: textList,
  stickersOnItem: z.array(z.object({ stickerText: textList })).optional(),
});
const pageDataSchema = z.object({
  __DEFAULT_SCOPE__: z.object({ "webapp.video-detail": z.object({ itemInfo: z.object({ itemStruct: itemStructSchema }) }) }),
});

export interface TiktokPostFacts {
  caption: string;
  author: string;
  handle: string;
  format: "video" | "photo";
  postedAt?: number;
  cover?: { src: string; width?: number; height?: number };
  pictures: string[];
  labels: string[];
  suggestedSearches: string[];
  wordsOnScreen: string[];
  transcriptUrl?: string;
}

function sized(src: string | undefined, width: number | undefined, height: number | undefined) {
  if (!src) return undefined;
  const both = width !== undefined && height !== undefined && Number.isSafeInteger(width) && Number.isSafeInteger(height) && width > 0 && height > 0;
  return both ? { src, width, height } : { src };
}

export function readTiktokPage(html: string): TiktokPostFacts {
  const script = parseHtmlDocument(html).querySelector("script#__UNIVERSAL_DATA_FOR_REHYDRATION__");
  let data: unknown;
  try {
    data = JSON.parse(script?.textContent ?? "");
  } catch {
    data = undefined;
  }
  const parsed = pageDataSchema.safeParse(data);
  if (!parsed.success) throw new Error("The TikTok page has no post.");
  const item = parsed.data.__DEFAULT_SCOPE__["webapp.video-detail"].itemInfo.itemStruct;
  const photos = item.imagePost?.images ?? [];
  const first = photos[0];
  return defined({
    caption: item.desc.trim(),
    author: item.author.nickname?.trim() || item.author.uniqueId,
    handle: item.author.uniqueId,
    format: item.imagePost ? ("photo" as const) : ("video" as const),
    postedAt: item.createTime === undefined ? undefined : Number(item.createTime),
    cover: (first && sized(first.imageURL.urlList[0], first.imageWidth, first.imageHeight)) || sized(item.video?.cover, item.video?.width, item.video?.height),
    pictures: photos.flatMap((photo) => (photo.imageURL.urlList[0] ? [photo.imageURL.urlList[0]] : [])),
    labels: item.diversificationLabels ?? [],
    suggestedSearches: item.suggestedWords ?? [],
    wordsOnScreen: (item.stickersOnItem ?? []).flatMap((sticker) => sticker.stickerText ?? []),
    transcriptUrl: item.video?.subtitleInfos?.find((subtitle) => subtitle.Format === "webvtt")?.Url,
  });
}

// A short link followed to the post it leads to.
export async function followTiktokShortLink(classification: TiktokClassification, pages: SocialPageReader): Promise<TiktokClassification> {
  const { page } = await pages.readOgTags(classification.normalizedUrl);
  const own = recognizeLink(page.url);
  if (own?.linkKind !== "tiktok-post") throw new Error("The TikTok short link doesn't lead to a post.");
  return own;
}

// The spoken words of a WebVTT subtitle file; none when there is no address or it cannot be read.
export async function readTiktokTranscript(address: string | undefined, pages: SocialPageReader): Promise<string | undefined> {
  if (!address) return undefined;
  try {
    const lines = (await pages.readText(address))
      .split(/\r?\n/)
      .map((line) => line.trim())
      .filter((line) => line !== "" && line !== "WEBVTT" && !line.includes("-->") && !/^\d+$/.test(line));
    return lines.length > 0 ? lines.join("\n") : undefined;
  } catch {
    return undefined;
  }
}

export async function prepareTiktokPost(given: TiktokClassification, deps: TiktokDependencies): Promise<PlatformResult> {
  const classification = given.post ? given : await followTiktokShortLink(given, deps.pages);
  if (!classification.post) throw new Error("The TikTok link doesn't lead to a post.");
  const videoPage = endpointUrl(deps.origin, `/@${encodeURIComponent(classification.post.handle)}/video/${classification.post.id}`);
  const facts = readTiktokPage((await deps.pages.readOgTags(videoPage)).html);
  const date = facts.postedAt === undefined ? undefined : longDate(facts.postedAt * 1000);
  const title = titleFromText(facts.caption, facts.author);
  const post = defined({
    author: facts.author,
    handle: `@${facts.handle}`,
    text: facts.caption,
    format: facts.format,
    date,
    image: facts.cover ? { ...facts.cover, alt: facts.caption || `Post by ${facts.author}` } : undefined,
  });
  const result: PlatformResult = {
    classification,
    item: { title, content: { kind: "post", platform: "tiktok", post } },
    preview: defined({
      url: classification.normalizedUrl,
      title,
      description: facts.caption === "" ? undefined : facts.caption,
      image: facts.cover?.src,
      siteName: "TikTok",
    }),
  };
  return deps.steps.withPostRecipe(result, async () =>
    postDocument({
      url: classification.normalizedUrl,
      platform: "TikTok",
      author: `${facts.author} (@${facts.handle})`,
      publication: date,
      parts: [
        { label: "Caption", text: facts.caption },
        { label: "Words on screen", text: facts.wordsOnScreen.join("\n") },
        { label: "What's said in the video", text: await readTiktokTranscript(facts.transcriptUrl, deps.publicPages) },
        { label: "TikTok's labels", text: facts.labels.join(", ") },
        { label: "Searches TikTok suggests for it", text: facts.suggestedSearches.join(", ") },
      ],
      pictures: facts.pictures.length > 0 ? facts.pictures : [facts.cover?.src],
    }),
  );
}

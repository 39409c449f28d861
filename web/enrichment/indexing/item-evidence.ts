// What the model reads of a saved item: labelled lines by kind, and the picture, page or
// README that may go with them. Text kinds, and audio without a finished transcript, give none.
import { ingredientLine, methodStepText } from "../../library/display/recipe-text";
import type { ItemContent } from "../../library/record/item-content";
import type { ItemRecord } from "../../library/record/item-record";
import { contentDisplayName, isReadyForDescription, transcriptText } from "../../library/record/item-text";
import { isItemFilePath } from "../../library/record/value-types";

export const EVIDENCE_TEXT_LIMIT = 12_000;

export interface ItemEvidence {
  text: string;
  imageUrl?: string;
  filePath?: string;
  pageUrl?: string;
  readmeOf?: { owner: string; repository: string };
}

type Line = [label: string, value: string | undefined];

interface KindEvidence {
  lines: Line[];
  picture?: string;
  pageUrl?: string;
  readmeOf?: { owner: string; repository: string };
}

export type EvidenceRecord = Pick<ItemRecord, "title" | "note" | "thumbnail" | "content">;

const details = (value: unknown) => JSON.stringify(value, null, 1);

function postPicture(content: Extract<ItemContent, { kind: "post" }>): string | undefined {
  if (content.platform === undefined || content.platform === "x") {
    const post = content.post as Extract<ItemContent, { kind: "post"; platform?: "x" }>["post"];
    const first = post.media?.[0];
    const media = first ? (first.kind === "video" ? first.poster.src : first.src) : undefined;
    return media ?? post.image?.src ?? post.ogImage?.src;
  }
  return content.post.image?.src;
}

function kindEvidence(content: ItemContent): KindEvidence {
  switch (content.kind) {
    case "image":
      return { lines: [["Alt text", content.alt]], picture: content.src };
    case "link":
      return {
        lines: [
          ["Address", content.url],
          ["Site", content.siteName],
          ["Description", content.description],
        ],
        picture: content.image,
        pageUrl: content.url,
      };
    case "article":
      return {
        lines: [
          ["Author", content.article.author],
          ["Publication", content.article.publication],
          ["Text", content.article.markdown],
        ],
        picture: content.article.image?.src,
      };
    case "recipe": {
      const { recipe } = content;
      const lines: Line[] = [
        ["Author", recipe.author],
        ["Publication", recipe.publication],
      ];
      if (recipe.markdown !== undefined && recipe.markdown.trim() !== "") lines.push(["Recipe", recipe.markdown]);
      else
        lines.push(
          ["Ingredients", recipe.ingredients.map((ingredient) => ingredientLine(ingredient, 1)).join("\n")],
          ["Method", recipe.method.map((step) => methodStepText(step, recipe.ingredients)).join("\n")],
          ["Notes", recipe.notes.join("\n")],
        );
      return { lines, picture: recipe.image?.src };
    }
    case "event":
      return {
        lines: [
          ["Starts", content.event.startsAt],
          ["Venue", content.event.venue.name],
          ["Address", content.event.venue.address],
        ],
        picture: content.event.image?.src,
      };
    case "place":
      return {
        lines: [
          ["Category", content.place.category],
          ["Address", content.place.address],
          ["Area", content.place.area],
        ],
      };
    case "quote":
      return {
        lines: [
          ["Quote", content.quote.text],
          ["By", content.quote.by],
          ["From", content.quote.work],
          ["Translation", content.quote.translation],
        ],
      };
    case "post":
      return { lines: [["Saved details", details(content.post)]], picture: postPicture(content) };
    case "video":
      if ("videoFile" in content)
        return {
          lines: [
            ["File", content.videoFile.name],
            ["Format", content.videoFile.extension],
          ],
        };
      return { lines: [["Saved details", details(content.video)]], picture: content.video.poster };
    case "product":
      return { lines: [["Saved details", details(content.product)]], picture: content.product.image };
    case "book":
      return { lines: [["Saved details", details(content.book)]], picture: content.book.cover };
    case "spotify":
      return { lines: [["Saved details", details(content.spotify)]], picture: content.spotify.artwork };
    case "audio":
      return { lines: [["Transcript", transcriptText(content)]] };
    case "github":
      return {
        lines: [["Saved details", details(content)]],
        readmeOf:
          content.subtype === "repository"
            ? { owner: content.repository.owner, repository: content.repository.repository }
            : undefined,
      };
    default:
      return { lines: [] };
  }
}

export function itemEvidence(record: EvidenceRecord): ItemEvidence | undefined {
  if (!isReadyForDescription(record.content)) return undefined;
  const kind = kindEvidence(record.content);
  const lines: Line[] = [
    ["Kind", contentDisplayName(record.content)],
    ["Title", record.title],
    ["Note", record.note],
    ...kind.lines,
  ];
  const text = lines
    .filter(([, value]) => value !== undefined && value.trim() !== "")
    .map(([label, value]) => `${label}: ${value}`)
    .join("\n")
    .slice(0, EVIDENCE_TEXT_LIMIT);
  const evidence: ItemEvidence = { text };
  const picture = kind.picture;
  if (picture !== undefined && picture.startsWith("http")) evidence.imageUrl = picture;
  else if (picture !== undefined && isItemFilePath(picture)) evidence.filePath = picture;
  else if (record.thumbnail !== undefined && isItemFilePath(record.thumbnail)) evidence.filePath = record.thumbnail;
  if (kind.pageUrl !== undefined) evidence.pageUrl = kind.pageUrl;
  if (kind.readmeOf !== undefined) evidence.readmeOf = kind.readmeOf;
  return evidence;
}

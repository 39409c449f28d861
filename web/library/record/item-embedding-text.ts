// The text an item's meaning-search vector is made from.
import type { ItemContent } from "./item-content";

const WEB_ADDRESS = /https?:\/\/\S*/gi;

function isBlank(text: string | undefined): boolean {
  return text === undefined || text.trim() === "";
}

function xBookmarkText(content: ItemContent): string | undefined {
  if (content.kind !== "post" || !("xBookmark" in content.post) || content.post.xBookmark !== true) return undefined;
  const { author, handle, text } = content.post;
  const postText = text.replace(WEB_ADDRESS, "").replace(/\s+/g, " ").trim();
  const media = "media" in content.post ? (content.post.media ?? []) : [];
  const altTexts = media.map((entry) => (entry.kind === "video" ? entry.poster.alt : entry.alt)).filter((alt) => !isBlank(alt));
  if (postText === "" && altTexts.length === 0) return undefined;
  return [`Post on X by ${author} (@${handle}).`, ...(postText === "" ? [] : [postText]), ...altTexts].join("\n");
}

/**
 * The item's index text when it has one; for a post imported from X bookmarks, its author line,
 * its text without web addresses and its pictures' alt texts, one per line; else nothing.
 */
export function itemEmbeddingText(record: { indexText?: string | null; content: ItemContent }): string | undefined {
  if (typeof record.indexText === "string" && !isBlank(record.indexText)) return record.indexText;
  return xBookmarkText(record.content);
}

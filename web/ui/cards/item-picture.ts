// The picture and the source line of an item, used by list rows, previews and tooltips, and the
// kind label of a list row. Picture addresses are as stored: resolve them through the item's files.
import { contentDisplayName } from "../../library/record/item-text";
import type { ItemContent, ItemRecord } from "../../library/record/item-record";
import { PLATFORM_HOSTS } from "../../library/sources/platform-hosts";
import { coordinatesText } from "../../library/display/places";
import { documentFormatLabel } from "../../documents/document-kinds";

type CardItem = Pick<ItemRecord, "content" | "thumbnail" | "sourceAction" | "sourceClassification">;
type PostContent = Extract<ItemContent, { kind: "post" }>;

function postPicture(content: PostContent): string | undefined {
  const post = content.post;
  if (content.platform === "instagram" || content.platform === "tiktok" || content.platform === "linkedin") {
    return content.post.image?.src ?? post.avatar;
  }
  const first = content.post.media?.[0];
  const attachment = first ? (first.kind === "video" ? first.poster.src : first.src) : undefined;
  return attachment ?? content.post.ogImage?.src ?? content.post.image?.src ?? post.avatar;
}

/** The stored address of the item's picture, or nothing for kinds drawn without one. */
export function itemPictureAddress(item: CardItem): string | undefined {
  const content = item.content;
  switch (content.kind) {
    case "image":
      return item.thumbnail ?? content.src;
    case "book":
      return content.book.cover;
    case "product":
      return content.product.image;
    case "spotify":
      return content.spotify.artwork;
    case "video":
      return "videoFile" in content ? item.thumbnail : content.video.poster;
    case "github":
      if (content.subtype === "repository") return content.repository.avatar;
      if (content.subtype === "profile") return content.profile.avatar;
      if (content.subtype === "issue") return content.issue.author.avatar;
      if (content.subtype === "pull-request") return content.pullRequest.author.avatar;
      return content.discussion.author.avatar;
    case "post":
      return postPicture(content);
    case "article":
      return content.article.image?.src;
    case "recipe":
      return content.recipe.image?.src;
    case "event":
      return content.event.image?.src;
    case "document":
      return item.thumbnail;
    case "link":
      return content.image;
    default:
      return undefined;
  }
}

/** The item's source link: its stored source action, else a link's own address. */
export function itemSourceLink(item: Pick<ItemRecord, "content" | "sourceAction">): string | undefined {
  return item.sourceAction?.href ?? (item.content.kind === "link" ? item.content.url : undefined);
}

export function hostWithoutWww(address: string): string | undefined {
  try {
    const host = new URL(address).hostname;
    return host ? host.replace(/^www\./, "") : undefined;
  } catch {
    return undefined;
  }
}

function kindSourceLine(item: CardItem): string {
  const content = item.content;
  switch (content.kind) {
    case "image":
      return "In your library";
    case "book":
      return content.book.author || "Book";
    case "product":
      return content.product.brand || "Product";
    case "spotify":
      return content.spotify.description || "Spotify";
    case "video":
      return "videoFile" in content ? content.videoFile.size : content.video.creator;
    case "github":
      return PLATFORM_HOSTS.github.web;
    case "post":
      return content.post.author;
    case "article":
      return content.article.publication || "Article";
    case "recipe":
      return content.recipe.publication || "Recipe";
    case "event":
      return content.event.venue.name;
    case "place": {
      const parts = [content.place.category, content.place.area].filter((part) => part);
      return parts.length > 0 ? parts.join(" · ") : coordinatesText(content.place.coordinates);
    }
    case "quote":
      return content.quote.by || "Quote";
    case "code":
      return content.snippet.filename || "Code snippet";
    case "note":
      return "Your notes";
    case "list": {
      const done = content.entries.filter((entry) => entry.checked).length;
      return `${done} of ${content.entries.length} complete`;
    }
    case "document":
      return `${documentFormatLabel(content.extension)} · ${content.size}`;
    case "audio": {
      const label = contentDisplayName(content);
      return content.origin === "recording" ? label : `${label} · ${content.extension.toUpperCase()}`;
    }
    case "link":
      return hostWithoutWww(content.url) ?? "Saved link";
  }
}

export function itemSourceLine(item: CardItem): string {
  const link = item.sourceAction?.href;
  if (link !== undefined) return hostWithoutWww(link) ?? "Saved link";
  return kindSourceLine(item);
}

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** The kind column of a list row. */
export function itemKindLabel(item: CardItem): string {
  const content = item.content;
  if (content.kind === "document") return documentFormatLabel(content.extension);
  if (content.kind === "audio") return contentDisplayName(content);
  return capitalised(item.sourceClassification?.itemKind ?? content.kind);
}

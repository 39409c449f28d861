// Text drawn from an item's content: the body that word search reads, the finished transcript,
// display names, and whether the AI may describe the item yet.
import type { AudioTranscript, ItemContent, ItemContentOf } from "./item-content";
import { itemKindInfo, TEXT_KINDS, VOICE_NOTE_DISPLAY_NAME, type ItemKind } from "./item-kinds";

type Part = string | undefined | null;

function githubParts(content: ItemContentOf<"github">): Part[] {
  switch (content.subtype) {
    case "repository": {
      const { owner, repository, description } = content.repository;
      return [owner, repository, description];
    }
    case "profile": {
      const { name, username, bio } = content.profile;
      return [name, username, bio];
    }
    case "issue": {
      const { owner, repository, title, author, state } = content.issue;
      return [owner, repository, title, author.login, state];
    }
    case "pull-request": {
      const { owner, repository, title, author, state } = content.pullRequest;
      return [owner, repository, title, author.login, state];
    }
    case "discussion": {
      const { owner, repository, title, author } = content.discussion;
      return [owner, repository, title, author.login, "discussion"];
    }
  }
}

function bodyParts(content: ItemContent): Part[] {
  switch (content.kind) {
    case "note":
      return [content.note.text];
    case "list":
      return content.entries.map((entry) => entry.text);
    case "article":
      return [content.article.author, content.article.publication, content.article.markdown];
    case "code":
      return [content.snippet.filename, content.snippet.language, content.snippet.code];
    case "github":
      return githubParts(content);
    case "book":
      return [content.book.author, content.book.title];
    case "product":
      return [content.product.brand, content.product.name, content.product.variant];
    case "post":
      return [content.post.author, content.post.handle, content.post.text];
    case "spotify":
      return [content.spotify.description, content.spotify.title];
    case "video":
      return "videoFile" in content
        ? [content.videoFile.name, content.videoFile.extension]
        : [content.video.creator, content.video.title];
    case "recipe": {
      const { author, publication, ingredients, method, notes, markdown } = content.recipe;
      return [
        author,
        publication,
        ...(ingredients ?? []).map((ingredient) => ingredient.name),
        ...(method ?? []),
        ...(notes ?? []),
        markdown,
      ];
    }
    case "event":
      return [content.event.name, content.event.subtitle, content.event.venue?.name, content.event.venue?.address];
    case "place":
      return [content.place.name, content.place.category, content.place.address, content.place.area];
    case "quote":
      return [content.quote.text, content.quote.by, content.quote.work, content.quote.translation];
    case "document":
      return [content.name, content.extension, content.text];
    case "audio":
      return [content.name, transcriptText(content)];
    case "image":
      return [content.alt];
    case "link":
      return [content.url, content.description];
  }
}

/** The content's searchable text: its parts in a fixed order per kind, blank ones dropped, joined by spaces. */
export function itemBodyText(content: ItemContent): string {
  return bodyParts(content)
    .filter((part): part is string => typeof part === "string" && part.trim() !== "")
    .join(" ");
}

/** The text of a finished transcript, trimmed, or nothing. */
export function transcriptText(content: { transcript?: AudioTranscript }): string | undefined {
  const transcript = content.transcript;
  if (transcript?.status !== "done") return undefined;
  const text = transcript.text.trim();
  return text === "" ? undefined : text;
}

/** Whether the AI may describe the item now: never for text kinds, for audio once it has a transcript. */
export function isReadyForDescription(content: ItemContent): boolean {
  if (TEXT_KINDS.has(content.kind)) return false;
  if (content.kind === "audio") return transcriptText(content) !== undefined;
  return true;
}

export function kindDisplayName(kind: ItemKind): string {
  return itemKindInfo(kind).displayName;
}

/** "Voice note" for an audio recording, else the kind's display name. */
export function contentDisplayName(content: ItemContent): string {
  if (content.kind === "audio" && content.origin === "recording") return VOICE_NOTE_DISPLAY_NAME;
  return kindDisplayName(content.kind);
}

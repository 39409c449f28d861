// Source identity: the text key that tells whether two items come from the same source.
import { itemContentSchema, type ItemContent } from "../record/item-content";
import type { ItemRecord } from "../record/item-record";
import { hostWithoutPrefix, pathSegments, rewriteQuery } from "./link-url";
import { PLATFORM_HOSTS as HOSTS, SOURCE_KEY_PLACEHOLDER_BASE } from "./platform-hosts";
import { isItemFilePath } from "../record/value-types";

/** Tracking parameters left out of a source key, matched with case. */
export function isSourceKeyTrackingParameter(name: string): boolean {
  return name.startsWith("utm_") || name === "fbclid" || name === "gclid";
}

function platformKey(url: URL): string | undefined {
  const host = hostWithoutPrefix(url.hostname, ["www", "mobile"]);
  if (host === HOSTS.x.current || host === HOSTS.x.former) {
    const status = /\/status\/(\d+)/.exec(url.pathname);
    if (status) return `${HOSTS.x.current}/status/${status[1]}`;
  }
  if (host === HOSTS.tiktok.main) {
    const [first, format, third] = pathSegments(url);
    const digits = third === undefined ? null : /^\d+/.exec(third);
    if (first && first.length > 1 && first.startsWith("@") && (format === "video" || format === "photo") && digits) {
      return `${HOSTS.tiktok.main}/post/${digits[0]}`;
    }
  }
  if (HOSTS.pinterest.host.test(host)) {
    const pin = /^\/pin\/(?:[^/]*-)?(\d+)/.exec(url.pathname);
    if (pin) return `${HOSTS.pinterest.main}/pin/${pin[1]}`;
  }
  return undefined;
}

/** The comparable key of one URL or path: platform keys for X, TikTok and Pinterest, else host, path and query. */
export function sourceIdentityKey(text: string): string {
  let url: URL;
  try {
    url = new URL(text, SOURCE_KEY_PLACEHOLDER_BASE);
  } catch {
    return text;
  }
  const platform = platformKey(url);
  if (platform !== undefined) return platform;
  url.hash = "";
  rewriteQuery(url, isSourceKeyTrackingParameter);
  const host = hostWithoutPrefix(url.host, ["www"]);
  const path = url.pathname.endsWith("/") ? url.pathname.slice(0, -1) : url.pathname;
  return `${host}${path}${url.search}`;
}

/** The content in writer order (and without unknown keys) when it fits its schema, else as given. */
function contentInWriterOrder(content: ItemContent): ItemContent {
  const parsed = itemContentSchema.safeParse(content);
  return parsed.success ? parsed.data : content;
}

function fileKey(record: Pick<ItemRecord, "id" | "content">, path: string): string {
  return isItemFilePath(path) ? `file:${record.id}` : `${record.content.kind}:${path}`;
}

type IdentitySource = Pick<ItemRecord, "id" | "content"> & Partial<Pick<ItemRecord, "fileHash" | "sourceAction">>;

/** The source identity of an item, stored in `source_identity` and compared to find duplicates. */
export function itemSourceIdentity(record: IdentitySource): string {
  if (record.fileHash !== undefined) return `file:${record.fileHash}`;
  if (record.sourceAction !== undefined) return `source:${sourceIdentityKey(record.sourceAction.href)}`;
  const content = contentInWriterOrder(record.content);
  switch (content.kind) {
    case "link":
      return `source:${sourceIdentityKey(content.url)}`;
    case "image":
      return fileKey(record, content.src);
    case "document":
    case "audio":
      return fileKey(record, content.url);
    case "code":
      return `code:${content.snippet.language}:${content.snippet.code.trim()}`;
    case "note":
      return `note:${(content.note.text ?? "").trim()}`;
    case "video":
      if ("videoFile" in content && !("video" in content)) return fileKey(record, content.videoFile.url);
      break;
  }
  return `${content.kind}:${JSON.stringify(content)}`;
}

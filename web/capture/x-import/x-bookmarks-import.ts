// The X bookmarks import of one main window: its phase and progress, kept in memory, and the
// batches of bookmarked posts that the browser extension sends, each stored as new items with
// one save, skipping posts already in the library (the trash counts as saved).
import type { ItemRecord } from "../../library/record/item-record";
import type { ItemRepository } from "../../library/repositories/item-repository";
import { createLogger, type Logger } from "../../library/logger";
import { preparedLinkItem, type ItemContext, type PreparedLink } from "../../library/repositories/new-items";
import { PLATFORM_HOSTS } from "../../library/sources/platform-hosts";
import { itemSourceIdentity } from "../../library/sources/source-identity";
import type { XBookmarkPost, XBookmarksBatch } from "../inbox/inbox-entries";
import { withIndexingMark } from "../link-capture-pipeline";

export const X_SITE_ORIGIN = `https://${PLATFORM_HOSTS.x.current}`;
export const X_BOOKMARKS_PAGE = `${X_SITE_ORIGIN}/i/bookmarks#quarn-import`;
export const RECENT_POSTS = 24;
const TITLE_LENGTH = 120;

export type XImportPhase = "start" | "waiting" | "importing" | "done";

export interface RecentPost {
  id: string;
  text: string;
  createdAt: string;
  author: { name: string; username: string; profileImageUrl?: string };
  media: (
    | { type: "photo"; url: string; width?: number; height?: number; altText: string }
    | { type: "video"; previewImageUrl: string; width?: number; height?: number }
  )[];
}

export interface XImportState {
  phase: XImportPhase;
  progress: { imported: number; alreadySaved: number; recent: RecentPost[] };
}

type PictureColours = { dominantColor?: string; palette?: string[] };

export interface XImportServices {
  items: Pick<ItemRepository, "findExistingItems" | "saveItems">;
  // The colours of a post's picture; none when it can't be read.
  readPictureColors(address: string): Promise<PictureColours>;
  context: ItemContext;
}

export const initialXImportState: XImportState = { phase: "start", progress: { imported: 0, alreadySaved: 0, recent: [] } };

export function postAddress(post: Pick<XBookmarkPost, "handle" | "id">): string {
  return `${X_SITE_ORIGIN}/${post.handle}/status/${post.id}`;
}

export function postTitle(post: Pick<XBookmarkPost, "text" | "handle">): string {
  const line = post.text.split("\n")[0].slice(0, TITLE_LENGTH).trim();
  return line || `Post by @${post.handle}`;
}

/** The item a bookmarked post becomes. */
export function xBookmarkItem(post: XBookmarkPost, context: ItemContext): ItemRecord {
  const address = postAddress(post);
  const prepared: PreparedLink = {
    classification: {
      linkKind: "x-post",
      itemKind: "post",
      post: { id: post.id, username: post.handle },
      normalizedUrl: address,
      confidence: 1,
      decidedBy: "url",
    },
    preview: { url: address, title: post.text.slice(0, TITLE_LENGTH) },
    item: {
      title: postTitle(post),
      content: {
        kind: "post",
        platform: "x",
        post: {
          author: post.author,
          handle: post.handle,
          ...(post.avatar !== undefined && { avatar: post.avatar }),
          text: post.text,
          ...(post.date !== undefined && { date: post.date }),
          media: post.media,
          xBookmark: true,
        },
      } as ItemRecord["content"],
    },
  };
  return withIndexingMark(preparedLinkItem(prepared, context));
}

export function postPicture(post: XBookmarkPost): string | undefined {
  const first = post.media.find((m) => m.kind === "image") ?? post.media.find((m) => m.kind === "video");
  if (!first) return undefined;
  return first.kind === "image" ? first.src : first.poster.src;
}

export function recentPost(post: XBookmarkPost, receivedAt: Date): RecentPost {
  return {
    id: post.id,
    text: post.text,
    createdAt: post.date ?? receivedAt.toISOString(),
    author: { name: post.author, username: post.handle, ...(post.avatar !== undefined && { profileImageUrl: post.avatar }) },
    media: post.media.map((m) =>
      m.kind === "image"
        ? { type: "photo" as const, url: m.src, width: m.width, height: m.height, altText: m.alt }
        : { type: "video" as const, previewImageUrl: m.poster.src, width: m.poster.width, height: m.poster.height },
    ),
  };
}

export class XBookmarksImport {
  private state: XImportState = initialXImportState;
  private readonly listeners = new Set<() => void>();
  private readonly logger: Logger;

  constructor(logger?: Logger) {
    this.logger = logger ?? createLogger("x-import");
  }

  read = (): XImportState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  expectPosts(): void {
    this.set({ phase: "waiting", progress: initialXImportState.progress });
  }

  reset(): void {
    if (this.state.phase === "importing") return;
    this.set(initialXImportState);
  }

  async receive(batch: XBookmarksBatch, services: XImportServices): Promise<void> {
    const built = batch.posts.map((post) => ({ post, item: xBookmarkItem(post, services.context) }));
    const stored = await services.items.findExistingItems(built.map((b) => b.item));
    const known = new Set(stored.map((item) => itemSourceIdentity(item)));
    const fresh = built.filter((b) => !known.has(itemSourceIdentity(b.item)));
    const items = await Promise.all(
      fresh.map(async ({ post, item }) => {
        const picture = postPicture(post);
        if (picture === undefined) return item;
        const colors: PictureColours = await services.readPictureColors(picture).catch(() => ({}));
        if (!colors.dominantColor) return item;
        const appearance: ItemRecord["appearance"] = { dominantColor: colors.dominantColor };
        if (colors.palette && colors.palette.length > 0) appearance.palette = colors.palette;
        return { ...item, appearance };
      }),
    );
    try {
      await services.items.saveItems(items);
    } catch (error) {
      this.logger.error("❌ X bookmarks couldn't be saved to the library.", error, { itemCount: items.length });
      throw error;
    }
    this.logger.info("🗂️ X bookmark batch imported.", { importedCount: fresh.length, duplicateCount: stored.length });
    const now = services.context.now();
    const { progress } = this.state;
    this.set({
      phase: batch.finished ? "done" : "importing",
      progress: {
        imported: progress.imported + fresh.length,
        alreadySaved: progress.alreadySaved + stored.length,
        recent: [...fresh.map((b) => recentPost(b.post, now)), ...progress.recent].slice(0, RECENT_POSTS),
      },
    });
  }

  private set(state: XImportState): void {
    this.state = state;
    for (const listener of this.listeners) listener();
  }
}

let pageImport: XBookmarksImport | undefined;

/** The main window's one import. */
export function pageXBookmarksImport(): XBookmarksImport {
  pageImport ??= new XBookmarksImport();
  return pageImport;
}

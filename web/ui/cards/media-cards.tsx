// Cards led by a picture: links, images, books, products, Spotify, online videos and posts.
import { useState } from "react";
import type { ItemContentOf, ItemRecord } from "../../library/record/item-record";
import { fittedFontSize } from "../../library/display/durations";
import { openingSplit, pictureAspect } from "../../library/display/card-text";
import { Icon, icons } from "../kit/icons";
import { PLATFORM_HOSTS } from "../../library/sources/platform-hosts";
import { SiteIcon } from "../site-icons";
import { initials, linkCaption, postCaption } from "./card-formulas";
import { CoverBackdrop, decodedText, MediaFrame, PlayMark, RemotePicture, resolvedAddress, usePictureFailure } from "./card-support";
import { hostWithoutWww } from "./item-picture";

type Item = Pick<ItemRecord, "id" | "title" | "thumbnail">;

export function LinkCard({ item, content }: { item: Item; content: ItemContentOf<"link"> }) {
  const title = decodedText(item.title);
  const picture = resolvedAddress(item, content.image);
  const [failed, fail] = usePictureFailure(picture);
  if (picture && !failed) {
    const caption = linkCaption(title);
    return (
      <MediaFrame
        src={picture}
        ratio={1.91}
        onError={fail}
        caption={caption.text ? <span style={{ fontSize: caption.fontSize }}>{caption.text}</span> : null}
      />
    );
  }
  return (
    <CoverBackdrop address={content.url}>
      <span className="flex size-9 items-center justify-center rounded-xl bg-canvas/80 shadow-sm">
        <SiteIcon url={content.url} />
      </span>
      <span className="line-clamp-2 max-w-full rounded-lg bg-canvas/70 px-2 text-[13px] font-semibold">{title || hostWithoutWww(content.url)}</span>
    </CoverBackdrop>
  );
}

export function ImageCard({ item, content }: { item: Item; content: ItemContentOf<"image"> }) {
  const picture = resolvedAddress(item, item.thumbnail ?? content.src);
  const [failed, fail] = usePictureFailure(picture);
  const metadata = content.metadata;
  if (!picture || failed) {
    return (
      <div data-card-kind="image" className="flex aspect-[4/3] w-full items-center justify-center rounded-2xl bg-ink/8 text-ink/65">
        <Icon icon={icons.picture} size={28} />
      </div>
    );
  }
  return (
    <div data-card-kind="image" className="overflow-hidden rounded-2xl bg-ink/5" style={metadata ? { aspectRatio: `${metadata.width} / ${metadata.height}` } : undefined}>
      <RemotePicture src={picture} alt={content.alt} onError={fail} className="block h-full w-full object-cover" />
    </div>
  );
}

export function BookCard({ item, content }: { item: Item; content: ItemContentOf<"book"> }) {
  const cover = resolvedAddress(item, content.book.cover);
  const [failed, fail] = usePictureFailure(cover);
  return (
    <div data-card-kind="book" role="img" aria-label={`${content.book.title} book cover`} className="relative mx-auto aspect-[2/3] w-[78%] overflow-hidden rounded-r-lg rounded-l-sm bg-ink/10 shadow-md">
      {cover && !failed ? <RemotePicture src={cover} onError={fail} className="absolute inset-0 h-full w-full object-cover" /> : (
        <span className="absolute inset-0 flex items-center justify-center p-4 text-center font-editorial text-[15px] font-semibold">{content.book.title}</span>
      )}
      <span aria-hidden className="absolute inset-y-0 left-[6px] w-px bg-[#fff]/35" />
    </div>
  );
}

export function ProductCard({ item, content }: { item: Item; content: ItemContentOf<"product"> }) {
  const picture = resolvedAddress(item, content.product.image);
  const [failed, fail] = usePictureFailure(picture);
  const [ratio, setRatio] = useState(1);
  const chip = content.product.price ? (
    <span className="absolute right-2 top-2 rounded-full bg-canvas/90 px-2.5 py-1 text-[12px] font-semibold text-ink shadow-sm">{content.product.price}</span>
  ) : null;
  if (!picture || failed) {
    return (
      <CoverBackdrop address={content.product.name} ratio={1}>
        {chip}
        <span className="line-clamp-3 rounded-lg bg-canvas/70 px-2 text-[14px] font-semibold">{content.product.name}</span>
      </CoverBackdrop>
    );
  }
  return <MediaFrame src={picture} ratio={ratio} onError={fail} onLoad={({ width, height }) => width && height && setRatio(width / height)} badges={chip} />;
}

export function SpotifyCard({ item, content }: { item: Item; content: ItemContentOf<"spotify"> }) {
  const artwork = resolvedAddress(item, content.spotify.artwork);
  const [failed, fail] = usePictureFailure(artwork);
  return (
    <div
      data-card-kind="spotify"
      role="img"
      aria-label={`View Spotify ${content.spotify.subtype}: ${content.spotify.title}`}
      className="relative aspect-square w-full overflow-hidden rounded-2xl bg-[#121212] text-[#fff]"
    >
      {artwork && !failed ? <RemotePicture src={artwork} onError={fail} className="absolute inset-0 h-full w-full object-cover" /> : null}
      <span className="absolute left-3 top-3 flex size-7 items-center justify-center rounded-full bg-[#1db954] text-[#000]">
        <Icon icon={icons.music} size={15} />
      </span>
      {artwork && !failed ? (
        <span aria-hidden className="absolute bottom-3 left-3 flex h-4 items-end gap-[3px]">
          {[0.5, 0.9, 0.65, 1, 0.4].map((height, index) => (
            <span key={index} className="w-[3px] rounded-full bg-[#fff]/90" style={{ height: `${height * 100}%` }} />
          ))}
        </span>
      ) : null}
      {artwork && !failed ? <PlayMark size={40} /> : null}
    </div>
  );
}

export function OnlineVideoCard({ item, content }: { item: Item; content: Extract<ItemContentOf<"video">, { video: unknown }> }) {
  const video = content.video;
  const poster = resolvedAddress(item, video.poster);
  const [failed, fail] = usePictureFailure(poster);
  const ratio = video.isShort ? 9 / 16 : 16 / 9;
  if (!poster || failed) {
    return (
      <CoverBackdrop address={video.source || video.title} ratio={ratio}>
        <span className="line-clamp-2 rounded-lg bg-canvas/70 px-2 text-[13px] font-semibold">{decodedText(video.title)}</span>
      </CoverBackdrop>
    );
  }
  return <MediaFrame src={poster} ratio={ratio} onError={fail} badges={<PlayMark />} caption={video.duration || undefined} />;
}

type PostContent = ItemContentOf<"post">;

function PostFallback({ author, address }: { author: string; address: string }) {
  return (
    <CoverBackdrop address={address}>
      <Icon icon={icons.message} size={22} />
      <span className="rounded-lg bg-canvas/70 px-2 text-[13px] font-semibold">Post from {author}</span>
    </CoverBackdrop>
  );
}

function LinkedInCard({ item, content }: { item: Item; content: Extract<PostContent, { platform: "linkedin" }> }) {
  const post = content.post;
  const { opening, rest } = openingSplit(post.text);
  const avatar = resolvedAddress(item, post.avatar);
  const picture = resolvedAddress(item, post.image?.src);
  const [pictureFailed, failPicture] = usePictureFailure(picture);
  const showPicture = picture && !pictureFailed;
  return (
    <div data-card-kind="post" data-platform="linkedin" className="overflow-hidden rounded-2xl bg-paper text-paper-foreground shadow-sm ring-1 ring-inset ring-ink/10">
      <div className="p-4">
        <div className="flex items-center gap-2.5">
          {avatar ? (
            <RemotePicture src={avatar} className="size-9 rounded-full object-cover" />
          ) : (
            <span className="flex size-9 items-center justify-center rounded-full bg-[#0a66c2] text-[12px] font-semibold text-[#fff]">{initials(post.author)}</span>
          )}
          <div className="min-w-0 flex-1">
            <p className="truncate text-[13px] font-semibold">{post.author}</p>
            {post.date ? <p className="text-[11px] text-paper-foreground/70">{post.date}</p> : null}
          </div>
          <SiteIcon url={`https://${PLATFORM_HOSTS.linkedin.main}/`} className="size-5 rounded-[4px]" />
        </div>
        {opening ? (
          <p className="mt-3 line-clamp-4 font-semibold leading-tight" style={{ fontSize: fittedFontSize(opening, 19, 15, 36) }}>
            {opening}
          </p>
        ) : null}
        {rest ? <p className={`mt-2 whitespace-pre-line text-[13px] text-paper-foreground/75 ${showPicture ? "line-clamp-3" : "line-clamp-6"}`}>{rest}</p> : null}
        {post.article ? (
          <div data-linked-article className="mt-3 flex items-center gap-3 overflow-hidden rounded-xl bg-paper-foreground/[0.04] p-2.5 ring-1 ring-inset ring-paper-foreground/10">
            <span className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-[#0a66c2]/10 text-[#0a66c2]">
              <Icon icon={icons.fileText} size={18} />
            </span>
            <span className="min-w-0 flex-1">
              <span className="block truncate text-[10px] font-semibold tracking-[0.08em] text-paper-foreground/70 uppercase">{decodedText(post.article.source)}</span>
              <span className="line-clamp-2 text-[12px] leading-snug font-semibold">{decodedText(post.article.title)}</span>
            </span>
          </div>
        ) : null}
      </div>
      {showPicture ? (
        <div className="relative w-full" style={{ aspectRatio: String(pictureAspect(post.image)) }}>
          <RemotePicture src={picture} onError={failPicture} className="absolute inset-0 h-full w-full object-cover" />
          {post.isVideo ? <PlayMark label="Video post" /> : null}
        </div>
      ) : null}
    </div>
  );
}

export function PostCard({ item, content, source }: { item: Item; content: PostContent; source: string }) {
  const post = content.post;
  if (content.platform === "linkedin") return <LinkedInCard item={item} content={content} />;
  if (content.platform === "instagram" || content.platform === "tiktok") {
    const picture = resolvedAddress(item, content.post.image?.src);
    return <PlatformPicturePost item={item} content={content} picture={picture} source={source} />;
  }
  const first = content.post.media?.[0];
  const attachment = first ? (first.kind === "video" ? first.poster : first) : undefined;
  const chosen = attachment ?? content.post.ogImage ?? content.post.image;
  const picture = resolvedAddress(item, chosen?.src);
  const caption = postCaption(post.text) || `Post from ${post.author}`;
  return <XPost picture={picture} ratio={pictureAspect(chosen)} video={first?.kind === "video"} caption={caption} source={source} />;
}

function XPost({ picture, ratio, video, caption, source }: { picture?: string; ratio: number; video: boolean; caption: string; source: string }) {
  const [failed, fail] = usePictureFailure(picture);
  if (!picture || failed) {
    return (
      <CoverBackdrop address={source}>
        <span className="line-clamp-4 rounded-lg bg-canvas/70 px-2 text-[13px] font-semibold">{caption}</span>
      </CoverBackdrop>
    );
  }
  return (
    <MediaFrame
      src={picture}
      ratio={ratio}
      onError={fail}
      badges={video ? <PlayMark label="Video attachment" /> : null}
      caption={<span className="line-clamp-2 whitespace-normal text-[11px]">{caption}</span>}
    />
  );
}

function PlatformPicturePost({
  item,
  content,
  picture,
  source,
}: {
  item: Item;
  content: Extract<PostContent, { platform: "instagram" | "tiktok" }>;
  picture?: string;
  source: string;
}) {
  const [failed, fail] = usePictureFailure(picture);
  const post = content.post;
  const tiktok = content.platform === "tiktok";
  if (!picture || failed) return <PostFallback author={post.author} address={source || item.id} />;
  const known = post.image?.width && post.image?.height ? post.image.width / post.image.height : undefined;
  const ratio = tiktok ? (known ?? 9 / 16) : (known ?? 1);
  const isVideo = tiktok && content.post.format === "video";
  return (
    <MediaFrame
      src={picture}
      ratio={ratio}
      onError={fail}
      badges={
        <>
          {isVideo ? <PlayMark /> : null}
          <span className="absolute bottom-2 left-2 rounded-full bg-[#000]/55 px-2 py-0.5 text-[11px] text-[#fff]">
            {tiktok ? (isVideo ? "TikTok video" : "TikTok photo post") : "Instagram post"}
          </span>
        </>
      }
    />
  );
}

export function postCardLabel(content: PostContent): string | undefined {
  if (content.platform === "instagram") return `View post by ${content.post.author} on Instagram`;
  return undefined;
}


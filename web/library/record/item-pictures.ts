// The picture addresses of an item's content: collecting its web pictures, and pointing its
// pictures at new addresses.
import type { ItemContent, Picture } from "./item-content";

type Rewrite = (address: string) => string;

function picture<P extends Picture | undefined>(value: P, rewrite: Rewrite): P {
  return (value === undefined ? value : { ...value, src: rewrite(value.src) }) as P;
}

function address<A extends string | undefined>(value: A, rewrite: Rewrite): A {
  return (value === undefined ? value : rewrite(value)) as A;
}

// Rebuilds the content with every picture address passed through `rewrite`, in visiting order.
// Absent fields stay absent.
function mapPictureAddresses(content: ItemContent, rewrite: Rewrite): ItemContent {
  switch (content.kind) {
    case "image":
      return { ...content, src: rewrite(content.src) };
    case "link":
      return content.image === undefined ? content : { ...content, image: rewrite(content.image) };
    case "article":
      return content.article.image === undefined ? content : { ...content, article: { ...content.article, image: picture(content.article.image, rewrite) } };
    case "recipe":
      return content.recipe.image === undefined ? content : { ...content, recipe: { ...content.recipe, image: picture(content.recipe.image, rewrite) } };
    case "event":
      return content.event.image === undefined ? content : { ...content, event: { ...content.event, image: picture(content.event.image, rewrite) } };
    case "place": {
      const map = content.place.map;
      if (map === undefined) return content;
      const light = rewrite(map.light);
      const dark = rewrite(map.dark);
      return { ...content, place: { ...content.place, map: { ...map, light, dark } } };
    }
    case "book":
      return { ...content, book: { ...content.book, cover: rewrite(content.book.cover) } };
    case "product":
      return content.product.image === undefined ? content : { ...content, product: { ...content.product, image: address(content.product.image, rewrite) } };
    case "spotify":
      return content.spotify.artwork === undefined ? content : { ...content, spotify: { ...content.spotify, artwork: address(content.spotify.artwork, rewrite) } };
    case "video":
      return "video" in content ? { ...content, video: { ...content.video, poster: rewrite(content.video.poster) } } : content;
    case "post":
      return mapPostPictures(content, rewrite);
    default:
      return content;
  }
}

function mapPostPictures(content: Extract<ItemContent, { kind: "post" }>, rewrite: Rewrite): ItemContent {
  if (content.platform === "instagram" || content.platform === "tiktok" || content.platform === "linkedin") {
    if (content.post.image === undefined) return content;
    return { ...content, post: { ...content.post, image: picture(content.post.image, rewrite) } } as ItemContent;
  }
  const post = content.post;
  const media = post.media?.map((entry) =>
    entry.kind === "video" ? { ...entry, poster: picture(entry.poster, rewrite) } : { ...entry, src: rewrite(entry.src) },
  );
  const ogImage = picture(post.ogImage, rewrite);
  const image = picture(post.image, rewrite);
  const next = { ...post };
  if (media !== undefined) next.media = media;
  if (ogImage !== undefined) next.ogImage = ogImage;
  if (image !== undefined) next.image = image;
  return { ...content, post: next };
}

const WEB_ADDRESS = /^https?:\/\//i;

/** The content's picture addresses that start with http:// or https://, each once, in visiting order. */
export function webPictureUrls(content: ItemContent): string[] {
  const found = new Set<string>();
  mapPictureAddresses(content, (visited) => {
    if (WEB_ADDRESS.test(visited)) found.add(visited);
    return visited;
  });
  return [...found];
}

/** The content with each picture address that the map holds replaced by its new address. */
export function replacePictureUrls(content: ItemContent, replacements: ReadonlyMap<string, string>): ItemContent {
  if (replacements.size === 0) return content;
  return mapPictureAddresses(content, (visited) => replacements.get(visited) ?? visited);
}

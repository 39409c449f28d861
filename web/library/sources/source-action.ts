// The source action ("open the item's source") that each link kind gets.
import type { SourceAction, SourceActionProvider } from "../record/item-record";
import type { LinkKind, SourceClassification } from "./source-classification";

type LabelAndProvider = { label: string; provider: SourceActionProvider };

const GITHUB_ACTIONS: Readonly<Record<string, LabelAndProvider>> = {
  repository: { label: "View on GitHub", provider: "github" },
  profile: { label: "View profile on GitHub", provider: "github" },
  issue: { label: "View issue on GitHub", provider: "github" },
  "pull-request": { label: "View pull request on GitHub", provider: "github" },
  discussion: { label: "View discussion on GitHub", provider: "github" },
};

const LINK_ACTIONS: Readonly<Record<Exclude<LinkKind, "github">, LabelAndProvider>> = {
  "x-post": { label: "Open post on X", provider: "x" },
  "instagram-post": { label: "Open post on Instagram", provider: "instagram" },
  "tiktok-post": { label: "Open post on TikTok", provider: "tiktok" },
  "linkedin-post": { label: "Open post on LinkedIn", provider: "linkedin" },
  spotify: { label: "Open in Spotify", provider: "spotify" },
  "pinterest-pin": { label: "Open pin on Pinterest", provider: "website" },
  product: { label: "Open product", provider: "store" },
  book: { label: "Open book", provider: "book" },
  "youtube-video": { label: "Watch on YouTube", provider: "website" },
  article: { label: "Open article", provider: "website" },
  recipe: { label: "Open recipe", provider: "website" },
  event: { label: "Open event", provider: "website" },
  quote: { label: "Open source", provider: "website" },
  "maps-place": { label: "Open map link", provider: "website" },
  link: { label: "Open link", provider: "website" },
};

/** The source action of a prepared link: its normalised URL with the link kind's label and provider. */
export function linkSourceAction(classification: SourceClassification): SourceAction {
  const { label, provider } =
    classification.linkKind === "github" ? GITHUB_ACTIONS[classification.github.subtype] : LINK_ACTIONS[classification.linkKind];
  return { href: classification.normalizedUrl, label, provider };
}

/** The source action of a link item built without a classification. */
export function plainLinkSourceAction(url: string): SourceAction {
  return { href: url, label: "Open link", provider: "website" };
}

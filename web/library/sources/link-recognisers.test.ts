import { describe, expect, test } from "vitest";
import { sourceClassificationSchema } from "../record/item-record";
import { recognizeLink } from "./link-recognisers";
import { linkSourceAction, plainLinkSourceAction } from "./source-action";

const byUrl = { confidence: 1, decidedBy: "url" } as const;
const spotifyId = "4aawyAB9vmqN3uQ7FjRGTy";

describe("recognizeLink", () => {
  test.each<[string, string, Record<string, unknown> | undefined]>([
    // GitHub
    ["github reserved first segment", "https://github.com/settings/profile", undefined],
    ["github reserved segment in another case", "https://github.com/Explore", undefined],
    ["github profile", "https://github.com/octocat", { normalizedUrl: "https://github.com/octocat", linkKind: "github", itemKind: "github", github: { subtype: "profile", username: "octocat" } }],
    [
      "github repository on the www host",
      "https://www.github.com/octocat/hello/?tab=readme#x",
      { normalizedUrl: "https://www.github.com/octocat/hello?tab=readme", linkKind: "github", itemKind: "github", github: { subtype: "repository", owner: "octocat", repository: "hello" } },
    ],
    [
      "github issue",
      "https://github.com/octocat/hello/issues/12",
      {
        normalizedUrl: "https://github.com/octocat/hello/issues/12",
        linkKind: "github",
        itemKind: "github",
        github: { subtype: "issue", owner: "octocat", repository: "hello", number: 12 },
      },
    ],
    [
      "github pull request",
      "https://github.com/octocat/hello/pull/7",
      { normalizedUrl: "https://github.com/octocat/hello/pull/7", linkKind: "github", itemKind: "github", github: { subtype: "pull-request", owner: "octocat", repository: "hello", number: 7 } },
    ],
    [
      "github discussion",
      "https://github.com/octocat/hello/discussions/3",
      { normalizedUrl: "https://github.com/octocat/hello/discussions/3", linkKind: "github", itemKind: "github", github: { subtype: "discussion", owner: "octocat", repository: "hello", number: 3 } },
    ],
    ["github issue 0", "https://github.com/octocat/hello/issues/0", undefined],
    ["github issue beyond 2^53−1", "https://github.com/octocat/hello/issues/9007199254740992", undefined],
    ["github tree", "https://github.com/octocat/hello/tree/main", undefined],
    ["github three segments", "https://github.com/octocat/hello/issues", undefined],
    ["github owner with a space", "https://github.com/octo%20cat/hello", undefined],
    // YouTube
    ["youtube v of ten characters", "https://www.youtube.com/watch?v=dQw4w9WgXc", undefined],
    [
      "youtube watch with tracking",
      "https://www.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=10",
      { normalizedUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ", linkKind: "youtube-video", itemKind: "video", youtube: { id: "dQw4w9WgXcQ" } },
    ],
    ["youtube shorts", "https://youtube.com/shorts/dQw4w9WgXcQ", { normalizedUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ", linkKind: "youtube-video", itemKind: "video", youtube: { id: "dQw4w9WgXcQ" } }],
    ["youtube embed", "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", { normalizedUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ", linkKind: "youtube-video", itemKind: "video", youtube: { id: "dQw4w9WgXcQ" } }],
    ["youtube short link", "https://youtu.be/dQw4w9WgXcQ?si=x", { normalizedUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ", linkKind: "youtube-video", itemKind: "video", youtube: { id: "dQw4w9WgXcQ" } }],
    ["youtube music live", "https://music.youtube.com/live/dQw4w9WgXcQ", { normalizedUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ", linkKind: "youtube-video", itemKind: "video", youtube: { id: "dQw4w9WgXcQ" } }],
    ["youtube watch with a trailing slash", "https://m.youtube.com/watch/?v=dQw4w9WgXcQ", undefined],
    // Spotify
    [
      "spotify album behind intl-de",
      `https://open.spotify.com/intl-de/album/${spotifyId}?si=abc`,
      { normalizedUrl: `https://open.spotify.com/album/${spotifyId}`, linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "album", id: spotifyId } },
    ],
    [
      "spotify embed episode",
      `https://open.spotify.com/embed-podcast/episode/${spotifyId}`,
      { normalizedUrl: `https://open.spotify.com/episode/${spotifyId}`, linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "episode", id: spotifyId } },
    ],
    ["spotify genre page", "https://open.spotify.com/genre/x", { normalizedUrl: "https://open.spotify.com/genre/x", linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "page" } }],
    ["spotify track id of nine characters", "https://open.spotify.com/track/abcdefghi", { normalizedUrl: "https://open.spotify.com/track/abcdefghi", linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "page" } }],
    [
      "spotify user of any form",
      "https://open.spotify.com/user/j%C3%B6rg%20x",
      { normalizedUrl: "https://open.spotify.com/user/j%C3%B6rg%20x", linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "user", id: "jörg x" } },
    ],
    ["spotify short link", "https://spotify.link/abc#x", { normalizedUrl: "https://spotify.link/abc", linkKind: "spotify", itemKind: "spotify", spotify: { subtype: "page" } }],
    // Maps
    ["google maps app link", "https://maps.app.goo.gl/AbCd", { normalizedUrl: "https://maps.app.goo.gl/AbCd", linkKind: "maps-place", itemKind: "place" }],
    ["google country host with /maps", "https://www.google.co.uk/maps/place/x", { normalizedUrl: "https://www.google.co.uk/maps/place/x", linkKind: "maps-place", itemKind: "place" }],
    ["google country host without /maps", "https://www.google.de/search?q=x", undefined],
    ["apple maps", "https://maps.apple.com/?q=cafe", { normalizedUrl: "https://maps.apple.com/?q=cafe", linkKind: "maps-place", itemKind: "place" }],
    // Instagram
    [
      "instagram post behind a user name",
      "https://m.instagram.com/someone/p/AbC_1/?igsh=x",
      { normalizedUrl: "https://www.instagram.com/p/AbC_1/", linkKind: "instagram-post", itemKind: "post", post: { shortcode: "AbC_1" } },
    ],
    ["instagram reels written reel", "https://instagram.com/reels/XyZ", { normalizedUrl: "https://www.instagram.com/reel/XyZ/", linkKind: "instagram-post", itemKind: "post", post: { shortcode: "XyZ" } }],
    ["instagram profile", "https://www.instagram.com/someone/", undefined],
    // TikTok
    ["tiktok short link", "https://vm.tiktok.com/ZMabc/", { normalizedUrl: "https://vm.tiktok.com/ZMabc", linkKind: "tiktok-post", itemKind: "post" }],
    [
      "tiktok video",
      "https://m.tiktok.com/@some.one/video/7234567890123?lang=en",
      { normalizedUrl: "https://www.tiktok.com/@some.one/video/7234567890123", linkKind: "tiktok-post", itemKind: "post", post: { handle: "some.one", id: "7234567890123" } },
    ],
    ["tiktok video id that is not digits", "https://www.tiktok.com/@a/video/12x", undefined],
    // LinkedIn
    [
      "linkedin feed update",
      "https://www.linkedin.com/feed/update/urn:li:activity:7123/",
      { normalizedUrl: "https://www.linkedin.com/feed/update/urn:li:activity:7123", linkKind: "linkedin-post", itemKind: "post", post: { id: "urn:li:activity:7123" } },
    ],
    ["linkedin posts", "https://linkedin.com/posts/ada_activity-1", { normalizedUrl: "https://linkedin.com/posts/ada_activity-1", linkKind: "linkedin-post", itemKind: "post", post: { id: "ada_activity-1" } }],
    ["linkedin profile", "https://www.linkedin.com/in/ada", undefined],
    // Pinterest
    ["pinterest pin slug ending in digits", "https://www.pinterest.co.uk/pin/lovely-soup-123456/?x=1", { normalizedUrl: "https://www.pinterest.com/pin/123456/", linkKind: "pinterest-pin", itemKind: "image" }],
    ["pinterest pin of digits on a sub-host", "https://de.pinterest.com/pin/98765", { normalizedUrl: "https://www.pinterest.com/pin/98765/", linkKind: "pinterest-pin", itemKind: "image" }],
    ["pinterest pin with digits not after a hyphen", "https://www.pinterest.com/pin/soup123", undefined],
    ["pinterest short link keeps the URL as given", "https://pin.it/AbC/?utm_source=x#frag", { normalizedUrl: "https://pin.it/AbC/?utm_source=x#frag", linkKind: "pinterest-pin", itemKind: "image" }],
    // X
    [
      "x status on the former host with the mobile prefix",
      "https://mobile.twitter.com/jack/status/20?s=20",
      { normalizedUrl: "https://x.com/jack/status/20", linkKind: "x-post", itemKind: "post", post: { id: "20", username: "jack" } },
    ],
    ["x user name too long", "https://x.com/a_name_far_too_long/status/20", undefined],
    // Nothing
    ["an ordinary page", "https://example.com/page", undefined],
    ["not a web link", "ftp://github.com/octocat", undefined],
  ])("%s", (_name, input, expected) => {
    const answer = recognizeLink(input);
    if (expected === undefined) {
      expect(answer).toBeUndefined();
      return;
    }
    const { normalizedUrl, ...rest } = expected;
    const whole = { normalizedUrl, ...byUrl, ...rest };
    expect(answer).toEqual(whole);
    expect(JSON.stringify(answer)).toBe(JSON.stringify(whole));
    expect(sourceClassificationSchema.parse(answer)).toEqual(whole);
  });
});

describe("linkSourceAction", () => {
  test.each<[string, string, string]>([
    ["https://github.com/octocat/hello", "View on GitHub", "github"],
    ["https://github.com/octocat", "View profile on GitHub", "github"],
    ["https://github.com/octocat/hello/issues/1", "View issue on GitHub", "github"],
    ["https://github.com/octocat/hello/pull/1", "View pull request on GitHub", "github"],
    ["https://github.com/octocat/hello/discussions/1", "View discussion on GitHub", "github"],
    ["https://x.com/jack/status/20", "Open post on X", "x"],
    ["https://instagram.com/p/abc", "Open post on Instagram", "instagram"],
    ["https://vt.tiktok.com/abc", "Open post on TikTok", "tiktok"],
    ["https://linkedin.com/posts/abc", "Open post on LinkedIn", "linkedin"],
    ["https://open.spotify.com/genre/x", "Open in Spotify", "spotify"],
    ["https://pin.it/abc", "Open pin on Pinterest", "website"],
    ["https://youtu.be/dQw4w9WgXcQ", "Watch on YouTube", "website"],
    ["https://maps.apple.com/?q=x", "Open map link", "website"],
  ])("%s opens with %s", (url, label, provider) => {
    const classification = recognizeLink(url)!;
    expect(linkSourceAction(classification)).toEqual({ href: classification.normalizedUrl, label, provider });
  });

  test.each<[string, string, string]>([
    ["product", "Open product", "store"],
    ["book", "Open book", "book"],
    ["article", "Open article", "website"],
    ["recipe", "Open recipe", "website"],
    ["event", "Open event", "website"],
    ["quote", "Open source", "website"],
    ["link", "Open link", "website"],
  ])("a %s classified by the model opens with %s", (kind, label, provider) => {
    const classification = sourceClassificationSchema.parse({
      normalizedUrl: "https://shop.example.com/a",
      confidence: 0.9,
      decidedBy: "model",
      linkKind: kind,
      itemKind: kind,
    });
    expect(linkSourceAction(classification)).toEqual({ href: "https://shop.example.com/a", label, provider });
  });

  test("a link without a classification opens its own URL", () => {
    expect(plainLinkSourceAction("https://example.com/a")).toEqual({ href: "https://example.com/a", label: "Open link", provider: "website" });
  });
});

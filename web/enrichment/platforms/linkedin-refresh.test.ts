// Old LinkedIn posts whose saved text ends with a comment count: which ones the refresh scan
// finds in a real library, and what the refresh leaves of their text when the page no longer
// reads as a post.
import { afterAll, beforeAll, expect, test } from "vitest";
import { LinkCapturePipeline } from "../../capture/link-capture-pipeline";
import type { ItemContentOf } from "../../library/record/item-content";
import { openLibraryService, type LibraryService } from "../../library/library-service";
import { recognizeLink } from "../../library/sources/link-recognisers";
import { newItem } from "../../library/repositories/new-items";
import { shortId } from "../../library/record/short-id";
import { linkSourceAction } from "../../library/sources/source-action";
import { installDomParser } from "../../test/html-dom";
import { useLibraryFixture } from "../../test/library-fixture";
import { html, startPageServer, type PageServer } from "../../test/page-server";
import { platformFetch } from "../../test/platform-fetch";
import { recordingSteps } from "../../test/platform-steps";
import { PageReader } from "../page-reader";
import { platformReaders } from "./platform-readers";

installDomParser();

let library: LibraryService;
let server: PageServer;
useLibraryFixture(["info", "warn", "error"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});
beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());

const context = { createId: shortId, now: () => new Date() };

test.each([
  ["a bar, a count with a thousands comma and the plural", "Hiring now | 1,204 comments on LinkedIn", true, "Hiring now"],
  ["no space before the count", "Hiring now |12 comments on LinkedIn", true, "Hiring now"],
  ["a count with a point", "Totals | 1.5 comments on LinkedIn", true, "Totals"],
  ["the singular, which the scan does not look for", "Hiring now | 1 comment on LinkedIn", false, "Hiring now | 1 comment on LinkedIn"],
  ["no bar before the count", "Read the 12 comments on LinkedIn", true, "Read the 12 comments on LinkedIn"],
  ["a post without a count", "A real post", false, "A real post"],
])("a post ending with %s", async (_case, text, scanned, after) => {
  const address = "https://www.linkedin.com/posts/ana_activity-9";
  const classification = recognizeLink(address);
  if (classification?.linkKind !== "linkedin-post") throw new Error("not a LinkedIn post");
  const content: ItemContentOf<"post"> = { kind: "post", platform: "linkedin", post: { author: "Ana", handle: "LinkedIn", text } };
  const item = { ...newItem({ title: "Hiring", content, appearance: { dominantColor: "#0a66c2" } }, context), sourceAction: linkSourceAction(classification) };
  await library.items.saveItems([item]);

  // The page now carries no post: the refresh keeps the stored post and only cleans its text.
  server.route("/www.linkedin.com/posts/ana_activity-9", html("<title>Sign in</title>"));
  const network = platformFetch(server.origin, ["www.linkedin.com"]);
  const pages = new PageReader({ fetch: network.fetch, sleep: async () => undefined });
  const readers = platformReaders({ fetch: network.fetch, pages, mapsAccess: { origin: server.origin } });
  const pipeline = new LinkCapturePipeline({
    items: library.items,
    prepareLink: async (url) =>
      readers.steps.prepareSocialLink(recognizeLink(url)!, recordingSteps()).catch(() => ({
        classification: { normalizedUrl: url, linkKind: "link", itemKind: "link", confidence: 0, decidedBy: "url" },
        preview: { url, title: "linkedin.com" },
      })),
    prepareDocument: async () => Promise.reject(new Error("not used")),
    keepImage: async () => Promise.reject(new Error("not used")),
    isOnline: () => true,
    onAiProviderFailure: () => undefined,
    context,
  });

  const found = await library.items.listOldLinkedinPostIds();
  expect(found).toEqual(scanned ? [item.id] : []);
  for (const id of found) await pipeline.refreshLinkedinPost(id);
  const stored = await library.items.getItem(item.id);
  expect((stored?.content as ItemContentOf<"post">).post.text).toBe(after);
});

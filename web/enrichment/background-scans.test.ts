// The scans of the main window's jobs over a generated library of the real test host: what one
// save costs them in native calls (counted, not timed), and what each of them picks.
import { expect, test } from "vitest";
import { useHostCalls } from "../test/host-calls";
import { prepareDocumentBody } from "../documents/preview/prepare-document-job";
import { newChangeStamp } from "../library/record/change-stamp";
import type { ItemContent } from "../library/record/item-content";
import { webPictureUrls } from "../library/record/item-pictures";
import type { ItemRecord } from "../library/record/item-record";
import { itemUpsertStatement } from "../library/repositories/item-row-statements";
import { itemRowOf } from "../library/repositories/item-rows";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { createLogger } from "../library/logger";
import { shortId } from "../library/record/short-id";
import { useLibraryFixture } from "../test/library-fixture";
import { transcribeAudioBody } from "../transcription/transcribe-audio-job";
import type { AppContext } from "./app-context";
import type { JobScope } from "./background-job";
import { embedItemBody } from "./indexing/embed-item-job";
import { indexItemBody } from "./indexing/index-item-job";
import { memoryStorage } from "./indexing/job-fixture";
import { providerRefusal } from "./indexing/provider-refusal";
import type { JobBody } from "./job-table";
import { keepItemMediaBody } from "./keep-item-media";
import { libraryAiServiceOf } from "./library-ai-service";
import { LinkEnrichmentQueue } from "./links/link-enrichment-queue";
import { enrichLinkBody, prepareLinkBody, refreshLinkedinPostBody, type LinkJobOptions } from "./links/link-jobs";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

// Every call to the test host, by command name.
const host = useHostCalls(() => fixture.host.url);

const GENERATED = 3_000;
const quiet = createLogger("scans", { warn: () => {}, error: () => {} });
type Generated = ItemRecord & { changedAt: string };

// A record of the generated library: mostly links (a third with a web preview picture), some
// articles whose picture is kept already, a fifth with index text; all changed on this device.
function generated(at: number, deviceId: string): Generated {
  const content =
    at % 4 === 3
      ? { kind: "article", article: { title: `Story ${at}`, readingMinutes: 1, markdown: "Body.", sourceUrl: `https://news.example/${at}`, image: { src: `files/media-${at}.jpg`, alt: "" } } }
      : { kind: "link", url: `https://site.example/${at}`, ...(at % 3 === 0 && { image: `https://cdn.example/${at}.jpg` }) };
  return {
    id: shortId(),
    title: `Saved page ${at}`,
    note: "",
    tags: [],
    collectionIds: [],
    createdAt: new Date(Date.UTC(2026, 0, 1) + at * 60_000).toISOString(),
    favorite: false,
    status: "active",
    appearance: { dominantColor: "#ffffff" },
    sizeBytes: 100,
    changedAt: newChangeStamp(deviceId),
    content,
    sourceClassification: { linkKind: "link", itemKind: "link", normalizedUrl: `https://site.example/${at}`, confidence: 0.9, decidedBy: "model" },
    ...(at % 5 === 0 && { indexText: `A page about subject ${at}.`, indexState: "indexed" }),
  } as unknown as Generated;
}

function scanBodies(): Record<string, JobBody<{ itemId: string }, unknown>> {
  const storage = memoryStorage();
  const refusal = providerRefusal(() => storage);
  const links: LinkJobOptions = {
    pipelineFor: () => {
      throw new Error("no runs here");
    },
    queue: new LinkEnrichmentQueue({ storage: () => storage, events: () => undefined }),
    logger: quiet,
  };
  return {
    "prepare-link": prepareLinkBody(links),
    "refresh-linkedin-post": refreshLinkedinPostBody(links),
    "enrich-link": enrichLinkBody(links),
    "keep-item-media": keepItemMediaBody({
      prepareForKeeping: async () => {
        throw new Error("no pictures here");
      },
      readMapsAccess: () => ({ origin: "http://127.0.0.1:9" }),
      failedPictureUrls: new Set(),
      logger: quiet,
    }),
    "prepare-document": prepareDocumentBody(quiet),
    "index-item": indexItemBody({ refusal, logger: quiet, indexerFor: () => undefined as never }),
    "embed-item": embedItemBody({ refusal, logger: quiet }),
    "transcribe-audio": transcribeAudioBody(quiet) as unknown as JobBody<{ itemId: string }, unknown>,
  };
}

function scope(): JobScope {
  const app = {
    readAi: async () => libraryAiServiceOf(null),
    isAiProviderFailure: () => false,
    isAiProviderBusy: () => false,
    hasFinishedFirstCloudSync: () => true,
    refreshItems: async () => {},
    refreshSemanticSearch: async () => {},
  } as unknown as AppContext;
  return { library, app, isOnline: () => true };
}

test("after one save the scans of all eight jobs together make a few calls, and pick only items with work", async () => {
  const records = Array.from({ length: GENERATED }, (_, at) => generated(at, library.deviceId));
  await fixture.opening().driver.executeTransaction(records.map((record) => itemUpsertStatement(itemRowOf(record as never))));
  const bodies = scanBodies();
  const saved = generated(GENERATED, library.deviceId);
  await library.items.saveItems([saved]);

  host.reset();
  const found: Record<string, string[]> = {};
  for (const [id, body] of Object.entries(bodies)) found[id] = (await body.findWaiting!(scope())).map((input) => input.itemId);
  expect(host.calls.length, host.calls.join(", ")).toBeLessThanOrEqual(50);

  const all = [...records, saved];
  const ids = (keep: (at: number) => boolean) => all.filter((_, at) => keep(at)).map((record) => record.id);
  expect(found["keep-item-media"]).toEqual(ids((at) => at % 4 !== 3 && at % 3 === 0));
  // AI is off and no vector is held: an embed-item run would change nothing, so none is listed.
  for (const id of ["prepare-link", "refresh-linkedin-post", "enrich-link", "prepare-document", "index-item", "embed-item", "transcribe-audio"])
    expect(found[id], id).toEqual([]);
});

test("the picture scan finds in the index the same web pictures the pictures module finds in the content", async () => {
  const pic = (src: string) => ({ src, alt: "" });
  const contents: unknown[] = [
    { kind: "image", src: "HTTPS://img.example.com/a.jpg", alt: "" },
    { kind: "image", src: "files/original.jpg", alt: "" },
    { kind: "link", url: "https://example.com", image: "http://img.example.com/l.png" },
    { kind: "link", url: "https://example.com" },
    { kind: "article", article: { title: "T", readingMinutes: 1, markdown: "", sourceUrl: "https://x.y", image: pic("https://i/a") } },
    { kind: "recipe", recipe: { title: "R", image: pic("https://i/r") } },
    { kind: "event", event: { title: "E", image: pic("https://i/e") } },
    { kind: "place", place: { coordinates: { latitude: 0, longitude: 0 }, mapsUrl: "https://m.y", map: { light: "https://i/light", dark: "files/dark.png" } } },
    { kind: "book", book: { title: "B", cover: "https://i/cover" } },
    { kind: "book", book: { title: "B", cover: "/covers/b.jpg" } },
    { kind: "product", product: { title: "P", image: "https://i/p" } },
    { kind: "spotify", spotify: { subtype: "track", title: "S", artwork: "https://i/art" } },
    { kind: "video", video: { title: "V", creator: "C", poster: "https://i/poster", duration: "1", source: "s", youtubeId: "y" } },
    { kind: "video", videoFile: { name: "v", extension: "mp4", mimeType: "video/mp4", size: "1", url: "https://i/v.mp4" } },
    { kind: "post", platform: "instagram", post: { author: "a", handle: "a", text: "", image: pic("https://i/ig") } },
    {
      kind: "post",
      platform: "x",
      post: {
        author: "a",
        handle: "a",
        text: "",
        media: [{ kind: "image", ...pic("files/m0.jpg") }, { kind: "video", poster: pic("https://i/m2") }],
        ogImage: pic("https://i/same"),
        image: pic("https://i/same"),
      },
    },
    { kind: "post", post: { author: "a", handle: "a", text: "", media: [{ kind: "image", ...pic("files/m1.jpg") }] } },
    { kind: "note", note: { text: "![x](https://i/x.png)" } },
  ];
  const records = contents.map((content, at) => ({ ...generated(at, library.deviceId), content }));
  await fixture.opening().driver.executeTransaction(records.map((record) => itemUpsertStatement(itemRowOf(record as never))));
  const found = new Map((await library.items.listItemsWithWebPictures()).map((item) => [item.id, [...item.addresses].sort()]));
  const expected = new Map(
    records
      .map((record) => [record.id, webPictureUrls(record.content as ItemContent).sort()] as const)
      .filter(([, urls]) => urls.length > 0),
  );
  expect(found).toEqual(expected);
});

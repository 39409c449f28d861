// The keep-item-media job over the real test host and a picture server on 127.0.0.1.
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import { useLibraryFixture } from "../test/library-fixture";
import { picture, startPageServer, type PageServer } from "../test/page-server";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { newItem } from "../library/repositories/new-items";
import { shortId } from "../library/record/short-id";
import type { ItemContent } from "../library/record/item-content";
import type { LogSink } from "../library/logger";
import { createLogger } from "../library/logger";
import { pictureName, type AppContext } from "./app-context";
import { BackgroundJob } from "./background-job";
import { jobDefinition } from "./job-table";
import { keepItemMediaBody, keptPictureExtension } from "./keep-item-media";

let library: LibraryService;
const fixture = useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

let server: PageServer;
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 9, 9, 9]);
beforeAll(async () => {
  server = await startPageServer();
});
afterAll(() => server.close());

const TOKEN = "pk.secret-token-123";
const context = () => ({ createId: shortId, now: () => new Date() });

function setUp() {
  const warnings: string[] = [];
  const sink: LogSink = { warn: (line) => warnings.push(line), error: (line) => warnings.push(line) };
  const failedPictureUrls = new Set<string>();
  const refreshItems = vi.fn(async () => {});
  const job = new BackgroundJob(
    jobDefinition(
      "keep-item-media",
      keepItemMediaBody({
        prepareForKeeping: async (bytes, mediaType) => ({ bytes: bytes.slice(0, 4), mediaType: mediaType ?? "image/jpeg", width: 1, height: 1 }),
        readMapsAccess: () => ({ origin: server.origin, accessToken: TOKEN }),
        failedPictureUrls,
        logger: createLogger("keep-item-media", sink),
      }),
    ),
  );
  const app = { pictures: { fetch: globalThis.fetch, pictureName }, refreshItems } as unknown as AppContext;
  job.attach({ scope: { library, app, isOnline: () => true }, onError: () => {} });
  job.start();
  return { job, warnings, failedPictureUrls, refreshItems };
}

test("a place whose dark map answers 404 keeps the light one, and the failed address is not tried again", async () => {
  const light = `${server.origin}/styles/v1/mapbox/light-v11/static/1,2,16/640x640@2x?attribution=false&logo=false`;
  const dark = `${server.origin}/styles/v1/mapbox/dark-v11/static/1,2,16/640x640@2x?attribution=false&logo=false`;
  server.route(`/styles/v1/mapbox/light-v11/static/1,2,16/640x640@2x?attribution=false&logo=false&access_token=${TOKEN}`, picture(PNG));
  const content: ItemContent = {
    kind: "place",
    place: { coordinates: { latitude: 2, longitude: 1 }, mapsUrl: "https://maps.example/x", map: { light, dark } },
  };
  const record = newItem({ title: "A place", content, appearance: { dominantColor: "#ffffff" } }, context());
  await library.items.saveItems([record]);
  const { job, warnings, failedPictureUrls } = setUp();

  const waiting = await job.definition.findWaiting!({ library, app: {} as AppContext, isOnline: () => true });
  expect(waiting).toEqual([{ itemId: record.id }]);
  expect(await job.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: true });

  const name = await pictureName(light);
  expect(name).toMatch(/^media-[0-9a-f]{16}$/);
  expect(name).toBe(await pictureName(light));
  const [stored] = await library.items.getItemsByIds([record.id]);
  expect(stored.content).toEqual({ ...content, place: { ...content.place, map: { light: `files/${name}.png`, dark } } });
  expect(fixture.readFile(`items/${record.id}/files/${name}.png`).length).toBeGreaterThan(0);
  expect(failedPictureUrls).toEqual(new Set([dark]));
  expect(warnings.join("\n")).toContain("Couldn't keep an item's linked image.");
  expect(warnings.join("\n")).toContain("The picture returned HTTP 404.");
  expect(warnings.join("\n")).not.toContain(TOKEN);

  // The token went only with the request; the dark map is not asked for again.
  const asked = server.requests.map((request) => request.path);
  expect(asked.every((path) => path.includes(`access_token=${TOKEN}`))).toBe(true);
  expect(await job.definition.findWaiting!({ library, app: {} as AppContext, isOnline: () => true })).toEqual([]);
  const before = server.requests.length;
  expect(await job.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: false });
  expect(server.requests.length).toBe(before);
});

test("a picture whose header names too many pixels is refused from its first bytes, not downloaded whole", async () => {
  // A PNG header of 50,000 by 50,000 pixels, then data up to the download limit.
  const header = new Uint8Array(64);
  header.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(header.buffer).setUint32(16, 50_000);
  new DataView(header.buffer).setUint32(20, 50_000);
  let sent = 0;
  let closed = false;
  server.route("/huge.png", (_request, response) => {
    response.writeHead(200, { "content-type": "image/png" });
    response.on("close", () => (closed = true));
    response.write(header);
    const chunk = new Uint8Array(1_000_000);
    const more = () => {
      while (!closed && sent < 140_000_000) {
        sent += chunk.byteLength;
        if (!response.write(chunk)) return void response.once("drain", more);
      }
      response.end();
    };
    more();
  });
  const content: ItemContent = { kind: "link", url: "https://site.example/huge", image: `${server.origin}/huge.png` };
  const record = newItem({ title: "Huge", content, appearance: { dominantColor: "#ffffff" } }, context());
  await library.items.saveItems([record]);
  const { job, warnings } = setUp();
  expect(await job.triggerAndWait({ itemId: record.id })).toEqual({ ok: true, output: false });
  expect(warnings.join("\n")).toContain("The picture is too large to read.");
  await vi.waitFor(() => expect(closed).toBe(true));
  expect(sent).toBeLessThan(20_000_000);
});

test("a missing item gives false", async () => {
  const { job } = setUp();
  expect(await job.triggerAndWait({ itemId: "nothing" })).toEqual({ ok: true, output: false });
});

test.each([
  ["image/jpeg", "jpg"],
  ["image/png", "png"],
  ["image/gif", "gif"],
  ["image/webp", "webp"],
  ["image/avif", "jpg"],
])("a kept %s picture is written as .%s", (type, extension) => {
  expect(keptPictureExtension(type)).toBe(extension);
});

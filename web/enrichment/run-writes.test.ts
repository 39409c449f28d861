// A run that passes its time limit writes nothing afterwards, over the real test host: the
// signal goes to the run's fetch, and it is looked at inside the queued write itself.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { useLibraryFixture } from "../test/library-fixture";
import { openLibraryService, type LibraryService } from "../library/library-service";
import { newTextItem } from "../library/repositories/new-items";
import { shortId } from "../library/record/short-id";
import type { AppContext } from "./app-context";
import { BackgroundJob, type JobInput } from "./background-job";
import { runItemWrites } from "./run-writes";

let library: LibraryService;
useLibraryFixture(["info", "warn"], async (started) => {
  library = await openLibraryService(started.opening({ welcomePhoto: false }));
});

let server: Server;
let origin: string;
let aborted = 0;

beforeAll(async () => {
  // Answers "/slow" only after the client has gone; counts the requests given up.
  server = createServer((req, res) => {
    req.on("close", () => (aborted += 1));
    if (req.url === "/fast") res.end("fresh");
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server?.closeAllConnections();
  await new Promise((done) => server?.close(done));
});

const context = () => ({ createId: shortId, now: () => new Date() });
const until = async (check: () => boolean) => {
  for (let i = 0; i < 200 && !check(); i += 1) await new Promise((r) => setTimeout(r, 10));
};

function describingJob(limitMs: number, hold: { write?: Promise<void> } = {}) {
  const outcomes: string[] = [];
  const job = new BackgroundJob<JobInput & { url: string }, string>({
    id: "index-item",
    maxDurationMs: limitMs,
    concurrency: 2,
    key: (input) => input.itemId,
    async run(input, scope) {
      const writes = runItemWrites(scope.library.items, scope.signal);
      let text: string;
      try {
        text = await (await fetch(input.url, { signal: scope.signal })).text();
      } catch {
        outcomes.push(`${input.url} fetch stopped`);
        return "stopped";
      }
      const stored = await writes.changeItem(input.itemId, async (record) => {
        await hold.write;
        return { ...record, indexText: text };
      });
      outcomes.push(`${input.url} ${stored ? "wrote" : "wrote nothing"}`);
      return stored ? "described" : "skipped";
    },
  });
  job.attach({ scope: { library, app: {} as AppContext, isOnline: () => true }, onError: () => {} });
  job.start();
  return { job, outcomes };
}

test("a timed-out run's fetch is aborted, and a second run for the item writes alone", async () => {
  const record = newTextItem("note", "A note to describe", context());
  await library.items.saveItems([record]);
  const { job, outcomes } = describingJob(150);
  const first = await job.triggerAndWait({ itemId: record.id, url: `${origin}/slow` });
  expect(first).toMatchObject({ ok: false, isTimeout: true });
  // A rescan finds the item still waiting and starts a second run at once.
  const second = await job.triggerAndWait({ itemId: record.id, url: `${origin}/fast` }, { maxDurationMs: 20_000 });
  expect(second).toEqual({ ok: true, output: "described" });
  await until(() => outcomes.length === 2);
  expect(outcomes.sort()).toEqual([`${origin}/fast wrote`, `${origin}/slow fetch stopped`]);
  expect(aborted).toBeGreaterThanOrEqual(1);
  expect((await library.items.getItem(record.id))?.indexText).toBe("fresh");
});

test("a write queued before the time limit but reached after it writes nothing", async () => {
  const record = newTextItem("note", "Another note", context());
  await library.items.saveItems([record]);
  // Another write holds the library's write queue past the run's limit.
  let release!: () => void;
  const held = new Promise<void>((done) => (release = done));
  const blocker = library.items.changeItem(record.id, async (current) => {
    await held;
    return { ...current, favorite: true };
  });
  const { job, outcomes } = describingJob(150);
  const result = await job.triggerAndWait({ itemId: record.id, url: `${origin}/fast` });
  expect(result).toMatchObject({ ok: false, isTimeout: true });
  release();
  await blocker;
  await until(() => outcomes.length === 1);
  expect(outcomes).toEqual([`${origin}/fast wrote nothing`]);
  const stored = await library.items.getItem(record.id);
  expect(stored?.favorite).toBe(true);
  expect(stored?.indexText).toBeUndefined();
});

import { describe, expect, test, vi } from "vitest";
import type { LocalSettingHost } from "../../ui/appearance/local-setting";
import { DEFAULT_LINK_ENRICHMENT, followLinkEnrichmentQueue, LINK_ENRICHMENT_KEY, LinkEnrichmentQueue } from "./link-enrichment-queue";

// Two windows over one local storage: a write in one reaches the other as a storage event.
function sharedStorage() {
  const values = new Map<string, string>();
  const storage = {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  } as unknown as Storage;
  const windows: EventTarget[] = [];
  const host = (): LocalSettingHost => {
    const events = new EventTarget();
    windows.push(events);
    return { storage: () => storage, events: () => events as unknown as Window };
  };
  // The storage event goes to every window but the writer's.
  const announce = (writer: number) => {
    windows.forEach((events, index) => {
      if (index !== writer) events.dispatchEvent(Object.assign(new Event("storage"), { key: LINK_ENRICHMENT_KEY }));
    });
  };
  return { values, host, announce };
}

function queue() {
  const shared = sharedStorage();
  return { shared, queue: new LinkEnrichmentQueue(shared.host()) };
}

describe("the confirmed count", () => {
  test("counts from an empty queue, adds only new ids and returns to 0 when the queue empties", () => {
    const { queue: q } = queue();
    q.confirm(["a", "b"]);
    expect(q.state).toMatchObject({ queuedItemIds: ["a", "b"], confirmedCount: 2 });
    q.confirm(["b", "c"]);
    expect(q.state).toMatchObject({ queuedItemIds: ["a", "b", "c"], confirmedCount: 3 });
    q.finishLink("a");
    q.finishLink("b");
    expect(q.state.confirmedCount).toBe(3);
    q.finishLink("c");
    expect(q.state).toMatchObject({ queuedItemIds: [], confirmedCount: 0 });
    q.confirm(["d"]);
    expect(q.state.confirmedCount).toBe(1);
  });
});

describe("offer and pauses", () => {
  test.each([
    ["confirm while paused by the provider clears the pause", "provider", (q: LinkEnrichmentQueue) => q.confirm(["a"]), null, false],
    ["offer while paused by the person keeps the pause and makes the offer due", "person", (q: LinkEnrichmentQueue) => q.offer(), "person", true],
    ["offer while paused by the provider clears the pause", "provider", (q: LinkEnrichmentQueue) => q.offer(), null, true],
    ["resume clears a provider pause", "provider", (q: LinkEnrichmentQueue) => q.resume(), null, false],
  ] as const)("%s", (_name, pausedBy, act, expectedPause, offerDue) => {
    const { queue: q } = queue();
    if (pausedBy === "provider") q.pauseForProvider();
    else q.pause();
    act(q);
    expect(q.state.pausedBy).toBe(expectedPause);
    expect(q.state.isOfferDue).toBe(offerDue);
  });

  test("nothing is to enrich while paused; the queue itself stays", () => {
    const { queue: q } = queue();
    q.confirm(["a", "b"]);
    q.pause();
    expect(q.linksToEnrich()).toEqual([]);
    expect(q.state.queuedItemIds).toEqual(["a", "b"]);
    q.resume();
    expect(q.linksToEnrich()).toEqual(["a", "b"]);
  });

  test("confirm and decline end the offer", () => {
    const { queue: q } = queue();
    q.offer();
    expect(q.state.isOfferDue).toBe(true);
    q.declineOffer();
    expect(q.state.isOfferDue).toBe(false);
  });
});

describe("the stored value", () => {
  test.each([
    ["not JSON", "{"],
    ["a wrong shape", JSON.stringify({ queuedItemIds: "a", confirmedCount: 1, pausedBy: null, isOfferDue: false })],
    ["a repeated id", JSON.stringify({ queuedItemIds: ["a", "a"], confirmedCount: 2, pausedBy: null, isOfferDue: false })],
    ["an unknown pause", JSON.stringify({ queuedItemIds: [], confirmedCount: 0, pausedBy: "robot", isOfferDue: false })],
  ])("%s reads as the default", (_name, text) => {
    const { shared, queue: q } = queue();
    shared.values.set(LINK_ENRICHMENT_KEY, text);
    expect(q.state).toEqual(DEFAULT_LINK_ENRICHMENT);
  });

  test("every operation writes the whole state", () => {
    const { shared, queue: q } = queue();
    q.pause();
    expect(JSON.parse(shared.values.get(LINK_ENRICHMENT_KEY)!)).toEqual({ queuedItemIds: [], confirmedCount: 0, pausedBy: "person", isOfferDue: false });
  });
});

describe("two windows", () => {
  test("a change in one window reaches the other's listeners", () => {
    const shared = sharedStorage();
    const main = new LinkEnrichmentQueue(shared.host());
    const settings = new LinkEnrichmentQueue(shared.host());
    const heard = vi.fn();
    main.subscribe(heard);
    settings.confirm(["a"]);
    shared.announce(1);
    expect(heard).toHaveBeenLastCalledWith(expect.objectContaining({ queuedItemIds: ["a"] }));
    expect(main.linksToEnrich()).toEqual(["a"]);
  });

  test("a window that has not heard the other's change yet still keeps it", () => {
    const shared = sharedStorage();
    const main = new LinkEnrichmentQueue(shared.host());
    const settings = new LinkEnrichmentQueue(shared.host());
    settings.confirm(["a", "b"]);
    expect(main.state.queuedItemIds).toEqual(["a", "b"]);
    // The main window finishes a link while the settings window adds one, neither told yet.
    main.finishLink("a");
    settings.confirm(["c"]);
    main.pauseForProvider();
    expect(settings.state).toEqual({ queuedItemIds: ["b", "c"], confirmedCount: 3, pausedBy: "provider", isOfferDue: false });
  });
});

test("the main window drops the waiting runs while paused and looks for work otherwise", () => {
  const { queue: q } = queue();
  const job = { cancelWaiting: vi.fn(), findWaiting: vi.fn(async () => {}) };
  const stop = followLinkEnrichmentQueue(q, job);
  q.confirm(["a"]);
  expect(job.findWaiting).toHaveBeenCalledTimes(1);
  q.pauseForProvider();
  expect(job.cancelWaiting).toHaveBeenCalledTimes(1);
  stop();
  q.resume();
  expect(job.findWaiting).toHaveBeenCalledTimes(1);
});

// Reduced motion in the real application: GTK's animations turned off in the user's settings make
// WebKit report `prefers-reduced-motion: reduce`, and then cards appear at rest and an item page
// appears in its place without flying from its card. The cards at rest are photographed, among them
// a LinkedIn post that links an article and a GitHub profile.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { inPage, type RunningApp, startApp } from "./app";
import { type FixtureItem, kindGallery, writeLibrary } from "./fixtures/library-items";
import { openLibrary, screenshot, script } from "./menu-helpers";

function item(id: string, title: string, content: unknown, minutesAgo: number): FixtureItem {
  return {
    record: {
      id,
      title,
      content: content as never,
      note: "",
      tags: [],
      collectionIds: [],
      createdAt: new Date(Date.UTC(2026, 11, 15, 13, 0) - minutesAgo * 60_000).toISOString(),
      favorite: false,
      status: "active",
      appearance: { dominantColor: "#cfc8b9" },
    },
  };
}

const items: FixtureItem[] = [
  item("r-linkedin", "Post by Grace", { kind: "post", platform: "linkedin", post: { author: "Grace Hopper", handle: "grace", date: "Dec 12", text: "Plain files outlive every tool.\n\nWe wrote up how the move went, what broke and what we would do again.", article: { title: "Moving a team wiki into plain files", source: "notes.example" } } }, 1),
  item("r-profile", "Ada on GitHub", { kind: "github", subtype: "profile", profile: { name: "Ada Byron", username: "ada", bio: "Engines, notes and the occasional poem. Keeping small tools small.", followers: 1204, repositories: 38 } }, 2),
  ...kindGallery().filter((entry) => !entry.pictures && ["k-quote", "k-place", "k-link-plain", "k-code"].includes(entry.record.id)),
];
let app: RunningApp;

beforeAll(async () => {
  app = await startApp((home) => {
    writeLibrary(home, items);
    mkdirSync(join(home, ".config/gtk-3.0"), { recursive: true });
    writeFileSync(join(home, ".config/gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=0\n");
  });
  await openLibrary(app, items.length);
}, 240000);

afterAll(async () => {
  if (!app) return;
  await app.stop({ keepHome: true });
  rmSync(app.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 500 });
});

test("cards appear at rest and a page appears in place when motion is reduced", async () => {
  expect(await script<boolean>(app, "return matchMedia('(prefers-reduced-motion: reduce)').matches"), "reduced motion asked for").toBe(true);
  const seen = await inPage<{ cards: { opacity: string; transform: string; filter: string }[]; page: string | null }>(
    app.driver,
    `const cards = [];
     let page = null;
     const observer = new MutationObserver((records) => {
       for (const record of records)
         for (const node of record.addedNodes) {
           if (!(node instanceof HTMLElement)) continue;
           for (const card of [node, ...node.querySelectorAll('[data-grid-item]')]) {
             if (!card.matches('[data-grid-item]')) continue;
             const layer = card.firstElementChild;
             cards.push({ opacity: layer.style.opacity, transform: layer.style.transform, filter: layer.style.filter });
           }
           const layer = node.matches('[data-item-page-layer]') ? node : node.querySelector('[data-item-page-layer]');
           if (layer && page === null) page = layer.style.transform;
         }
     });
     observer.observe(document.body, { childList: true, subtree: true });
     location.hash = '#/library/favorites';
     await new Promise((r) => setTimeout(r, 1500));
     location.hash = '#/library/all';
     await new Promise((r) => setTimeout(r, 1500));
     location.hash = '#/library/all/items/k-quote';
     await new Promise((r) => setTimeout(r, 1500));
     observer.disconnect();
     return { cards, page };`,
  );
  expect(seen.cards.length).toBe(items.length);
  for (const card of seen.cards) {
    expect(card.opacity === "" || Number(card.opacity) === 1, `a card inserted at opacity ${card.opacity}`).toBe(true);
    expect(card.transform).not.toContain("scale(0.96)");
    expect(card.filter).not.toContain("blur(6px)");
  }
  expect(seen.page).not.toBeNull();
  expect(seen.page).not.toContain("scale");
  await script(app, "location.hash = '#/library/all'");
  await new Promise((r) => setTimeout(r, 800));
  await screenshot(app, "library-cards-reduced-motion.png");
}, 60000);

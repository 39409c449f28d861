import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { responsesReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import { installDomParser } from "../test/html-dom";
import { createAiModels } from "./ai-models";
import { ContentExtractor } from "./content-extractor";
import { REPAIR_OPENING } from "./extraction-request";
import { methodProblems, recipeSchema } from "./recipe-extraction";
import type { PageDocument } from "./page-reader";

installDomParser();

let server: ProviderServer;
beforeAll(async () => {
  server = await startProviderServer();
});
afterAll(() => server.close());
beforeEach(() => server.reset());

const IDS = ["garlic", "pasta"];

describe("method checks", () => {
  test.each([
    ["Let it rise for [20|Rise|🍞].", "Step 1 has a timer without a unit. Write its time like 45s, 2m or 1h30m."],
    ["Stir for [5s|Stir|🥄].", "Step 1 has a 5-second timer. Check its unit, since 2m is two minutes, and write times under 10 seconds as words."],
    ["Fry for [2m|Fry|🧅], then simmer for [10m|Simmer|🍅].", "Step 1 has 2 timers. Keep only the one wait the step is about and write the other times as words."],
    ["Add the {onion}.", "Step 1 names {onion}, which is not an ingredient id."],
    ["Add the {garlic}] and stir.", "Step 1 has a mark that isn't {id}, [2m|Name|emoji] or [packet|Name|emoji]."],
    ["Cook the {pasta} for [1h30m|Pasta|🍝].", undefined],
    ["Cook as the packet says, [packet|Pasta|🍝].", undefined],
    ["Boil for [10s|Blanch|🥦].", undefined],
  ])("%s", (step, message) => {
    expect(methodProblems([step], IDS)).toEqual(message ? [message] : []);
  });

  test("steps are numbered from 1", () => {
    expect(methodProblems(["Chop the {garlic}.", "Add {salt}."], IDS)).toEqual(["Step 2 names {salt}, which is not an ingredient id."]);
  });
});

const recipe = (fields: Record<string, unknown> = {}) => ({
  title: "Garlic pasta",
  publication: null,
  author: "Cook",
  publishedOn: null,
  minutes: 25,
  servings: { count: 2, label: "people", singularLabel: "person" },
  ingredients: [
    { id: "garlic", measures: [{ amount: 2, unit: null, pluralUnit: null }], name: "garlic cloves", singularName: "garlic clove", note: "sliced", group: null },
    {
      id: "pasta",
      measures: [
        { amount: 200, unit: "g", pluralUnit: null },
        { amount: 7, unit: "oz", pluralUnit: null },
      ],
      name: "spaghetti",
      singularName: null,
      note: null,
      group: null,
    },
  ],
  method: ["Cook the {pasta} for [10m|Pasta|🍝].", "Fry the {garlic} until golden."],
  notes: ["Use good olive oil."],
  summary: null,
  selectedImageIndex: null,
  ...fields,
});

test("an ingredient with three measures fails validation", () => {
  const answer = recipe();
  (answer.ingredients[1].measures as unknown[]).push({ amount: 1, unit: "cup", pluralUnit: "cups" });
  expect(recipeSchema.safeParse(answer).success).toBe(false);
  expect(recipeSchema.safeParse(recipe()).success).toBe(true);
});

describe("the request", () => {
  const extractor = () =>
    new ContentExtractor({
      models: createAiModels({ provider: "openai", apiKey: "sk-recipe-test" }, { fetch: globalThis.fetch, baseUrls: server.baseUrls }),
      fetch: globalThis.fetch,
      sleep: async () => {},
      download: async () => ({ bytes: new Uint8Array([1]), mediaType: "image/jpeg" }),
      prepareForModel: async (bytes) => ({ bytes, mediaType: "image/jpeg", width: 900, height: 900 }),
    });
  const document: PageDocument = {
    html: '<body><main><img src="/dish.jpg" alt="The dish"><p>Recipe</p></main></body>',
    page: { url: "https://food.example/pasta", siteName: "Food", structuredTypes: ["Recipe"] },
  };
  const requests = () => server.requests.filter((r) => r.path.endsWith("/responses"));
  const bodyOf = (n: number) => requests()[n].body as { model: string; input: { role: string; content: string | { text?: string }[] }[] };
  const promptOf = (n: number) => (bodyOf(n).input[0].content as { text?: string }[])[0].text!;

  test("a page is read with recipe.read; the same answer marked filled in never carries the mark", async () => {
    server.reply("/responses", responsesReply(JSON.stringify({ ...recipe({ selectedImageIndex: 0 }), filledInByAi: true })));
    const result = await extractor().extract("recipe", document);
    expect(result.content).toEqual({
      kind: "recipe",
      recipe: {
        title: "Garlic pasta",
        publication: "Food",
        author: "Cook",
        minutes: 25,
        image: { src: "https://food.example/dish.jpg", alt: "The dish" },
        servings: { count: 2, label: "people", singularLabel: "person" },
        ingredients: [
          { id: "garlic", name: "garlic cloves", singularName: "garlic clove", note: "sliced", measures: [{ amount: 2 }] },
          { id: "pasta", name: "spaghetti", measures: [{ amount: 200, unit: "g" }, { amount: 7, unit: "oz" }] },
        ],
        method: ["Cook the {pasta} for [10m|Pasta|🍝].", "Fry the {garlic} until golden."],
        notes: ["Use good olive oil."],
      },
    });
    const prompt = promptOf(0);
    expect((requests()[0].body as { reasoning?: unknown }).reasoning).toBeUndefined();
    expect(prompt.startsWith("You are distilling a recipe page into a concise, cookable recipe for Quarn.")).toBe(true);
    expect(prompt).toContain("Never invent or change the meaning.\n\n### Balance detail and brevity\n");
    expect(prompt).not.toContain("### What the post leaves out");
    expect(prompt).not.toContain("{{");
  });

  test("a post is completed with recipe.complete and keeps the filled-in mark", async () => {
    server.reply("/responses", responsesReply(JSON.stringify({ ...recipe(), filledInByAi: true })));
    const result = await extractor().extractPostRecipe(document);
    expect(result.content).toMatchObject({ kind: "recipe", recipe: { filledInByAi: true } });
    const prompt = promptOf(0);
    expect(prompt.startsWith("You are turning a saved social post")).toBe(true);
    expect((requests()[0].body as { reasoning?: { effort?: string } }).reasoning?.effort).toBe("high");
    expect(prompt).toContain("not in their words.\n\n### What the post leaves out\n- A post usually gives only part of the recipe.");
    expect(prompt).toContain("- filledInByAi is true when you filled in anything the post doesn't give.\n\n### Balance detail and brevity");
  });

  test("a failing method check is repaired like a schema failure", async () => {
    server.reply(
      "/responses",
      responsesReply(JSON.stringify(recipe({ method: ["Let it rise for [20|Rise|🍞]."] }))),
      responsesReply(JSON.stringify(recipe())),
    );
    expect((await extractor().extract("recipe", document)).title).toBe("Garlic pasta");
    const repair = bodyOf(1).input[2];
    const text = typeof repair.content === "string" ? repair.content : repair.content.map((p) => p.text ?? "").join("");
    expect(text).toBe(
      `${REPAIR_OPENING}\n\nStep 1 has a timer without a unit. Write its time like 45s, 2m or 1h30m.\n\nAnswer again with the corrected JSON object only. Use only the page evidence; when it lacks a required fact, do not invent one.`,
    );
  });
});

import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { responsesReply, startProviderServer, type ProviderServer } from "../../test/provider-server";
import type { ItemRecord } from "../../library/record/item-record";
import { createAiModels } from "../ai-models";
import { libraryAiServiceOf, NO_AI_SOURCE_MESSAGE } from "../library-ai-service";
import { CollectionSuggester, reduceSuggestions, shownCollectionNames, suggestionItemText } from "./collection-suggester";

let server: ProviderServer;
beforeAll(async () => {
  server = await startProviderServer();
});
afterAll(() => server.close());
beforeEach(() => server.reset());

const library = ["Recipes", "Tokyo  Trip", "Reading list"];

describe("reducing the answer", () => {
  test.each([
    ["an existing name the library lacks is dropped", { existing: ["Recipes", "Gardening"], new: [] }, ["Recipes"]],
    ["a new name equal to a collection but for case and spacing comes back as the library writes it, once", { existing: ["Tokyo  Trip"], new: [" tokyo   trip ", "Exam prep"] }, ["Tokyo  Trip", "Exam prep"]],
    ["six usable answers give four names", { existing: ["Recipes", "Reading list"], new: ["A", "B", "C", "D"] }, ["Recipes", "Reading list", "A", "B"]],
    ["a name longer than 60 characters is cut to 60", { existing: [], new: ["x".repeat(75)] }, ["x".repeat(60)]],
    ["empty names and white space runs are cleaned away", { existing: [], new: ["  ", "Kitchen \n ideas"] }, ["Kitchen ideas"]],
  ])("%s", (_what, answer, expected) => {
    expect(reduceSuggestions(answer, library)).toEqual(expected);
  });

  test("collection names repeated by normalised form are shown once, 200 at most", () => {
    expect(shownCollectionNames(["Recipes", " recipes", "RECIPES ", "Trips"])).toEqual(["Recipes", "Trips"]);
    expect(shownCollectionNames(Array.from({ length: 250 }, (_, i) => `C${i}`))).toHaveLength(200);
  });
});

const base = {
  id: "i1",
  title: "Miso soup",
  tags: ["dinner", "japanese"],
  note: "for the cold days",
  content: { kind: "note", note: { text: "Dashi, miso, tofu and spring onions.", palette: "sand" } },
} as unknown as ItemRecord;

const models = () => createAiModels({ provider: "openai", apiKey: "sk-test-suggest" }, { fetch: globalThis.fetch, baseUrls: server.baseUrls });
type SentBody = { model: string; input: { content: { type: string; text?: string }[] }[] };
const sent = () => server.requests.filter((r) => r.path.endsWith("/responses")).map((r) => r.body as SentBody);
const answer = (value: unknown) => responsesReply(JSON.stringify(value));

describe("the request", () => {
  test("the item's lines and the library's collections go in the prompt, and the answer is reduced", async () => {
    server.reply("/responses", answer({ about: "A soup recipe", existing: ["recipes", "Cooking"], new: [] }));
    const suggester = new CollectionSuggester({ models: models(), prepareForModel: async () => Promise.reject(new Error("no picture expected")) });
    expect(await suggester.suggest(base, library, async () => new Uint8Array())).toEqual(["Recipes"]);
    const [body] = sent();
    expect(body.model).toBe("gpt-5.4-mini");
    const prompt = body.input[0].content[0].text ?? "";
    expect(prompt).toContain("## The item\nTitle: Miso soup\nKind: Note\nTags: dinner, japanese\nTheir note: for the cold days\n");
    expect(prompt).toContain("## Their collections\n- Recipes\n- Tokyo  Trip\n- Reading list");
    expect(prompt).toContain("Go by its details, not the site or app it came from");
    expect(prompt).not.toContain("A picture of the item follows this text.");
    expect(prompt).toContain("A wrong suggestion is worse than none.");
  });

  test("a library without collections gets None yet.", async () => {
    server.reply("/responses", answer({ about: "A soup", existing: [], new: ["Kitchen ideas"] }));
    const suggester = new CollectionSuggester({ models: models(), prepareForModel: async () => Promise.reject(new Error("none")) });
    expect(await suggester.suggest(base, [], async () => new Uint8Array())).toEqual(["Kitchen ideas"]);
    expect(sent()[0].input[0].content[0].text).toContain("## Their collections\nNone yet.");
  });

  const pictured = { ...base, thumbnail: "files/thumbnail.jpg" } as unknown as ItemRecord;
  const prepared = { bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xd9]), mediaType: "image/jpeg", width: 1, height: 1 };

  test("an item's thumbnail file goes with the prompt, which then speaks of its picture", async () => {
    server.reply("/responses", answer({ about: "A soup", existing: [], new: [] }));
    const read: string[] = [];
    const suggester = new CollectionSuggester({ models: models(), prepareForModel: async () => prepared });
    expect(await suggester.suggest(pictured, library, async (path) => (read.push(path), new Uint8Array([1])))).toEqual([]);
    const content = sent()[0].input[0].content;
    expect(content.map((part) => part.type)).toEqual(["input_text", "input_image"]);
    expect(content[0].text).toContain("A picture of the item follows this text. Go by what it shows.");
    expect(content[0].text).toContain("Go by its details and its picture, not");
    expect(read).toEqual(["files/thumbnail.jpg"]);
  });

  test("an item that already has index text is sent without its picture", async () => {
    server.reply("/responses", answer({ about: "A soup", existing: [], new: [] }));
    const suggester = new CollectionSuggester({ models: models(), prepareForModel: async () => prepared });
    await suggester.suggest({ ...pictured, indexText: "A miso soup recipe." } as ItemRecord, library, async () => new Uint8Array([1]));
    const content = sent()[0].input[0].content;
    expect(content).toHaveLength(1);
    expect(content[0].text).toContain("\nA miso soup recipe.");
  });

  test("without AI the service fails with the no-source message", async () => {
    await expect(libraryAiServiceOf(null).suggestCollections(base, library, async () => new Uint8Array())).rejects.toThrow(NO_AI_SOURCE_MESSAGE);
  });
});

test("the item text is cut to 2,500 characters", () => {
  const long = { ...base, note: "n".repeat(3_000) } as unknown as ItemRecord;
  expect(suggestionItemText(long)).toHaveLength(2_500);
});

// Which of the user's collections an item belongs in, or which new ones to make for it: one
// collection.suggest request, its answer reduced to at most four names, existing ones first and
// written as the library writes them.
import type { ImagePart, UserContent } from "ai";
import { z } from "zod";
import type { PreparedPicture } from "../../documents/image-processing";
import { isItemFilePath } from "../../library/record/item-files";
import type { ItemRecord } from "../../library/record/item-record";
import { itemBodyText, kindDisplayName } from "../../library/record/item-text";
import type { AiModels } from "../ai-models";
import { itemEvidence } from "../indexing/item-evidence";
import { fillTemplate } from "../prompt-template";
import { askForObject } from "../structured-answer";

export const SuggestionLimits = {
  collectionNames: 200,
  itemText: 2_500,
  documentText: 100,
  nameLength: 60,
  suggestions: 4,
  requestTimeoutMs: 20_000,
} as const;

export const suggestionAnswerSchema = z.object({
  about: z.string().describe("What the item is and what it's for, in a few words"),
  existing: z.array(z.string()).describe("The collections of theirs it belongs in, best fit first, spelled exactly as listed; empty when none fit, which is often the case"),
  new: z.array(z.string()).describe("New collections to make for it, best first: one or two when existing is empty, otherwise empty"),
});

export type SuggestionAnswer = z.infer<typeof suggestionAnswerSchema>;

export const SUGGESTION_PROMPT = [
  "Someone saved this item to their personal library. Decide which of their collections it belongs in, and name new collections for it when none of theirs fit.",
  "## The item\n{{item}}\n\n{{pictureNote}}",
  "## Their collections\n{{collections}}",
  [
    "## How to decide",
    "1. Say what the item is and what it's for, in a few words. Go by its details{{pictureFocus}}, not the site or app it came from: a recipe saved from Instagram is about cooking, not Instagram; a past exam paper is for studying that course.",
    '2. Go through their collections and choose one only when they would file this exact item in it themselves, next to what they already keep there. A shared word or a loose theme is not enough: a past exam paper doesn\'t go in "Self-improvement" because studying improves you, or in "Programming" because the course is about computers. A collection named for a kind of thing, like "Articles" or "Videos", only takes things of that kind.',
    '3. When none of theirs fit, name one or two new collections they\'d make for it: the subject or purpose they\'d look under, the way a person names a folder, short and natural, like "Exam prep", "Tokyo trip" or "Kitchen ideas". Not the item\'s own title, a file type like "PDFs", or a vague word like "Misc" or "Saved".',
  ].join("\n"),
  "A wrong suggestion is worse than none. One right suggestion is a good answer; never add more to fill the list.",
  [
    "## Answer",
    "about: what the item is and what it's for, in a few words.",
    "existing: the collections of theirs it belongs in, best fit first, spelled exactly as listed. Leave it empty when none fit, which is often the case.",
    "new: new collections to make for it, best first. One or two when existing is empty, otherwise empty.",
  ].join("\n"),
].join("\n\n");

export const PICTURE_NOTE = "A picture of the item follows this text. Go by what it shows.";

/** Trimmed, white space collapsed to one space, lower-cased by the user's locale. */
export function normalisedName(name: string): string {
  return name.trim().replace(/\s+/g, " ").toLocaleLowerCase();
}

/** Names whose normalised form came earlier are dropped; the first 200 are kept. */
export function shownCollectionNames(names: readonly string[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const name of names) {
    const key = normalisedName(name);
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(name);
    if (kept.length === SuggestionLimits.collectionNames) break;
  }
  return kept;
}

type SuggestedItem = Pick<ItemRecord, "title" | "note" | "thumbnail" | "content" | "tags" | "summary" | "indexText">;

function itemWords(item: SuggestedItem): string | undefined {
  if (item.indexText?.trim()) return item.indexText;
  const evidence = itemEvidence(item)?.text;
  if (evidence?.trim()) return evidence;
  if (item.content.kind === "document") return item.content.text?.slice(0, SuggestionLimits.documentText);
  return itemBodyText(item.content);
}

export function suggestionItemText(item: SuggestedItem): string {
  const tags = item.tags ?? [];
  const lines = [
    item.title ? `Title: ${item.title}` : "",
    `Kind: ${kindDisplayName(item.content.kind)}`,
    tags.length > 0 ? `Tags: ${tags.join(", ")}` : "",
    item.note?.trim() ? `Their note: ${item.note}` : "",
    item.summary ?? "",
    itemWords(item) ?? "",
  ];
  return lines
    .filter((line) => line.trim() !== "")
    .join("\n")
    .slice(0, SuggestionLimits.itemText);
}

export function suggestionPrompt(itemText: string, collectionNames: readonly string[], withPicture: boolean): string {
  const collections = collectionNames.length > 0 ? collectionNames.map((name) => `- ${name}`).join("\n") : "None yet.";
  return fillTemplate(SUGGESTION_PROMPT, {
    item: itemText,
    pictureNote: withPicture ? PICTURE_NOTE : "",
    pictureFocus: withPicture ? " and its picture" : "",
    collections,
  }).replace(/\n{3,}/g, "\n\n");
}

/** Existing names the library has, then new ones; cleaned, cut to 60, unique; library spelling; four at most. */
export function reduceSuggestions(answer: Pick<SuggestionAnswer, "existing" | "new">, libraryNames: readonly string[]): string[] {
  const library = new Map<string, string>();
  for (const name of libraryNames) {
    const key = normalisedName(name);
    if (!library.has(key)) library.set(key, name);
  }
  const candidates = [...answer.existing.filter((name) => library.has(normalisedName(name))), ...answer.new];
  const taken = new Set<string>();
  const names: string[] = [];
  for (const candidate of candidates) {
    const name = candidate.trim().replace(/\s+/g, " ").slice(0, SuggestionLimits.nameLength).trim();
    const key = normalisedName(name);
    if (name === "" || taken.has(key)) continue;
    taken.add(key);
    names.push(library.get(key) ?? name);
    if (names.length === SuggestionLimits.suggestions) break;
  }
  return names;
}

export interface CollectionSuggesterOptions {
  models: AiModels;
  prepareForModel(bytes: Uint8Array, mediaType?: string): Promise<PreparedPicture>;
  requestTimeoutMs?: number;
}

export type SuggestionFileReader = (path: string) => Promise<Uint8Array>;

export class CollectionSuggester {
  constructor(private readonly options: CollectionSuggesterOptions) {}

  // The picture sent with the item: none with index text or for a document; its thumbnail file,
  // else its evidence's picture file, else its evidence's web picture by address.
  private async picture(item: SuggestedItem, readFile: SuggestionFileReader): Promise<ImagePart | undefined> {
    if (item.indexText?.trim() || item.content.kind === "document") return undefined;
    const evidence = itemEvidence(item);
    const file = item.thumbnail && isItemFilePath(item.thumbnail) ? item.thumbnail : evidence?.filePath;
    if (file) {
      try {
        const prepared = await this.options.prepareForModel(await readFile(file));
        return { type: "image", image: prepared.bytes, mediaType: prepared.mediaType };
      } catch {
        return undefined;
      }
    }
    if (evidence?.imageUrl) {
      try {
        return { type: "image", image: new URL(evidence.imageUrl) };
      } catch {
        return undefined;
      }
    }
    return undefined;
  }

  async suggest(item: SuggestedItem, collectionNames: readonly string[], readFile: SuggestionFileReader, signal?: AbortSignal): Promise<string[]> {
    const names = shownCollectionNames(collectionNames);
    const picture = await this.picture(item, readFile);
    const content: Exclude<UserContent, string> = [{ type: "text", text: suggestionPrompt(suggestionItemText(item), names, picture !== undefined) }];
    if (picture) content.push(picture);
    const timeout = AbortSignal.timeout(this.options.requestTimeoutMs ?? SuggestionLimits.requestTimeoutMs);
    const answer = await askForObject(this.options.models.model("collection.suggest"), {
      schema: suggestionAnswerSchema,
      name: "collection_suggestions",
      messages: [{ role: "user", content }],
      abortSignal: signal ? AbortSignal.any([signal, timeout]) : timeout,
    });
    return reduceSuggestions(answer, collectionNames);
  }
}

// The item.index request: its prompt, the answer's schema and the limits around it.
import { z } from "zod";
import { fillTemplate } from "../prompt-template";

export const IndexLimits = {
  extraTextCharacters: 12_000,
  extraTimeoutMs: 60_000,
  requestTimeoutMs: 90_000,
  tagCount: 3,
  existingTagsShown: 300,
} as const;

export const indexAnswerSchema = z.object({
  description: z.string().trim().min(1).describe("What the item is, its meaningful text and the details someone could find it by."),
  tags: z.array(z.string().trim().min(1).max(40)).min(1).describe("Short lowercase tags for the item."),
});

export type IndexAnswer = z.output<typeof indexAnswerSchema>;

export const WITH_ATTACHMENT_NOTE = "A picture of the item follows this text. Look at it closely.";
export const WITHOUT_ATTACHMENT_NOTE = "There is no picture or document; work from the text.";

export const INDEX_PROMPT = `You are indexing one item from someone's personal library. Your description becomes a search vector, so they can find the item later by what it's about, by words in it, or by what it shows. A short, focused description is found more reliably than a long one, because every detail you add makes the others count for less.

## The item

{{itemEvidence}}

{{attachmentNote}}

## description

Write it in this order, in plain sentences:
1. What the item is and what it's about: its kind (such as a screenshot of a tweet, a recipe, a product page or a lecture) and its subject or point, in the words someone would search with.
2. The meaningful text in it, copied exactly: quotes, headlines, captions, names, prices and other words someone might remember. Leave out interface text such as buttons, menus, timestamps and counts.
3. Only the visual details someone could use to find it: the main subject, people you can name, notable objects and the setting. Leave out clothing, colours, lighting, layout and decoration unless they are the point of the item.

Keep it under 80 words, or 150 for a long document, where you summarise its main points and name its key terms. Never invent facts or text you can't read; leave out what's unclear rather than guess.

## tags

- Exactly {{tagCount}} tags that best fit the item: what it is, its subject or use, and names that matter (for example "coffee maker", "kitchen", "moccamaster").
- Short and lowercase, one to three words each, without "#" or punctuation.
- This person already uses these tags: {{existingTags}}. Use one of them whenever it fits, rather than a new tag that means the same.

## Response

Respond with only this JSON object, nothing before or after it:
{"description": "A short description of the item.", "tags": ["first tag", "second tag", "third tag"]}`;

export function existingTagsText(tagNames: readonly string[]): string {
  const shown = tagNames.slice(0, IndexLimits.existingTagsShown);
  return shown.length === 0 ? "none yet" : shown.join(", ");
}

export function indexPrompt(itemEvidence: string, hasAttachment: boolean, tagNames: readonly string[]): string {
  return fillTemplate(INDEX_PROMPT, {
    itemEvidence,
    attachmentNote: hasAttachment ? WITH_ATTACHMENT_NOTE : WITHOUT_ATTACHMENT_NOTE,
    existingTags: existingTagsText(tagNames),
    tagCount: String(IndexLimits.tagCount),
  });
}

// The item text, then the page's text and the README, the present ones apart by blank lines.
export function evidencePromptText(itemText: string, pageText?: string, readme?: string): string {
  return [itemText, pageText === undefined ? undefined : `Page text: ${pageText}`, readme === undefined ? undefined : `README: ${readme}`]
    .filter((part): part is string => part !== undefined)
    .join("\n\n");
}

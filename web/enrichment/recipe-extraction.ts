// Recipe extraction: the recipe schema with its method checks, and the recipe prompt for a
// recipe page or for a social post that shows how to make a dish.
import { z } from "zod";
import { methodStepParts } from "../library/display/recipe-text";
import { ExtractionSettings, optionalText, requiredText, summaryField } from "./extraction-schemas";
import { summaryBlock } from "./extraction-prompts";

const measureSchema = z.object({
  amount: z.number().positive(),
  unit: optionalText("The unit for this amount, or null for counted things"),
  pluralUnit: optionalText("The unit for more than one when it's spelled differently, like cups, or null"),
});

const ingredientSchema = z.object({
  id: requiredText.describe("A short lowercase name, unique in the recipe, like garlic or pasta-salt"),
  measures: z
    .array(measureSchema)
    .max(2)
    .describe("The amount, then the same amount in other units when the page gives both; empty when there's no amount"),
  name: requiredText.describe("What it is, as the list names it for the recipe's own amount"),
  singularName: optionalText("The name for exactly one, for counted things only"),
  note: optionalText("How it's prepared, or what can replace it"),
  group: optionalText("The part of the recipe it's for, in the page's own words, or null when the page has one list"),
});

const recipeFields = {
  title: requiredText.describe("Recipe title"),
  publication: optionalText("Recipe publication, or null when absent"),
  author: optionalText("Recipe author, or null when absent"),
  publishedOn: optionalText("Publication date, or null when absent"),
  minutes: z
    .number()
    .int()
    .positive()
    .nullable()
    .describe("The whole time from starting to eating, waiting and rising included, or null when the page gives too little to work it out"),
  servings: z
    .object({ count: z.number().int().positive(), label: requiredText, singularLabel: requiredText })
    .nullable()
    .describe("What the recipe makes, like 2 people or 24 cookies, or null when the page doesn't say"),
  ingredients: z.array(ingredientSchema).min(1),
  method: z
    .array(requiredText)
    .min(1)
    .describe(
      "Each step in order, with {id} where it uses an ingredient and [time|Name|emoji] or [packet|Name|emoji] where it gives a time, the time with its unit like 45s, 2m or 1h30m",
    ),
  notes: z.array(requiredText).max(3).describe("At most three concise, source-backed notes that materially help the cook"),
  summary: summaryField("recipe"),
  selectedImageIndex: z.number().int().min(0).nullable().describe("Zero-based image candidate index, or null when none matches"),
};

const TIME_WITHOUT_UNIT = /\[\d+\|/;

// The messages of the method checks, one per failing step, numbered from 1.
export function methodProblems(method: readonly string[], ingredientIds: readonly string[]): string[] {
  const ids = new Set(ingredientIds);
  const problems: string[] = [];
  method.forEach((step, index) => {
    const n = index + 1;
    const parts = methodStepParts(step);
    const timers = parts.filter((part) => part.type === "timer");
    if (timers.length > 1) {
      problems.push(`Step ${n} has ${timers.length} timers. Keep only the one wait the step is about and write the other times as words.`);
    } else if (TIME_WITHOUT_UNIT.test(step)) {
      problems.push(`Step ${n} has a timer without a unit. Write its time like 45s, 2m or 1h30m.`);
    } else if (timers.length === 1 && timers[0].seconds !== undefined && timers[0].seconds < ExtractionSettings.minimumTimerSeconds) {
      problems.push(
        `Step ${n} has a ${timers[0].seconds}-second timer. Check its unit, since 2m is two minutes, and write times under 10 seconds as words.`,
      );
    }
    for (const part of parts) {
      if (part.type === "ingredient" && !ids.has(part.id)) problems.push(`Step ${n} names {${part.id}}, which is not an ingredient id.`);
    }
    if (parts.some((part) => part.type === "words" && /[{}[\]]/.test(part.text))) {
      problems.push(`Step ${n} has a mark that isn't {id}, [2m|Name|emoji] or [packet|Name|emoji].`);
    }
  });
  return problems;
}

function withMethodChecks<T extends { method: string[]; ingredients: { id: string }[] }>(schema: z.ZodType<T>) {
  return schema.superRefine((answer, context) => {
    for (const message of methodProblems(answer.method, answer.ingredients.map((ingredient) => ingredient.id))) {
      context.addIssue({ code: "custom", message, path: ["method"] });
    }
  });
}

export const recipeSchema = withMethodChecks(z.object(recipeFields));
export const postRecipeSchema = withMethodChecks(
  z.object({
    ...recipeFields,
    filledInByAi: z.boolean().describe("True when you filled in anything the post doesn't give, false when the post gives the whole recipe"),
  }),
);

export type RecipeAnswer = z.infer<typeof recipeSchema> & { filledInByAi?: boolean };

const PAGE_TASK =
  "You are distilling a recipe page into a concise, cookable recipe for Quarn. The page was already recognised as a recipe. This is not an article summary and not a word-for-word copy.";
const POST_TASK =
  "You are turning a saved social post, such as an Instagram reel, a TikTok, a Pinterest pin or a YouTube video, into a concise, cookable recipe for Quarn. The post was already recognised as showing how to make a dish. Its evidence is everything the post has: its caption or description, the words on screen, what's said in the video, the platform's labels, and its pictures after this text. This is not a summary of the post.";
const PAGE_READING =
  "Read the whole recipe first, then rewrite only the useful cooking information. Keep every source-backed ingredient, quantity, instruction, time, temperature, preparation detail and doneness cue that a cook needs. Never invent or change the meaning.";
const POST_READING =
  "Read all of it first, pictures included. The pictures show the dish, what goes into it, and often the recipe itself written on a slide or over the video. Keep the creator's facts, meaning their ingredients, amounts, order, times and tips, but write the method fresh as a recipe card would, not in their words.";
const POST_FILLING_IN = [
  "### What the post leaves out",
  "- A post usually gives only part of the recipe. Complete it the way a good cook makes this dish, true to what the post shows, and never change what it gives.",
  "- Give every ingredient an amount for the servings, except what's added to taste. Name ingredients in lower case, the way a recipe lists them.",
  "- Give every step that cooks something its heat, a timer for how long it takes, and how to tell it's done, even when you supply the time.",
  "- Add the steps a cook needs that the post skips, such as cooking an ingredient it adds already cooked.",
  "- Keep one stage to a step: split a step where there's a wait, and keep together what happens at once.",
  "- author is the creator. servings and minutes describe the recipe as you wrote it.",
  "- filledInByAi is true when you filled in anything the post doesn't give.",
].join("\n");

export const RECIPE_PROMPT = [
  "{{task}}",
  "",
  "## Page evidence",
  "{{pageEvidence}}",
  "",
  "## What to write",
  "{{reading}}",
  "",
  "{{fillingIn}}### Balance detail and brevity",
  "- Use as few steps as possible without losing an action or an important condition. Combine short actions that belong to the same stage; keep distinct stages separate.",
  "- Preserve the recipe's order and all details that change the result: quantities, temperatures, explicit durations, resting or chilling, preparation, doneness cues, and important technique or safety instructions.",
  "- Keep optional ingredients, substitutions and serving details when they affect what the cook should do. Drop storage advice unless it is essential to making or finishing the recipe.",
  "- When the page has both a short editorial method and a full recipe card, use the full recipe card as the source, but rewrite it into a shorter method without duplicating it.",
  "- A long source page should produce a short recipe, not an article. Remove stories, introductions, SEO copy, ads, comments, nutrition, related recipes and repeated explanations.",
  "",
  "### Voice",
  "- Plain, everyday English that anyone understands on first read, wherever they live.",
  "- Clear and direct, like a good recipe card. Do not add conversational filler, teaching, backstory or encouragement.",
  "- Avoid unexplained kitchen shorthand and regional sayings. Use plain words that anyone understands on first read.",
  "",
  "### Steps",
  "- Write each step in the order the cook does it, with the action and the important condition for moving on. Keep the wording compact: usually one or two sentences per step.",
  '- Leave out the page\'s summary or short version of the method, its step labels (like "Mix –"), references to videos, photos or numbered notes, brand-specific settings and chat.',
  '- Write {id} where a step uses an ingredient, in place of the words for it: "Add the {garlic}", not "Add the {garlic} garlic".',
  "",
  "### Timers",
  '- A timer is a concrete wait or duration attached to that step that the cook would time. Give a step at most one, on the words for that wait, named for what it times, with one food emoji for the thing being timed, like "let the dough rest for [20m|Dough|🍞]".',
  "- Write a timer's time with its unit: s for seconds, m for minutes, h for hours, as in 45s, 2m or 1h30m.",
  "- Pick the emoji for the food itself, not the action or the heat: frying onions is 🧅, not 🔥; a tomato sauce is 🍅. Use 🍲 when no single food fits.",
  '- Mark explicit step durations, like "cook for 15 minutes". Never turn the recipe\'s overall, preparation or cooking total into a timer unless the page attaches it to a step.',
  "- For a range, mark the shorter time, then say how to tell it's done and how much longer it can take.",
  "- Use [packet|Name|emoji] when the time is left to the packet.",
  '- Leave as plain words rough times (like "about a minute"), times under 10 seconds or over 4 hours, overnight or fridge rests, and doneness without a time (like "until golden").',
  "",
  "### Ingredients",
  "- List every ingredient once, in the page's order, each with a short lowercase id that's unique in the recipe.",
  '- Split each into measures, name and note: "200 g / 7 oz spaghetti, or other long pasta" has measures 200 g and 7 oz, name "spaghetti" and note "or other long pasta". Write notes in the same plain voice, without references to numbered notes.',
  "- Give counted things, like eggs or garlic cloves, no unit, and give the name for one as singularName. An ingredient without an amount, like salt to taste, has no measures.",
  '- When the page splits its ingredients into parts, give each its part as group in the page\'s own words, like "For the dough" or "Ganache"; otherwise group is null for all.',
  "",
  "### Tips",
  "- Keep at most three short, source-backed notes that materially help the cook, such as a useful substitution or a condition that prevents failure. Do not repeat the method in a tip.",
  "- Start each note with the practical advice, then add only the necessary reason or detail. Do not include stories, nutrition, ads, links or generic encouragement.",
  '- Say it to the cook, never about the page: no "the author", "the writer" or "this recipe recommends".',
  "- Leave out stories, nutrition, ads, links and anything the steps already say.",
  "- Write notes as plain sentences that name ingredients in words, never with {id} or [ ] marks.",
  "",
  "### The rest",
  "- minutes is the whole time from starting to eating, the waiting and rising included, when the page gives enough to work it out. When there's an overnight option, count the quicker way.",
  "- servings is what the recipe makes, in its own words: 8 bagels, 12 slices, 4 people. Null when the page doesn't say.",
  "- Select a clear finished-dish image that matches the recipe. When several candidates qualify, select the earliest one. Reject branding, icons, ads, packaging, people-only photos, raw ingredients without the finished dish, and unrelated food. Return its zero-based candidate index, or null when none is trustworthy. Never create or return an image URL.",
  "- Return null for publication, author or publishedOn when the page doesn't give them.",
  ...summaryBlock("recipe"),
  "",
  "## Example",
  "A step on the page:",
  "Dough proofing #1 – Put the bowl in a warm place (Note 4) and let it rise for 1 to 1 1/2 hours or until it has increased by 75% (not doubled, that's taking it too far).",
  "Written for the cook:",
  "Leave the bowl somewhere warm and let the dough rise for [1h|Rise|🍞], until it's about three quarters bigger. It shouldn't double. If your kitchen is cool, give it up to 30 minutes more.",
  "A note on the page:",
  "Bread flour: This higher protein flour is made for breads, it gives the bread the chew you don't get with plain flour / all-purpose flour. Though this will work with plain flour – it will look like the bagels you see – but it won't have that same chew factor (we tried it).",
  "As a tip:",
  "Use bread flour if you can. It has more protein than plain flour, and that's what gives bagels their chew. Plain flour still works, the bagels are just a little less chewy.",
].join("\n");

export function recipePromptValues(forPost: boolean): Record<string, string> {
  return forPost
    ? { task: POST_TASK, reading: POST_READING, fillingIn: `${POST_FILLING_IN}\n\n` }
    : { task: PAGE_TASK, reading: PAGE_READING, fillingIn: "" };
}

// Recipe amounts scaled to a number of servings, ingredient lines, and the parts of a method
// step: words, ingredient references ("{id}") and timers ("[1h30m|Simmer|🍲]").
import type { RecipeIngredient } from "../record/item-content";
import { durationWords } from "./durations";
import { NBSP } from "./no-break-space";

export type RecipeMeasure = RecipeIngredient["measures"][number];

export interface RecipeServings {
  count: number;
  label: string;
  singularLabel: string;
}

interface HasServings {
  servings?: RecipeServings;
}

export function servingsScale(recipe: HasServings, servingsWanted: number): number {
  return recipe.servings ? servingsWanted / recipe.servings.count : 1;
}

const EIGHTHS = ["", "⅛", "¼", "⅜", "½", "⅝", "¾", "⅞"];

function amountText(scaled: number, unit: string | undefined): string {
  if (unit === undefined) return String(Math.max(1, Math.round(scaled)));
  if (unit === "g" || unit === "ml") return String(scaled < 100 ? Math.round(scaled) : Math.round(scaled / 5) * 5);
  const eighths = Math.max(1, Math.round(scaled * 8));
  const whole = Math.floor(eighths / 8);
  return `${whole === 0 ? "" : whole}${EIGHTHS[eighths % 8]}`;
}

export function measureText(measure: RecipeMeasure, scale: number): string {
  const scaled = measure.amount * scale;
  const amount = amountText(scaled, measure.unit);
  if (measure.unit === undefined) return amount;
  const unit = scaled > 1 && measure.pluralUnit ? measure.pluralUnit : measure.unit;
  return `${amount}${NBSP}${unit}`;
}

export function ingredientAmounts(ingredient: RecipeIngredient, scale: number): string {
  return ingredient.measures.map((measure) => measureText(measure, scale)).join(`${NBSP}/${NBSP}`);
}

export function ingredientName(ingredient: RecipeIngredient, scale: number): string {
  const first = ingredient.measures[0];
  if (first && first.unit === undefined && ingredient.singularName && Math.max(1, Math.round(first.amount * scale)) === 1) {
    return ingredient.singularName;
  }
  return ingredient.name;
}

export function ingredientLine(ingredient: RecipeIngredient, scale: number): string {
  const amounts = ingredientAmounts(ingredient, scale);
  const name = ingredientName(ingredient, scale);
  return amounts ? `${amounts} ${name}` : name;
}

export function servingsLabel(recipe: HasServings, count: number): string {
  if (!recipe.servings) return String(count);
  return `${count} ${count === 1 ? recipe.servings.singularLabel : recipe.servings.label}`;
}

export type MethodStepPart =
  | { type: "words"; text: string; position: number }
  | { type: "ingredient"; id: string; position: number }
  | { type: "timer"; seconds?: number; name: string; emoji?: string; position: number };

const MARKUP = /\{([A-Za-z0-9_-]+)\}|\[([^\]|]*)\|([^\]|]+)(?:\|([^\]|]*))?\]/g;
const TIMER_TIME = /^(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)?$/;

// The seconds of a timer's time, null for "packet", undefined when the time does not match.
function timerSeconds(time: string): number | null | undefined {
  if (time === "packet") return null;
  if (/^\d+$/.test(time)) return Number(time);
  const parts = TIMER_TIME.exec(time);
  if (!parts || time === "") return undefined;
  const [, hours, minutes, seconds] = parts;
  return Number(hours ?? 0) * 3600 + Number(minutes ?? 0) * 60 + Number(seconds ?? 0);
}

export function methodStepParts(step: string): MethodStepPart[] {
  const parts: MethodStepPart[] = [];
  let wordsStart = 0;
  let words = "";
  const flushWords = (end: number) => {
    if (words) parts.push({ type: "words", text: words, position: wordsStart });
    words = "";
    wordsStart = end;
  };
  let cursor = 0;
  for (const match of step.matchAll(MARKUP)) {
    const position = match.index;
    words += step.slice(cursor, position);
    cursor = position + match[0].length;
    if (match[1] !== undefined) {
      flushWords(position);
      parts.push({ type: "ingredient", id: match[1], position });
      wordsStart = cursor;
      continue;
    }
    const seconds = timerSeconds(match[2]);
    if (seconds === undefined) {
      words += match[0];
      continue;
    }
    flushWords(position);
    const emoji = match[4]?.trim();
    const timer: MethodStepPart = { type: "timer", name: match[3], position };
    if (seconds !== null) timer.seconds = seconds;
    if (emoji) timer.emoji = emoji;
    parts.push(timer);
    wordsStart = cursor;
  }
  words += step.slice(cursor);
  flushWords(step.length);
  return parts;
}

export function methodStepText(step: string, ingredients: readonly RecipeIngredient[]): string {
  return methodStepParts(step)
    .map((part) => {
      if (part.type === "words") return part.text;
      if (part.type === "ingredient") return ingredients.find((ingredient) => ingredient.id === part.id)?.name ?? "";
      return part.seconds === undefined ? "" : durationWords(part.seconds);
    })
    .join("");
}

/** Key of a kitchen timer: the step's number and the timer's position in the step. */
export function timerKey(stepNumber: number, position: number): string {
  return `${stepNumber}:${position}`;
}

const LEAD_SENTENCE = /^([\s\S]*?[.!?])\s+(\S[\s\S]*)$/;

export function leadSentence(text: string): { lead: string; rest?: string } {
  const match = LEAD_SENTENCE.exec(text);
  if (!match) return { lead: text };
  return { lead: match[1], rest: match[2] };
}

export interface IngredientSection {
  group?: string;
  ingredients: RecipeIngredient[];
}

export function ingredientSections(ingredients: readonly RecipeIngredient[]): IngredientSection[] {
  const sections: IngredientSection[] = [];
  for (const ingredient of ingredients) {
    const last = sections[sections.length - 1];
    if (last && last.group === ingredient.group) last.ingredients.push(ingredient);
    else sections.push(ingredient.group === undefined ? { ingredients: [ingredient] } : { group: ingredient.group, ingredients: [ingredient] });
  }
  return sections;
}

/** The line on recipes that were filled in by the AI. */
export function recipeCreditLine(creator: string | undefined): string {
  const name = creator?.trim() || "The creator";
  return `${name} didn’t post the full recipe, so we worked it out for you from what they shared.`;
}

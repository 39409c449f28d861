// The recipe page of a recipe with ingredients: header and credits, "Start cooking", the
// ingredients with pictures, servings and tick boxes, the method with its timers, and tips.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { ItemContentOf } from "../library/record/item-record";
import {
  ingredientAmounts,
  ingredientName,
  ingredientSections,
  leadSentence,
  methodStepText,
  recipeCreditLine,
  servingsLabel,
  servingsScale,
} from "../library/display/recipe-text";
import { RemotePicture, resolvedAddress, usePictureFailure } from "../ui/cards/card-support";
import { cn } from "../ui/kit/class-names";
import { Icon, icons } from "../ui/kit/icons";
import { RoundCheckbox } from "../ui/kit/round-checkbox";
import { SegmentedControl } from "../ui/kit/segmented-control";
import { ingredientPicture } from "./ingredient-pictures";
import { useIngredientPictureIndex } from "./ingredient-picture-index";
import { MethodStepText } from "./method-step-text";
import { useRecipeCooking, type RecipeCooking } from "./recipe-cooking-provider";
import { IngredientPictureImage } from "./timer-ring";
import { hoursAndMinutes } from "./timer-texts";
import "./recipes.css";

export type PageRecipe = ItemContentOf<"recipe">["recipe"];

export const WIDE_PAGE_WIDTH = 820;
export const SERVINGS_RANGE = { least: 1, most: 99 } as const;

export function clampServings(servings: number): number {
  return Math.min(SERVINGS_RANGE.most, Math.max(SERVINGS_RANGE.least, Math.round(servings)));
}

/** The container's width, followed as it changes. */
function useWidth(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    setWidth(node.clientWidth);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => setWidth(entry.contentRect.width));
    observer.observe(node);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

export function ServingsStepper({ recipe, servings, onChange }: { recipe: PageRecipe; servings: number; onChange(servings: number): void }) {
  const widest = servingsLabel(recipe, 99);
  return (
    <span data-servings-stepper className="inline-flex items-center gap-1 rounded-full bg-ink/6 p-1 text-[13px] font-medium">
      <button type="button" aria-label="One fewer" disabled={servings <= SERVINGS_RANGE.least} onClick={() => onChange(clampServings(servings - 1))} className="inline-flex size-7 items-center justify-center rounded-full hover:bg-ink/10 disabled:opacity-30">
        <Icon icon={icons.remove} size={14} />
      </button>
      <span className="relative inline-grid text-center tabular-nums">
        <span aria-hidden className="invisible col-start-1 row-start-1 whitespace-nowrap px-1">
          {widest}
        </span>
        <span data-servings-label className="col-start-1 row-start-1 whitespace-nowrap px-1">
          {servingsLabel(recipe, servings)}
        </span>
      </span>
      <button type="button" aria-label="One more" disabled={servings >= SERVINGS_RANGE.most} onClick={() => onChange(clampServings(servings + 1))} className="inline-flex size-7 items-center justify-center rounded-full hover:bg-ink/10 disabled:opacity-30">
        <Icon icon={icons.add} size={14} />
      </button>
    </span>
  );
}

function Ingredients({ recipe, cooking }: { recipe: PageRecipe; cooking: RecipeCooking }) {
  const index = useIngredientPictureIndex();
  const scale = servingsScale(recipe, cooking.servings);
  const pictures = recipe.ingredients.map((ingredient) => ingredientPicture(index, ingredient));
  const withPictures = pictures.some((picture) => picture !== null);
  let row = 0;
  return (
    <div data-recipe-ingredients className="flex flex-col gap-5">
      {ingredientSections(recipe.ingredients).map((section, sectionIndex) => (
        <div key={sectionIndex}>
          {section.group ? <h3 className="mb-2 font-editorial text-[17px] font-semibold">{section.group}</h3> : null}
          <ul className="flex flex-col">
            {section.ingredients.map((ingredient) => {
              const picture = pictures[row++];
              const amounts = ingredientAmounts(ingredient, scale);
              const name = ingredientName(ingredient, scale);
              const setOut = cooking.setOut.has(ingredient.id);
              return (
                <li key={ingredient.id} data-ingredient={ingredient.id} data-set-out={setOut} className={cn("flex items-start gap-3 border-b border-ink/8 py-2.5 transition-opacity", setOut && "opacity-40")}>
                  <RoundCheckbox size="sm" checked={setOut} onCheckedChange={() => cooking.toggleSetOut(ingredient.id)} label={amounts ? `${amounts} ${name}` : name} className="mt-0.5" />
                  {withPictures ? (
                    <span data-ingredient-picture-column className="flex size-8 shrink-0 items-center justify-center">
                      {picture ? <IngredientPictureImage picture={picture} size={30} /> : null}
                    </span>
                  ) : null}
                  <span className="min-w-0 flex-1 text-[15px] leading-snug">
                    {amounts ? <strong className="font-semibold">{amounts} </strong> : null}
                    {name}
                    {ingredient.note ? <span className="block text-[13px] text-ink/65">{ingredient.note}</span> : null}
                  </span>
                </li>
              );
            })}
          </ul>
        </div>
      ))}
    </div>
  );
}

function Method({ recipe, cooking }: { recipe: PageRecipe; cooking: RecipeCooking }) {
  return (
    <ol data-recipe-method className="flex flex-col gap-5">
      {recipe.method.map((_, index) => (
        <li key={index} data-method-step={index + 1} className="flex gap-4">
          <span className="w-6 shrink-0 pt-0.5 text-right font-editorial text-[20px] font-semibold text-tint-orange">{index + 1}</span>
          <p className="font-editorial text-[18px] leading-[1.55]">
            <MethodStepText recipe={recipe} step={index + 1} servings={cooking.servings} timers={cooking.timers} actions={cooking.timerActions} size="text" />
          </p>
        </li>
      ))}
    </ol>
  );
}

function Tips({ recipe }: { recipe: PageRecipe }) {
  if (recipe.notes.length === 0) return null;
  return (
    <section data-recipe-tips className="mt-10">
      <h2 className="mb-3 font-editorial text-[22px] font-semibold">Tips</h2>
      <ol className="flex flex-col gap-3">
        {recipe.notes.map((note, index) => {
          const { lead, rest } = leadSentence(methodStepText(note, recipe.ingredients));
          return (
            <li key={index} className="flex gap-3 text-[15px] leading-relaxed">
              <span className="font-semibold text-tint-orange">{index + 1}</span>
              <p>
                <strong>{lead}</strong>
                {rest ? ` ${rest}` : null}
              </p>
            </li>
          );
        })}
      </ol>
    </section>
  );
}

export interface RecipePageProps {
  item: { id: string };
  recipe: PageRecipe;
  /** Tabs or columns whatever the width (tests). */
  layout?: "tabs" | "columns";
}

export function RecipePage({ item, recipe, layout }: RecipePageProps) {
  const cooking = useRecipeCooking(item.id, recipe);
  const container = useRef<HTMLDivElement>(null);
  const width = useWidth(container);
  const narrow = layout ? layout === "tabs" : width < WIDE_PAGE_WIDTH;
  const [tab, setTab] = useState<"ingredients" | "method">("ingredients");
  const picture = resolvedAddress(item, recipe.image?.src);
  const [failed, fail] = usePictureFailure(picture);
  const author = recipe.author?.trim();
  const byline = [author ? `By ${author}` : "", recipe.minutes ? hoursAndMinutes(recipe.minutes) : ""].filter(Boolean).join(" · ");
  const stepper = recipe.servings ? <ServingsStepper recipe={recipe} servings={cooking.servings} onChange={cooking.setServings} /> : null;

  return (
    <div ref={container} data-recipe-page={item.id} data-recipe-layout={narrow ? "tabs" : "columns"} className="absolute inset-0 overflow-y-auto bg-recipe-paper text-ink">
      <article className="mx-auto max-w-[1080px] px-8 pb-24 pt-10">
        <header className={cn("flex gap-8", narrow ? "flex-col-reverse" : "items-start")}>
          <div className="min-w-0 flex-1">
            <p className="text-[12px] font-semibold uppercase tracking-[0.14em] text-tint-orange">
              Recipe{recipe.publication ? ` · ${recipe.publication}` : ""}
            </p>
            <h1 className="mt-2 font-editorial text-[40px] font-semibold leading-[1.08]">{recipe.title}</h1>
            {byline ? <p className="mt-3 text-[14px] text-ink/65">{byline}</p> : null}
            {recipe.filledInByAi ? <p data-recipe-credit className="mt-3 max-w-[52ch] text-[13.5px] italic text-ink/65">{recipeCreditLine(recipe.author)}</p> : null}
            <button
              type="button"
              data-start-cooking
              onClick={(event) => {
                const rect = event.currentTarget.getBoundingClientRect();
                cooking.startCooking({ x: rect.x, y: rect.y, width: rect.width, height: rect.height });
              }}
              className="mt-6 inline-flex h-11 items-center gap-2 rounded-full bg-tint-orange px-6 text-[15px] font-semibold text-content-light shadow-sm hover:opacity-90"
            >
              <Icon icon={icons.play} size={15} />
              {cooking.hasCookSession ? "Continue cooking" : "Start cooking"}
            </button>
          </div>
          {picture && !failed ? (
            <div className="relative aspect-[4/3] w-full max-w-[340px] shrink-0 overflow-hidden rounded-2xl bg-ink/5">
              <RemotePicture src={picture} alt={recipe.image?.alt ?? ""} onError={fail} className="absolute inset-0 h-full w-full object-cover" eager />
            </div>
          ) : null}
        </header>

        {narrow ? (
          <>
            <div className="sticky top-0 z-10 -mx-8 mt-8 flex items-center justify-between gap-3 bg-recipe-paper/95 px-8 py-3 backdrop-blur">
              <SegmentedControl
                label="Recipe sections"
                value={tab}
                onChange={setTab}
                items={[
                  { value: "ingredients", label: "Ingredients" },
                  { value: "method", label: "Method" },
                ]}
                className="w-60"
              />
              {stepper}
            </div>
            <div className="mt-4">{tab === "ingredients" ? <Ingredients recipe={recipe} cooking={cooking} /> : <Method recipe={recipe} cooking={cooking} />}</div>
          </>
        ) : (
          <div className="mt-10 flex gap-12">
            <section aria-label="Ingredients" className="w-full max-w-[330px] shrink-0">
              <div className="mb-3 flex items-center justify-between gap-2">
                <h2 className="font-editorial text-[24px] font-semibold">Ingredients</h2>
                {stepper}
              </div>
              <Ingredients recipe={recipe} cooking={cooking} />
            </section>
            <section aria-label="Method" className="min-w-0 flex-1">
              <h2 className="mb-4 font-editorial text-[24px] font-semibold">Method</h2>
              <Method recipe={recipe} cooking={cooking} />
            </section>
          </div>
        )}
        <Tips recipe={recipe} />
      </article>
    </div>
  );
}

// The readers: the article reader with its progress bar and minutes left, and the recipe reader
// for recipes without ingredients.
import { useState } from "react";
import type { ItemContentOf } from "../../library/record/item-record";
import { ingredientLine } from "../../library/display/recipe-text";
import { MediaFrame, resolvedAddress } from "../cards/card-support";
import { MarkdownPageView } from "./markdown-page-view";
import { minutesLeftText, recipeTimeText } from "./item-page-rules";

type Item = { id: string; title: string };

export function ArticleReader({ item, content }: { item: Item; content: ItemContentOf<"article"> }) {
  const article = content.article;
  const [progress, setProgress] = useState(0);
  const left = minutesLeftText(article.readingMinutes, progress);
  const picture = resolvedAddress(item, article.image?.src);
  return (
    <div
      data-article-reader
      className="absolute inset-0 overflow-y-auto bg-page-paper text-page-ink"
      onScroll={(event) => {
        const element = event.currentTarget;
        const room = element.scrollHeight - element.clientHeight;
        setProgress(room > 0 ? element.scrollTop / room : 0);
      }}
    >
      <div className="sticky top-0 z-10 h-[2px] w-full">
        <div data-reading-progress className="h-full bg-accent" style={{ width: `${progress * 100}%` }} />
      </div>
      <article className="mx-auto w-full max-w-[760px] px-8 pt-12 pb-24">
        {article.publication ? <p className="text-[12px] tracking-[0.1em] text-page-ink/75 uppercase [font-variant:small-caps]">{article.publication}</p> : null}
        <h1 className="mt-2 font-editorial text-[40px] leading-tight">{article.title}</h1>
        <p className="mt-3 text-[14px] text-page-ink/75">{[article.author, `${article.readingMinutes} min read`].filter(Boolean).join(" · ")}</p>
        {picture ? <MediaFrame src={picture} ratio={16 / 9} alt={article.image?.alt ?? ""} className="mt-8" /> : null}
        <MarkdownPageView markdown={article.markdown} headingLinks className="mt-10 font-editorial text-[19px]" />
      </article>
      {left ? (
        <div data-minutes-left className="sticky bottom-6 mx-auto w-fit rounded-full bg-ink/80 px-3 py-1 text-[12px] text-canvas shadow">
          {left}
        </div>
      ) : null}
    </div>
  );
}

export function RecipeReader({ item, content }: { item: Item; content: ItemContentOf<"recipe"> }) {
  const recipe = content.recipe;
  const picture = resolvedAddress(item, recipe.image?.src);
  const byline = [recipe.author ? `By ${recipe.author}` : "", recipe.minutes ? recipeTimeText(recipe.minutes) : ""].filter(Boolean).join(" · ");
  const ingredients = recipe.ingredients.map((ingredient) => `- ${ingredientLine(ingredient, 1)}`).join("\n");
  const method = recipe.method.map((step, at) => `${at + 1}. ${step}`).join("\n");
  const markdown = recipe.markdown ?? [ingredients, method, ...recipe.notes.map((note) => `> ${note}`)].filter(Boolean).join("\n\n");
  return (
    <div data-recipe-reader className="absolute inset-0 overflow-y-auto bg-recipe-paper text-page-ink">
      <article className="mx-auto w-full max-w-[760px] px-8 pt-10 pb-24">
        {picture ? <MediaFrame src={picture} ratio={16 / 9} alt={recipe.image?.alt ?? ""} /> : null}
        <p className="mt-8 text-[12px] font-semibold tracking-[0.1em] text-page-ink/75 uppercase">
          Recipe{recipe.publication ? ` · ${recipe.publication}` : ""}
        </p>
        <h1 className="mt-2 font-editorial text-[38px] leading-tight">{recipe.title}</h1>
        {byline ? <p className="mt-3 text-[14px] text-page-ink/75">{byline}</p> : null}
        {markdown.trim() ? <MarkdownPageView markdown={markdown} className="mt-8" /> : null}
      </article>
    </div>
  );
}

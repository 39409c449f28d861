// The recipe card of the library views: photo or paper grain, the dial of its timers or its
// total time, the publication and title, and the footer line.
import { servingsLabel } from "../library/display/recipe-text";
import { decodedText, RemotePicture, resolvedAddress, usePictureFailure } from "../ui/cards/card-support";
import type { ReactNode } from "react";
import { cn } from "../ui/kit/class-names";
import { Icon, icons } from "../ui/kit/icons";
import { displayOrder, isRunning, type CookingTimer } from "./cooking-sessions";
import { memoPaperGrain } from "./paper-grain";
import { useRecipeTimers } from "./recipe-cooking-provider";
import { cardMoment, dialLabel, dialTime, fractionLeft, minutesPieces, timerFooterText, type CardMoment, type DialPiece } from "./timer-texts";
import "./recipes.css";

export interface CardRecipe {
  title: string;
  publication?: string;
  author?: string;
  minutes?: number;
  servings?: { count: number; label: string; singularLabel: string };
  ingredients?: readonly unknown[];
  method?: readonly string[];
}

function Pieces({ pieces, className }: { pieces: DialPiece[]; className?: string }) {
  return (
    <span className={cn("font-semibold tabular-nums leading-none", className)}>
      {pieces.map((piece, index) => (
        <span key={index}>
          {piece.value}
          {piece.unit ? <span className="text-[0.55em] font-medium">{piece.unit}</span> : null}
        </span>
      ))}
    </span>
  );
}

function ClockTicks() {
  return (
    <>
      {Array.from({ length: 12 }, (_, k) => {
        const angle = (k / 12) * 2 * Math.PI;
        const inner = k === 0 ? 36.5 : 40;
        const x = (r: number) => 50 + Math.sin(angle) * r;
        const y = (r: number) => 50 - Math.cos(angle) * r;
        const opacity = k === 0 ? 1 : k % 3 === 0 ? 0.55 : 0.3;
        return <line key={k} x1={x(inner)} y1={y(inner)} x2={x(44.5)} y2={y(44.5)} stroke="currentColor" strokeOpacity={opacity} strokeWidth={k === 0 ? 2.6 : 2.2} strokeLinecap="round" />;
      })}
    </>
  );
}

function Ring({ radius, stroke, fraction, muted }: { radius: number; stroke: number; fraction: number; muted: boolean }) {
  const circumference = 2 * Math.PI * radius;
  return (
    <>
      <circle cx={50} cy={50} r={radius} fill="none" stroke="currentColor" strokeOpacity={0.16} strokeWidth={stroke} />
      <circle
        cx={50}
        cy={50}
        r={radius}
        fill="none"
        stroke={muted ? "currentColor" : "var(--color-tint-orange)"}
        strokeOpacity={muted ? 0.45 : 1}
        strokeWidth={stroke}
        strokeLinecap="round"
        strokeDasharray={circumference}
        strokeDashoffset={circumference * (1 - fraction)}
        transform="rotate(-90 50 50)"
        style={{ transition: "stroke-dashoffset 1s linear" }}
      />
    </>
  );
}

export interface RecipeDialProps {
  minutes?: number;
  moment: CardMoment;
  timers: readonly CookingTimer[];
  onPhoto: boolean;
}

export function RecipeDial({ minutes, moment, timers, onPhoto }: RecipeDialProps) {
  const [first, second] = timers;
  const label = dialLabel(moment, first, minutes);
  if (moment === "ready" && first)
    return (
      <span data-recipe-dial="ready" role="img" aria-label={label} className="dial-wiggle inline-flex size-14 items-center justify-center rounded-full bg-tint-orange text-content-light shadow-sm">
        <Icon icon={icons.check} size={26} />
      </span>
    );
  return (
    <span data-recipe-dial={first ? moment : "time"} role="img" aria-label={label} className={cn("relative inline-flex size-14 items-center justify-center", onPhoto ? "text-content-light" : "text-[#2b2722]")}>
      <svg viewBox="0 0 100 100" className="absolute inset-0 size-full" aria-hidden>
        {first ? (
          <>
            <Ring radius={41.5} stroke={6} fraction={fractionLeft(first)} muted={moment === "paused"} />
            {second ? <Ring radius={33.6} stroke={3.6} fraction={fractionLeft(second)} muted={!isRunning(second)} /> : null}
          </>
        ) : (
          <ClockTicks />
        )}
      </svg>
      <Pieces
        pieces={first ? dialTime(first.remainingSeconds) : minutesPieces(minutes ?? 0)}
        className={cn("relative", second ? "text-[10px]" : "text-[12.5px]", moment === "paused" && "opacity-50")}
      />
    </span>
  );
}

function PaperGrainArt({ title, ingredientCount }: { title: string; ingredientCount: number }) {
  const grain = memoPaperGrain(title, ingredientCount);
  return (
    <svg data-paper-grain viewBox="0 0 100 100" preserveAspectRatio="xMidYMid slice" className="absolute inset-0 size-full text-[#2b2722]" aria-hidden>
      {grain.paths.map((path) => (
        <path key={path.opacity} d={path.d} stroke="currentColor" strokeOpacity={path.opacity} strokeWidth={grain.strokeWidth} strokeLinecap="round" fill="none" />
      ))}
    </svg>
  );
}

/** The footer line: servings and ingredient count (or the author) while no timer runs. */
export function recipeFooter(recipe: CardRecipe, moment: CardMoment, timers: readonly CookingTimer[]): string {
  if (moment !== "saved") return timerFooterText(timers, moment, recipe.method?.length ?? 0);
  const count = recipe.ingredients?.length ?? 0;
  const parts = [recipe.servings ? servingsLabel(recipe, recipe.servings.count) : "", count > 0 ? `${count} ingredients` : ""].filter(Boolean);
  return parts.length > 0 ? parts.join(" · ") : (recipe.author ?? "");
}

export interface RecipeCardViewProps {
  recipeKey: string;
  recipe: CardRecipe;
  /** The photo's resolved address, when it has one that loads. */
  photo?: string;
  photoElement?: ReactNode;
  label?: string;
}

export function RecipeCardView({ recipeKey, recipe, photo, photoElement, label }: RecipeCardViewProps) {
  const timers = displayOrder(useRecipeTimers(recipeKey));
  const moment = cardMoment(timers[0]);
  const footer = recipeFooter(recipe, moment, timers);
  const onPhoto = photo !== undefined;
  const showDial = (recipe.minutes ?? 0) > 0 || moment !== "saved";
  return (
    <div
      data-card-kind="recipe"
      data-card-moment={moment}
      aria-label={label ?? `Open recipe: ${recipe.title}`}
      className={cn("relative flex aspect-[3/4] w-full flex-col justify-end overflow-hidden rounded-2xl shadow-sm ring-1 ring-inset ring-[#000]/5", onPhoto ? "bg-[#1d1b19] text-content-light" : "bg-[#f3efe6] text-[#2b2722]")}
    >
      {onPhoto ? (
        <>
          {photoElement}
          <div className="absolute inset-x-0 bottom-0 h-[64%] bg-gradient-to-t from-content-dark/75 via-content-dark/45 to-transparent backdrop-blur-[2px] [mask-image:linear-gradient(to_top,black_70%,transparent)]" />
        </>
      ) : (
        <PaperGrainArt title={recipe.title} ingredientCount={recipe.ingredients?.length ?? 0} />
      )}
      <div className="relative flex flex-col gap-1.5 p-4">
        {showDial ? <RecipeDial minutes={recipe.minutes} moment={moment} timers={timers.slice(0, 2)} onPhoto={onPhoto} /> : null}
        {recipe.publication ? <p className="truncate text-[11px] font-semibold uppercase tracking-[0.12em] opacity-65">{recipe.publication}</p> : null}
        <p className="line-clamp-3 font-editorial text-[19px] font-semibold leading-tight">{recipe.title}</p>
        {footer ? (
          <p data-card-footer className="flex items-center gap-1.5 truncate text-[12px] opacity-75">
            {moment !== "saved" ? <span className={cn("inline-block size-1.5 shrink-0 rounded-full bg-tint-orange", moment === "cooking" && "card-dot-pulse")} /> : null}
            <span className="truncate">{footer}</span>
          </p>
        ) : null}
      </div>
    </div>
  );
}

export interface RecipeCardProps {
  item: { id: string };
  title: string;
  publication?: string;
  picture?: string;
  recipe?: Omit<CardRecipe, "title" | "publication">;
}

/** The card of a recipe item (or of a link read as a recipe): its photo when it loads. */
export function RecipeCard({ item, title, publication, picture, recipe }: RecipeCardProps) {
  const address = resolvedAddress(item, picture);
  const [failed, fail] = usePictureFailure(address);
  const photo = address && !failed ? address : undefined;
  return (
    <RecipeCardView
      recipeKey={item.id}
      recipe={{ ...recipe, title: decodedText(title), ...(publication ? { publication } : {}) }}
      photo={photo}
      photoElement={photo ? <RemotePicture src={photo} onError={fail} className="absolute inset-0 h-full w-full object-cover" /> : null}
    />
  );
}

// The ring of a running timer with its ingredient picture (or emoji) inside, and the picture
// element shared by the recipe views.
import { cn } from "../ui/kit/class-names";
import { ingredientPictureAddress, timerPicture } from "./ingredient-pictures";
import { useIngredientPictureIndex } from "./ingredient-picture-index";

export const PICTURE_INSET = 5;

export function IngredientPictureImage({ picture, size, className }: { picture: string; size: number; className?: string }) {
  return (
    <img
      src={ingredientPictureAddress(picture)}
      alt=""
      draggable={false}
      width={size}
      height={size}
      className={cn("object-contain", className)}
      style={{ width: size, height: size }}
    />
  );
}

export interface TimerRingProps {
  remaining: number;
  size: number;
  stroke: number;
  name: string;
  emoji?: string;
  className?: string;
}

export function TimerRing({ remaining, size, stroke, name, emoji, className }: TimerRingProps) {
  const index = useIngredientPictureIndex();
  const picture = timerPicture(index, { name, emoji });
  const radius = (size - stroke) / 2;
  const circumference = 2 * Math.PI * radius;
  const fraction = Math.min(1, Math.max(0, Number.isFinite(remaining) ? remaining : 0));
  return (
    <span className={cn("relative inline-flex shrink-0 items-center justify-center", className)} style={{ width: size, height: size }}>
      <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} className="absolute inset-0 -rotate-90" role="img" aria-label="Time left">
        <title>Time left</title>
        <circle cx={size / 2} cy={size / 2} r={radius} fill="none" stroke="currentColor" strokeOpacity={0.18} strokeWidth={stroke} />
        <circle
          cx={size / 2}
          cy={size / 2}
          r={radius}
          fill="none"
          stroke="currentColor"
          strokeWidth={stroke}
          strokeLinecap="round"
          strokeDasharray={circumference}
          strokeDashoffset={circumference * (1 - fraction)}
          style={{ transition: "stroke-dashoffset 1s linear" }}
        />
      </svg>
      {picture ? (
        <IngredientPictureImage picture={picture} size={size - 2 * PICTURE_INSET} className="relative" />
      ) : emoji ? (
        <span aria-hidden className="relative leading-none" style={{ fontSize: size / 2 }}>
          {emoji}
        </span>
      ) : null}
    </span>
  );
}

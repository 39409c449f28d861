// The capture menu's choices, its bubble geometry and its keys.
import { icons, type IconData } from "../../ui/kit/icons";
import { QuickCaptureKindTable } from "../quick-capture/quick-capture-kinds";

export type CaptureChoiceId = "note" | "link" | "quote" | "code" | "checklist" | "media" | "voiceNote";

export interface CaptureChoice {
  id: CaptureChoiceId;
  label: string;
  tint: string;
  icon: IconData;
}

export const CAPTURE_CHOICES: readonly CaptureChoice[] = [
  ...QuickCaptureKindTable.map((k) => ({ id: k.kind, label: k.label, tint: k.tint, icon: k.icon })),
  { id: "voiceNote", label: "Voice note", tint: "text-capture-voice", icon: icons.microphone },
];

export const CaptureMenuGeometry = {
  button: 32,
  gap: 4,
  width: 248,
  row: 44,
  padding: 6,
  pointerHeight: 10,
  reach: 14,
  radius: 22,
} as const;

const g = CaptureMenuGeometry;
/** The menu's right edge sits this far right of the button's right edge. */
export const MENU_RIGHT_OVERHANG = g.radius + g.reach - g.button / 2;
export const POINTER_TIP_X = g.width - MENU_RIGHT_OVERHANG - g.button / 2;
export const MENU_HEIGHT = g.pointerHeight + 2 * g.padding + CAPTURE_CHOICES.length * g.row;

/** The bubble's outline: the body below y = 10 joined to the pointer with its tip at (212, 0). */
export function bubblePath(): string {
  const { width: w, radius: r, reach, pointerHeight: p } = g;
  const h = MENU_HEIGHT;
  const tip = POINTER_TIP_X;
  const half = reach / 2;
  const near = reach * 0.32;
  return [
    `M ${r} ${p}`,
    `H ${tip - reach}`,
    `C ${tip - half} ${p} ${tip - near} 0 ${tip} 0`,
    `C ${tip + near} 0 ${tip + half} ${p} ${tip + reach} ${p}`,
    `H ${w - r}`,
    `A ${r} ${r} 0 0 1 ${w} ${p + r}`,
    `V ${h - r}`,
    `A ${r} ${r} 0 0 1 ${w - r} ${h}`,
    `H ${r}`,
    `A ${r} ${r} 0 0 1 0 ${h - r}`,
    `V ${p + r}`,
    `A ${r} ${r} 0 0 1 ${r} ${p}`,
    "Z",
  ].join(" ");
}

export type MenuKeyResult = { active: number } | { pick: CaptureChoiceId } | { close: true } | null;

/** What a key does in the open menu with the active option. */
export function menuKey(key: string, active: number): MenuKeyResult {
  const n = CAPTURE_CHOICES.length;
  if (key === "ArrowDown") return { active: (active + 1) % n };
  if (key === "ArrowUp") return { active: (active - 1 + n) % n };
  if (key === "Enter") return { pick: CAPTURE_CHOICES[active].id };
  if (key === "Escape") return { close: true };
  return null;
}

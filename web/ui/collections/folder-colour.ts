// The colour of a collection's folder mark, chosen by the hash of its id.
import { fnv1a32 } from "../../library/display/seeded-random";

export const FOLDER_COLOURS = ["amber", "mint", "blue", "coral", "lilac", "pink", "sage", "slate"] as const;
export type FolderColour = (typeof FOLDER_COLOURS)[number];

export function folderColour(collectionId: string): FolderColour {
  return FOLDER_COLOURS[fnv1a32(collectionId) % FOLDER_COLOURS.length];
}

/** The design token of a folder colour. */
export function folderColourVariable(colour: FolderColour): string {
  return `var(--color-folder-${colour})`;
}

export const FOLDER_MARK_SIZES = { small: 14, medium: 16, large: 22 } as const;

/** Positions of the preview papers in the folder drawing: x and y offsets in % and rotation in degrees. */
export interface PaperPose {
  x: number;
  y: number;
  rotate: number;
}

const REST: PaperPose = { x: 0, y: 0, rotate: 0 };
const FIRST_OPEN: PaperPose = { x: 0, y: -12, rotate: 0 };

export function folderPaperPoses(papers: number, open: boolean): PaperPose[] {
  if (papers <= 0) return [];
  if (papers === 1) return [open ? FIRST_OPEN : REST];
  if (papers === 2) return open ? [FIRST_OPEN, { x: 14, y: -14, rotate: 9 }] : [REST, { x: 6, y: -4, rotate: 5 }];
  return open
    ? [FIRST_OPEN, { x: 16, y: -13, rotate: 10 }, { x: -16, y: -11, rotate: -10 }]
    : [REST, { x: 7, y: -4, rotate: 5 }, { x: -7, y: -3, rotate: -5 }];
}

// A Markdown tree is drawn in parts: the root's children in groups of a few hundred nodes, the
// first groups at once and one step more in each following frame, as many nodes as the last
// step's time says fit in the step goal. No frame lays out the whole of a long document.
import type { Root, RootContent } from "hast";

/** The root's children are grouped until a group holds at least this many nodes. */
export const PART_NODES = 200;
/** Nodes drawn with the view itself: the top of the document. */
export const FIRST_STEP_NODES = 400;
/** What drawing and laying out one step should take. */
export const STEP_GOAL_MS = 40;
export const MIN_STEP_NODES = 200;
export const MAX_STEP_NODES = 20_000;

export interface TreePart {
  tree: Root;
  nodes: number;
}

function nodeCount(node: RootContent): number {
  let count = 1;
  if ("children" in node) for (const child of node.children) count += nodeCount(child);
  return count;
}

export function treeParts(tree: Root, partNodes = PART_NODES): TreePart[] {
  const parts: TreePart[] = [];
  let children: RootContent[] = [];
  let nodes = 0;
  const close = () => {
    parts.push({ tree: { type: "root", children }, nodes });
    children = [];
    nodes = 0;
  };
  for (const child of tree.children) {
    children.push(child);
    nodes += nodeCount(child);
    if (nodes >= partNodes) close();
  }
  if (children.length > 0) close();
  return parts;
}

/** The number of parts shown after drawing about `nodes` more nodes from `shown` parts on (at least one more). */
export function partsThrough(parts: readonly TreePart[], shown: number, nodes: number): number {
  let count = shown;
  let drawn = 0;
  while (count < parts.length && (count === shown || drawn + parts[count].nodes <= nodes)) {
    drawn += parts[count].nodes;
    count += 1;
  }
  return count;
}

/** Nodes for the next step: the last step's pace scaled to the step goal, changing at most twofold a step; an untimed step is repeated. */
export function nextStepNodes(lastNodes: number, lastMs?: number): number {
  const scaled = lastMs === undefined ? lastNodes : lastMs > 0 ? (lastNodes * STEP_GOAL_MS) / lastMs : lastNodes * 2;
  const bounded = Math.min(lastNodes * 2, Math.max(lastNodes / 2, scaled));
  return Math.round(Math.min(MAX_STEP_NODES, Math.max(MIN_STEP_NODES, bounded)));
}

// A Markdown document: its tree from the window cache, else from the given renderer, else from
// the page's own pipeline, else the raw text. Mermaid blocks become diagrams; a click on a link
// never navigates: "#id" scrolls to that element and anything else goes to `onOpenLink`. A long
// tree is drawn in parts across frames (markdown-parts); the view is busy until the last is in.
// KaTeX's stylesheet and fonts: formulas show their drawn copy only.
import "katex/dist/katex.min.css";
import type { Element as HastElement, ElementContent, Root } from "hast";
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import { memo, startTransition, useEffect, useMemo, useRef, useState, type ComponentProps, type MouseEvent, type RefObject } from "react";
import { flushSync } from "react-dom";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import { markdownToTree, type MarkdownTree } from "../../documents/markdown";
import { markdownTreeCache } from "../../documents/markdown-tree-cache";
import { FIRST_STEP_NODES, nextStepNodes, partsThrough, treeParts, type TreePart } from "./markdown-parts";
import { MermaidDiagram } from "./mermaid-diagram";

export type ReadMarkdown = (markdown: string) => Promise<MarkdownTree>;

function textOf(nodes: readonly ElementContent[]): string {
  return nodes.map((node) => (node.type === "text" ? node.value : node.type === "element" ? textOf(node.children) : "")).join("");
}

function classes(node: HastElement | undefined): string[] {
  const value: unknown = node?.properties?.className;
  return Array.isArray(value) ? value.map(String) : typeof value === "string" ? value.split(/\s+/) : [];
}

function Division({ node, ...rest }: ComponentProps<"div"> & { node?: HastElement }) {
  if (classes(node).includes("markdown-mermaid")) return <MermaidDiagram source={textOf(node!.children)} />;
  return <div {...rest} />;
}

function TaskBox({ node: _node, type, checked, ...rest }: ComponentProps<"input"> & { node?: HastElement }) {
  if (type !== "checkbox") return <input {...rest} type={type} />;
  return <input type="checkbox" checked={Boolean(checked)} readOnly disabled aria-label={checked ? "Completed task" : "Incomplete task"} />;
}

const components = { div: Division, input: TaskBox };

// A part keeps its nodes in a plain block, so that adding one lays out the view's few parts
// and not every paragraph before it; margins still collapse across it.
const Part = memo(function Part({ tree }: { tree: Root }) {
  return <div data-markdown-part>{toJsxRuntime(tree, { Fragment, jsx, jsxs, passNode: true, components, ignoreInvalidStyle: true })}</div>;
});

// How many parts are shown: the first ones with the view, then one step in each frame, drawn
// and laid out at once and timed so that the next step holds as many nodes as fit the goal.
function useShownParts(parts: readonly TreePart[], view: RefObject<HTMLElement | null>): number {
  const first = () => ({ parts, count: partsThrough(parts, 0, FIRST_STEP_NODES) });
  const [shown, setShown] = useState(first);
  const { count } = shown.parts === parts ? shown : first();
  const step = useRef<{ parts: readonly TreePart[] | null; nodes: number; ms?: number }>({ parts: null, nodes: 0 });

  useEffect(() => {
    if (count >= parts.length) return;
    const frame = requestAnimationFrame(() => {
      const last = step.current.parts === parts ? step.current : { nodes: FIRST_STEP_NODES, ms: undefined };
      const next = partsThrough(parts, count, nextStepNodes(last.nodes, last.ms));
      const started = performance.now();
      flushSync(() => setShown({ parts, count: next }));
      view.current?.getBoundingClientRect();
      step.current = { parts, nodes: parts.slice(count, next).reduce((sum, part) => sum + part.nodes, 0), ms: performance.now() - started };
    });
    return () => cancelAnimationFrame(frame);
  }, [parts, count, view]);
  return count;
}

function DocumentBody({ tree, onClick }: { tree?: MarkdownTree; onClick(event: MouseEvent<HTMLElement>): void }) {
  const parts = useMemo(() => (tree ? treeParts(tree as Root) : []), [tree]);
  const view = useRef<HTMLDivElement>(null);
  const count = useShownParts(parts, view);
  return (
    <div ref={view} data-markdown-view className="markdown-document" aria-busy={!tree || count < parts.length} onClick={onClick}>
      {parts.slice(0, count).map((part, index) => (
        <Part key={index} tree={part.tree} />
      ))}
    </div>
  );
}

/** Handles a click inside a document: true when it was on a link. */
export function followDocumentLink(event: MouseEvent<HTMLElement>, onOpenLink: (target: string) => void): boolean {
  const link = (event.target as Element | null)?.closest?.("a[href]");
  if (!link || !event.currentTarget.contains(link)) return false;
  event.preventDefault();
  const target = link.getAttribute("href") ?? "";
  if (target.startsWith("#")) {
    let id = target.slice(1);
    try {
      id = decodeURIComponent(id);
    } catch {
      // keep the id as written
    }
    document.getElementById(id)?.scrollIntoView({ behavior: "smooth", block: "start" });
  } else if (target) onOpenLink(target);
  return true;
}

type Shown = { markdown: string; tree?: MarkdownTree; failed?: true };

export interface MarkdownDocumentViewProps {
  markdown: string;
  onOpenLink: (target: string) => void;
  readMarkdown?: ReadMarkdown;
}

export function MarkdownDocumentView({ markdown, onOpenLink, readMarkdown = markdownToTree }: MarkdownDocumentViewProps) {
  const [shown, setShown] = useState<Shown>(() => ({ markdown, tree: markdownTreeCache.get(markdown) }));
  const cached = markdownTreeCache.get(markdown);
  const current: Shown = cached ? { markdown, tree: cached } : shown.markdown === markdown ? shown : { markdown };

  useEffect(() => {
    if (markdownTreeCache.get(markdown)) return;
    let live = true;
    readMarkdown(markdown)
      .catch(() => markdownToTree(markdown))
      .then(
        (tree) => {
          markdownTreeCache.set(markdown, tree);
          if (live) startTransition(() => setShown({ markdown, tree }));
        },
        () => {
          if (live) setShown({ markdown, failed: true });
        },
      );
    return () => {
      live = false;
    };
  }, [markdown, readMarkdown]);

  if (current.failed) return <pre className="document-plain">{markdown}</pre>;
  return <DocumentBody tree={current.tree} onClick={(event) => followDocumentLink(event, onOpenLink)} />;
}

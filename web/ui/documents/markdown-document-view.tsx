// A Markdown document: its tree from the window cache, else from the given renderer, else from
// the page's own pipeline, else the raw text. Mermaid blocks become diagrams; a click on a link
// never navigates: "#id" scrolls to that element and anything else goes to `onOpenLink`.
import type { Element as HastElement, ElementContent, Root } from "hast";
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import { startTransition, useEffect, useState, type ComponentProps, type MouseEvent } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import { markdownToTree, type MarkdownTree } from "../../documents/markdown";
import { markdownTreeCache } from "../../documents/markdown-tree-cache";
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
  return (
    <div data-markdown-view className="markdown-document" aria-busy={!current.tree} onClick={(event) => followDocumentLink(event, onOpenLink)}>
      {current.tree
        ? toJsxRuntime(current.tree as Root, { Fragment, jsx, jsxs, passNode: true, components, ignoreInvalidStyle: true })
        : null}
    </div>
  );
}

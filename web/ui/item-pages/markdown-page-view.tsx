// Markdown on item pages: rendered by the window's Markdown worker with the document pipeline,
// task boxes read-only and labelled, links opened in the browser only for http, https and
// mailto, and, when asked, ids on second- and third-level headings.
// KaTeX's stylesheet and fonts: formulas show their drawn copy only.
import "katex/dist/katex.min.css";
import { useQuery } from "@tanstack/react-query";
import type { Element, ElementContent, Root } from "hast";
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import type { ComponentProps, ReactNode } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import { renderMarkdownDocument } from "../../documents/markdown";
import { openUrl } from "../../pages/shell";
import { cn } from "../kit/class-names";
import { headingId, isOpenableDocumentLink } from "./item-page-rules";

function textOf(nodes: readonly ElementContent[]): string {
  return nodes.map((node) => (node.type === "text" ? node.value : node.type === "element" ? textOf(node.children) : "")).join("");
}

function DocumentLink({ href, children, node: _node, ...rest }: ComponentProps<"a"> & { node?: Element }) {
  const openable = href !== undefined && isOpenableDocumentLink(href);
  return (
    <a
      {...rest}
      href={href}
      onClick={(event) => {
        event.preventDefault();
        if (href?.startsWith("#")) document.getElementById(href.slice(1))?.scrollIntoView();
        else if (openable) void openUrl(href).catch((error) => console.error("❌ A document link couldn't be opened.", error));
      }}
    >
      {children}
    </a>
  );
}

function TaskBox({ node: _node, type, checked, ...rest }: ComponentProps<"input"> & { node?: Element }) {
  if (type !== "checkbox") return <input {...rest} type={type} />;
  return <input type="checkbox" checked={Boolean(checked)} readOnly disabled aria-label={checked ? "Completed task" : "Incomplete task"} />;
}

function heading(Tag: "h2" | "h3") {
  return function LinkedHeading({ node, children, ...rest }: ComponentProps<"h2"> & { node?: Element }) {
    const id = node ? headingId(textOf(node.children)) : undefined;
    return (
      <Tag {...rest} id={id || rest.id}>
        {children}
      </Tag>
    );
  };
}

const baseComponents = { a: DocumentLink, input: TaskBox };
const linkedComponents = { ...baseComponents, h2: heading("h2"), h3: heading("h3") };

export function MarkdownTree({ tree, headingLinks = false }: { tree: Root; headingLinks?: boolean }): ReactNode {
  return toJsxRuntime(tree, { Fragment, jsx, jsxs, passNode: true, components: headingLinks ? linkedComponents : baseComponents });
}

export interface MarkdownPageViewProps {
  markdown: string;
  headingLinks?: boolean;
  className?: string;
}

export function MarkdownPageView({ markdown, headingLinks = false, className }: MarkdownPageViewProps) {
  const rendered = useQuery({
    queryKey: ["markdown-page", markdown],
    queryFn: () => renderMarkdownDocument(markdown),
    staleTime: Infinity,
    gcTime: 60_000,
    retry: false,
    refetchOnWindowFocus: false,
  });
  return (
    <div data-markdown-view className={cn("markdown-document", className)} aria-busy={rendered.isPending}>
      {rendered.data ? <MarkdownTree tree={rendered.data as Root} headingLinks={headingLinks} /> : null}
    </div>
  );
}

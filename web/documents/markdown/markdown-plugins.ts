// The pipeline's own steps: front matter as a property list, Mermaid blocks left for the page to
// draw, and the walk that makes the finished tree plain and safe.
import type { Element, ElementContent, Root as HastRoot } from "hast";
import type { Code, Root as MdastRoot, RootContent, Yaml } from "mdast";
import { find, html } from "property-information";
import { frontMatterPairs } from "../../library/display/front-matter";
import { CLOBBER_PREFIX } from "./sanitize-schema";
import { safeUrlValue, URL_PROPERTIES } from "./url-rule";

function element(tagName: string, className: string[] | undefined, children: ElementContent[]): Element {
  return { type: "element", tagName, properties: className ? { className } : {}, children };
}

function blockOf(tagName: string, className: string, children: ElementContent[]): RootContent {
  return {
    type: "paragraph",
    children: [],
    data: { hName: tagName, hProperties: { className: [className] }, hChildren: children },
  } as RootContent;
}

/** The leading YAML block becomes a "dl.markdown-properties", or nothing when it has no pairs. */
export function frontMatterToProperties() {
  return (tree: MdastRoot) => {
    const first = tree.children[0];
    if (!first || first.type !== "yaml") return;
    const pairs = frontMatterPairs((first as Yaml).value);
    if (pairs.length === 0) {
      tree.children.shift();
      return;
    }
    const children: ElementContent[] = pairs.flatMap(({ key, value }) => [
      element("dt", undefined, [{ type: "text", value: key }]),
      element("dd", undefined, [{ type: "text", value }]),
    ]);
    tree.children[0] = blockOf("dl", "markdown-properties", children);
  };
}

/** Fenced "mermaid" blocks become a "div.markdown-mermaid" holding the diagram source. */
export function mermaidCodeBlocks() {
  const replace = (children: RootContent[]) => {
    children.forEach((child, index) => {
      if (child.type === "code" && (child as Code).lang === "mermaid") {
        children[index] = blockOf("div", "markdown-mermaid", [{ type: "text", value: (child as Code).value }]);
      } else if ("children" in child && Array.isArray(child.children)) {
        replace(child.children as RootContent[]);
      }
    });
  };
  return (tree: MdastRoot) => replace(tree.children);
}

type AnyNode = { type: string; position?: unknown; children?: AnyNode[]; value?: string; tagName?: string; properties?: Record<string, unknown> };

function pointAtPrefixedId(href: unknown): unknown {
  if (typeof href !== "string" || !href.startsWith("#") || href.length < 2) return href;
  return href.startsWith(`#${CLOBBER_PREFIX}`) ? href : `#${CLOBBER_PREFIX}${href.slice(1)}`;
}

// Highlighter output names some properties as HTML attributes ("class", "tabindex"): give them
// their DOM names, with the classes as a list.
function withDomNames(properties: Record<string, unknown>): Record<string, unknown> {
  let renamed: Record<string, unknown> | null = null;
  for (const [name, value] of Object.entries(properties)) {
    const domName = find(html, name).property;
    if (domName === name) continue;
    renamed ??= { ...properties };
    delete renamed[name];
    renamed[domName] = domName === "className" && typeof value === "string" ? value.split(/\s+/).filter(Boolean) : value;
  }
  return renamed ?? properties;
}

function finishNode(node: AnyNode): void {
  delete node.position;
  if (node.type === "raw") {
    node.type = "text";
  }
  if (node.type === "element" && node.properties) {
    node.properties = withDomNames(node.properties);
    const properties = node.properties;
    for (const [property, tagNames] of Object.entries(URL_PROPERTIES)) {
      if (!(property in properties) || properties[property] === undefined || properties[property] === null) continue;
      if (tagNames === "*" || tagNames.includes(node.tagName ?? "")) properties[property] = safeUrlValue(properties[property]);
    }
    if ((node.tagName === "a" || node.tagName === "area") && "href" in properties) properties.href = pointAtPrefixedId(properties.href);
  }
  node.children?.forEach(finishNode);
}

/** Drops source positions, turns leftover raw nodes into text and makes every URL safe. */
export function finishMarkdownTree() {
  return (tree: HastRoot) => {
    finishNode(tree as unknown as AnyNode);
  };
}

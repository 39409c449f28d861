// A Markdown tree drawn as React elements. Links are drawn as plain text: cards never navigate.
import type { Root } from "hast";
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import type { ComponentProps } from "react";

function PlainLink({ children }: ComponentProps<"a">) {
  return <span className="underline decoration-ink/30">{children}</span>;
}

function NoPicture() {
  return null;
}

export function MarkdownTreeView({ tree, pictures = false }: { tree: Root; pictures?: boolean }) {
  return toJsxRuntime(tree, {
    Fragment,
    jsx,
    jsxs,
    passKeys: true,
    components: pictures ? { a: PlainLink } : { a: PlainLink, img: NoPicture },
  });
}

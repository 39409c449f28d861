// Every Tailwind class written in the web sources has a rule in the stylesheet the pages are built
// with. The design tokens reset Tailwind's own colours, fonts and radii, so a class such as
// `bg-white`, `font-serif` or a bare `rounded` parses as a utility and yet generates nothing.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { __unstable__loadDesignSystem } from "@tailwindcss/node";
import ts from "typescript";
import { beforeAll, expect, test } from "vitest";

const webRoot = resolve(import.meta.dirname, "../..");
const skippedFolders = new Set(["node_modules", "dist", "e2e", "test", "bench", "public"]);
// Calls whose string arguments are class lists.
const classCalls = new Set(["cn", "cva", "clsx", "twMerge", "cx"]);

type DesignSystem = Awaited<ReturnType<typeof __unstable__loadDesignSystem>>;
let design: DesignSystem;

beforeAll(async () => {
  design = await __unstable__loadDesignSystem('@import "./styles.css";', { base: join(webRoot, "ui") });
});

function* sourceFiles(folder: string): Generator<string> {
  for (const name of readdirSync(folder)) {
    if (skippedFolders.has(name)) continue;
    const path = join(folder, name);
    if (statSync(path).isDirectory()) yield* sourceFiles(path);
    else if (/\.(ts|tsx|html)$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith(".d.ts")) yield path;
  }
}

// A literal's words, leaving out a word cut by an interpolation (`bg-${tone}`).
interface Literal {
  text: string;
  cutStart: boolean;
  cutEnd: boolean;
  inClassContext: boolean;
}

const comparisons = new Set([
  ts.SyntaxKind.EqualsEqualsEqualsToken,
  ts.SyntaxKind.ExclamationEqualsEqualsToken,
  ts.SyntaxKind.EqualsEqualsToken,
  ts.SyntaxKind.ExclamationEqualsToken,
]);

function inClassContext(node: ts.Node): boolean {
  // A value compared with (`kind === "list" && "…"`) is no class.
  if (node.parent && ts.isBinaryExpression(node.parent) && comparisons.has(node.parent.operatorToken.kind)) return false;
  let nearestKey: string | null = null;
  for (let at: ts.Node | undefined = node.parent; at; at = at.parent) {
    if (ts.isPropertyAssignment(at)) {
      const key = at.name.getText();
      nearestKey ??= key;
      // Variant names of a class-variance-authority rule: { variant: "inset", className: "…" }.
      if ((key === "compoundVariants" || key === "defaultVariants") && !/^class(Name)?$/.test(nearestKey)) return false;
    }
    if (ts.isJsxAttribute(at)) return /^class(Name)?$|ClassName$/.test(at.name.getText());
    if (ts.isCallExpression(at)) {
      const callee = at.expression;
      return ts.isIdentifier(callee) && classCalls.has(callee.text);
    }
    if (ts.isFunctionLike(at) || ts.isBlock(at) || ts.isSourceFile(at)) return false;
  }
  return false;
}

function scriptLiterals(path: string, text: string): Literal[] {
  const kind = path.endsWith("x") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const source = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, kind);
  const out: Literal[] = [];
  const visit = (node: ts.Node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) return;
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) {
      out.push({ text: node.text, cutStart: false, cutEnd: false, inClassContext: inClassContext(node) });
    } else if (ts.isTemplateExpression(node)) {
      const context = inClassContext(node);
      out.push({ text: node.head.text, cutStart: false, cutEnd: true, inClassContext: context });
      node.templateSpans.forEach((span, index) => {
        const last = index === node.templateSpans.length - 1;
        out.push({ text: span.literal.text, cutStart: true, cutEnd: !last, inClassContext: context });
      });
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return out;
}

function markupLiterals(text: string): Literal[] {
  return [...text.matchAll(/\sclass="([^"]*)"/g)].map((m) => ({ text: m[1], cutStart: false, cutEnd: false, inClassContext: true }));
}

function words({ text, cutStart, cutEnd }: Literal): string[] {
  let list = text.split(/\s+/);
  if (cutEnd && !/\s$/.test(text)) list = list.slice(0, -1);
  if (cutStart && !/^\s/.test(text)) list = list.slice(1);
  return list.filter(Boolean);
}

const generated = new Map<string, boolean>();
function generatesCss(word: string): boolean {
  let known = generated.get(word);
  if (known === undefined) {
    known = design.candidatesToCss([word])[0] !== null;
    generated.set(word, known);
  }
  return known;
}

// A word that is a Tailwind utility or variant (its root is known) but generates no rule. Words
// Tailwind does not know (classes of the component stylesheets, markers such as `group`) pass.
function isDeadUtility(word: string): boolean {
  return !generatesCss(word) && design.parseCandidate(word).length > 0;
}

test("every Tailwind class in the web sources generates a rule", () => {
  const dead: string[] = [];
  for (const path of sourceFiles(webRoot)) {
    const text = readFileSync(path, "utf8");
    const literals = path.endsWith(".html") ? markupLiterals(text) : scriptLiterals(path, text);
    for (const literal of literals) {
      const list = words(literal);
      if (list.length === 0) continue;
      // Outside a class attribute or class helper, a string is a class list when most of its
      // words generate rules (prose and code in strings do not).
      const classList = literal.inClassContext || list.filter(generatesCss).length * 2 >= list.length;
      if (!classList) continue;
      for (const word of list) if (isDeadUtility(word)) dead.push(`${relative(webRoot, path)}: ${word}`);
    }
  }
  expect(dead).toEqual([]);
});

test.each([
  ["bg-white", false],
  ["text-red-400", false],
  ["rounded", false],
  ["font-serif", false],
  ["hover:bg-neutral-900/95", false],
  ["bg-canvas", true],
  ["text-ink/60", true],
  ["rounded-[20px]", true],
  ["bg-black/50", false],
  ["bg-content-dark/50", true],
])("%s generates a rule: %s", (word, expected) => {
  expect(generatesCss(word)).toBe(expected);
  expect(isDeadUtility(word)).toBe(!expected);
});

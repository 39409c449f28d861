// Build step: the icon set converted from the Tabler artwork into the icon format, served as the
// module "virtual:quarn-icon-set". The artwork's licence travels with the data, in the module and
// as "/licences/tabler-icons.txt" beside the built pages.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";
import { ICON_SOURCES, type IconSource } from "./icon-manifest.ts";
import { ICON_VIEW_BOX, type IconData, type IconElement } from "./icon-format.ts";

export const ICON_SET_MODULE = "virtual:quarn-icon-set";
const RESOLVED = "\0" + ICON_SET_MODULE;

type TablerNodes = Record<string, [string, Record<string, string>][]>;

function tablerFolder(): string {
  const require = createRequire(import.meta.url);
  return dirname(require.resolve("@tabler/icons/package.json"));
}

function camel(name: string): string {
  return name.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase());
}

function elements(nodes: TablerNodes, name: string, extra: Record<string, string | number>): IconElement[] {
  const shapes = nodes[name];
  if (!shapes) throw new Error(`The icon artwork has no "${name}"`);
  return shapes.map(([tag, attributes]) => {
    const converted: Record<string, string | number> = {};
    for (const [key, value] of Object.entries(attributes)) converted[camel(key)] = value;
    return [tag, { ...converted, ...extra }] as IconElement;
  });
}

function outline(width: number): Record<string, string | number> {
  return { fill: "none", stroke: "currentColor", strokeWidth: width, strokeLinecap: "round", strokeLinejoin: "round" };
}

export function convertIcon(source: IconSource, outlineNodes: TablerNodes, filledNodes: TablerNodes): IconData {
  let body: IconElement[];
  if ("outline" in source) body = elements(outlineNodes, source.outline, outline(source.strokeWidth ?? 1.5));
  else if ("filled" in source) body = elements(filledNodes, source.filled, { fill: "currentColor" });
  else
    body = [
      ...elements(filledNodes, source.twoTone, { fill: "currentColor", opacity: 0.4 }),
      ...elements(outlineNodes, source.twoTone, outline(1.5)),
    ];
  return { viewBox: ICON_VIEW_BOX, body };
}

export function iconSetSource(): { module: string; licence: string } {
  const folder = tablerFolder();
  const outlineNodes = JSON.parse(readFileSync(join(folder, "tabler-nodes-outline.json"), "utf8")) as TablerNodes;
  const filledNodes = JSON.parse(readFileSync(join(folder, "tabler-nodes-filled.json"), "utf8")) as TablerNodes;
  const licence = readFileSync(join(folder, "LICENSE"), "utf8");
  const set: Record<string, IconData> = {};
  for (const [name, source] of Object.entries(ICON_SOURCES)) set[name] = convertIcon(source, outlineNodes, filledNodes);
  const module = `/*! Icon artwork from Tabler Icons.\n${licence.replace(/\*\//g, "* /")}*/\nexport default ${JSON.stringify(set)};\n`;
  return { module, licence };
}

export function iconSetPlugin(): Plugin {
  let built: { module: string; licence: string } | undefined;
  const source = () => (built ??= iconSetSource());
  return {
    name: "quarn-icon-set",
    resolveId(id) {
      return id === ICON_SET_MODULE ? RESOLVED : undefined;
    },
    load(id) {
      return id === RESOLVED ? source().module : undefined;
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "licences/tabler-icons.txt", source: source().licence });
    },
  };
}

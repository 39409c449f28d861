// The code highlighter's languages, found by name, alias or a file's extension.
import { bundledLanguagesInfo } from "shiki/bundle/full";

export interface CodeLanguage {
  id: string;
  name: string;
  aliases?: string[];
}

const EXTENSION_ALIASES: Readonly<Record<string, string>> = {
  dockerfile: "docker",
  makefile: "make",
  h: "c",
  hpp: "cpp",
  cc: "cpp",
  cs: "csharp",
  kt: "kotlin",
  kts: "kotlin",
};

let index: Map<string, CodeLanguage> | undefined;

function languageIndex(): Map<string, CodeLanguage> {
  if (index) return index;
  index = new Map();
  for (const language of bundledLanguagesInfo as CodeLanguage[]) {
    for (const key of [language.id, language.name, ...(language.aliases ?? [])]) {
      const lower = key.toLowerCase();
      if (!index.has(lower)) index.set(lower, { id: language.id, name: language.name, aliases: language.aliases });
    }
  }
  return index;
}

export function findCodeLanguage(name: string | undefined, fileName: string | undefined): CodeLanguage | undefined {
  if (name !== undefined && name.trim() !== "") return languageIndex().get(name.trim().toLowerCase());
  if (!fileName) return undefined;
  const segment = fileName.split(/[\\/]/).pop()!.toLowerCase();
  const dot = segment.lastIndexOf(".");
  const extension = dot === -1 ? segment : segment.slice(dot + 1);
  return languageIndex().get(EXTENSION_ALIASES[extension] ?? extension);
}

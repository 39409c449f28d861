#!/usr/bin/env node
// Makes the ingredient pictures and their name index from scripts/ingredient-pictures.txt.
//   node scripts/make-ingredient-pictures.mjs
// The pictures come from three open emoji sets, as published in the npm packages below (web's
// devDependencies, pinned): Noto Emoji (Apache 2.0), Fluent Emoji Flat (MIT) and Twemoji
// (CC BY 4.0). Needs rsvg-convert (librsvg2-bin) and cwebp (webp). The output is committed.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const SIZE = 96; // pixels; the largest box a picture is drawn in is 88 points
const QUALITY = 72;

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = join(root, "web/public/ingredient-pictures");
const require = createRequire(join(root, "web/package.json"));

const SETS = {
  n: "@iconify-json/noto",
  f: "@iconify-json/fluent-emoji-flat",
  t: "@iconify-json/twemoji",
};

// The matcher's normalisation, so that every key is written the way names are looked up.
const VARIANTS = new Map([["chilli", "chili"], ["chillies", "chilies"], ["chillis", "chilis"], ["yoghurt", "yogurt"]]);
export function normalised(name) {
  return name
    .toLowerCase()
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .replace(/['’]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim()
    .split(" ")
    .map((word) => VARIANTS.get(word) ?? word)
    .join(" ");
}

// The English plural of a name's last word.
export function plural(name) {
  const words = name.split(" ");
  const last = words.pop();
  let many;
  if (/[^aeiou]y$/.test(last)) many = `${last.slice(0, -1)}ies`;
  else if (/(s|x|z|ch|sh)$/.test(last)) many = `${last}es`;
  else if (/[^aeiou]o$/.test(last)) many = `${last}es`;
  else many = `${last}s`;
  return [...words, many].join(" ");
}

// One line a picture: "picture[+] set:icon | key, key+, ...".
export function readPictures(text) {
  const pictures = [];
  for (const [number, raw] of text.split("\n").entries()) {
    const line = raw.trim();
    if (!line || line.startsWith("#")) continue;
    const match = /^([a-z0-9-]+)(\+?)\s+([nft]):([a-z0-9-]+)\s*\|\s*(.*)$/.exec(line);
    if (!match) throw new Error(`line ${number + 1}: ${line}`);
    const [, picture, many, set, icon, rest] = match;
    const keys = [];
    const add = (written) => {
      const wantsPlural = written.endsWith("+");
      const key = normalised(wantsPlural ? written.slice(0, -1) : written);
      if (!key) return;
      keys.push(key);
      if (wantsPlural) keys.push(plural(key));
    };
    add(picture.replaceAll("-", " ") + many);
    for (const written of rest.split(",").map((part) => part.trim()).filter(Boolean)) add(written);
    pictures.push({ picture, set, icon, keys });
  }
  return pictures;
}

export function buildIndex(pictures) {
  const index = new Map();
  const clashes = [];
  const names = new Set(pictures.map(({ picture }) => picture.replaceAll("-", " ")));
  for (const { picture, keys } of pictures) {
    for (const key of keys) {
      const held = index.get(key);
      if (held === undefined) index.set(key, picture);
      else if (held !== picture) {
        // A picture's own name leads to that picture; any other clash is a mistake in the list.
        if (names.has(key) && key === held.replaceAll("-", " ")) continue;
        clashes.push(`"${key}" leads to both ${held} and ${picture}`);
      }
    }
  }
  if (clashes.length) throw new Error(clashes.join("\n"));
  return new Map([...index].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

function svgOf(set, icon) {
  let name = icon;
  let body;
  for (let hops = 0; hops < 4 && body === undefined; hops += 1) {
    const found = set.icons[name];
    if (found) body = found;
    else if (set.aliases?.[name]) name = set.aliases[name].parent;
    else break;
  }
  if (!body) throw new Error(`${set.prefix} has no icon ${icon}`);
  const width = body.width ?? set.width ?? 16;
  const height = body.height ?? set.height ?? 16;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${body.left ?? 0} ${body.top ?? 0} ${width} ${height}" width="${SIZE}" height="${SIZE}">${body.body}</svg>`;
}

const MIT = `Permission is hereby granted, free of charge, to any person obtaining a copy of this software and
associated documentation files (the "Software"), to deal in the Software without restriction,
including without limitation the rights to use, copy, modify, merge, publish, distribute,
sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all copies or
substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT
NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES
OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN
CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.`;

function licenceText(packages) {
  const lines = ["The pictures in this folder are converted (rasterised to WebP) from these emoji sets;", "index.json is our own.", ""];
  for (const [key, { info, version }] of Object.entries(packages)) {
    const used = key === "n" ? "Apache-2.0 text below" : key === "f" ? "MIT text below" : info.license.url;
    lines.push(`- ${info.name} (${info.author.url}), Copyright ${info.author.name}, ${info.license.title} (${used}),`);
    lines.push(`  as published in the npm package ${SETS[key]}@${version}.`);
  }
  const fluent = packages.f.info.author.name;
  lines.push("", "MIT licence of Fluent Emoji:", "", `Copyright (c) ${fluent}.`, "", MIT);
  lines.push("", "Apache License 2.0 of Noto Emoji:", "", readFileSync("/usr/share/common-licenses/Apache-2.0", "utf8"));
  return lines.join("\n");
}

function main() {
  const pictures = readPictures(readFileSync(join(root, "scripts/ingredient-pictures.txt"), "utf8"));
  const index = buildIndex(pictures);
  const packages = {};
  for (const [key, name] of Object.entries(SETS)) {
    packages[key] = {
      set: JSON.parse(readFileSync(require.resolve(`${name}/icons.json`), "utf8")),
      info: JSON.parse(readFileSync(require.resolve(`${name}/info.json`), "utf8")),
      version: JSON.parse(readFileSync(require.resolve(`${name}/package.json`), "utf8")).version,
    };
  }
  const work = mkdtempSync(join(tmpdir(), "ingredient-pictures-"));
  try {
    rmSync(out, { recursive: true, force: true });
    mkdirSync(out, { recursive: true });
    for (const { picture, set, icon } of pictures) {
      const svgFile = join(work, `${picture}.svg`);
      const pngFile = join(work, `${picture}.png`);
      writeFileSync(svgFile, svgOf(packages[set].set, icon));
      execFileSync("rsvg-convert", ["-w", String(SIZE), "-h", String(SIZE), "-o", pngFile, svgFile]);
      execFileSync("cwebp", ["-quiet", "-q", String(QUALITY), "-alpha_q", "85", "-m", "6", "-metadata", "none", pngFile, "-o", join(out, `${picture}.webp`)]);
    }
    writeFileSync(join(out, "index.json"), `${JSON.stringify(Object.fromEntries(index))}\n`);
    writeFileSync(join(out, "LICENSE.txt"), licenceText(packages));
    console.log(`${pictures.length} pictures, ${index.size} names`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();

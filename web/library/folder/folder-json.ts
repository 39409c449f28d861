// Text layout of the library folder's JSON files: two spaces per level and a final newline
// for item.json, collections.json and tags.json; compact for device.json and embedding.json.

// The indented form followed by one newline.
export function indentedJsonFile(value: unknown): string {
  return `${JSON.stringify(value, null, 2)}\n`;
}

// A map file written in the map's own key order (a plain object would put keys that look
// like array indexes first).
export function indentedMapFile(entries: ReadonlyMap<string, unknown>): string {
  if (entries.size === 0) return "{}\n";
  const members = Array.from(entries, ([key, value]) => {
    const text = JSON.stringify(value, null, 2) ?? "null";
    return `  ${JSON.stringify(key)}: ${text.replace(/\n/g, "\n  ")}`;
  });
  return `{\n${members.join(",\n")}\n}\n`;
}

function skipWhiteSpace(text: string, at: number): number {
  while (at < text.length && " \t\n\r".includes(text[at])) at++;
  return at;
}

// The end of the JSON string that starts at `at` (just past its closing quote).
function stringEnd(text: string, at: number): number {
  for (let i = at + 1; i < text.length; i++) {
    if (text[i] === "\\") i++;
    else if (text[i] === '"') return i + 1;
  }
  return text.length;
}

// The end of the JSON value that starts at `at`.
function valueEnd(text: string, at: number): number {
  if (text[at] === '"') return stringEnd(text, at);
  if (text[at] !== "{" && text[at] !== "[") {
    let i = at;
    while (i < text.length && !",}] \t\n\r".includes(text[i])) i++;
    return i;
  }
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const c = text[i];
    if (c === '"') i = stringEnd(text, i) - 1;
    else if (c === "{" || c === "[") depth++;
    else if (c === "}" || c === "]") {
      depth--;
      if (depth === 0) return i + 1;
    }
  }
  return text.length;
}

// A JSON object's members in the order of the text; null when the text is not JSON or not
// an object. A repeated key keeps its first place and its last value, as JSON.parse does.
export function parseJsonObjectInOrder(text: string): Map<string, unknown> | null {
  const texts = jsonObjectMemberTexts(text);
  if (texts === null) return null;
  return new Map(Array.from(texts, ([key, value]) => [key, JSON.parse(value) as unknown]));
}

// The same members, each as the JSON text of its value, for readers that keep the order of
// nested objects too.
export function jsonObjectMemberTexts(text: string): Map<string, string> | null {
  let whole: unknown;
  try {
    whole = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof whole !== "object" || whole === null || Array.isArray(whole)) return null;
  const members = new Map<string, string>();
  let at = skipWhiteSpace(text, 0) + 1;
  for (;;) {
    at = skipWhiteSpace(text, at);
    if (text[at] === "}") break;
    const keyEnd = stringEnd(text, at);
    const key = JSON.parse(text.slice(at, keyEnd)) as string;
    at = skipWhiteSpace(text, keyEnd) + 1;
    at = skipWhiteSpace(text, at);
    const end = valueEnd(text, at);
    members.set(key, text.slice(at, end));
    at = skipWhiteSpace(text, end);
    if (text[at] === ",") at++;
    else break;
  }
  return members;
}

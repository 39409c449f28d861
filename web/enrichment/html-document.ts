// Pages and saved HTML come from outside: they are parsed into an inert document (no scripts
// run, nothing loads) and never into the live page, whose scripts can call native commands.

export function parseHtmlDocument(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

// Runs of white space as one space, trimmed; absent when nothing is left.
export function collapsedText(value: string | null | undefined): string | undefined {
  if (value === null || value === undefined) return undefined;
  const text = value.replace(/\s+/g, " ").trim();
  return text === "" ? undefined : text;
}

// The address resolved against the base; none when either cannot be parsed.
export function resolvedUrl(value: string, base: string): URL | undefined {
  try {
    return new URL(value, base);
  } catch {
    return undefined;
  }
}

// The JSON-LD entries of a document: arrays flattened, an object followed by the entries of its
// "@graph" (recursively); blocks that do not parse are skipped.
export function structuredDataEntries(document: Document): Record<string, unknown>[] {
  const entries: Record<string, unknown>[] = [];
  const visit = (value: unknown) => {
    if (Array.isArray(value)) {
      for (const element of value) visit(element);
    } else if (value !== null && typeof value === "object") {
      const entry = value as Record<string, unknown>;
      entries.push(entry);
      if (Array.isArray(entry["@graph"])) visit(entry["@graph"]);
    }
  };
  for (const script of document.querySelectorAll('script[type="application/ld+json"]')) {
    let parsed: unknown;
    try {
      parsed = JSON.parse(script.textContent ?? "");
    } catch {
      continue;
    }
    visit(parsed);
  }
  return entries;
}

// An entry's "@type" names: a text or a list of them, trimmed, empty ones dropped.
export function entryTypes(entry: Record<string, unknown>): string[] {
  const value = entry["@type"];
  const names = Array.isArray(value) ? value : [value];
  return names.flatMap((name) => (typeof name === "string" && name.trim() !== "" ? [name.trim()] : []));
}

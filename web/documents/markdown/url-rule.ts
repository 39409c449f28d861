// The URL rule of rendered documents: a value stays when it has no scheme, when a "/", "?" or
// "#" comes before its first ":", or when its scheme is one of the safe six; else it becomes "".

const SAFE_SCHEMES = new Set(["http", "https", "irc", "ircs", "mailto", "xmpp"]);

export function isSafeUrl(value: string): boolean {
  const colon = value.indexOf(":");
  if (colon === -1) return true;
  const beforeColon = value.slice(0, colon);
  if (/[/?#]/.test(beforeColon)) return true;
  return SAFE_SCHEMES.has(beforeColon.toLowerCase());
}

/** URL-bearing properties and the elements that carry them; "*" is every element. */
export const URL_PROPERTIES: Readonly<Record<string, readonly string[] | "*">> = {
  action: ["form"],
  cite: ["blockquote", "del", "ins", "q"],
  data: ["object"],
  formAction: ["button", "input"],
  href: ["a", "area", "base", "link"],
  icon: ["menuitem"],
  itemId: "*",
  manifest: ["html"],
  ping: ["a", "area"],
  poster: ["video"],
  src: ["audio", "embed", "iframe", "img", "input", "script", "source", "track", "video"],
};

export function safeUrlValue(value: unknown): unknown {
  if (Array.isArray(value)) return value.map((entry) => safeUrlValue(entry));
  if (typeof value !== "string") return value;
  return isSafeUrl(value) ? value : "";
}

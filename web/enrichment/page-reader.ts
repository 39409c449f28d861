// The page reader: a page's HTML fetched through the shell with retries and the right user
// agent, and the page facts read from it (Open Graph and Twitter tags, the title, JSON-LD types).
import type { FetchFunction } from "./ai-fetch";
import { BodyLimitError, readCappedText } from "./capped-body";
import { collapsedText, entryTypes, parseHtmlDocument, resolvedUrl, structuredDataEntries } from "./html-document";

export const PageReaderSettings = {
  requestTimeoutMs: 40_000,
  pageRetries: 3,
  previewImageTimeoutMs: 8_000,
  previewImageRetryTimeoutMs: 15_000,
  browserUserAgent:
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/141.0.0.0 Safari/537.36",
  maximumImageBytes: 5_000_000,
  maximumRedirects: 4,
  previewBotUserAgent: "QuarnBot/1.0 (link preview)",
  // Instagram, Spotify's web player and Google's two short-link hosts of maps links.
  previewBotHosts: ["instagram.com", "open.spotify.com", "maps.app.goo.gl", "goo.gl"],
} as const;

export interface PageInfo {
  url: string;
  title?: string;
  description?: string;
  siteName?: string;
  openGraphType?: string;
  publishedOn?: string;
  image?: { url: string; alt?: string };
  structuredTypes: string[];
}

export interface PageDocument {
  html: string;
  page: PageInfo;
}

export interface PageReaderOptions {
  fetch: FetchFunction;
  // Injected for tests: the wait between attempts and the random factor of the back-off.
  sleep?: (ms: number) => Promise<void>;
  random?: () => number;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function pageUserAgent(address: string): string {
  let host: string;
  try {
    host = new URL(address).hostname.toLowerCase().replace(/^www\./, "");
  } catch {
    return PageReaderSettings.browserUserAgent;
  }
  return (PageReaderSettings.previewBotHosts as readonly string[]).includes(host)
    ? PageReaderSettings.previewBotUserAgent
    : PageReaderSettings.browserUserAgent;
}

// 500 ms × 2^(n−1) before the n-th retry, times a factor between 1 and 2, at most 5,000 ms.
export function pageRetryDelay(retry: number, random: () => number): number {
  return Math.min(5_000, 500 * 2 ** (retry - 1) * (1 + random()));
}

function metaValue(document: Document, names: readonly string[]): string | undefined {
  for (const name of names) {
    const escaped = name.replace(/["\\]/g, "\\$&");
    const element = document.querySelector(`meta[property="${escaped}"], meta[name="${escaped}"]`);
    const value = collapsedText(element?.getAttribute("content"));
    if (value) return value;
  }
  return undefined;
}

function structuredTypesOf(document: Document): string[] {
  const names = new Set(structuredDataEntries(document).flatMap(entryTypes));
  return [...names].sort();
}

function withoutEmpty(page: PageInfo): PageInfo {
  const clean = { ...page } as Record<string, unknown>;
  for (const key of Object.keys(clean)) if (clean[key] === undefined) delete clean[key];
  return clean as unknown as PageInfo;
}

function openGraphFacts(document: Document, finalUrl: string): PageInfo {
  const ogUrl = metaValue(document, ["og:url"]);
  const url = (ogUrl && resolvedUrl(ogUrl, finalUrl)?.href) || finalUrl;
  const imageAddress = metaValue(document, ["og:image", "og:image:url", "og:image:secure_url", "twitter:image", "twitter:image:src"]);
  const imageUrl = imageAddress ? resolvedUrl(imageAddress, url)?.href : undefined;
  const alt = metaValue(document, ["og:image:alt", "twitter:image:alt"]);
  return withoutEmpty({
    url,
    title: metaValue(document, ["og:title", "twitter:title"]),
    description: metaValue(document, ["og:description", "twitter:description"]),
    siteName: metaValue(document, ["og:site_name"]),
    openGraphType: metaValue(document, ["og:type"]),
    publishedOn: metaValue(document, ["og:article:published_time", "article:published_time", "published_time"]),
    image: imageUrl ? (alt ? { url: imageUrl, alt } : { url: imageUrl }) : undefined,
    structuredTypes: structuredTypesOf(document),
  });
}

export function readOpenGraphFacts(html: string, finalUrl: string): PageInfo {
  return openGraphFacts(parseHtmlDocument(html), finalUrl);
}

// The Open Graph facts, with the title element and the "description" meta as fall-backs.
export function readDocumentFacts(html: string, finalUrl: string): PageInfo {
  const document = parseHtmlDocument(html);
  const page = openGraphFacts(document, finalUrl);
  const title = page.title ?? collapsedText(document.querySelector("title")?.textContent);
  const description = page.description ?? metaValue(document, ["description"]);
  return withoutEmpty({ ...page, title, description });
}

const REDIRECT_STATUSES = new Set([301, 302, 303, 307, 308]);
// As many as the shell's fetch follows by itself.
const PAGE_REDIRECT_LIMIT = 20;
const TOO_MANY_PAGE_REDIRECTS = "The page redirected too many times.";

const HTTPS_ADDRESS = /https:\/\/[^"'\s\\<>]+/g;
const CROPPED = /(?:^|_)c\d+(?:\.\d+){3}a?(?:_|$)/;

function isCroppedVariant(address: string): boolean {
  try {
    const stp = new URL(address).searchParams.get("stp");
    return stp !== null && CROPPED.test(stp);
  } catch {
    return false;
  }
}

export class PageReader {
  private readonly fetch: FetchFunction;
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly random: () => number;

  constructor(options: PageReaderOptions) {
    this.fetch = options.fetch;
    this.sleep = options.sleep ?? wait;
    this.random = options.random ?? Math.random;
  }

  // The first address is the one that was saved and may be any host; every redirect after it
  // must reach a public one.
  private async attempt(address: string): Promise<{ text: string; url: string }> {
    const headers = {
      accept: "text/html,application/xhtml+xml",
      "accept-language": "en-US,en;q=0.9",
      "user-agent": pageUserAgent(address),
    };
    const signal = AbortSignal.timeout(PageReaderSettings.requestTimeoutMs);
    let current = address;
    let response: Response;
    for (let redirects = 0; ; redirects++) {
      response = await this.fetch(current, {
        method: "GET",
        headers,
        redirect: "manual",
        signal,
        ...(redirects > 0 && { publicOnly: true }),
      } as RequestInit);
      const location = response.headers.get("location");
      if (!REDIRECT_STATUSES.has(response.status) || location === null) break;
      await response.body?.cancel().catch(() => undefined);
      if (redirects >= PAGE_REDIRECT_LIMIT) throw new Error(TOO_MANY_PAGE_REDIRECTS);
      current = new URL(location, response.url || current).href;
    }
    if (response.status < 200 || response.status > 299) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error(`The page returned HTTP ${response.status}.`);
    }
    const text = await readCappedText(response);
    return { text, url: response.url || current };
  }

  // Up to four attempts; every failure is retried, and the last one is the page's failure. A
  // page past the body limit would be as large again: it fails at once.
  private async fetchPage(address: string): Promise<{ text: string; url: string }> {
    let lastError: unknown;
    for (let attempt = 0; attempt <= PageReaderSettings.pageRetries; attempt++) {
      if (attempt > 0) await this.sleep(pageRetryDelay(attempt, this.random));
      try {
        return await this.attempt(address);
      } catch (error) {
        if (error instanceof BodyLimitError) throw error;
        lastError = error;
      }
    }
    throw lastError;
  }

  async readDocument(address: string): Promise<PageDocument> {
    const { text, url } = await this.fetchPage(address);
    return { html: text, page: readDocumentFacts(text, url) };
  }

  async readOgTags(address: string): Promise<PageDocument> {
    const { text, url } = await this.fetchPage(address);
    return { html: text, page: readOpenGraphFacts(text, url) };
  }

  async readText(address: string): Promise<string> {
    return (await this.fetchPage(address)).text;
  }

  // The full-size picture of an Instagram post from its embed page, else a picture named like
  // the Open Graph one in the page's HTML; none on any failure.
  async readInstagramImage(document: PageDocument, postUrl: string): Promise<string | undefined> {
    try {
      const embedUrl = new URL("embed/captioned/", postUrl).href;
      const embed = await this.fetch(embedUrl, {
        headers: { accept: "text/html", "user-agent": PageReaderSettings.previewBotUserAgent },
        signal: AbortSignal.timeout(PageReaderSettings.previewImageTimeoutMs),
      });
      if (embed.ok) {
        const html = await readCappedText(embed);
        const src = parseHtmlDocument(html).querySelector("img.EmbeddedMediaImage")?.getAttribute("src");
        if (src?.startsWith("https://")) return src;
      } else {
        await embed.body?.cancel().catch(() => undefined);
      }
      const ogImage = document.page.image?.url;
      if (!ogImage) return undefined;
      const fileName = new URL(ogImage).pathname.split("/").pop();
      if (!fileName) return undefined;
      const addresses = new Set(document.html.replaceAll("&amp;", "&").match(HTTPS_ADDRESS) ?? []);
      for (const address of addresses) {
        if (!address.includes(fileName) || isCroppedVariant(address)) continue;
        if (await this.answersHead(address)) return address;
      }
      return undefined;
    } catch {
      return undefined;
    }
  }

  private async answersHead(address: string): Promise<boolean> {
    try {
      // The address comes from the page: only public hosts are reached.
      const response = await this.fetch(address, {
        method: "HEAD",
        signal: AbortSignal.timeout(PageReaderSettings.previewImageTimeoutMs),
        publicOnly: true,
      } as RequestInit);
      return response.ok;
    } catch {
      return false;
    }
  }
}

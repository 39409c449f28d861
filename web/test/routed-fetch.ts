// A fetch for tests that plays the public web from one local page server: an address on one of
// the given hosts is served from the page server's path "/<host><path>", redirects are followed
// (or handed back) with their addresses mapped the same way, and every other host fails closed.
// The answer's `url` is the public address, as a browser would report it.
import type { FetchFunction } from "../enrichment/ai-fetch";
import type { PageServer } from "./page-server";

export const BLOCKED_HOST = "The test fetch reaches only the stand-in hosts.";
const REDIRECTS = new Set([301, 302, 303, 307, 308]);

export interface RoutedFetch extends FetchFunction {
  // The public addresses asked for, in order.
  readonly asked: string[];
}

export function routedFetch(server: PageServer, hosts: readonly string[]): RoutedFetch {
  const asked: string[] = [];
  const local = (address: URL): string => {
    if (!hosts.includes(address.hostname)) throw new TypeError(`${BLOCKED_HOST} (${address.hostname})`);
    return `${server.origin}/${address.hostname}${address.pathname}${address.search}`;
  };
  const routed = (async (input: string | URL | Request, init: RequestInit = {}) => {
    let current = new URL(input instanceof Request ? input.url : String(input));
    for (let hop = 0; ; hop++) {
      asked.push(current.href);
      const { publicOnly: _publicOnly, ...rest } = init as RequestInit & { publicOnly?: boolean };
      const answer = await globalThis.fetch(local(current), { ...rest, redirect: "manual" });
      const location = answer.headers.get("location");
      if (REDIRECTS.has(answer.status) && location && init.redirect !== "manual" && hop < 5) {
        await answer.body?.cancel();
        current = new URL(location, current);
        continue;
      }
      const empty = answer.status === 204 || answer.status === 304 || (init.method ?? "GET") === "HEAD";
      const response = new Response(empty ? null : answer.body, { status: answer.status, headers: answer.headers });
      Object.defineProperty(response, "url", { value: current.href });
      return response;
    }
  }) as RoutedFetch;
  Object.defineProperty(routed, "asked", { value: asked });
  return routed;
}

// A fetch for platform tests that reaches only 127.0.0.1: outside hosts named in `hosts` are
// served from the stand-in server under "/<host>" (the answer's address mapped back), and every
// other host fails closed. Each request is recorded with its address and options.
import type { FetchFunction } from "../enrichment/ai-fetch";

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Headers;
  publicOnly: boolean;
}

export interface PlatformFetch {
  fetch: FetchFunction;
  requests: RecordedRequest[];
}

export function platformFetch(origin: string, hosts: readonly string[] = []): PlatformFetch {
  const requests: RecordedRequest[] = [];
  const fetch: FetchFunction = async (input, init) => {
    const url = new URL(input instanceof Request ? input.url : String(input));
    requests.push({
      url: url.href,
      method: init?.method ?? "GET",
      headers: new Headers(init?.headers),
      publicOnly: (init as { publicOnly?: boolean } | undefined)?.publicOnly === true,
    });
    let target: string;
    if (url.origin === origin) target = url.href;
    else if (hosts.includes(url.hostname)) target = `${origin}/${url.hostname}${url.pathname}${url.search}`;
    else throw new TypeError(`fetch failed: ${url.hostname} is outside the test`);
    const { publicOnly: _publicOnly, ...rest } = (init ?? {}) as RequestInit & { publicOnly?: boolean };
    const outside = (local: URL) => {
      const [, host, ...path] = local.pathname.split("/");
      return local.origin === origin && hosts.includes(host) ? `https://${host}/${path.join("/")}${local.search}` : local.href;
    };
    let response = await globalThis.fetch(target, rest);
    const location = response.headers.get("location");
    if (location !== null && response.status >= 300 && response.status < 400) {
      // A redirect the caller follows itself names the outside host, as the real one would.
      const headers = new Headers(response.headers);
      headers.set("location", outside(new URL(location, target)));
      await response.body?.cancel();
      response = new Response(null, { status: response.status, headers });
    }
    Object.defineProperty(response, "url", { value: outside(new URL(response.url || target)) });
    return response;
  };
  return { fetch, requests };
}

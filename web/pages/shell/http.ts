// The HTTP plug-in's fetch: every network request of the pages runs in the native process,
// outside the web view's cross-origin rules. Gives a real Response whose body streams
// piece by piece from the native side and whose `url` is the address that answered.
// A request that gets no answer rejects with a TypeError whose message contains
// "error sending request"; an aborted one rejects with the signal's reason.
import { invoke } from "./invoke";

interface ResponseHead {
  status: number;
  statusText: string;
  headers: [string, string][];
  url: string;
  redirected: boolean;
}

const nullBodyStatuses = new Set([101, 103, 204, 205, 304]);

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

function failure(error: unknown): TypeError {
  return new TypeError(typeof error === "string" ? error : error instanceof Error ? error.message : String(error));
}

// Settles with the promise, or rejects with the signal's reason as soon as it aborts.
function unlessAborted<T>(promise: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return promise;
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(error);
      },
    );
  });
}

function base64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function cancelQuietly(command: string, rid: number): void {
  invoke(command, { rid }).catch(() => undefined);
}

function headersOf(pairs: [string, string][]): Headers {
  const headers = new Headers();
  for (const [name, value] of pairs) {
    try {
      headers.append(name, value);
    } catch {
      // a header the page's Headers cannot hold
    }
  }
  return headers;
}

const encoder = new TextEncoder();

// A form field's name or file name inside its quoted header parameter.
function quoted(text: string): string {
  return text.replace(/\r\n|\r|\n/g, "\r\n").replace(/\r/g, "%0D").replace(/\n/g, "%0A").replace(/"/g, "%22");
}

function boundary(): string {
  const random = new Uint8Array(16);
  crypto.getRandomValues(random);
  return `----QuarnFormBoundary${[...random].map((b) => b.toString(16).padStart(2, "0")).join("")}`;
}

// multipart/form-data of the entries in their order. The web view refuses to read a form that
// holds a file through a Request, so the body is made here from each part's own bytes.
async function multipart(form: FormData): Promise<{ bytes: Uint8Array; contentType: string }> {
  const mark = boundary();
  const parts: Uint8Array[] = [];
  for (const [name, value] of form) {
    let head = `--${mark}\r\nContent-Disposition: form-data; name="${quoted(name)}"`;
    if (typeof value === "string") {
      parts.push(encoder.encode(`${head}\r\n\r\n`), encoder.encode(value.replace(/\r\n|\r|\n/g, "\r\n")), encoder.encode("\r\n"));
    } else {
      head += `; filename="${quoted(value.name)}"\r\nContent-Type: ${value.type || "application/octet-stream"}\r\n\r\n`;
      parts.push(encoder.encode(head), new Uint8Array(await value.arrayBuffer()), encoder.encode("\r\n"));
    }
  }
  parts.push(encoder.encode(`--${mark}--\r\n`));
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.byteLength, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.byteLength;
  }
  return { bytes, contentType: `multipart/form-data; boundary=${mark}` };
}

// The bytes and type of a form or file body, which the page's Request cannot read here; null
// for the other bodies.
async function ownBody(body: BodyInit | null | undefined): Promise<{ bytes: Uint8Array; contentType: string } | null> {
  if (typeof FormData !== "undefined" && body instanceof FormData) return multipart(body);
  if (typeof Blob !== "undefined" && body instanceof Blob) return { bytes: new Uint8Array(await body.arrayBuffer()), contentType: body.type };
  return null;
}

// `publicOnly`: every connection of the request, redirects included, must reach a public
// address (for addresses taken from fetched pages); the native side checks the resolved one.
export interface ShellRequestInit extends RequestInit {
  publicOnly?: boolean;
}

export async function fetch(input: string | URL | Request, init?: ShellRequestInit): Promise<Response> {
  const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined) ?? undefined;
  if (signal?.aborted) throw abortReason(signal);

  // The page's Request gives the address, method and body as the fetch standard reads them;
  // headers come from a Headers of our own, which keeps the ones a Request would drop.
  const own = await ownBody(init?.body);
  const request = new Request(input, own ? { ...init, body: null } : init);
  const headers = new Headers(input instanceof Request ? input.headers : undefined);
  if (init?.headers !== undefined) {
    const given = new Headers(init.headers);
    for (const name of [...headers.keys()]) headers.delete(name);
    given.forEach((value, name) => headers.set(name, value));
  }
  const body = own ? own.bytes : request.body ? new Uint8Array(await request.arrayBuffer()) : null;
  const contentType = own ? own.contentType || null : request.headers.get("content-type");
  if (body && contentType && !headers.has("content-type")) headers.set("content-type", contentType);

  let rid: number;
  try {
    rid = await invoke<number>("shell:http.fetch", {
      method: request.method,
      url: request.url,
      headers: [...headers],
      body: body ? base64(body) : null,
      redirect: init?.redirect ?? (input instanceof Request ? input.redirect : "follow"),
      ...(init?.publicOnly && { publicOnly: true }),
    });
  } catch (error) {
    throw failure(error);
  }

  let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  let finished = false;
  const onAbort = () => {
    if (finished) return;
    finished = true;
    cancelQuietly("shell:http.fetch_cancel", rid);
    try {
      controller?.error(abortReason(signal as AbortSignal));
    } catch {
      // the stream has ended already
    }
  };
  signal?.addEventListener("abort", onAbort, { once: true });
  const finish = () => {
    finished = true;
    signal?.removeEventListener("abort", onAbort);
  };

  let head: ResponseHead;
  try {
    head = await unlessAborted(invoke<ResponseHead>("shell:http.fetch_send", { rid }), signal);
  } catch (error) {
    finish();
    if (signal?.aborted) throw abortReason(signal);
    throw failure(error);
  }

  let stream: ReadableStream<Uint8Array> | null = null;
  if (nullBodyStatuses.has(head.status) || request.method === "HEAD") {
    finish();
    cancelQuietly("shell:http.fetch_cancel_body", rid);
  } else {
    stream = new ReadableStream<Uint8Array>({
      start(c) {
        controller = c;
      },
      async pull(c) {
        try {
          const chunk = await unlessAborted(invoke<ArrayBuffer>("shell:http.fetch_read_body", { rid }), signal);
          if (chunk.byteLength === 0) {
            finish();
            c.close();
          } else {
            c.enqueue(new Uint8Array(chunk));
          }
        } catch (error) {
          if (finished && signal?.aborted) return; // errored by the abort already
          finish();
          c.error(signal?.aborted ? abortReason(signal) : failure(error));
        }
      },
      cancel() {
        if (finished) return;
        finish();
        cancelQuietly("shell:http.fetch_cancel_body", rid);
      },
    });
  }

  const response = new Response(stream, {
    status: head.status,
    statusText: head.statusText,
    headers: headersOf(head.headers),
  });
  Object.defineProperty(response, "url", { value: head.url });
  Object.defineProperty(response, "redirected", { value: head.redirected });
  return response;
}

// A stand-in web server on 127.0.0.1 for pages and pictures: each path answers with a handler,
// and every request is recorded with its method and headers.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { createGzip } from "node:zlib";

export type PageHandler = (request: IncomingMessage, response: ServerResponse) => void;

export interface PageRequest {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
}

export interface PageServer {
  origin: string;
  requests: PageRequest[];
  route(path: string, handler: PageHandler): void;
  close(): Promise<void>;
}

export async function startPageServer(): Promise<PageServer> {
  const routes = new Map<string, PageHandler>();
  const requests: PageRequest[] = [];
  const server = createServer((request, response) => {
    const path = request.url ?? "/";
    requests.push({ method: request.method ?? "GET", path, headers: request.headers });
    const handler = routes.get(path);
    if (handler) handler(request, response);
    else response.writeHead(404, { "content-type": "text/plain" }).end("missing");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    route: (path, handler) => routes.set(path, handler),
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

export function html(body: string, status = 200): PageHandler {
  return (_request, response) => response.writeHead(status, { "content-type": "text/html; charset=utf-8" }).end(body);
}

export function picture(bytes: Uint8Array, type = "image/png", headers: Record<string, string> = {}): PageHandler {
  return (_request, response) => response.writeHead(200, { "content-type": type, ...headers }).end(bytes);
}

export function redirect(location: string, status = 302): PageHandler {
  return (_request, response) => response.writeHead(status, { location }).end();
}

export interface StreamedBody {
  // Bytes of the body made before the reader stopped (before compression).
  produced: number;
  requests: number;
  closed: boolean;
}

// A body of `total` bytes (`head`, then `unit` repeated) written as fast as the reader takes it,
// gzip-encoded when asked, so that a huge answer or a compression bomb costs the server little;
// `counts` follows every request for it.
export function streamedBody(
  type: string,
  unit: Uint8Array,
  total: number,
  options: { gzip?: boolean; head?: Uint8Array } = {},
): { handler: PageHandler; counts: StreamedBody } {
  const counts: StreamedBody = { produced: 0, requests: 0, closed: false };
  const handler: PageHandler = (_request, response) => {
    counts.requests += 1;
    counts.closed = false;
    response.writeHead(200, { "content-type": type, ...(options.gzip && { "content-encoding": "gzip" }) });
    const gzip = options.gzip ? createGzip({ level: 9 }) : null;
    gzip?.pipe(response);
    const sink: NodeJS.WritableStream = gzip ?? response;
    let closed = false;
    response.on("close", () => {
      closed = true;
      counts.closed = true;
      gzip?.destroy();
    });
    let produced = 0;
    const write = () => {
      while (!closed && produced < total) {
        const piece = produced === 0 && options.head ? Buffer.concat([options.head, unit]) : unit;
        produced += piece.byteLength;
        counts.produced += piece.byteLength;
        if (!sink.write(piece)) return void sink.once("drain", write);
      }
      if (!closed) sink.end();
    };
    write();
  };
  return { handler, counts };
}

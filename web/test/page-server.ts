// A stand-in web server on 127.0.0.1 for pages and pictures: each path answers with a handler,
// and every request is recorded with its method and headers.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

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

// A stand-in AI provider on 127.0.0.1: records every request (path, headers, JSON body) and
// answers from a queue of replies per path, else with the path's default reply. Replies are
// the providers' own shapes: Responses `output[].content[].text`, chat
// `choices[0].message.content` and embeddings `data[0].embedding`.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
  body: unknown;
  text: string;
}

export interface StandInReply {
  status?: number;
  headers?: Record<string, string>;
  // A value sent as JSON, or a text sent as it is (for bodies JSON.stringify cannot write).
  json?: unknown;
  text?: string;
  // Close the connection without answering.
  drop?: boolean;
}

export interface ProviderServer {
  // "http://127.0.0.1:<port>"
  origin: string;
  baseUrls: { openai: string; openrouter: string };
  requests: RecordedRequest[];
  // Queue replies for a path ending ("/responses", "/chat/completions", "/embeddings").
  reply(pathEnd: string, ...replies: StandInReply[]): void;
  reset(): void;
  close(): Promise<void>;
}

export function responsesReply(text: string): StandInReply {
  return {
    json: {
      id: "resp_1",
      object: "response",
      created_at: 1767225600,
      model: "stand-in",
      status: "completed",
      output: [
        {
          type: "message",
          id: "msg_1",
          role: "assistant",
          status: "completed",
          content: [{ type: "output_text", text, annotations: [] }],
        },
      ],
      usage: { input_tokens: 1, output_tokens: 1, total_tokens: 2 },
    },
  };
}

export function chatReply(content: string): StandInReply {
  return {
    json: {
      id: "chat_1",
      object: "chat.completion",
      created: 1767225600,
      model: "stand-in",
      choices: [{ index: 0, message: { role: "assistant", content }, finish_reason: "stop" }],
      usage: { prompt_tokens: 1, completion_tokens: 1, total_tokens: 2 },
    },
  };
}

// An embeddings answer; `values` as a text is put into the JSON as written (such as "1e400").
export function embeddingReply(values: readonly (number | string)[]): StandInReply {
  return {
    text: `{"object":"list","model":"stand-in","data":[{"object":"embedding","index":0,"embedding":[${values.join(",")}]}],"usage":{"prompt_tokens":1,"total_tokens":1}}`,
  };
}

// The connection is closed before any answer: the client reports a failed connection.
export function droppedConnection(): StandInReply {
  return { drop: true };
}

export function errorReply(status: number, body: unknown, headers: Record<string, string> = {}): StandInReply {
  return { status, json: body, headers };
}

function defaultReply(path: string): StandInReply {
  if (path.endsWith("/responses")) return responsesReply('{"answer":"2"}');
  if (path.endsWith("/chat/completions")) return chatReply('{"answer":"2"}');
  if (path.endsWith("/embeddings")) return embeddingReply(Array.from({ length: 512 }, (_, i) => i / 512));
  return errorReply(404, { error: { message: "Not found" } });
}

function send(res: ServerResponse, reply: StandInReply): void {
  if (reply.drop) {
    res.socket?.destroy();
    return;
  }
  const body = reply.text ?? JSON.stringify(reply.json ?? null);
  res.writeHead(reply.status ?? 200, { "Content-Type": "application/json", ...reply.headers });
  res.end(body);
}

export async function startProviderServer(): Promise<ProviderServer> {
  const requests: RecordedRequest[] = [];
  const queued = new Map<string, StandInReply[]>();
  const server: Server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
      const text = Buffer.concat(chunks).toString();
      let body: unknown = null;
      try {
        body = text ? JSON.parse(text) : null;
      } catch {
        body = text;
      }
      requests.push({ method: req.method ?? "", path, headers: req.headers, body, text });
      const end = [...queued.keys()].find((candidate) => path.endsWith(candidate));
      const next = end ? queued.get(end)?.shift() : undefined;
      send(res, next ?? defaultReply(path));
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    baseUrls: { openai: `${origin}/v1`, openrouter: `${origin}/api/v1` },
    requests,
    reply(pathEnd, ...replies) {
      queued.set(pathEnd, [...(queued.get(pathEnd) ?? []), ...replies]);
    },
    reset() {
      requests.length = 0;
      queued.clear();
    },
    async close() {
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    },
  };
}

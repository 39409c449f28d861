// The AI client in the real application: the main window loads the built AI models module,
// which the page loads only once a key is in use, and asks a stand-in provider on 127.0.0.1 for
// embeddings through the HTTP plug-in of the shell, from inside WebKit.
import { afterAll, beforeAll, beforeEach, expect, test } from "vitest";
import { embeddingReply, startProviderServer, type ProviderServer } from "../test/provider-server";
import { inPage, pageLoaded, type RunningApp, startApp } from "./app";

let app: RunningApp;
let server: ProviderServer;
let modelsModule: string;

beforeAll(async () => {
  server = await startProviderServer();
  app = await startApp();
  await pageLoaded(app);
  // The module's address as the application's own page script names it.
  modelsModule = await inPage<string>(
    app.driver,
    `// The entry script, then the chunks it loads.
     const script = document.querySelector('script[type="module"][src]');
     const seen = new Set();
     let queue = [script.src];
     for (let depth = 0; depth < 3 && queue.length; depth += 1) {
       const next = [];
       for (const address of queue) {
         if (seen.has(address)) continue;
         seen.add(address);
         const text = await (await fetch(address)).text();
         const name = text.match(/ai-models-[A-Za-z0-9_-]+\.js/);
         if (name) return new URL("assets/" + name[0], document.baseURI).href;
         for (const chunk of text.matchAll(/[A-Za-z0-9_-]+-[A-Za-z0-9_-]{8}\.js/g)) next.push(new URL("assets/" + chunk[0], document.baseURI).href);
       }
       queue = next;
     }
     return "";`,
  );
  if (!modelsModule) throw new Error("The page script names no AI models module.");
});

afterAll(async () => {
  await app?.stop();
  await server?.close();
});

beforeEach(() => server.reset());

// In the page: the plug-in's fetch as the pages' shell module makes it (address, method,
// headers and body to the native side; the head, then the body piece by piece), handed to
// the models of an OpenRouter or OpenAI key; the embedding of a text, or the error's shape.
const embedInPage = `
  async function shell(name, body) {
    const r = await fetch("ipc://localhost/" + name, { method: "POST", mode: "cors",
      headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
    if (!r.ok) throw new TypeError(await r.json());
    return (r.headers.get("Content-Type") || "").startsWith("application/octet-stream") ? r.arrayBuffer() : r.json();
  }
  async function pluginFetch(input, init) {
    const request = new Request(input, init);
    const body = request.body ? btoa(String.fromCharCode(...new Uint8Array(await request.arrayBuffer()))) : null;
    const rid = await shell("shell:http.fetch", { method: request.method, url: request.url,
      headers: [...new Headers(init && init.headers)], body, redirect: "follow" });
    const head = await shell("shell:http.fetch_send", { rid });
    const chunks = [];
    for (;;) {
      const chunk = await shell("shell:http.fetch_read_body", { rid });
      if (chunk.byteLength === 0) break;
      chunks.push(new Uint8Array(chunk));
    }
    return new Response(new Blob(chunks), { status: head.status, headers: head.headers });
  }
  // The module may be a shared chunk whose export names are shortened: take the export that
  // makes a provider's models.
  const exported = await import(args[0]);
  const createAiModels = exported.createAiModels ?? Object.values(exported).find((value) => {
    if (typeof value !== "function") return false;
    try {
      const made = value({ provider: "openai", apiKey: "probe" }, { fetch: pluginFetch, baseUrls: {} });
      return made?.provider === "openai" && typeof made.embed === "function";
    } catch {
      return false;
    }
  });
  const models = createAiModels({ provider: args[1], apiKey: "sk-e2e" },
    { fetch: pluginFetch, baseUrls: { openai: args[2] + "/v1", openrouter: args[2] + "/api/v1" } });
  try {
    const vector = await models.embed(args[3]);
    return { length: vector.length, first: vector[1] };
  } catch (error) {
    return { error: String(error && error.message), name: String(error && error.name), status: error && error.statusCode };
  }`;

test.each([
  ["openrouter", "/api/v1/embeddings", "openai/text-embedding-3-small"],
  ["openai", "/v1/embeddings", "text-embedding-3-small"],
])("%s: the embedding request leaves through the plug-in with the key and the body the provider expects", async (provider, path, model) => {
  const answer = await inPage<{ length: number; first: number }>(app.driver, embedInPage, modelsModule, provider, server.origin, "é".repeat(20_000));
  expect(answer).toEqual({ length: 512, first: 1 / 512 });
  expect(server.requests).toHaveLength(1);
  const [request] = server.requests;
  expect(request.path).toBe(path);
  expect(request.headers.authorization).toBe("Bearer sk-e2e");
  expect(request.body).toMatchObject({ model, dimensions: 512, input: ["é".repeat(16_000)] });
});

test("an answer of 511 values fails in the page with the 512-values message", async () => {
  server.reply("/embeddings", embeddingReply(Array.from({ length: 511 }, () => 0.25)));
  const answer = await inPage<{ error: string }>(app.driver, embedInPage, modelsModule, "openrouter", server.origin, "words");
  expect(answer.error).toBe("The embedding provider must return 512 finite values.");
});

test("a provider error reaches the page as the client's API-call error with its status", async () => {
  server.reply("/embeddings", { status: 401, json: { error: { message: "Incorrect API key provided." } } });
  const answer = await inPage<{ name: string; status: number }>(app.driver, embedInPage, modelsModule, "openai", server.origin, "words");
  expect(answer).toMatchObject({ name: "AI_APICallError", status: 401 });
  expect(server.requests).toHaveLength(1);
});

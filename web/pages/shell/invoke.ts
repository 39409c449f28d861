// A command call to the native side. Answers the command's JSON value, an ArrayBuffer for
// raw-byte answers, or rejects with the command's sentence as a plain string.
import { windowLabel } from "./platform";
import { commandUrl, shellTransport } from "./transport";

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

const unreachableMessage = "Quarn couldn't reach the desktop app.";
const unreadableAnswerMessage = "Quarn couldn't read the desktop app's answer.";

function isBytes(args: InvokeArgs | undefined): args is Uint8Array | ArrayBuffer {
  return args instanceof Uint8Array || args instanceof ArrayBuffer;
}

function requestOf(args: InvokeArgs | undefined, options: InvokeOptions | undefined): RequestInit {
  const headers: Record<string, string> = {};
  let body: BodyInit;
  if (isBytes(args)) {
    headers["Content-Type"] = "application/octet-stream";
    body = args instanceof Uint8Array ? new Uint8Array(args) : args;
  } else {
    headers["Content-Type"] = "application/json";
    body = wellFormedJson(args ?? {});
  }
  const transport = shellTransport();
  if (transport.kind === "test-host") {
    headers["x-quarn-window"] = windowLabel();
    headers["Accept-Encoding"] = transport.compressed ? "gzip, deflate, br" : "identity";
  }
  Object.assign(headers, options?.headers);
  return { method: "POST", mode: "cors", headers, body };
}

// The native side's JSON reader refuses the escape that JSON.stringify writes for half of a
// surrogate pair, so every string, keys included, is sent well formed: a lone half as U+FFFD.
// A replacer slows the whole of a large body down, so it runs only when the plain text holds a
// "\\ud": such an escape, or text that looks like one.
export function wellFormedJson(value: unknown): string {
  const text = JSON.stringify(value);
  return text.includes("\\ud") ? JSON.stringify(value, wellFormed) : text;
}

function wellFormed(_key: string, value: unknown): unknown {
  if (typeof value === "string") return value.toWellFormed();
  if (typeof value === "object" && value !== null && !Array.isArray(value)) {
    const entries = Object.entries(value);
    if (entries.some(([key]) => !key.isWellFormed())) return Object.fromEntries(entries.map(([key, v]) => [key.toWellFormed(), v]));
  }
  return value;
}

function sentenceOf(text: string): string {
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value === "string") return value;
  } catch {
    // fall through: the body is no JSON string
  }
  return text || unreadableAnswerMessage;
}

export async function invoke<T = unknown>(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  let response: Response;
  try {
    response = await fetch(commandUrl(command), requestOf(args, options));
  } catch (error) {
    console.error("❌ A call to the desktop app failed.", { command, error });
    throw unreachableMessage;
  }
  if (!response.ok) throw sentenceOf(await response.text());
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream")) return (await response.arrayBuffer()) as T;
  const text = await response.text();
  if (text === "") return null as T;
  try {
    return JSON.parse(text) as T;
  } catch {
    throw unreadableAnswerMessage;
  }
}

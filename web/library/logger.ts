// Named loggers for the background jobs and the page's services. Information prints nothing;
// warnings and errors print "[name] message" and, with details, the details as JSON indented
// by three spaces, cut so that one line never floods the console.
export interface Logger {
  readonly name: string;
  info(message: string, details?: unknown): void;
  warn(message: string, details?: unknown): void;
  error(message: string, error?: unknown, details?: Record<string, unknown>): void;
}

// Where the printed lines go; the console unless a test gives another.
export interface LogSink {
  warn(line: string): void;
  error(line: string): void;
}

const MAX_TEXT = 600;
const MAX_LIST = 12;

function cutText(text: string): string {
  return text.length > MAX_TEXT ? `${text.slice(0, MAX_TEXT)}… (${text.length} characters)` : text;
}

// A value JSON can show: errors as name, message and cause, byte arrays as their size, long
// lists and texts shortened, and an object met again on its own path as "[circular]".
export function loggable(value: unknown, seen: Set<object> = new Set()): unknown {
  if (typeof value === "string") return cutText(value);
  if (typeof value === "bigint") return String(value);
  if (value === undefined || typeof value === "function" || typeof value === "symbol") return undefined;
  if (value === null || typeof value !== "object") return value;
  if (ArrayBuffer.isView(value)) return `${value.byteLength} bytes`;
  if (value instanceof ArrayBuffer) return `${value.byteLength} bytes`;
  if (seen.has(value)) return "[circular]";
  seen.add(value);
  try {
    if (value instanceof Error) {
      const shown: Record<string, unknown> = { name: value.name, message: cutText(value.message) };
      if (value.cause !== undefined) shown.cause = loggable(value.cause, seen);
      return shown;
    }
    if (Array.isArray(value)) {
      const shown = value.slice(0, MAX_LIST).map((entry) => loggable(entry, seen) ?? null);
      if (value.length > MAX_LIST) shown.push(`… ${value.length - MAX_LIST} more`);
      return shown;
    }
    const shown: Record<string, unknown> = {};
    for (const [key, entry] of Object.entries(value)) shown[key] = loggable(entry, seen);
    return shown;
  } finally {
    seen.delete(value);
  }
}

function line(name: string, message: string, details: unknown): string {
  const head = `[${name}] ${message}`;
  if (details === undefined) return head;
  const json = JSON.stringify(loggable(details), null, 2);
  if (json === undefined) return head;
  return `${head}\n${json.replace(/^/gm, "   ")}`;
}

const consoleSink: LogSink = {
  warn: (text) => console.warn(text),
  error: (text) => console.error(text),
};

export function createLogger(name: string, sink: LogSink = consoleSink): Logger {
  return {
    name,
    info() {
      // Information lines print nothing.
    },
    warn(message, details) {
      sink.warn(line(name, message, details));
    },
    error(message, error, details) {
      const all = error === undefined ? details : { ...details, error };
      sink.error(line(name, message, all));
    },
  };
}

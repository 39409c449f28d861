// A preference kept in the web view's local storage as JSON text, shared by every window.
import type { z } from "zod";

export interface LocalSetting<T> {
  readonly key: string;
  read(): T;
  write(value: T): void;
  subscribe(listener: (value: T) => void): () => void;
}

/** Where a setting lives; the page's own local storage and window unless a test gives others. */
export interface LocalSettingHost {
  storage(): Storage | undefined;
  events(): Pick<Window, "addEventListener" | "removeEventListener"> | undefined;
}

export const pageHost: LocalSettingHost = {
  storage() {
    try {
      return globalThis.localStorage ?? undefined;
    } catch {
      return undefined;
    }
  },
  events() {
    return typeof window === "undefined" ? undefined : window;
  },
};

function storedText(storage: Storage | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** How a setting's value is kept as text. */
export interface SettingText<T> {
  write(value: T): string;
  read(text: string): unknown;
}

// JSON, where a stored text that is not JSON counts as the plain text itself.
const jsonText: SettingText<unknown> = {
  write: (value) => JSON.stringify(value),
  read(text) {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  },
};

/**
 * A store for `key`: a missing value or one that does not fit `schema` reads as `fallback`.
 * The schema may repair part of a value itself (`.catch` on a member).
 */
export function localSetting<T>(
  key: string,
  schema: z.ZodType<T>,
  fallback: T,
  host: LocalSettingHost = pageHost,
  form: SettingText<T> = jsonText,
): LocalSetting<T> {
  const listeners = new Set<(value: T) => void>();
  // A value this page wrote but the storage refused; it holds for the rest of the page's life.
  let refused: { value: T } | undefined;
  // The last text read and its value, so that an unchanged text reads as the same object.
  let lastRead: { text: string | null; value: T } | undefined;

  function parse(text: string | null): T {
    if (lastRead && lastRead.text === text) return lastRead.value;
    let value = fallback;
    if (text !== null) {
      const result = schema.safeParse(form.read(text));
      if (result.success) value = result.data;
    }
    lastRead = { text, value };
    return value;
  }

  function read(): T {
    return refused ? refused.value : parse(storedText(host.storage(), key));
  }

  function tell(): void {
    const value = read();
    for (const listener of [...listeners]) listener(value);
  }

  function onStorage(event: Event): void {
    const { key: changedKey, storageArea } = event as StorageEvent;
    if (changedKey !== key && changedKey !== null) return;
    if (storageArea && storageArea !== host.storage()) return;
    refused = undefined;
    tell();
  }

  return {
    key,
    read,
    write(value) {
      refused = { value };
      try {
        const storage = host.storage();
        if (storage) {
          const text = form.write(value);
          storage.setItem(key, text);
          refused = undefined;
          lastRead = { text, value };
        }
      } catch {
        // Full or unavailable storage: the value still holds for this page.
      }
      tell();
    },
    subscribe(listener) {
      if (listeners.size === 0) host.events()?.addEventListener("storage", onStorage);
      listeners.add(listener);
      return () => {
        if (!listeners.delete(listener)) return;
        if (listeners.size === 0) host.events()?.removeEventListener("storage", onStorage);
      };
    },
  };
}

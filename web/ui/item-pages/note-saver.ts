// Saves an edited text 600 ms after its last change, and at once when the page leaves it: the
// latest text waits here until it is handed to `save`, so nothing typed is lost on closing.
export const NOTE_SAVE_DELAY_MS = 600;

export interface NoteSaver {
  change(text: string): void;
  // Hands a waiting text to `save` now; nothing happens when none waits.
  flush(): void;
  readonly pending: boolean;
}

export function createNoteSaver(save: (text: string) => void, delayMs: number = NOTE_SAVE_DELAY_MS): NoteSaver {
  let waiting: { text: string } | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  function flush() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (!waiting) return;
    const { text } = waiting;
    waiting = null;
    save(text);
  }

  return {
    change(text) {
      waiting = { text };
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
    },
    flush,
    get pending() {
      return waiting !== null;
    },
  };
}

// The opening of a Markdown file for its card: the first 6,000 bytes, fetched with a Range
// header through a queue of at most two at a time, kept per address and size while in use and
// for 60 s after.

export const OPENING_BYTES = 6000;
export const OPENING_CONCURRENCY = 2;
export const OPENING_KEEP_MS = 60_000;
export const OPENING_UNREADABLE = "The Markdown opening couldn't be read.";

type Fetch = (input: string, init: { headers: Record<string, string> }) => Promise<Pick<Response, "ok" | "arrayBuffer">>;

interface Entry {
  promise: Promise<string>;
  users: number;
  timer: ReturnType<typeof setTimeout> | null;
}

export function createMarkdownOpenings(fetchBytes: Fetch = (input, init) => fetch(input, init)) {
  const entries = new Map<string, Entry>();
  const waiting: (() => void)[] = [];
  let running = 0;

  const next = () => {
    while (running < OPENING_CONCURRENCY && waiting.length > 0) {
      running += 1;
      waiting.shift()!();
    }
  };

  const queued = (address: string) =>
    new Promise<string>((resolve, reject) => {
      waiting.push(() => {
        fetchBytes(address, { headers: { Range: `bytes=0-${OPENING_BYTES - 1}` } })
          .then(async (response) => {
            if (!response.ok) throw new Error(OPENING_UNREADABLE);
            const bytes = new Uint8Array(await response.arrayBuffer()).subarray(0, OPENING_BYTES);
            return new TextDecoder("utf-8").decode(bytes);
          })
          .then(resolve, (error: unknown) => reject(error instanceof Error && error.message === OPENING_UNREADABLE ? error : new Error(OPENING_UNREADABLE)))
          .finally(() => {
            running -= 1;
            next();
          });
      });
      next();
    });

  return {
    /** Starts using the opening of a file; call the returned release when done with it. */
    use(address: string, byteSize: number): { opening: Promise<string>; release(): void } {
      const key = `${address}\n${byteSize}`;
      let entry = entries.get(key);
      if (!entry) {
        const made: Entry = { promise: queued(address), users: 0, timer: null };
        entries.set(key, made);
        // A failure is not kept: there is no retry while in use, but a later use asks again.
        made.promise.catch(() => {
          if (entries.get(key) === made && made.users === 0) entries.delete(key);
        });
        entry = made;
      }
      const used = entry;
      if (used.timer) clearTimeout(used.timer);
      used.timer = null;
      used.users += 1;
      let released = false;
      return {
        opening: used.promise,
        release() {
          if (released) return;
          released = true;
          used.users -= 1;
          if (used.users > 0) return;
          used.timer = setTimeout(() => {
            if (entries.get(key) === used && used.users === 0) entries.delete(key);
          }, OPENING_KEEP_MS);
        },
      };
    },
    get cachedCount() {
      return entries.size;
    },
  };
}

export const markdownOpenings = createMarkdownOpenings();

// Reading and writing library.json. In the page, a module worker does both, so that a manifest of
// 100,000 items never holds the page's thread; where there are no workers (tests in Node) the
// same functions run in place.
import { emptyManifest, manifestText, readManifest, UnreadableManifest, type CloudManifest, type ParsedManifest } from "./cloud-manifest";
import { addFlatEntries, flatSlices, manifestSections, type FromManifestWorker, type ToManifestWorker } from "./manifest-messages";

export interface ManifestCodec {
  read(bytes: Uint8Array): Promise<ParsedManifest>;
  write(manifest: CloudManifest): Promise<Uint8Array>;
}

export const MANIFEST_WORKER_STOPPED = "Quarn's library.json reader stopped. Sync will try again.";

const encoder = new TextEncoder();

export const inPlaceCodec: ManifestCodec = {
  read: async (bytes) => readManifest(bytes),
  write: async (manifest) => encoder.encode(manifestText(manifest)),
};

export interface ManifestWorkerLike {
  onmessage: ((event: MessageEvent<FromManifestWorker>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(message: ToManifestWorker, transfer?: Transferable[]): void;
  terminate(): void;
}

interface Pending {
  manifest: CloudManifest;
  resolve(value: unknown): void;
  reject(error: Error): void;
}

// Lets the page's other work run between two slices sent to the worker.
const nextTask = () => new Promise<void>((done) => setTimeout(done, 0));

export function createWorkerCodec(makeWorker: () => ManifestWorkerLike): ManifestCodec {
  let worker: ManifestWorkerLike | null = null;
  let nextId = 0;
  const pending = new Map<number, Pending>();

  function stop(current: ManifestWorkerLike) {
    if (worker !== current) return;
    worker = null;
    current.terminate();
    const waiting = [...pending.values()];
    pending.clear();
    for (const request of waiting) request.reject(new Error(MANIFEST_WORKER_STOPPED));
  }

  function started(): ManifestWorkerLike {
    if (worker) return worker;
    const current = makeWorker();
    current.onmessage = (event) => {
      const reply = event.data;
      const request = pending.get(reply.id);
      if (!request) return;
      if (reply.kind === "entries") {
        addFlatEntries(request.manifest, reply.section, reply.flat);
        return;
      }
      pending.delete(reply.id);
      if (reply.kind === "read-done") {
        request.manifest.others = new Map(reply.others);
        request.resolve({ manifest: request.manifest, skipped: reply.skipped } satisfies ParsedManifest);
      } else if (reply.kind === "written") {
        request.resolve(reply.bytes);
      } else {
        request.reject(reply.unreadable ? new UnreadableManifest(reply.message) : new Error(reply.message));
      }
    };
    current.onerror = () => stop(current);
    worker = current;
    return current;
  }

  function ask<T>(send: (current: ManifestWorkerLike, id: number) => Promise<void> | void): Promise<T> {
    const current = started();
    const id = nextId++;
    return new Promise<T>((resolve, reject) => {
      pending.set(id, { manifest: emptyManifest(), resolve: resolve as (value: unknown) => void, reject });
      Promise.resolve()
        .then(() => send(current, id))
        .catch(() => stop(current));
    });
  }

  return {
    read(bytes) {
      // The worker gets the bytes themselves; the caller is done with them.
      const own = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice();
      return ask((current, id) => current.postMessage({ id, kind: "read", bytes: own }, [own.buffer as ArrayBuffer]));
    },
    write(manifest) {
      return ask(async (current, id) => {
        for (const section of manifestSections) {
          for (const flat of flatSlices(manifest[section])) {
            if (worker !== current) return;
            current.postMessage({ id, kind: "write-entries", section, flat });
            await nextTask();
          }
        }
        current.postMessage({ id, kind: "write-end", others: [...manifest.others] });
      });
    },
  };
}

function makeManifestWorker(): ManifestWorkerLike {
  return new Worker(new URL("./manifest.worker.ts", import.meta.url), {
    type: "module",
    name: "manifest.worker",
  }) as unknown as ManifestWorkerLike;
}

let pageCodec: ManifestCodec | null = null;

// The page's worker where the page has workers, else the functions in place.
export function defaultManifestCodec(): ManifestCodec {
  pageCodec ??= typeof Worker === "function" ? createWorkerCodec(makeManifestWorker) : inPlaceCodec;
  return pageCodec;
}

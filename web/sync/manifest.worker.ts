// The manifest worker: reads library.json bytes into entries and writes a manifest's entries
// back into bytes, away from the page's thread. No page globals are used here.
import { emptyManifest, manifestText, readManifest, UnreadableManifest, type CloudManifest } from "./cloud-manifest";
import { addFlatEntries, flatSlices, manifestSections, type FromManifestWorker, type ToManifestWorker } from "./manifest-messages";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<ToManifestWorker>) => void) | null;
  postMessage(message: FromManifestWorker, transfer?: Transferable[]): void;
};

const writing = new Map<number, CloudManifest>();
const encoder = new TextEncoder();

function failed(id: number, error: unknown): FromManifestWorker {
  // A reader that runs out of stack is one more way of not reading the file.
  const unreadable = error instanceof UnreadableManifest || error instanceof SyntaxError || error instanceof RangeError;
  return { id, kind: "failed", unreadable, message: error instanceof Error ? error.message : String(error) };
}

scope.onmessage = (event) => {
  const message = event.data;
  const { id } = message;
  try {
    if (message.kind === "read") {
      const { manifest, skipped } = readManifest(message.bytes);
      for (const section of manifestSections) {
        for (const flat of flatSlices(manifest[section])) scope.postMessage({ id, kind: "entries", section, flat });
      }
      scope.postMessage({ id, kind: "read-done", others: [...manifest.others], skipped });
    } else if (message.kind === "write-entries") {
      let manifest = writing.get(id);
      if (!manifest) writing.set(id, (manifest = emptyManifest()));
      addFlatEntries(manifest, message.section, message.flat);
    } else {
      const manifest = writing.get(id) ?? emptyManifest();
      writing.delete(id);
      manifest.others = new Map(message.others);
      const bytes = encoder.encode(manifestText(manifest));
      scope.postMessage({ id, kind: "written", bytes }, [bytes.buffer]);
    }
  } catch (error) {
    writing.delete(id);
    scope.postMessage(failed(id, error));
  }
};

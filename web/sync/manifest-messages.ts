// What the page and the manifest worker send each other. A manifest crosses in slices of a few
// thousand entries, one message each, so that neither side copies a whole large manifest in one
// stretch of the page's thread.
import type { ChangeStamp } from "../library/record/change-stamp";
import type { CloudManifest, ManifestEmbedding, SkippedStamps } from "./cloud-manifest";

export const entriesPerMessage = 5_000;

export const manifestSections = ["items", "deleted", "embeddings", "collections", "tags"] as const;
export type ManifestSection = (typeof manifestSections)[number];

// Keys and values one after the other: [key, value, key, value, …].
export type FlatEntries = unknown[];

export type ToManifestWorker =
  | { id: number; kind: "read"; bytes: Uint8Array }
  | { id: number; kind: "write-entries"; section: ManifestSection; flat: FlatEntries }
  | { id: number; kind: "write-end"; others: [string, string][] };

export type FromManifestWorker =
  | { id: number; kind: "entries"; section: ManifestSection; flat: FlatEntries }
  | { id: number; kind: "read-done"; others: [string, string][]; skipped: SkippedStamps }
  | { id: number; kind: "written"; bytes: Uint8Array }
  | { id: number; kind: "failed"; unreadable: boolean; message: string };

// The section's entries in slices of `entriesPerMessage`, in their order.
export function* flatSlices(map: ReadonlyMap<string, unknown>): Generator<FlatEntries> {
  let flat: FlatEntries = [];
  for (const [key, value] of map) {
    flat.push(key, value);
    if (flat.length === entriesPerMessage * 2) {
      yield flat;
      flat = [];
    }
  }
  if (flat.length > 0) yield flat;
}

export function addFlatEntries(manifest: CloudManifest, section: ManifestSection, flat: FlatEntries): void {
  const map = manifest[section] as Map<string, ChangeStamp | ManifestEmbedding | unknown>;
  for (let at = 0; at < flat.length; at += 2) map.set(flat[at] as string, flat[at + 1]);
}

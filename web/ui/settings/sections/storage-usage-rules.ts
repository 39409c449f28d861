// The storage section's figures: totals, save counts, labels and tints of the kinds, the bar's
// segments and each row's share.
import { X_BOOKMARKS_BUCKET, storageBucketLabel } from "../../../library/record/item-kinds";
import { ITEM_KIND_TABLE } from "../../../library/record/item-kinds";
import type { StorageUsage } from "../../../library/search/library-counts";

export interface StorageTotals {
  kindsTotal: number;
  libraryTotal: number;
  other: number;
}

// The folder size may be unknown (null) or smaller than the counted kinds while sizes are written.
export function storageTotals(usage: StorageUsage, folderSize: number | null): StorageTotals {
  const kindsTotal = usage.kinds.reduce((sum, kind) => sum + kind.bytes, 0);
  const libraryTotal = Math.max(folderSize ?? kindsTotal, kindsTotal);
  return { kindsTotal, libraryTotal, other: libraryTotal - kindsTotal };
}

const saveCountFormat = new Intl.NumberFormat("en-US");

export function saveCountText(count: number): string {
  return `${saveCountFormat.format(count)} ${count === 1 ? "save" : "saves"}`;
}

export function savesCount(usage: StorageUsage): number {
  return usage.kinds.reduce((sum, kind) => sum + kind.count, 0);
}

const tintByKind = new Map<string, string>([
  ...ITEM_KIND_TABLE.map((info) => [info.kind, info.storageTint] as [string, string]),
  [X_BOOKMARKS_BUCKET.key, X_BOOKMARKS_BUCKET.storageTint],
]);

export const OTHER_TINT = "bg-tint-gray";

export function storageKindTint(kind: string): string {
  return tintByKind.get(kind) ?? OTHER_TINT;
}

export function storageKindLabel(kind: string): string {
  return storageBucketLabel(kind);
}

export const OTHER_SEGMENT = "other";

export interface StorageSegment {
  key: string;
  bytes: number;
  tint: string;
}

// One segment per kind with bytes, then the other segment when above 0.
export function storageSegments(usage: StorageUsage, totals: StorageTotals): StorageSegment[] {
  const segments = usage.kinds.filter((kind) => kind.bytes > 0).map((kind) => ({ key: kind.kind, bytes: kind.bytes, tint: storageKindTint(kind.kind) }));
  if (totals.other > 0) segments.push({ key: OTHER_SEGMENT, bytes: totals.other, tint: OTHER_TINT });
  return segments;
}

// A row's bar: its share of the library total in percent, at least 1.
export function storageShare(bytes: number, libraryTotal: number): number {
  if (libraryTotal <= 0) return 1;
  return Math.max(1, (bytes / libraryTotal) * 100);
}

// Capture limits, the problems capture reports, and the upload kinds a file may be.
import { formatByteSize } from "../ui/kit/byte-size";

export const CaptureLimits = { maxFiles: 50, maxFileBytes: 150_000_000 } as const;

const LIMIT = formatByteSize(CaptureLimits.maxFileBytes);

export const ClientProblem = {
  fileTooLarge: { code: "CLI001", title: `Over the ${LIMIT} limit`, message: `Files can be up to ${LIMIT}.` },
  fileTypeUnsupported: {
    code: "CLI002",
    title: "Quarn can’t add this kind of file",
    message: "Add images, audio, PDFs or documents.",
  },
  fileTypeOff: {
    code: "CLI003",
    title: "This kind of file is turned off",
    message: "Uploads of this kind are switched off for now.",
  },
  tooManyFiles: {
    code: "CLI004",
    title: `Up to ${CaptureLimits.maxFiles} files at a time`,
    message: `Add up to ${CaptureLimits.maxFiles} files at once.`,
  },
  fileUnreadable: { code: "CLI005", title: "Couldn’t read this file", message: "Try adding the file again." },
  imageUnopenable: { code: "CLI006", title: "Couldn’t open this image", message: "Try another image." },
  offline: { code: "CLI007", title: "You’re offline", message: "Connect to the internet to add things to Quarn." },
} as const;

export type ClientProblemKey = keyof typeof ClientProblem;

export interface CaptureProblem {
  title: string;
  detail?: string;
}

export function captureProblem(key: ClientProblemKey, detail?: string): CaptureProblem {
  return detail === undefined ? { title: ClientProblem[key].title } : { title: ClientProblem[key].title, detail };
}

export class CaptureProblemError extends Error {
  readonly problem: CaptureProblem;
  constructor(problem: CaptureProblem) {
    super(`${problem.title}: ${problem.detail ?? ""}`);
    this.name = "CaptureProblemError";
    this.problem = problem;
  }
}

export type UploadKindId = "image" | "video" | "audio" | "document";

export interface UploadKind {
  id: UploadKindId;
  enabled: boolean;
  label: string;
  accept: Readonly<Record<string, readonly string[]>>;
}

export const UploadKinds: readonly UploadKind[] = [
  {
    id: "image",
    enabled: true,
    label: "Images",
    accept: {
      "image/*": [".jpg", ".jpeg", ".png", ".webp", ".gif", ".svg", ".avif", ".heic", ".heif", ".bmp", ".tif", ".tiff"],
    },
  },
  {
    id: "video",
    enabled: true,
    label: "Videos",
    accept: { "video/*": [".mp4", ".mov", ".webm", ".m4v", ".ogv", ".avi", ".mkv", ".mpeg", ".mpg", ".3gp"] },
  },
  {
    id: "audio",
    enabled: true,
    label: "Audio",
    accept: { "audio/*": [".mp3", ".wav", ".m4a", ".aac", ".flac", ".ogg", ".aiff", ".opus", ".webm"] },
  },
  {
    id: "document",
    enabled: true,
    label: "Documents",
    accept: {
      "application/*": [".pdf", ".doc", ".docx", ".ppt", ".pptx", ".xls", ".xlsx", ".rtf", ".zip"],
      "text/*": [".txt", ".md", ".markdown", ".csv", ".tsv", ".json"],
    },
  },
];

export function uploadKind(id: UploadKindId): UploadKind {
  return UploadKinds.find((kind) => kind.id === id)!;
}

/** The accept map of the enabled kinds: pattern to extensions. */
export function acceptMap(kinds: readonly UploadKind[] = UploadKinds): Record<string, string[]> {
  const map: Record<string, string[]> = {};
  for (const kind of kinds) {
    if (!kind.enabled) continue;
    for (const [pattern, extensions] of Object.entries(kind.accept)) map[pattern] = [...(map[pattern] ?? []), ...extensions];
  }
  return map;
}

/** The flat form of the accept map, for a file chooser. */
export function acceptList(kinds: readonly UploadKind[] = UploadKinds): string {
  return Object.entries(acceptMap(kinds))
    .flatMap(([pattern, extensions]) => [pattern, ...extensions])
    .join(",");
}

export function uploadKindLabels(kinds: readonly UploadKind[] = UploadKinds): string {
  return kinds
    .filter((kind) => kind.enabled)
    .map((kind) => kind.label)
    .join(" · ");
}

export interface FileFacts {
  name: string;
  type: string;
  size: number;
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return "." + (dot === -1 ? name : name.slice(dot + 1)).toLowerCase();
}

function matchesByType(kind: UploadKind, type: string): boolean {
  const lower = type.toLowerCase();
  return Object.keys(kind.accept).some((pattern) => lower.startsWith(pattern.replace("*", "")));
}

/** The upload kind of a file: by extension first (preferring one that also matches by type), then by type alone. */
export function kindOfFile(file: Pick<FileFacts, "name" | "type">, kinds: readonly UploadKind[] = UploadKinds): UploadKind | undefined {
  const extension = extensionOf(file.name);
  const candidates = kinds.filter((kind) => Object.values(kind.accept).some((list) => list.includes(extension)));
  return (
    candidates.find((kind) => matchesByType(kind, file.type)) ??
    candidates[0] ??
    kinds.find((kind) => file.type !== "" && matchesByType(kind, file.type))
  );
}

export function problemOfFile(file: FileFacts, kinds: readonly UploadKind[] = UploadKinds): CaptureProblem | undefined {
  const kind = kindOfFile(file, kinds);
  if (!kind) return captureProblem("fileTypeUnsupported", file.name);
  if (!kind.enabled) return captureProblem("fileTypeOff", file.name);
  if (file.size > CaptureLimits.maxFileBytes) return captureProblem("fileTooLarge", file.name);
  return undefined;
}

export function problemOfFailure(error: unknown, file: { name: string }): CaptureProblem {
  if (error instanceof CaptureProblemError) return error.problem;
  return captureProblem("fileUnreadable", file.name);
}

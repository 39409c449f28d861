// One file made into a library item with its files: its kind, hash, measurements, thumbnail
// and colours, or the audio outline.
import mime from "mime";
import { createImageProcessing, type PictureColors } from "../documents/image-processing";
import { DEFAULT_ITEM_COLOUR, defaultDominantColour } from "../library/record/colours";
import type { ItemContent } from "../library/record/item-content";
import { originalFilePath, thumbnailFilePath } from "../library/record/item-files";
import type { ItemAppearance, ItemRecord } from "../library/record/item-record";
import { newItem, type ItemContext } from "../library/repositories/new-items";
import { sha256Hex } from "../library/sha256";
import { fetch as shellFetch, invoke, requireDesktopShell } from "../pages/shell";
import { formatByteSize } from "../ui/kit/byte-size";
import { CaptureLimits, CaptureProblemError, captureProblem, problemOfFile, uploadKind } from "./capture-problems";
import { analyseAudio, type AudioAnalysis } from "./waveform";

export interface ImageMetadata {
  width: number;
  height: number;
  mimeType: string;
  byteSize: number;
}

export interface ItemFileBytes {
  path: string;
  bytes: Uint8Array;
}

export interface FileCaptureInput {
  item: ItemRecord;
  files: ItemFileBytes[];
  name: string;
}

/** What conversion uses of the web view; tests give their own. */
export interface FileToItemTools {
  measureImage(file: File, bytes: Uint8Array): Promise<ImageMetadata>;
  createThumbnail(bytes: Uint8Array, type: string): Promise<Uint8Array>;
  readColors(bytes: Uint8Array): Promise<PictureColors | undefined>;
  analyseAudio(bytes: Uint8Array): Promise<AudioAnalysis>;
  warn(message: string): void;
}

const NATIVE_MEASURED = ["", "image/jpeg", "image/png", "image/webp"];
const KEPT_AS_DOCUMENTS = ["image/tiff", "image/heic", "image/heif", "image/heic-sequence", "image/heif-sequence"];

export async function measureImage(file: File, bytes: Uint8Array): Promise<ImageMetadata> {
  requireDesktopShell();
  if (file.size === 0 || file.size > CaptureLimits.maxFileBytes)
    throw new Error(`Choose a non-empty image no larger than ${formatByteSize(CaptureLimits.maxFileBytes)}.`);
  if (NATIVE_MEASURED.includes(file.type))
    return invoke<ImageMetadata>("extract_image_metadata", bytes, {
      headers: { "x-quarn-max-file-bytes": String(CaptureLimits.maxFileBytes) },
    });
  const bitmap = await createImageBitmap(file);
  try {
    return { width: bitmap.width, height: bitmap.height, mimeType: file.type, byteSize: file.size };
  } finally {
    bitmap.close();
  }
}

export function browserFileTools(): FileToItemTools {
  const pictures = createImageProcessing();
  return {
    measureImage,
    createThumbnail: (bytes, type) => pictures.createThumbnail(bytes, type),
    readColors: (bytes) => pictures.readColors(bytes),
    analyseAudio,
    warn: (message) => console.warn(message),
  };
}

function nameExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

/** The file's own type, else the one its name gives (a chosen file can come without one). */
export function fileType(file: File): string {
  if (file.type !== "" && file.type !== "application/octet-stream") return file.type;
  return mime.getType(file.name) ?? file.type;
}

function withType(file: File): File {
  const type = fileType(file);
  if (type === file.type) return file;
  return new File([file], file.name, { type, lastModified: file.lastModified });
}

function inKind(kind: "video" | "audio", extension: string): boolean {
  return Object.values(uploadKind(kind).accept).some((list) => list.includes(`.${extension}`));
}

function appearanceOf(colors: PictureColors | undefined): ItemAppearance {
  if (!colors) return { dominantColor: DEFAULT_ITEM_COLOUR };
  return { dominantColor: colors.dominantColor, palette: colors.palette };
}

export async function itemFromFile(
  original: File,
  context: ItemContext,
  tools: FileToItemTools,
  origin: "file" | "recording" = "file",
): Promise<{ item: ItemRecord; files: ItemFileBytes[] }> {
  const file = withType(original);
  const problem = problemOfFile(file);
  if (problem) throw new CaptureProblemError(problem);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const fileHash = await sha256Hex(bytes);
  let extension = nameExtension(file.name) || (mime.getExtension(file.type) ?? "");
  const url = originalFilePath(extension);
  const type = file.type.toLowerCase();
  const size = formatByteSize(file.size);
  const typeOrTable = file.type || mime.getType(file.name) || "application/octet-stream";
  const neither = !type.startsWith("video/") && !type.startsWith("audio/");

  let content: ItemContent | undefined;
  if (type.startsWith("video/") || (neither && inKind("video", extension))) {
    content = {
      kind: "video",
      videoFile: { name: file.name, size, byteSize: file.size, extension, mimeType: typeOrTable, url },
    } as ItemContent;
  } else if (type.startsWith("audio/") || (neither && inKind("audio", extension))) {
    try {
      const analysis = await tools.analyseAudio(bytes);
      content = {
        kind: "audio",
        origin,
        name: origin === "recording" ? "Voice note" : file.name,
        extension,
        mimeType: typeOrTable,
        size,
        byteSize: file.size,
        durationSeconds: analysis.durationSeconds,
        waveform: analysis.waveform,
        url,
      };
    } catch {
      tools.warn(`⚠️ Couldn’t read ${file.name} as audio; saving it as a file.`);
      extension = nameExtension(file.name);
    }
  }
  const files: ItemFileBytes[] = [{ path: url, bytes }];
  let thumbnail: string | undefined;
  let appearance: ItemAppearance = { dominantColor: DEFAULT_ITEM_COLOUR };
  if (!content && type.startsWith("image/") && type !== "image/svg+xml") {
    try {
      const metadata = await tools.measureImage(file, bytes);
      const thumb = await tools.createThumbnail(bytes, file.type);
      const colors = await tools.readColors(thumb).catch(() => undefined);
      content = { kind: "image", src: url, alt: file.name, metadata };
      files.push({ path: thumbnailFilePath, bytes: thumb });
      thumbnail = thumbnailFilePath;
      appearance = appearanceOf(colors);
    } catch {
      // Pictures the web view can't decode on this system are kept as documents, not refused.
      if (!KEPT_AS_DOCUMENTS.includes(type)) throw new CaptureProblemError(captureProblem("imageUnopenable", file.name));
      files.splice(1);
      thumbnail = undefined;
      content = undefined;
    }
  }
  if (!content) {
    content = { kind: "document", name: file.name, extension, size, byteSize: file.size, url };
  }
  if (content.kind !== "image") appearance = { dominantColor: defaultDominantColour(content.kind) };
  const title = origin === "recording" ? "Voice note" : file.name;
  const item = newItem({ title, content, appearance, ...(thumbnail ? { thumbnail } : {}), fileHash }, context);
  return { item, files };
}

/** A picture from an address, as a file: data addresses decoded here, others through the shell's HTTP client. */
export async function fetchPicture(address: string, name?: string): Promise<File> {
  const response = address.startsWith("data:") ? await globalThis.fetch(address) : await shellFetch(address);
  if (!response.ok) throw new Error(`The picture returned HTTP ${response.status}.`);
  const body = await response.blob();
  const type = body.type || response.headers.get("content-type") || "";
  return new File([body], name ?? pictureName(address), { type });
}

export function pictureName(address: string): string {
  const path = address.split(/[?#]/)[0];
  const segment = path.slice(path.lastIndexOf("/") + 1);
  return segment || "Image";
}

// The short description a capture session shows for an item.
import { documentFormatLabel, pageCountLabel } from "../documents/document-kinds";
import type { ItemRecord } from "../library/record/item-record";
import { kindDisplayName } from "../library/record/item-text";

export function durationText(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export function itemDescription(item: Pick<ItemRecord, "content">): string {
  const content = item.content;
  switch (content.kind) {
    case "note": {
      const words = content.note.text.split(/\s+/).filter((w) => w !== "").length;
      return `Note, ${words} words`;
    }
    case "image":
      return content.metadata ? `Image, ${content.metadata.width} × ${content.metadata.height}` : "Image";
    case "document":
      return `${documentFormatLabel(content.extension)}, ${content.pages !== undefined ? pageCountLabel(content.pages) : content.size}`;
    case "audio":
      return `${content.origin === "recording" ? "Voice note" : kindDisplayName("audio")}, ${durationText(content.durationSeconds)}`;
    case "video":
      return "videoFile" in content ? `Video, ${content.videoFile.size}` : kindDisplayName("video");
    default:
      return kindDisplayName(content.kind);
  }
}

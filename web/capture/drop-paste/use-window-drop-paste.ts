// The main window's drop and paste over the capture controller: each converted file is written
// into its item folder at once, so a large drop never holds all its bytes; the rows are saved
// together by the controller's file capture.
import { useMemo } from "react";
import type { ItemRepository } from "../../library/repositories/item-repository";
import type { LibraryService } from "../../library/library-service";
import { shortId } from "../../library/record/short-id";
import type { CaptureController } from "../capture-controller";
import type { CaptureProblem } from "../capture-problems";
import { browserFileTools, itemFromFile, type FileCaptureInput, type ItemFileBytes } from "../item-from-file";
import { useDropPasteCapture } from "./use-drop-paste-capture";
import type { ItemRecord } from "../../library/record/item-record";

const context = { createId: shortId, now: () => new Date() };

type FileWriter = Pick<ItemRepository, "findExistingItems" | "writeItemFile">;

/** Writes the converted item's files now, unless the library already holds it, and hands it on without its bytes. */
export async function writtenAsConverted(
  made: { item: ItemRecord; files: ItemFileBytes[] },
  name: string,
  items: FileWriter,
): Promise<FileCaptureInput> {
  const saved = (await items.findExistingItems([made.item])).some((item) => item.status !== "trash");
  if (!saved) for (const file of made.files) await items.writeItemFile(made.item, file.path, file.bytes);
  return { item: made.item, files: [], name };
}

function logFailure(error: unknown): void {
  console.error("❌ Capture couldn't be saved.", error);
}

export interface WindowDropPasteInput {
  controller: CaptureController;
  services: LibraryService | null;
  enabled: boolean;
  collectionId?: string;
  notify(problem: CaptureProblem): void;
}

export function useWindowDropPaste({ controller, services, enabled, collectionId, notify }: WindowDropPasteInput) {
  const tools = useMemo(() => browserFileTools(), []);
  return useDropPasteCapture({
    enabled: enabled && services !== null,
    collectionId,
    onText: (text, collection) => void Promise.resolve(controller.captureText(text, collection)).catch(logFailure),
    onFiles: (inputs) => controller.captureFiles(inputs).catch(logFailure),
    onError: (problem) => controller.reportFailure(problem),
    convert: async (file) => {
      if (!services) throw new Error("The library isn't open.");
      return writtenAsConverted(await itemFromFile(file, context, tools), file.name, services.items);
    },
    onNotice: notify,
  });
}

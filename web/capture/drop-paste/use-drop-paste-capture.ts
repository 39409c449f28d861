// The window-wide drop zone and paste listener: files become items through the converter, a few
// at a time, handed over together; pasted text goes to the text capture.
import { useEffect, useRef, useState } from "react";
import { useDropzone, type DropEvent, type FileRejection } from "react-dropzone";
import { acceptMap, CaptureLimits, type CaptureProblem } from "../capture-problems";
import type { FileCaptureInput } from "../item-from-file";
import { copiedFiles, droppedFiles as nativeDroppedFiles, isNativeFileDrag, mayHoldCopiedFiles } from "./copied-files";
import {
  convertFew,
  droppedFiles,
  DROP_ZONE_FAILURE,
  isDropLeftAlone,
  isLeftAlone,
  kindValidator,
  pasteOverflowProblem,
  pastedFiles,
  pendingFile,
  problemOfRejections,
  type PendingFile,
} from "./drop-paste-rules";

export interface DropPasteCaptureOptions {
  enabled: boolean;
  collectionId?: string;
  onText(text: string, collectionId?: string): void;
  onFiles(inputs: FileCaptureInput[]): Promise<unknown> | void;
  onError(problem: CaptureProblem): void;
  // One file to its item, its files already written where they go.
  convert(file: File): Promise<FileCaptureInput>;
  // What is said after a paste that left files out.
  onNotice(problem: CaptureProblem): void;
}

const accept = acceptMap();

function eventTarget(event: DropEvent): EventTarget | null {
  return !Array.isArray(event) && "target" in event ? event.target : null;
}

export function useDropPasteCapture(options: DropPasteCaptureOptions) {
  const latest = useRef(options);
  latest.current = options;
  // Conversions that end after the handler is gone hand nothing over.
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const capture = async (files: PendingFile[], afterwards?: CaptureProblem) => {
    const { collectionId } = latest.current;
    const { inputs, problems } = await convertFew(files, async (file) => {
      const input = await latest.current.convert(file);
      return collectionId ? { ...input, item: { ...input.item, collectionIds: [collectionId] } } : input;
    });
    if (!alive.current) return;
    for (const problem of problems) latest.current.onError(problem);
    if (inputs.length > 0) await latest.current.onFiles(inputs);
    if (afterwards && alive.current) latest.current.onNotice(afterwards);
  };

  const dropzone = useDropzone({
    noClick: true,
    noKeyboard: true,
    disabled: !options.enabled,
    maxFiles: CaptureLimits.maxFiles,
    maxSize: CaptureLimits.maxFileBytes,
    accept,
    validator: (file) => kindValidator(file),
    onDrop: (accepted: File[], rejections: FileRejection[], event: DropEvent) => {
      if (!latest.current.enabled || isDropLeftAlone(eventTarget(event))) return;
      const problem = problemOfRejections(rejections);
      if (problem) latest.current.onError(problem);
      if (accepted.length > 0) void capture(accepted.map(pendingFile)).catch((error) => console.error("❌ Dropped files couldn't be added.", error));
    },
    onError: () => latest.current.onError(DROP_ZONE_FAILURE),
  });

  useEffect(() => {
    const onPaste = (event: ClipboardEvent) => {
      const { enabled, onText, onError, collectionId } = latest.current;
      if (!enabled || event.defaultPrevented || isLeftAlone(event.target)) return;
      const data = event.clipboardData;
      const files = Array.from(data?.files ?? []);
      const plain: unknown = data?.getData("text/plain");
      const text = typeof plain === "string" ? plain.trim() : "";
      const takeFiles = (listed: PendingFile[], more: number) => {
        const { taken, problems, left } = pastedFiles(listed);
        for (const problem of problems) onError(problem);
        void capture(taken, pasteOverflowProblem(left + more)).catch((error) => console.error("❌ Pasted files couldn't be added.", error));
      };
      if (files.length > 0) {
        event.preventDefault();
        takeFiles(files.map(pendingFile), 0);
        return;
      }
      // Files copied in a file manager, or a picture held as image data (the web view gives the
      // page neither), are read through the native side.
      if (mayHoldCopiedFiles(data) || text === "") {
        event.preventDefault();
        void copiedFiles()
          .then(({ files: copied, more }) => {
            if (!alive.current) return;
            if (copied.length > 0 || more > 0) takeFiles(copied, more);
            else if (text) latest.current.onText(text, latest.current.collectionId);
          })
          .catch((error) => {
            console.error("❌ Copied files couldn't be read.", error);
            if (text && alive.current) latest.current.onText(text, latest.current.collectionId);
          });
        return;
      }
      if (text) {
        event.preventDefault();
        onText(text, collectionId);
      }
    };
    window.addEventListener("paste", onPaste);
    return () => window.removeEventListener("paste", onPaste);
  }, []);

  // Files dragged from a file manager reach the page as addresses only: the window kept them,
  // and the drop takes them from there under the drop zone's rules.
  const [nativeDragging, setNativeDragging] = useState(false);
  useEffect(() => {
    let depth = 0;
    const onOver = (event: DragEvent) => {
      if (!isNativeFileDrag(event.dataTransfer)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
      setNativeDragging(true);
    };
    const onEnter = (event: DragEvent) => {
      depth += 1;
      onOver(event);
    };
    const onLeave = () => {
      depth = Math.max(0, depth - 1);
      if (depth === 0) setNativeDragging(false);
    };
    const onDrop = (event: DragEvent) => {
      depth = 0;
      setNativeDragging(false);
      if (!isNativeFileDrag(event.dataTransfer)) return;
      event.preventDefault();
      if (!latest.current.enabled || isLeftAlone(event.target)) return;
      void nativeDroppedFiles()
        .then(({ files, more }) => {
          if (!alive.current) return;
          const { taken, problem } = droppedFiles(files, more);
          if (problem) latest.current.onError(problem);
          if (taken.length > 0) return capture(taken);
        })
        .catch((error) => {
          console.error("❌ Dropped files couldn't be added.", error);
          if (alive.current) latest.current.onError(DROP_ZONE_FAILURE);
        });
    };
    window.addEventListener("dragenter", onEnter);
    window.addEventListener("dragover", onOver);
    window.addEventListener("dragleave", onLeave);
    window.addEventListener("drop", onDrop);
    return () => {
      window.removeEventListener("dragenter", onEnter);
      window.removeEventListener("dragover", onOver);
      window.removeEventListener("dragleave", onLeave);
      window.removeEventListener("drop", onDrop);
    };
  }, []);

  return {
    dragging: options.enabled && (dropzone.isDragActive || nativeDragging),
    rootProps: dropzone.getRootProps(),
  };
}

// The rules of the window-wide drop and paste: where they are ignored, what rejected drops
// report, what a paste of too many files reports, and the conversion of the accepted files a
// few at a time, in order, handed over together.
import { isTextField } from "../capture-controller";
import { CaptureLimits, captureProblem, kindOfFile, problemOfFailure, problemOfFile, type CaptureProblem, type FileFacts } from "../capture-problems";

export const CONVERSIONS_AT_ONCE = 3;
export const DROP_ZONE_FAILURE: CaptureProblem = { title: "Couldn’t read this file", detail: "Try dropping them again" };

export interface Rejection {
  file: { name: string; type: string; size: number };
  errors: readonly { code: string }[];
}

/** True while a dialog shows: a role of dialog or alertdialog not marked closed, or an open dialog element, with a box on screen. */
export function isDialogVisible(doc: Document = document): boolean {
  const candidates = doc.querySelectorAll<HTMLElement>("[role='dialog'], [role='alertdialog'], dialog[open]");
  for (const element of candidates) {
    if (element.getAttribute("data-state") === "closed") continue;
    if (element.getClientRects().length > 0) return true;
  }
  return false;
}

/** Where a paste is left alone: a text field (its target or the focused element) or while a dialog shows. */
export function isLeftAlone(target: EventTarget | null, doc: Document = document): boolean {
  return isTextField(target) || isTextField(doc.activeElement) || isDialogVisible(doc);
}

/** Where a drop is left alone: it lands in a text field, or a dialog shows; where the focus is does not matter. */
export function isDropLeftAlone(target: EventTarget | null, doc: Document = document): boolean {
  return isTextField(target) || isDialogVisible(doc);
}

/** A file the drop zone accepts by kind: unknown or switched-off kinds are refused. */
export function kindValidator(file: Pick<FileFacts, "name" | "type">): { code: string; message: string } | null {
  // While dragging, the items carry no name yet: they are judged on the drop.
  if (typeof file.name !== "string") return null;
  const kind = kindOfFile(file);
  if (kind && kind.enabled) return null;
  // A File's name and type are getters of its prototype: a spread copy would have neither.
  return { code: "file-type-disabled", message: problemOfFile({ name: file.name, type: file.type, size: 0 })?.title ?? "" };
}

export function problemOfRejections(rejections: readonly Rejection[]): CaptureProblem | undefined {
  if (rejections.length === 0) return undefined;
  if (rejections.some((r) => r.errors.some((e) => e.code === "too-many-files"))) return captureProblem("tooManyFiles");
  const first = rejections[0].file;
  const title = (problemOfFile(first) ?? captureProblem("fileTypeUnsupported")).title;
  const more = rejections.length - 1;
  return { title, detail: more > 0 ? `${first.name} and ${more} more` : first.name };
}

/** The 51st and later pasted files are not added; the capture says so afterwards. */
export function pasteOverflowProblem(left: number): CaptureProblem | undefined {
  if (left <= 0) return undefined;
  return { title: captureProblem("tooManyFiles").title, detail: `${left} more ${left === 1 ? "file wasn’t" : "files weren’t"} added` };
}

/** A file of a drop or paste, its bytes read only when its turn comes. */
export interface PendingFile extends FileFacts {
  open(): Promise<File>;
}

export function pendingFile(file: File): PendingFile {
  return { name: file.name, type: file.type, size: file.size, open: async () => file };
}

export interface Converted<T> {
  inputs: T[];
  problems: CaptureProblem[];
}

/** Converts the files a few at a time, keeping their order; each failure becomes its file's problem. */
export async function convertFew<T>(
  files: readonly PendingFile[],
  convert: (file: File) => Promise<T>,
  atOnce: number = CONVERSIONS_AT_ONCE,
): Promise<Converted<T>> {
  const results: ({ ok: true; value: T } | { ok: false; problem: CaptureProblem })[] = new Array(files.length);
  let next = 0;
  const worker = async () => {
    while (next < files.length) {
      const at = next++;
      try {
        results[at] = { ok: true, value: await convert(await files[at].open()) };
      } catch (error) {
        results[at] = { ok: false, problem: problemOfFailure(error, files[at]) };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(atOnce, files.length) }, worker));
  const inputs: T[] = [];
  const problems: CaptureProblem[] = [];
  for (const result of results) {
    if (result.ok) inputs.push(result.value);
    else problems.push(result.problem);
  }
  return { inputs, problems };
}

/** A paste's files: the first 50 taken, those with a problem reported, and how many were left out. */
export function pastedFiles(files: readonly PendingFile[]): { taken: PendingFile[]; problems: CaptureProblem[]; left: number } {
  const first = files.slice(0, CaptureLimits.maxFiles);
  const taken: PendingFile[] = [];
  const problems: CaptureProblem[] = [];
  for (const file of first) {
    const problem = problemOfFile(file);
    if (problem) problems.push(problem);
    else taken.push(file);
  }
  return { taken, problems, left: Math.max(0, files.length - CaptureLimits.maxFiles) };
}

/**
 * Files dropped from a file manager, listed by the native side (`more` counts those beyond the
 * listing): judged as the drop zone judges a drop, so more than 50 acceptable files take none.
 */
export function droppedFiles(files: readonly PendingFile[], more: number): { taken: PendingFile[]; problem?: CaptureProblem } {
  const accepted: PendingFile[] = [];
  const rejections: Rejection[] = [];
  for (const file of files) {
    const problem = problemOfFile(file);
    if (problem) rejections.push({ file, errors: [{ code: file.size > CaptureLimits.maxFileBytes ? "file-too-large" : "file-type-disabled" }] });
    else accepted.push(file);
  }
  if (accepted.length + more > CaptureLimits.maxFiles) return { taken: [], problem: captureProblem("tooManyFiles") };
  return { taken: accepted, problem: problemOfRejections(rejections) };
}

// Files handed between windows by reference: the bytes wait in the native process.
import { invoke } from "../pages/shell";

export interface StagedFileRef {
  id: string;
  name: string;
  type: string;
  lastModified: number;
}

export async function stageFile(file: File): Promise<StagedFileRef> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const id = await invoke<string>("stage_capture_file", bytes);
  return { id, name: file.name, type: file.type, lastModified: file.lastModified };
}

export async function takeStagedFile(ref: StagedFileRef): Promise<File> {
  const bytes = await invoke<ArrayBuffer>("take_capture_file", { id: ref.id });
  return new File([bytes], ref.name, { type: ref.type, lastModified: ref.lastModified });
}

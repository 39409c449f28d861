// The library folder's path, read once at start-up and kept for the life of the page. A module
// of its own, so that the main page can ask for it before the library's modules have loaded.
import { invoke } from "../../pages/shell/invoke";

let libraryFolder = "";

export async function loadLibraryFolderPath(): Promise<string> {
  libraryFolder = await invoke<string>("library_folder_path");
  return libraryFolder;
}

export function libraryFolderPath(): string {
  if (!libraryFolder) throw new Error("Quarn couldn't find the library folder.");
  return libraryFolder;
}

// The sync engine over one opened library. Opening the library makes it; nothing starts it yet,
// so it reads and writes nothing.
import type { LibraryStorage } from "../library/item-repository";

export class LibrarySync {
  readonly storage: LibraryStorage;

  constructor(storage: LibraryStorage) {
    this.storage = storage;
  }
}

// The inspector and organiser of the main window.
export { ItemInspector, type ItemInspectorProps } from "./item-inspector";
export { NoteField, type NoteFieldProps } from "./note-field";
export { attachSharedPlayer, seekSharedPlayer, useSharedPlayer } from "./shared-player";
export type { SuggestCollections } from "./collection-suggestions";

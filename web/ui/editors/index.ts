// The note and code editors, code themes and code colouring shared by capture and the library window.
export { CodeEditor, type CodeEditorProps, type CodeEditorState } from "./code-editor";
export { CodeThemeFrame, codeThemeStyle, useCodeThemeColors } from "./code-theme-frame";
export { CodeThemePicker, type CodeThemePickerProps } from "./code-theme-picker";
export * from "./code-themes";
export { createCodeEditor, type CodeEditorHandle, type CodeEditorProperties } from "./create-code-editor";
export { FilenameField, type FilenameFieldProps } from "./filename-field";
export { looksLikeMarkdown } from "./looks-like-markdown";
export { NoteEditor, NOTE_LABEL, NOTE_PLACEHOLDER, type NoteEditorProps } from "./note-editor";
export { PressFeedbackButton, type PressFeedbackButtonProps } from "./press-feedback-button";
export { tokenizeCode, TOKENIZE_MAX_CHARACTERS, TOKENIZE_MAX_LINE, type CodeToken, type TokenizedCode } from "./tokenize-code";
export { useMarkdownEditor } from "./use-markdown-editor";

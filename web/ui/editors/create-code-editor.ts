// Builds one code editor in a container: theme, language, model and options, and the handle that
// takes later property changes.
import { findCodeLanguage } from "../../capture/code-languages";
import type { Monaco } from "./code-editor-engine";
import { resolveCodeTheme } from "./code-themes";
import { editorLanguageId } from "./editor-languages";
import { watchFindWidgets } from "./find-widget-tab-order";
import { createMonacoHighlighting, type MonacoHighlighting } from "./monaco-highlighting";

export const CODE_PLACEHOLDER = "Write or paste code…";
export const DEFAULT_SNIPPET_FILE = "snippet.ts";
const RECOLOUR_LINES = 5_000;

export interface CodeEditorProperties {
  code: string;
  onCodeChange(text: string): void;
  onSubmit?: () => void;
  theme?: string | null;
  filename?: string;
  language?: string;
  density?: "compact" | "default";
  disabled?: boolean;
  placeholder?: string;
}

export interface CodeEditorHandle {
  focus(): void;
  update(properties: CodeEditorProperties): Promise<void>;
  dispose(): void;
}

let engine: Promise<{ monaco: Monaco; highlighting: MonacoHighlighting }> | null = null;

/** The engine and its highlighting, loaded once per page; a failed load is tried again next time. */
export function loadCodeEditorEngine() {
  if (!engine) {
    engine = import("./code-editor-engine").then(({ monaco }) => ({ monaco, highlighting: createMonacoHighlighting(monaco) }));
    engine.catch(() => (engine = null));
  }
  return engine;
}

export function codeEditorLabel(filename: string | undefined): string {
  return `Edit code: ${filename?.trim() || "snippet"}`;
}

export function modelPath(uuid: string, filename: string | undefined): string {
  return `/${uuid}/${filename?.trim() || DEFAULT_SNIPPET_FILE}`;
}

export async function createCodeEditor(container: HTMLElement, initial: CodeEditorProperties, reducedMotion: boolean): Promise<CodeEditorHandle> {
  const { monaco, highlighting } = await loadCodeEditorEngine();
  const known = () => new Set(monaco.languages.getLanguages().map((language) => language.id));
  const languageOf = (properties: CodeEditorProperties) =>
    editorLanguageId(findCodeLanguage(properties.language, properties.filename)?.id, known());

  let props = initial;
  let themeId = await highlighting.applyTheme(props.theme);
  let language = languageOf(props);
  await highlighting.useGrammar(language);

  const uri = monaco.Uri.from({ scheme: "inmemory", authority: "quarn", path: modelPath(crypto.randomUUID(), props.filename) });
  const model = monaco.editor.createModel(props.code, language, uri);
  model.updateOptions({ tabSize: 2, insertSpaces: true });

  const compact = props.density === "compact";
  const editor = monaco.editor.create(container, {
    model,
    theme: themeId,
    automaticLayout: true,
    fontFamily: getComputedStyle(container).fontFamily,
    fontSize: 12,
    lineHeight: 24,
    fontLigatures: true,
    minimap: { enabled: false },
    glyphMargin: false,
    folding: false,
    overviewRulerLanes: 0,
    overviewRulerBorder: false,
    hideCursorInOverviewRuler: true,
    lineNumbers: "on",
    lineNumbersMinChars: 3,
    lineDecorationsWidth: compact ? 12 : 20,
    padding: { top: compact ? 12 : 24, bottom: compact ? 12 : 24 },
    scrollBeyondLastLine: false,
    smoothScrolling: !reducedMotion,
    cursorSmoothCaretAnimation: reducedMotion ? "off" : "on",
    tabFocusMode: false,
    wordWrap: "off",
    renderLineHighlight: "line",
    renderLineHighlightOnlyWhenFocus: true,
    bracketPairColorization: { enabled: true },
    guides: { indentation: true, bracketPairs: true },
    scrollbar: { verticalScrollbarSize: 7, horizontalScrollbarSize: 7 },
    readOnly: props.disabled ?? false,
    placeholder: props.placeholder ?? CODE_PLACEHOLDER,
    ariaLabel: codeEditorLabel(props.filename),
    // The engine's own paste handling reads the clipboard's items after the paste event, which
    // this web view no longer answers: the text area's plain-text paste inserts the text.
    pasteAs: { enabled: false },
  });

  let applying = false;
  // Lines are coloured again at once after an edit, up to the last line it touched: the engine
  // would otherwise leave that to an idle moment this web view may not give it.
  const tokenization = (model as unknown as { tokenization?: { forceTokenization(line: number): void } }).tokenization;
  const recolour = (toLine: number) => tokenization?.forceTokenization(Math.max(1, Math.min(toLine, model.getLineCount(), RECOLOUR_LINES)));
  const contentListener = model.onDidChangeContent((event) => {
    recolour(Math.max(...event.changes.map((change) => change.range.startLineNumber + change.text.split("\n").length)));
    if (!applying) props.onCodeChange(model.getValue());
  });
  const canSubmit = editor.createContextKey<boolean>("quarnCanSubmit", props.onSubmit !== undefined);
  editor.addAction({
    id: "quarn.submit",
    label: "Submit",
    keybindings: [monaco.KeyMod.CtrlCmd | monaco.KeyCode.Enter],
    precondition: "quarnCanSubmit",
    run: () => props.onSubmit?.(),
  });
  const stopWatching = watchFindWidgets(container);

  let disposed = false;
  let generation = 0;

  return {
    focus: () => editor.focus(),
    async update(next) {
      const started = ++generation;
      props = next;
      canSubmit.set(next.onSubmit !== undefined);
      if (model.getValue() !== next.code) {
        const selections = editor.getSelections();
        applying = true;
        try {
          model.setValue(next.code);
        } finally {
          applying = false;
        }
        if (selections) editor.setSelections(selections);
      }
      const nextLanguage = languageOf(next);
      if (nextLanguage !== language) {
        language = nextLanguage;
        monaco.editor.setModelLanguage(model, language);
        void highlighting.useGrammar(language);
      }
      editor.updateOptions({
        readOnly: next.disabled ?? false,
        ariaLabel: codeEditorLabel(next.filename),
        placeholder: next.placeholder ?? CODE_PLACEHOLDER,
      });
      const nextTheme = resolveCodeTheme(next.theme);
      if (nextTheme !== themeId) {
        await highlighting.prepareTheme(nextTheme);
        if (started === generation && !disposed) {
          highlighting.useTheme(nextTheme);
          themeId = nextTheme;
          recolour(model.getLineCount());
        }
      }
    },
    dispose() {
      disposed = true;
      stopWatching();
      contentListener.dispose();
      editor.dispose();
      model.dispose();
    },
  };
}

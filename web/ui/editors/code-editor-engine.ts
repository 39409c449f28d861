// The code-editor engine, loaded on first use: Monaco with its language workers as module workers
// served from the app's own origin.
import * as monaco from "monaco-editor";
import EditorWorker from "monaco-editor/editor/editor.worker?worker";
import CssWorker from "monaco-editor/language/css/css.worker?worker";
import HtmlWorker from "monaco-editor/language/html/html.worker?worker";
import JsonWorker from "monaco-editor/language/json/json.worker?worker";
import TsWorker from "monaco-editor/language/typescript/ts.worker?worker";
import { workerKind } from "./editor-languages";

const workers = { typescript: TsWorker, json: JsonWorker, css: CssWorker, html: HtmlWorker, editor: EditorWorker };

self.MonacoEnvironment = {
  getWorker(_workerId: string, label: string) {
    return new workers[workerKind(label)]();
  },
};

export type Monaco = typeof monaco;
export { monaco };

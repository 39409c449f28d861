// Gives Node tests the page's DOMParser from happy-dom, with scripts and loading turned off.
import { Window } from "happy-dom";

const window = new Window({
  settings: {
    disableJavaScriptEvaluation: true,
    disableJavaScriptFileLoading: true,
    disableCSSFileLoading: true,
    disableIframePageLoading: true,
  },
});

export function installDomParser(): void {
  (globalThis as { DOMParser?: unknown }).DOMParser = window.DOMParser;
}

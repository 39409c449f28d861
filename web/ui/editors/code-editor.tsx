// The code editor as a page component: loads the engine on first use, shows its state, and passes
// every change of properties on to the editor.
import { useEffect, useRef, useState } from "react";
import { prefersReducedMotion } from "../appearance/reduced-motion";
import { cn } from "../kit/class-names";
import { codeThemeStyle, useCodeThemeColors } from "./code-theme-frame";
import { createCodeEditor, type CodeEditorHandle, type CodeEditorProperties } from "./create-code-editor";
import { PressFeedbackButton } from "./press-feedback-button";

export type CodeEditorState = "loading" | "ready" | "error";

export interface CodeEditorProps extends CodeEditorProperties {
  className?: string;
}

function typingElsewhere(): boolean {
  const active = document.activeElement;
  return active instanceof HTMLTextAreaElement || (active instanceof HTMLInputElement && !["button", "checkbox", "radio"].includes(active.type));
}

export function CodeEditor({ className, ...properties }: CodeEditorProps) {
  const container = useRef<HTMLDivElement>(null);
  const handle = useRef<CodeEditorHandle | null>(null);
  const latest = useRef(properties);
  latest.current = properties;
  const [state, setState] = useState<CodeEditorState>("loading");
  const [attempt, setAttempt] = useState(0);
  const colors = useCodeThemeColors(properties.theme);

  // Handlers read the latest properties, so a new callback does not rebuild anything.
  const forwarded: CodeEditorProperties = {
    ...properties,
    onCodeChange: (text) => latest.current.onCodeChange(text),
    onSubmit: properties.onSubmit ? () => latest.current.onSubmit?.() : undefined,
  };

  useEffect(() => {
    const element = container.current;
    if (!element) return;
    let live = true;
    setState("loading");
    (async () => {
      const created = await createCodeEditor(element, forwarded, prefersReducedMotion());
      if (!live) return created.dispose();
      handle.current = created;
      await created.update(forwarded);
      if (!live) return;
      setState("ready");
      if (element.offsetParent !== null && !typingElsewhere()) created.focus();
    })().catch(() => live && setState("error"));
    return () => {
      live = false;
      handle.current?.dispose();
      handle.current = null;
    };
    // Built once per attempt; later properties go through update below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [attempt]);

  const { code, theme, filename, language, disabled, placeholder, density } = properties;
  const submits = properties.onSubmit !== undefined;
  useEffect(() => {
    if (state !== "ready" || !handle.current) return;
    handle.current.update(forwarded).catch(() => setState("error"));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state, code, theme, filename, language, disabled, placeholder, density, submits]);

  return (
    <div
      data-code-editor={state}
      style={codeThemeStyle(colors)}
      className={cn("relative flex min-h-0 flex-1 flex-col bg-[var(--color-code-canvas,transparent)] font-code", className)}
    >
      <div ref={container} className={cn("min-h-0 flex-1", state === "error" && "hidden")} />
      {state === "loading" ? (
        <p role="status" className="absolute inset-x-0 top-0 p-4 text-[12px] text-[var(--color-code-muted,currentColor)]">
          Loading code editor
        </p>
      ) : null}
      {state === "error" ? (
        <div role="alert" className="flex flex-col items-start gap-3 p-4 text-[13px] text-[var(--color-code-ink,currentColor)]">
          <p>The editor couldn’t load. Your code is still here.</p>
          <PressFeedbackButton variant="secondary" size="sm" onClick={() => setAttempt((n) => n + 1)}>
            Try again
          </PressFeedbackButton>
        </div>
      ) : null}
    </div>
  );
}

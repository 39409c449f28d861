// The snippet's code editor on the item page.
export interface CodeTextEditorProps {
  code: string;
  language?: string;
  onChange(code: string): void;
}

export function CodeTextEditor({ code, onChange }: CodeTextEditorProps) {
  return (
    <textarea
      aria-label="Code"
      spellCheck={false}
      defaultValue={code}
      onChange={(event) => onChange(event.target.value)}
      className="size-full resize-none bg-transparent p-4 font-code text-[13px] leading-[24px] text-code-ink outline-none"
    />
  );
}

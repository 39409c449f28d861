// The single-line file-name field of a code snippet.
import { cn } from "../kit/class-names";

export interface FilenameFieldProps {
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  className?: string;
  disabled?: boolean;
}

export function FilenameField({ value, onChange, placeholder = "untitled.ts", className, disabled }: FilenameFieldProps) {
  return (
    <input
      type="text"
      aria-label="Filename"
      name="filename"
      value={value}
      placeholder={placeholder}
      disabled={disabled}
      autoComplete="off"
      autoCorrect="off"
      autoCapitalize="off"
      spellCheck={false}
      onChange={(event) => onChange(event.target.value)}
      className={cn(
        "min-w-0 bg-transparent font-code text-[12px] text-[var(--color-code-ink,currentColor)] outline-none placeholder:text-[var(--color-code-muted,currentColor)] placeholder:opacity-60",
        className,
      )}
    />
  );
}

// A text field that keeps its own text while typing and commits it when it loses the focus;
// Enter takes the focus away, Escape returns to the stored value (the key goes no further).
import { type InputHTMLAttributes, type KeyboardEvent, useEffect, useRef, useState } from "react";
import { cn } from "../../kit";

export interface SettingsTextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type"> {
  // The stored value; the field shows it whenever it is not being edited.
  value: string;
  onCommit(text: string): void;
  type?: "text" | "password";
}

export function SettingsTextField({ value, onCommit, type = "text", className, onFocus, onBlur, onKeyDown, ...rest }: SettingsTextFieldProps) {
  const [text, setText] = useState(value);
  const editing = useRef(false);
  const reverting = useRef(false);
  useEffect(() => {
    if (!editing.current) setText(value);
  }, [value]);

  const keyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      reverting.current = true;
      setText(value);
      event.currentTarget.blur();
    }
  };

  return (
    <input
      {...rest}
      type={type}
      value={text}
      spellCheck={false}
      autoComplete="off"
      onChange={(event) => setText(event.target.value)}
      onFocus={(event) => {
        editing.current = true;
        onFocus?.(event);
      }}
      onBlur={(event) => {
        editing.current = false;
        const reverted = reverting.current;
        reverting.current = false;
        if (!reverted && text !== value) onCommit(text);
        onBlur?.(event);
      }}
      onKeyDown={keyDown}
      className={cn(
        "h-7 w-[220px] rounded-[7px] bg-ink/6 px-2.5 text-[13px] text-ink ring-1 ring-ink/8 outline-none",
        "placeholder:text-ink/35 focus:ring-2 focus:ring-tint-blue/60 disabled:opacity-40",
        className,
      )}
    />
  );
}

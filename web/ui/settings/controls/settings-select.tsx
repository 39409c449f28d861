// A select list 180 points wide and 28 tall: it shows the chosen option's label and lists the
// options with a check mark on the chosen one, an optional note at the right, and disabled options.
import * as DropdownMenuPrimitive from "@radix-ui/react-dropdown-menu";
import { AppIcon, cn, icons, MENU_PANEL_CLASSES, MENU_ROW_CLASSES } from "../../kit";

export interface SettingsSelectOption<V extends string> {
  value: V;
  label: string;
  note?: string;
  disabled?: boolean;
}

export interface SettingsSelectProps<V extends string> {
  value: V;
  options: readonly SettingsSelectOption<V>[];
  onValueChange(value: V): void;
  // The accessible name.
  label: string;
  // Shown when no option has the value.
  placeholder?: string;
  disabled?: boolean;
  className?: string;
}

export function SettingsSelect<V extends string>({ value, options, onValueChange, label, placeholder = "", disabled = false, className }: SettingsSelectProps<V>) {
  const chosen = options.find((option) => option.value === value);
  return (
    <DropdownMenuPrimitive.Root modal={false}>
      <DropdownMenuPrimitive.Trigger
        aria-label={label}
        disabled={disabled}
        className={cn(
          "inline-flex h-7 w-[180px] items-center justify-between gap-2 rounded-[7px] bg-ink/7 px-2.5 text-[13px] text-ink outline-none",
          "hover:bg-ink/10 focus-visible:ring-2 focus-visible:ring-ink/35 disabled:opacity-40",
          className,
        )}
      >
        <span className="truncate">{chosen?.label ?? placeholder}</span>
        <AppIcon icon={icons.selector} size={13} className="shrink-0 text-ink/65" />
      </DropdownMenuPrimitive.Trigger>
      <DropdownMenuPrimitive.Portal>
        <DropdownMenuPrimitive.Content
          align="end"
          sideOffset={4}
          collisionPadding={10}
          className={cn(MENU_PANEL_CLASSES, "min-w-[180px] max-h-(--radix-dropdown-menu-content-available-height) overflow-y-auto")}
        >
          <DropdownMenuPrimitive.RadioGroup value={value} onValueChange={(next) => onValueChange(next as V)}>
            {options.map((option) => (
              <DropdownMenuPrimitive.RadioItem
                key={option.value}
                value={option.value}
                disabled={option.disabled}
                className={cn(MENU_ROW_CLASSES, "data-disabled:opacity-40")}
              >
                <span className="flex w-4 shrink-0 justify-center">
                  <DropdownMenuPrimitive.ItemIndicator>
                    <AppIcon icon={icons.check} size={13} />
                  </DropdownMenuPrimitive.ItemIndicator>
                </span>
                <span className="min-w-0 flex-1 truncate">{option.label}</span>
                {option.note ? <span className="shrink-0 pl-3 text-[12px] text-ink/65">{option.note}</span> : null}
              </DropdownMenuPrimitive.RadioItem>
            ))}
          </DropdownMenuPrimitive.RadioGroup>
        </DropdownMenuPrimitive.Content>
      </DropdownMenuPrimitive.Portal>
    </DropdownMenuPrimitive.Root>
  );
}

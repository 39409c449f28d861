// Toggle groups over the accessible primitive, with the defaults size "default", variant "default", spacing 0.
import * as ToggleGroupPrimitive from "@radix-ui/react-toggle-group";
import type { ComponentProps, CSSProperties } from "react";
import { cn } from "./class-names";

export type ToggleGroupProps = ComponentProps<typeof ToggleGroupPrimitive.Root> & {
  size?: "default" | "sm" | "lg";
  variant?: "default" | "outline";
  spacing?: number;
};

export function ToggleGroup({ className, size = "default", variant = "default", spacing = 0, style, ...props }: ToggleGroupProps) {
  return (
    <ToggleGroupPrimitive.Root
      data-size={size}
      data-variant={variant}
      data-spacing={spacing}
      style={{ gap: `${spacing * 0.25}rem`, ...style } as CSSProperties}
      className={cn("group/toggle-group flex w-fit items-center rounded-[7px]", variant === "outline" && "ring-1 ring-ink/10", className)}
      {...props}
    />
  );
}

export function ToggleGroupItem({ className, ...props }: ComponentProps<typeof ToggleGroupPrimitive.Item>) {
  return (
    <ToggleGroupPrimitive.Item
      className={cn(
        "inline-flex h-8 min-w-8 items-center justify-center gap-1.5 rounded-[7px] px-2 text-[13px] font-medium text-ink/65",
        "outline-none hover:bg-ink/6 hover:text-ink focus-visible:ring-2 focus-visible:ring-ink/35",
        "data-[state=on]:bg-ink/10 data-[state=on]:text-ink disabled:opacity-40",
        "group-data-[size=sm]/toggle-group:h-7 group-data-[size=lg]/toggle-group:h-9",
        className,
      )}
      {...props}
    />
  );
}

// Glass menus: context menus, drop-down menus and their submenus on the liquid-glass surface.
import * as ContextMenuPrimitive from "@radix-ui/react-context-menu";
import * as DropdownMenuPrimitive from "@radix-ui/react-dropdown-menu";
import type { ComponentProps, KeyboardEvent, ReactNode } from "react";
import { cn } from "./class-names";
import { Icon } from "./icons/icon";
import type { IconData } from "./icons/icon-format";
import { icons } from "./icons/icon-set";

export const MENU_PANEL_CLASSES = cn(
  "liquid-glass liquid-glass-rim z-50 overflow-y-auto font-desktop rounded-[12px] p-[5px] text-ink outline-none",
  "max-h-(--radix-context-menu-content-available-height) [scrollbar-width:none] [&::-webkit-scrollbar]:hidden",
  "data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-98 duration-100",
  "motion-reduce:animate-none",
);

export const MENU_ROW_CLASSES = cn(
  "group/row relative flex h-[26px] cursor-default items-center gap-2 rounded-[7px] px-2.5 text-[13px] font-medium",
  "outline-none select-none",
  "data-[highlighted]:bg-hud-highlight data-[highlighted]:text-content-light",
  "data-[disabled]:pointer-events-none data-[disabled]:text-ink/30",
  "data-[destructive=true]:text-destructive-text data-[destructive=true]:data-[highlighted]:bg-destructive",
  "data-[destructive=true]:data-[highlighted]:text-content-light",
);

export const MENU_SEPARATOR_CLASSES = "mx-2.5 my-[5px] h-px bg-ink/6";

/** Closes every open menu: menus close on an Escape key press sent to the document. */
export function closeAllMenus(): void {
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true, cancelable: true }));
}

export interface MenuRowContentProps {
  icon?: IconData;
  label: ReactNode;
  trailing?: ReactNode;
}

export function MenuRowContent({ icon, label, trailing }: MenuRowContentProps) {
  return (
    <>
      {icon ? (
        <Icon icon={icon} size={15} className="shrink-0 opacity-70 group-data-[highlighted]/row:opacity-100" />
      ) : null}
      <span className="min-w-0 flex-1 truncate">{label}</span>
      {trailing !== undefined ? (
        <span className="ml-3 shrink-0 text-[12px] text-ink/40 tabular-nums group-data-[highlighted]/row:text-content-light/70">
          {trailing}
        </span>
      ) : null}
    </>
  );
}

/** A form inside a menu: every key but Escape and Tab stays with the form. */
export function MenuFormPanel({ className, onKeyDown, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-menu-form=""
      className={cn("w-[280px] p-2", className)}
      onKeyDown={(event: KeyboardEvent<HTMLDivElement>) => {
        onKeyDown?.(event);
        if (event.key !== "Escape" && event.key !== "Tab") event.stopPropagation();
      }}
      {...props}
    />
  );
}

type RowProps = MenuRowContentProps & { destructive?: boolean; className?: string };

// Context menus
export const ContextMenu = ContextMenuPrimitive.Root;
export const ContextMenuTrigger = ContextMenuPrimitive.Trigger;
export const ContextMenuSub = ContextMenuPrimitive.Sub;
export const ContextMenuGroup = ContextMenuPrimitive.Group;

export function ContextMenuContent({ className, ...props }: ComponentProps<typeof ContextMenuPrimitive.Content>) {
  return (
    <ContextMenuPrimitive.Portal>
      <ContextMenuPrimitive.Content
        collisionPadding={10}
        className={cn(MENU_PANEL_CLASSES, "min-w-[160px]", className)}
        {...props}
      />
    </ContextMenuPrimitive.Portal>
  );
}

export function ContextMenuItem({
  icon,
  label,
  trailing,
  destructive,
  className,
  ...props
}: RowProps & Omit<ComponentProps<typeof ContextMenuPrimitive.Item>, "children">) {
  return (
    <ContextMenuPrimitive.Item data-destructive={destructive === true} className={cn(MENU_ROW_CLASSES, className)} {...props}>
      <MenuRowContent icon={icon} label={label} trailing={trailing} />
    </ContextMenuPrimitive.Item>
  );
}

export function ContextMenuSubTrigger({
  icon,
  label,
  className,
  ...props
}: Omit<RowProps, "trailing"> & Omit<ComponentProps<typeof ContextMenuPrimitive.SubTrigger>, "children">) {
  return (
    <ContextMenuPrimitive.SubTrigger
      className={cn(MENU_ROW_CLASSES, "data-[state=open]:bg-ink/8", className)}
      {...props}
    >
      <MenuRowContent icon={icon} label={label} trailing={<Icon icon={icons.chevronRight} size={13} />} />
    </ContextMenuPrimitive.SubTrigger>
  );
}

export function ContextMenuSubContent({ className, ...props }: ComponentProps<typeof ContextMenuPrimitive.SubContent>) {
  return (
    <ContextMenuPrimitive.Portal>
      <ContextMenuPrimitive.SubContent
        sideOffset={10}
        alignOffset={-5}
        collisionPadding={10}
        className={cn(MENU_PANEL_CLASSES, "min-w-[160px]", className)}
        {...props}
      />
    </ContextMenuPrimitive.Portal>
  );
}

export function ContextMenuSeparator({ className, ...props }: ComponentProps<typeof ContextMenuPrimitive.Separator>) {
  return <ContextMenuPrimitive.Separator className={cn(MENU_SEPARATOR_CLASSES, className)} {...props} />;
}

// Drop-down menus
export const DropdownMenu = DropdownMenuPrimitive.Root;
export const DropdownMenuTrigger = DropdownMenuPrimitive.Trigger;
export const DropdownMenuSub = DropdownMenuPrimitive.Sub;
export const DropdownMenuGroup = DropdownMenuPrimitive.Group;

export function DropdownMenuContent({
  className,
  sideOffset = 6,
  ...props
}: ComponentProps<typeof DropdownMenuPrimitive.Content>) {
  return (
    <DropdownMenuPrimitive.Portal>
      <DropdownMenuPrimitive.Content
        sideOffset={sideOffset}
        collisionPadding={10}
        className={cn(MENU_PANEL_CLASSES, "min-w-[160px] max-h-(--radix-dropdown-menu-content-available-height)", className)}
        {...props}
      />
    </DropdownMenuPrimitive.Portal>
  );
}

export function DropdownMenuItem({
  icon,
  label,
  trailing,
  destructive,
  className,
  ...props
}: RowProps & Omit<ComponentProps<typeof DropdownMenuPrimitive.Item>, "children">) {
  return (
    <DropdownMenuPrimitive.Item data-destructive={destructive === true} className={cn(MENU_ROW_CLASSES, className)} {...props}>
      <MenuRowContent icon={icon} label={label} trailing={trailing} />
    </DropdownMenuPrimitive.Item>
  );
}

export function DropdownMenuSubTrigger({
  icon,
  label,
  className,
  ...props
}: Omit<RowProps, "trailing"> & Omit<ComponentProps<typeof DropdownMenuPrimitive.SubTrigger>, "children">) {
  return (
    <DropdownMenuPrimitive.SubTrigger
      className={cn(MENU_ROW_CLASSES, "data-[state=open]:bg-ink/8", className)}
      {...props}
    >
      <MenuRowContent icon={icon} label={label} trailing={<Icon icon={icons.chevronRight} size={13} />} />
    </DropdownMenuPrimitive.SubTrigger>
  );
}

export function DropdownMenuSubContent({ className, ...props }: ComponentProps<typeof DropdownMenuPrimitive.SubContent>) {
  return (
    <DropdownMenuPrimitive.Portal>
      <DropdownMenuPrimitive.SubContent
        sideOffset={10}
        alignOffset={-5}
        collisionPadding={10}
        className={cn(MENU_PANEL_CLASSES, "min-w-[160px]", className)}
        {...props}
      />
    </DropdownMenuPrimitive.Portal>
  );
}

export function DropdownMenuSeparator({ className, ...props }: ComponentProps<typeof DropdownMenuPrimitive.Separator>) {
  return <DropdownMenuPrimitive.Separator className={cn(MENU_SEPARATOR_CLASSES, className)} {...props} />;
}

// A confirmation sheet: a small glass card with an icon tile, a title, a description and two buttons.
import * as AlertDialogPrimitive from "@radix-ui/react-alert-dialog";
import type { ReactNode } from "react";
import { AppButton } from "./buttons";
import { cn } from "./class-names";
import { Icon } from "./icons/icon";
import type { IconData } from "./icons/icon-format";
import { icons } from "./icons/icon-set";

export interface ConfirmSheetProps {
  open: boolean;
  onOpenChange?: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  onConfirm: () => void;
  tone?: "destructive" | "primary";
  icon?: IconData;
}

export function ConfirmSheet({
  open,
  onOpenChange,
  title,
  description,
  confirmLabel,
  cancelLabel = "Cancel",
  onConfirm,
  tone = "destructive",
  icon = icons.warning,
}: ConfirmSheetProps) {
  const destructive = tone === "destructive";
  return (
    <AlertDialogPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <AlertDialogPrimitive.Portal>
        <AlertDialogPrimitive.Overlay
          className={cn(
            "fixed inset-0 z-50 bg-content-dark/45 backdrop-blur-[3px]",
            "data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=closed]:animate-out data-[state=closed]:fade-out-0",
            "duration-200 motion-reduce:animate-none",
          )}
        />
        <AlertDialogPrimitive.Content
          className={cn(
            "liquid-glass liquid-glass-rim fixed top-1/2 left-1/2 z-50 flex w-[300px] -translate-x-1/2 -translate-y-1/2",
            "flex-col items-center rounded-[26px] p-5 text-center font-desktop text-ink outline-none",
            "data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-98",
            "data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95",
            "duration-200 ease-[cubic-bezier(0.16,1,0.3,1)] motion-reduce:animate-none",
          )}
        >
          <div
            data-confirm-icon=""
            className={cn(
              "mb-3 flex size-11 items-center justify-center rounded-[14px] ring-1",
              destructive ? "bg-destructive/14 text-destructive ring-destructive/20" : "bg-ink/8 text-ink ring-ink/10",
            )}
          >
            <Icon icon={icon} size={22} />
          </div>
          <AlertDialogPrimitive.Title className="text-[15.5px] leading-snug font-semibold">{title}</AlertDialogPrimitive.Title>
          {description ? (
            <AlertDialogPrimitive.Description className="mt-1.5 text-[13px] leading-normal text-ink/55">
              {description}
            </AlertDialogPrimitive.Description>
          ) : (
            <AlertDialogPrimitive.Description className="sr-only">{title}</AlertDialogPrimitive.Description>
          )}
          <div className="mt-5 flex w-full gap-2">
            <AlertDialogPrimitive.Cancel asChild>
              <AppButton tone="quiet" className="flex-1">
                {cancelLabel}
              </AppButton>
            </AlertDialogPrimitive.Cancel>
            <AlertDialogPrimitive.Action asChild>
              <AppButton tone={destructive ? "destructive" : "primary"} className="flex-1" onClick={onConfirm}>
                {confirmLabel}
              </AppButton>
            </AlertDialogPrimitive.Action>
          </div>
        </AlertDialogPrimitive.Content>
      </AlertDialogPrimitive.Portal>
    </AlertDialogPrimitive.Root>
  );
}

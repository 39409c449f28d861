// Dialog and alert-dialog parts over the accessible primitives, with the application's frame.
import * as AlertDialogPrimitive from "@radix-ui/react-alert-dialog";
import * as DialogPrimitive from "@radix-ui/react-dialog";
import type { ComponentProps } from "react";
import { cn } from "./class-names";
import { Icon } from "./icons/icon";
import { icons } from "./icons/icon-set";

const OVERLAY_CLASSES = cn(
  "fixed inset-0 z-50 bg-content-dark/50",
  "data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=closed]:animate-out data-[state=closed]:fade-out-0",
  "duration-200 ease-[cubic-bezier(0.16,1,0.3,1)] motion-reduce:animate-none",
);

export type DialogAnimation = "scale" | "fade";

export function dialogFrameClasses(animation: DialogAnimation = "scale"): string {
  return cn(
    "fixed top-1/2 left-1/2 z-50 grid w-full -translate-x-1/2 -translate-y-1/2 gap-4 overflow-y-auto",
    "max-h-[calc(100%-2rem)] max-w-[calc(100%-2rem)] sm:max-w-lg",
    "rounded-[12px] border border-border bg-panel p-6 font-desktop text-ink shadow-lg outline-none",
    "duration-200 ease-[cubic-bezier(0.16,1,0.3,1)] motion-reduce:animate-none",
    "data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-98",
    "data-[state=closed]:animate-out data-[state=closed]:fade-out-0",
    animation === "scale" && "data-[state=closed]:zoom-out-95",
  );
}

export const Dialog = DialogPrimitive.Root;
export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogPortal = DialogPrimitive.Portal;
export const DialogClose = DialogPrimitive.Close;

export function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return <DialogPrimitive.Overlay className={cn(OVERLAY_CLASSES, className)} {...props} />;
}

export interface DialogContentProps extends ComponentProps<typeof DialogPrimitive.Content> {
  animation?: DialogAnimation;
  showCloseButton?: boolean;
}

export function DialogContent({ className, children, animation, showCloseButton = true, ...props }: DialogContentProps) {
  return (
    <DialogPortal>
      <DialogOverlay />
      <DialogPrimitive.Content className={cn(dialogFrameClasses(animation), className)} {...props}>
        {children}
        {showCloseButton ? (
          <DialogPrimitive.Close
            className={cn(
              "absolute top-3 right-3 inline-flex size-8 items-center justify-center rounded-[7px] text-ink/60",
              "outline-none hover:bg-ink/8 hover:text-ink focus-visible:ring-2 focus-visible:ring-ink/35",
            )}
          >
            <Icon icon={icons.close} size={16} />
            <span className="sr-only">Close</span>
          </DialogPrimitive.Close>
        ) : null}
      </DialogPrimitive.Content>
    </DialogPortal>
  );
}

export function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex flex-col gap-2 text-left", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: ComponentProps<"div">) {
  return <div className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)} {...props} />;
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return <DialogPrimitive.Title className={cn("text-lg leading-none font-semibold", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return <DialogPrimitive.Description className={cn("text-sm text-muted", className)} {...props} />;
}

// Alert dialogs: the same frame, in two sizes.
export const AlertDialog = AlertDialogPrimitive.Root;
export const AlertDialogTrigger = AlertDialogPrimitive.Trigger;
export const AlertDialogPortal = AlertDialogPrimitive.Portal;
export const AlertDialogAction = AlertDialogPrimitive.Action;
export const AlertDialogCancel = AlertDialogPrimitive.Cancel;

export function AlertDialogOverlay({ className, ...props }: ComponentProps<typeof AlertDialogPrimitive.Overlay>) {
  return <AlertDialogPrimitive.Overlay className={cn(OVERLAY_CLASSES, className)} {...props} />;
}

export interface AlertDialogContentProps extends ComponentProps<typeof AlertDialogPrimitive.Content> {
  size?: "default" | "sm";
  animation?: DialogAnimation;
}

export function AlertDialogContent({ className, size = "default", animation, ...props }: AlertDialogContentProps) {
  return (
    <AlertDialogPortal>
      <AlertDialogOverlay />
      <AlertDialogPrimitive.Content
        data-size={size}
        className={cn(dialogFrameClasses(animation), size === "sm" && "sm:max-w-xs", className)}
        {...props}
      />
    </AlertDialogPortal>
  );
}

export function AlertDialogTitle({ className, ...props }: ComponentProps<typeof AlertDialogPrimitive.Title>) {
  return <AlertDialogPrimitive.Title className={cn("text-lg font-semibold", className)} {...props} />;
}

export function AlertDialogDescription({
  className,
  ...props
}: ComponentProps<typeof AlertDialogPrimitive.Description>) {
  return <AlertDialogPrimitive.Description className={cn("text-sm text-muted", className)} {...props} />;
}

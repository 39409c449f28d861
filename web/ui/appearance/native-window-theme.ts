// The native window's theme, set through the window shell on the current window.
import { invoke } from "../../pages/shell/invoke";
import { isDesktopShell } from "../../pages/shell/platform";

/** null follows the system. */
export type NativeWindowTheme = "light" | "dark" | null;
export type NativeWindowThemeOperation = (theme: NativeWindowTheme) => Promise<unknown> | void;

export const shellWindowThemeOperation: NativeWindowThemeOperation = (theme) =>
  invoke("shell:window.set_theme", { theme });

let operation: NativeWindowThemeOperation = shellWindowThemeOperation;

/** Replaces the set-theme operation (tests). */
export function setNativeWindowThemeOperation(next: NativeWindowThemeOperation): void {
  operation = next;
}

/** Sets the native theme inside the desktop shell; outside it, nothing. */
export function applyNativeWindowTheme(theme: NativeWindowTheme): void {
  if (!isDesktopShell()) return;
  try {
    Promise.resolve(operation(theme)).catch((error: unknown) => {
      console.warn("The window theme couldn't be set.", error);
    });
  } catch (error) {
    console.warn("The window theme couldn't be set.", error);
  }
}

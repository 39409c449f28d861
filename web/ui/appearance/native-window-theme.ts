// The native window's theme, set through the window shell on the current window.
import { isDesktopShell } from "../../pages/shell/platform";

/** null follows the system. */
export type NativeWindowTheme = "light" | "dark" | null;
export type NativeWindowThemeOperation = (theme: NativeWindowTheme) => Promise<unknown> | void;

let operation: NativeWindowThemeOperation | null = null;

/** Wires the shell's set-theme window operation (or removes it with null). */
export function setNativeWindowThemeOperation(next: NativeWindowThemeOperation | null): void {
  operation = next;
}

/** Sets the native theme inside the desktop shell; elsewhere, or without the operation, nothing. */
export function applyNativeWindowTheme(theme: NativeWindowTheme): void {
  if (!operation || !isDesktopShell()) return;
  try {
    Promise.resolve(operation(theme)).catch((error: unknown) => {
      console.warn("The window theme couldn't be set.", error);
    });
  } catch (error) {
    console.warn("The window theme couldn't be set.", error);
  }
}
